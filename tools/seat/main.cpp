// karvelon-seat: holds a remote engine's seat at a match runner over the network, and plays it with a
// local program, one process per table the runner plays at once.
//
//   karvelon-seat --connect HOST:PORT --token TOKEN [--tls-ca FILE] PROGRAM [ARGS...]
#include "cli/commandline.h"
#include "tools/seat/seatclient.h"
#include "tools/seat/seatsetup.h"
#include "tools/seat/seatsignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kProgram[] = "karvelon-seat";
constexpr char kUsage[] =
    "usage: karvelon-seat --connect HOST:PORT (--token TOKEN | --token-file FILE) [--tls-ca FILE]\n"
    "                     PROGRAM [ARGS...]\n"
    "       karvelon-seat --version | --help\n"
    "Holds a seat at the match runner at HOST:PORT and plays it with PROGRAM: one process of it for each\n"
    "table the runner plays at once, started, restarted and ended on the runner's word. Connects again by\n"
    "itself when the connection drops; ends its engines when the match is over or on Ctrl-C.\n"
    "  --connect HOST:PORT   the runner's address, as the organiser gave it ([IPv6]:PORT for IPv6)\n"
    "  --token TOKEN         the seat's token, as the organiser gave it (other users of this machine can\n"
    "                        see a command line: --token-file or KARVELON_SEAT_TOKEN keep it out of sight)\n"
    "  --token-file FILE     the token is the first line of FILE\n"
    "  --tls-ca FILE         speak TLS, and accept only the organiser's certificate in FILE (PEM)\n"
    "  --insecure            without TLS, send the token and the games in clear to another machine too\n"
    "  --max-engines N       at most N engine processes at once, those still ending included (256)\n";
// --help and --version are listed so that the suggestions for an unknown option name them,
// although they are answered before this lookup.
const char* const kOptions[] = {"--connect", "--token",      "--token-file", "--tls-ca",
                                "--insecure", "--max-engines", "--help",       "--version"};

int BadUsage(const std::string& why) { return UsageError(kProgram, why); }

} // namespace

int main(int argc, char** argv) {
    CSeatClientSettings settings;
    std::string connectTo, tokenFile, program;
    bool tokenGiven = false;
    bool insecure = false;
    // After the loop, `first` is the index of the engine program; everything after it is the
    // program's own arguments.
    int first = 1;
    // Read before Qt copies the command line, so the token given on it can be blotted out of it at once.
    for (; first < argc; ++first) {
        const std::string option = argv[first];
        if (IsHelpOption(option))
            return PrintHelp(kUsage + ExitCodesText({kExitDone, kExitBadUsage, kExitSeatRefused,
                                                     kExitCertificate, kExitStopped}));
        if (IsVersionOption(option))
            return PrintVersion(kProgram);
        // "--" ends the options, so a program whose name starts with "--" can still be given.
        if (option == "--") {
            ++first;
            break;
        }
        // The first word not starting with "--" is the program, and the words after it are never
        // read as options here.
        if (option.rfind("--", 0) != 0)
            break;
        if (std::find(std::begin(kOptions), std::end(kOptions), option) == std::end(kOptions))
            return BadUsage(
                UnknownOption(option, std::vector<std::string>(std::begin(kOptions), std::end(kOptions))));
        // --insecure is the only option without a value.
        if (option == "--insecure") {
            insecure = true;
            continue;
        }
        if (first + 1 >= argc)
            return BadUsage(option + " needs a value");
        // The value is writable because a token given on the command line is overwritten in place.
        char* value = argv[++first];
        if (option == "--connect") {
            connectTo = value;
        } else if (option == "--token") {
            settings.m_token = QByteArray(value);
            tokenGiven = true;
            // The token is copied into the settings first, then its characters in argv are turned
            // into 'x', so a look at the process list shows only x's.
            std::memset(value, 'x', std::strlen(value));
        } else if (option == "--token-file") {
            tokenFile = value;
        } else if (option == "--max-engines") {
            char* end = nullptr;
            const long engines = std::strtol(value, &end, 10);
            // Rejects an empty value, trailing characters such as the "abc" of "12abc", and
            // anything outside 1..kMaxEngines.
            if (end == value || *end != '\0' || engines < 1 || engines > kMaxEngines)
                return BadUsage("--max-engines needs a whole number from 1 to " +
                                std::to_string(kMaxEngines));
            settings.m_nMaxEngines = static_cast<int>(engines);
        } else {
            settings.m_strCaFile = QFile::decodeName(value);
        }
    }
    if (first >= argc)
        return BadUsage("no engine program given");
    program = argv[first];
    for (int i = first + 1; i < argc; ++i)
        settings.m_vArguments.emplace_back(argv[i]);

    // The plain event loop of Qt's own, not GLib's: it wakes itself less often for each line. The engines
    // do not inherit the choice.
    qputenv("QT_NO_GLIB", "1");
    // The variable is set only around the construction of the application and removed at once, so
    // the engine processes started later do not inherit it.
    QCoreApplication app(argc, argv);
    qunsetenv("QT_NO_GLIB");
    if (connectTo.empty() ||
        !SplitHostPort(QString::fromLocal8Bit(connectTo.c_str()), settings.m_strHost, settings.m_nPort))
        return BadUsage("--connect needs the runner's HOST:PORT");
    std::string error;
    // A token file wins over --token; the environment variable is read only when neither was
    // given. A file whose reading gives only a warning still supplies the token.
    if (!tokenFile.empty()) {
        std::string warning;
        if (!ReadTokenFile(tokenFile, settings.m_token, error, warning))
            return BadUsage(error);
        if (!warning.empty())
            std::fprintf(stderr, "karvelon-seat: warning: %s\n", warning.c_str());
        tokenGiven = true;
    } else if (!tokenGiven && qEnvironmentVariableIsSet("KARVELON_SEAT_TOKEN")) {
        // Trimmed, so a trailing newline or spaces in the variable are not part of the token.
        settings.m_token = qgetenv("KARVELON_SEAT_TOKEN").trimmed();
        tokenGiven = true;
    }
    // The engines and whatever they start inherit this environment: the token is not in it.
    qunsetenv("KARVELON_SEAT_TOKEN");
    // An empty token, from any of the three sources, is refused like a missing one, as is one
    // longer than kMaxTokenBytes.
    if (!tokenGiven || settings.m_token.isEmpty() || settings.m_token.size() > kMaxTokenBytes)
        return BadUsage(
            "the seat's token is needed (--token, --token-file or KARVELON_SEAT_TOKEN), at most " +
            std::to_string(kMaxTokenBytes) + " characters");
    if (!settings.m_strCaFile.isEmpty() &&
        !ReadPinnedCertificates(settings.m_strCaFile, settings.m_pinned, error))
        return BadUsage(error);
    if (!FindEngineProgram(program, settings.m_strProgram, error))
        return BadUsage(error);
    // Without a CA file the connection is in clear, so the host is checked against --insecure; on
    // success the address is kept in the settings.
    if (settings.m_strCaFile.isEmpty() &&
        !CheckClearTarget(settings.m_strHost, insecure, settings.m_address, error))
        return BadUsage(error);

    // Ctrl-C or a TERM ends the engines before the client ends, a second one at once.
    if (!InstallSeatSignals())
        return BadUsage("cannot make the pipe for signals (too many open files?)");
    // The settings are moved into the client and not used after this.
    CSeatClient client(std::move(settings));
    QSocketNotifier signalled(SeatSignalHandle(), QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &client, [&client] {
        // When one wake-up brings both an interrupt and a child's ending, only the interrupt is
        // handled in it.
        const int come = TakeSeatSignals();
        if (come & kSignalInterrupt)
            client.Interrupt();
        else if (come & kSignalChild)
            client.LookAtEndings();
    });
    // The client starts its work before the event loop runs; exec's result is the exit code.
    client.Begin();
    return app.exec();
}
