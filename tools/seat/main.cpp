// karvelon-seat: holds a remote engine's seat at a match runner over the network, and plays it with a
// local program, one process per table the runner plays at once.
//
//   karvelon-seat --connect HOST:PORT --token TOKEN [--tls-ca FILE] PROGRAM [ARGS...]
#include "cli/commandline.h"
#include "tools/seat/seatclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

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
    "  --tls-ca FILE         speak TLS, and accept only the organiser's certificate in FILE (PEM)\n";
const char* const kOptions[] = {"--connect", "--token", "--token-file", "--tls-ca", "--help", "--version"};

std::atomic<bool> g_bInterrupted{false};

extern "C" void OnInterrupt(int) { g_bInterrupted = true; }

int BadUsage(const std::string& why) { return UsageError(kProgram, why); }

// A program named without a folder is looked for on PATH, as a shell would.
std::string ProgramPath(const std::string& program) {
    const QString name = QFile::decodeName(program.c_str());
    const QString found = program.find('/') == std::string::npos ? QStandardPaths::findExecutable(name)
                                                                 : QFileInfo(name).absoluteFilePath();
    const QFileInfo info(found);
    return !found.isEmpty() && info.isFile() && info.isExecutable() ? QFile::encodeName(found).toStdString()
                                                                    : std::string();
}

} // namespace

int main(int argc, char** argv) {
    CSeatClientSettings settings;
    std::string connectTo, tokenFile, program;
    bool tokenGiven = false;
    int first = 1;
    // Read before Qt copies the command line, so the token given on it can be blotted out of it at once.
    for (; first < argc; ++first) {
        const std::string option = argv[first];
        if (IsHelpOption(option))
            return PrintHelp(kUsage + ExitCodesText({kExitDone, kExitBadUsage, kExitSeatRefused,
                                                     kExitCertificate, kExitStopped}));
        if (IsVersionOption(option))
            return PrintVersion(kProgram);
        if (option == "--") {
            ++first;
            break;
        }
        if (option.rfind("--", 0) != 0)
            break;
        if (std::find(std::begin(kOptions), std::end(kOptions), option) == std::end(kOptions))
            return BadUsage(
                UnknownOption(option, std::vector<std::string>(std::begin(kOptions), std::end(kOptions))));
        if (first + 1 >= argc)
            return BadUsage(option + " needs a value");
        char* value = argv[++first];
        if (option == "--connect") {
            connectTo = value;
        } else if (option == "--token") {
            settings.m_token = QByteArray(value);
            tokenGiven = true;
            std::memset(value, 'x', std::strlen(value));
        } else if (option == "--token-file") {
            tokenFile = value;
        } else {
            settings.m_strCaFile = QFile::decodeName(value);
        }
    }
    if (first >= argc)
        return BadUsage("no engine program given");
    program = argv[first];
    for (int i = first + 1; i < argc; ++i)
        settings.m_vArguments.emplace_back(argv[i]);

    QCoreApplication app(argc, argv);
    if (connectTo.empty() ||
        !SplitHostPort(QString::fromLocal8Bit(connectTo.c_str()), settings.m_strHost, settings.m_nPort))
        return BadUsage("--connect needs the runner's HOST:PORT");
    if (!tokenFile.empty()) {
        QFile file(QFile::decodeName(tokenFile.c_str()));
        if (!file.open(QIODevice::ReadOnly))
            return BadUsage("cannot read the token file " + tokenFile);
        settings.m_token = file.readLine(kMaxTokenBytes + 2).trimmed();
        tokenGiven = true;
    } else if (!tokenGiven && qEnvironmentVariableIsSet("KARVELON_SEAT_TOKEN")) {
        settings.m_token = qgetenv("KARVELON_SEAT_TOKEN").trimmed();
        tokenGiven = true;
    }
    if (!tokenGiven || settings.m_token.isEmpty() || settings.m_token.size() > kMaxTokenBytes)
        return BadUsage(
            "the seat's token is needed (--token, --token-file or KARVELON_SEAT_TOKEN), at most " +
            std::to_string(kMaxTokenBytes) + " characters");
    if (!settings.m_strCaFile.isEmpty()) {
        settings.m_pinned = QSslCertificate::fromPath(settings.m_strCaFile, QSsl::Pem);
        if (settings.m_pinned.isEmpty())
            return BadUsage("no PEM certificate in " + settings.m_strCaFile.toStdString());
    }
    settings.m_strProgram = ProgramPath(program);
    if (settings.m_strProgram.empty())
        return BadUsage("cannot find the engine program " + program);

    // Ctrl-C or a TERM ends the engines before the client ends; a gone runner must not end it either.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGPIPE, SIG_IGN);
    CSeatClient client(std::move(settings));
    QTimer interrupted;
    QObject::connect(&interrupted, &QTimer::timeout, &client, [&client] {
        if (g_bInterrupted)
            client.Interrupt();
    });
    interrupted.start(50);
    client.Begin();
    return app.exec();
}
