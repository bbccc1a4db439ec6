// The match runner's options, its engines, the loading of its deal sets and the record's header.
#include "match/options.h"

#include "deals/dealset.h"
#include "deals/texts.h"
#include "match/seatserver.h"
#include "protocol/lines.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>

#ifndef KARVELON_VERSION
#define KARVELON_VERSION "0"
#endif

namespace {

constexpr double kMaxSeconds = 86400;

bool ReadInt(const QString& text, qint64 low, qint64 high, qint64& value) {
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The options that set the values of the INFO line; null for any other.
int CTableSettings::*InfoOption(const QString& arg) {
    static const struct {
        const char* m_szName;
        int CTableSettings::*m_pField;
    } kInfoOptions[] = {{"--round", &CTableSettings::m_nRound},
                        {"--total-rounds", &CTableSettings::m_nTotalRounds},
                        {"--total-games", &CTableSettings::m_nTotalGames},
                        {"--advance", &CTableSettings::m_nAdvance},
                        {"--top-score", &CTableSettings::m_nTopScore}};
    for (const auto& option : kInfoOptions)
        if (arg == QLatin1String(option.m_szName))
            return option.m_pField;
    return nullptr;
}

// The options that change no game: the header's command line leaves them out, so every shard, every
// number of tables and every resumed run of one match has the same.
bool ChangesNoGame(const QString& option) {
    // The sequential test and the reports change when a run stops or what it prints, never a game.
    for (const char* name : {"--out", "--concurrency", "--logs", "--quiet", "--resume", "--shard", "--sprt",
                             "--sprt-delta", "--sprt-alpha", "--sprt-beta", "--report-every"})
        if (option == QLatin1String(name))
            return true;
    return false;
}

// The options of the seat server: where remote engines' clients connect and how long they are waited
// for. They change no game either.
bool IsSeatOption(const QString& option) {
    for (const char* name : {"--listen", "--tls-cert", "--tls-key", "--insecure", "--connect-timeout"})
        if (option == QLatin1String(name))
            return true;
    return false;
}

// The words an --engine takes after it, KEY=VALUE each.
bool IsEngineKey(const QString& key) {
    for (const char* name : {"name", "cmd", "args", "dir", "env", "remote"})
        if (key == QLatin1String(name))
            return true;
    return false;
}

// An environment variable's name: letters, digits and '_', not starting with a digit.
bool IsVariableName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::string FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

// Checks that the engine can be run and finds its program; false with `error` naming the engine, what is
// wrong and what to do.
bool AddEngine(CEngineEntry engine, CRunOptions& o, std::set<std::string>& names, std::string& error) {
    if (engine.m_strName.empty()) {
        error = "an engine has no name";
        return false;
    }
    if (!names.insert(engine.m_strName).second) {
        error = "two engines are named " + Quoted(engine.m_strName) + ": give them names, as NAME=PATH";
        return false;
    }
    // A remote engine's program is on the entrant's machine: only its token is checked here, and no
    // message ever holds the token.
    if (engine.IsRemote()) {
        std::string why;
        if (!CheckSeatToken(engine.m_strToken, why)) {
            error = "engine " + engine.m_strName + ": its seat token " + why +
                    " (karvelon-match tokens NAME... makes good ones)";
            return false;
        }
        for (const CEngineEntry& other : o.m_engines)
            if (other.m_strToken == engine.m_strToken) {
                error = "engines " + other.m_strName + " and " + engine.m_strName +
                        " have the same seat token: every remote engine needs its own";
                return false;
            }
        o.m_engines.push_back(std::move(engine));
        return true;
    }
    engine.m_command.m_strProgram = engine.m_strCmd;
    engine.m_command.m_strDir = engine.m_strDir;
    const CChildProcess::CProgramFile program = CChildProcess::FindProgram(engine.m_command, true);
    if (program.m_nResult != CChildProcess::kStarted) {
        error = "engine " + engine.m_strName + ": " +
                StartProblem(EngineStartOf(program.m_nResult), engine.m_command, program.m_strFile,
                             program.m_strInterpreter);
        return false;
    }
    // The file found is the file started and fingerprinted, whatever PATH or the folder hold later.
    engine.m_command.m_strProgram = program.m_strFile;
    if (!engine.m_strDir.empty())
        engine.m_command.m_strDir =
            QDir(QString::fromStdString(engine.m_strDir)).absolutePath().toStdString();
    engine.m_strSha256 = FileSha256(QString::fromStdString(program.m_strFile));
    o.m_engines.push_back(std::move(engine));
    return true;
}

// An engines file: a JSON array of {"name", "cmd", "args": [...], "dir", "env": {...}}.
bool ReadEnginesFile(const QString& path, CRunOptions& o, std::set<std::string>& names, std::string& error) {
    const std::string where = "--engines " + path.toStdString();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = where + ": the file cannot be opened";
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isArray()) {
        error =
            where + ": not a JSON array of engines" +
            (parse.error != QJsonParseError::NoError
                 ? " (" + parse.errorString().toStdString() + " at byte " + std::to_string(parse.offset) + ")"
                 : "");
        return false;
    }
    int number = 0;
    for (const QJsonValue& item : document.array()) {
        const std::string entry = where + ", engine " + std::to_string(++number);
        if (!item.isObject()) {
            error = entry + ": not an object";
            return false;
        }
        const QJsonObject e = item.toObject();
        CEngineEntry engine;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const QString key = it.key();
            const QJsonValue value = it.value();
            const std::string wrong = entry + ": \"" + key.toStdString() + "\" ";
            if (key == QLatin1String("name") || key == QLatin1String("cmd") || key == QLatin1String("dir") ||
                key == QLatin1String("remote")) {
                if (!value.isString()) {
                    error = wrong + "is not a string";
                    return false;
                }
                (key == QLatin1String("name")     ? engine.m_strName
                 : key == QLatin1String("cmd")    ? engine.m_strCmd
                 : key == QLatin1String("remote") ? engine.m_strToken
                                                  : engine.m_strDir) = value.toString().toStdString();
            } else if (key == QLatin1String("args")) {
                if (!value.isArray()) {
                    error = wrong + "is not an array of strings";
                    return false;
                }
                for (const QJsonValue& arg : value.toArray()) {
                    if (!arg.isString()) {
                        error = wrong + "is not an array of strings";
                        return false;
                    }
                    engine.m_command.m_vArgs.push_back(arg.toString().toStdString());
                }
            } else if (key == QLatin1String("env")) {
                if (!value.isObject()) {
                    error = wrong + "is not an object of strings";
                    return false;
                }
                const QJsonObject env = value.toObject();
                for (auto var = env.begin(); var != env.end(); ++var) {
                    if (!var.value().isString() || !IsVariableName(var.key().toStdString())) {
                        error = wrong + "is not an object of variable names and strings";
                        return false;
                    }
                    engine.m_command.m_vEnv.push_back(var.key().toStdString() + "=" +
                                                      var.value().toString().toStdString());
                }
            } else {
                error = wrong + "is not a key of an engine (name, cmd, args, dir, env, remote)";
                return false;
            }
        }
        if (e.contains(QLatin1String("remote"))) {
            if (engine.m_strName.empty() || engine.m_strToken.empty()) {
                error = entry + ": a remote engine needs \"name\" and its token as \"remote\"";
                return false;
            }
            if (!engine.m_strCmd.empty() || !engine.m_strDir.empty() || !engine.m_command.m_vArgs.empty() ||
                !engine.m_command.m_vEnv.empty()) {
                error = entry + " (" + engine.m_strName +
                        "): a remote engine runs on its entrant's machine: it has no \"cmd\", \"args\", "
                        "\"dir\" or \"env\"";
                return false;
            }
            if (QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
                o.m_vWarnings.push_back("--engines " + path.toStdString() +
                                        " holds seat tokens and other users may read it: chmod 600 " +
                                        path.toStdString());
        } else if (engine.m_strName.empty() || engine.m_strCmd.empty()) {
            error = entry + ": an engine needs \"name\" and \"cmd\"";
            return false;
        }
        if (!AddEngine(std::move(engine), o, names, error))
            return false;
    }
    return true;
}

// A word of the command line as the header keeps it: the deal key and environment values hidden.
std::string Recorded(const QString& word, const QString& option, bool isOption) {
    if (option == QLatin1String("--key"))
        return isOption
                   ? word.section(QLatin1Char('='), 0, 0).toStdString() + (word.contains('=') ? "=*" : "")
                   : "*";
    if (option == QLatin1String("--engine") && word.startsWith(QLatin1String("env=")))
        return word.section(QLatin1Char('='), 0, 1).toStdString() + "=*";
    if (option == QLatin1String("--engine") && word.startsWith(QLatin1String("remote=")))
        return "remote=*";
    return word.toStdString();
}

// Remote engines and the seat server's options go together; where the server listens is checked when it
// starts to listen.
bool CheckSeatOptions(CRunOptions& o, std::string& error) {
    const bool remote = std::any_of(o.m_engines.begin(), o.m_engines.end(),
                                    [](const CEngineEntry& engine) { return engine.IsRemote(); });
    if (remote && o.m_strListen.isEmpty()) {
        error = "remote engines need --listen HOST:PORT, where their seat clients connect";
        return false;
    }
    if (!remote && (!o.m_strListen.isEmpty() || !o.m_strTlsCert.isEmpty() || !o.m_strTlsKey.isEmpty() ||
                    o.m_bInsecure)) {
        error = "--listen, --tls-cert, --tls-key and --insecure are for remote engines "
                "(--engine name=NAME remote=TOKEN), and none is given";
        return false;
    }
    if (!remote)
        return true;
    if (o.m_strTlsCert.isEmpty() != o.m_strTlsKey.isEmpty()) {
        error = "TLS needs both --tls-cert FILE and --tls-key FILE";
        return false;
    }
    if (!ListenAddress(o.m_strListen, o.m_strListenHost, o.m_nListenPort)) {
        error =
            "--listen: " + Quoted(o.m_strListen) +
            " is not HOST:PORT (an address of this machine, localhost or *, and a port; 0 for any free one)";
        return false;
    }
    return true;
}

} // namespace

const char* RunnerVersion() { return KARVELON_VERSION; }

bool ListenAddress(const QString& text, QString& host, quint16& port) {
    // Port 0 is let through as any free port, which the wire's own reading of an address refuses.
    if (text.endsWith(QLatin1String(":0")) && SplitHostPort(text.chopped(1) + QLatin1Char('1'), host, port)) {
        port = 0;
        return true;
    }
    return SplitHostPort(text, host, port);
}

std::string UsageText() {
    const std::string info = std::to_string(kDefaultRound) + ", " + std::to_string(kDefaultTotalRounds) +
                             ", " + std::to_string(kDefaultTotalGames) + ", " +
                             std::to_string(kDefaultAdvance) + ", " + std::to_string(kDefaultTopScore);
    return "usage: karvelon-match [options] ENGINE ENGINE ENGINE [ENGINE...]\n"
           "       karvelon-match standings [--mixed] RECORD...\n"
           "       karvelon-match tokens NAME...\n"
           "       karvelon-match --version | --help\n"
           "Engines, three or more; with more than three every three of them play:\n"
           "  NAME=PATH             the program at PATH, with no arguments (PATH alone: named after the "
           "file)\n"
           "  --engine name=NAME cmd=PROGRAM [args=ARGS] [dir=DIR] [env=KEY=VALUE]...\n"
           "                        PROGRAM looked for on PATH when it has no \"/\"; ARGS split into words "
           "as\n"
           "                        a shell splits them (quotes and backslashes, nothing expanded); DIR the\n"
           "                        engine's working folder, where a relative PROGRAM is taken from; env=\n"
           "                        added to its environment, as often as needed\n"
           "  --engines FILE        the engines of a JSON file: [{\"name\": N, \"cmd\": P, \"args\": [...],\n"
           "                        \"dir\": D, \"env\": {\"KEY\": \"VALUE\"}}, ...]\n"
           "Remote engines, each run by its entrant's karvelon-seat on another machine:\n"
           "  --engine name=NAME remote=TOKEN\n"
           "                        or {\"name\": N, \"remote\": TOKEN} in --engines; tokens are\n"
           "                        secrets, best kept in an engines file only its owner reads;\n"
           "                        \"karvelon-match tokens NAME...\" prints fresh ones\n"
           "  --listen HOST:PORT    where the seat clients connect (PORT 0: any free port, named)\n"
           "  --tls-cert FILE --tls-key FILE\n"
           "                        TLS with the organiser's certificate and key (PEM); without TLS only\n"
           "                        clients of this machine are let in, unless --insecure\n"
           "  --insecure            without TLS, listen beyond this machine: tokens and games in clear\n"
           "  --connect-timeout SECONDS\n"
           "                        how long the remote engines' clients are waited for, at the start and\n"
           "                        after a dropped connection; then the engine is withdrawn (" +
           std::to_string(kConnectTimeoutMs / 1000) +
           ")\n"
           "Deals (one of):\n"
           "  --deals FILE          plain deal sets (cards.dat format; one set or several in a row)\n"
           "  --keys FILE --key K   a keyed deal set and its key\n"
           "  --seed S [--sets N]   N generated sets of nine deals, seeded S, S+1, ... (N: 1)\n"
           "Clocks and faults:\n"
           "  --timeout SECONDS     time for each answer (" +
           std::to_string(kAnswerTimeoutMs / 1000) +
           ")\n"
           "  --game-time SECONDS   each engine's answers in one game, summed (no limit)\n"
           "  --start-timeout SECONDS\n"
           "                        the first answer of an engine just started (" +
           std::to_string(kStartTimeoutMs / 1000) +
           ")\n"
           "  --max-faults N        an engine with N faults is withdrawn: its games still to play are\n"
           "                        charged to it without playing them (no limit)\n"
           "Testing an engine:\n"
           "  --gauntlet [K]        the first K engines (1) are candidates: every three that play hold one\n"
           "                        candidate and two of the others\n"
           "  --sprt A:B --sprt-delta D [--sprt-alpha a] [--sprt-beta b]\n"
           "                        stop as soon as the sequential test decides whether engine A scores D\n"
           "                        points a deal more than B on the same cards (a, b: 0.05)\n"
           "  --report-every N      the standings every N games\n"
           "Options:\n"
           "  --seatings rotate|all three seatings a deal (rotate) or all six orders (all)\n"
           "  --concurrency N       tables playing at once (1)\n"
           "  --out FILE            the record, JSON Lines (match.jsonl)\n"
           "  --resume              play only the games the record does not hold yet\n"
           "  --shard K/N           play only the K-th of every N games\n"
           "  --logs DIR            each engine's conversation and standard error per table (without it,\n"
           "                        engines' standard error is discarded)\n"
           "  --quiet               no progress lines\n"
           "  --round N --total-rounds N --total-games N --advance N --top-score N\n"
           "                        the values of the INFO line (" +
           info +
           ")\n"
           "  --mixed               (standings) join records of different matches\n"
           "Exit codes: 0 done, 2 bad options or files, 3 an engine that cannot be started, 130 stopped.\n";
}

bool SplitShellWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) {
                error = "a ' is not closed";
                return false;
            }
            word.append(text, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Inside double quotes a backslash escapes only $ ` " \ and the line end.
            for (++i;; ++i) {
                if (i >= text.size()) {
                    error = "a \" is not closed";
                    return false;
                }
                if (text[i] == '"')
                    break;
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string("$`\"\\\n").find(text[i + 1]) != std::string::npos) {
                    if (text[++i] != '\n')
                        word += text[i];
                } else {
                    word += text[i];
                }
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text[++i] != '\n')
                word += text[i];
            else if (word.empty())
                inWord = false;
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    return true;
}

bool ParseRunOptions(const QStringList& args, CRunOptions& o, bool& help, std::string& error) {
    bool version = false;
    return ParseRunOptions(args, o, help, version, error);
}

bool ParseRunOptions(const QStringList& args, CRunOptions& o, bool& help, bool& version, std::string& error) {
    help = false;
    version = false;
    std::set<std::string> names;
    for (int i = 0; i < args.size(); ++i) {
        const int first = i;
        QString arg = args[i];
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            if (arg == QLatin1String("-h")) {
                help = true;
                return true;
            }
            // An engine: NAME=PATH, or PATH named after its file. The path names a file, from this folder
            // when it is relative; it is not looked for on PATH.
            CEngineEntry engine;
            const int equals = arg.indexOf(QLatin1Char('='));
            engine.m_strCmd = (equals > 0 ? arg.mid(equals + 1) : arg).toStdString();
            engine.m_strName = (equals > 0 ? arg.left(equals) : QFileInfo(arg).fileName()).toStdString();
            if (engine.m_strCmd.empty() || engine.m_strName.empty()) {
                error = "engine " + Quoted(arg) + " has no path or no name";
                return false;
            }
            if (engine.m_strCmd.find('/') == std::string::npos)
                engine.m_strCmd = "./" + engine.m_strCmd;
            if (!AddEngine(std::move(engine), o, names, error))
                return false;
            o.m_vArguments.push_back(arg.toStdString());
            continue;
        }
        QString value;
        const int equals = arg.indexOf(QLatin1Char('='));
        bool inlineValue = equals > 0;
        if (inlineValue) {
            value = arg.mid(equals + 1);
            arg = arg.left(equals);
        }
        auto flag = [&](bool& target) {
            if (inlineValue) {
                error = arg.toStdString() + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        auto next = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                error = arg.toStdString() + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto number = [&](qint64 low, qint64 high, qint64& target) {
            if (!next())
                return false;
            if (!ReadInt(value, low, high, target)) {
                error = arg.toStdString() + ": " + Quoted(value) + " is not a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high);
                return false;
            }
            return true;
        };
        auto seconds = [&](int& targetMs) {
            if (!next())
                return false;
            bool ok = false;
            const double s = value.toDouble(&ok);
            if (!ok || !(s > 0) || s > kMaxSeconds) {
                error = arg.toStdString() + ": " + Quoted(value) + " is not a number of seconds above 0";
                return false;
            }
            targetMs = std::max(1, static_cast<int>(s * 1000 + 0.5));
            return true;
        };
        qint64 n = 0;
        const qint64 kIntMax = std::numeric_limits<int>::max();
        const qint64 kIntMin = std::numeric_limits<int>::min();
        if (arg == QLatin1String("--help")) {
            help = true;
            return true;
        } else if (arg == QLatin1String("--version")) {
            version = true;
            return true;
        } else if (arg == QLatin1String("--engine")) {
            if (inlineValue) {
                error = "--engine takes its settings as words of their own: --engine name=NAME cmd=PROGRAM";
                return false;
            }
            CEngineEntry engine;
            std::set<QString> given;
            while (i + 1 < args.size()) {
                const QString& word = args[i + 1];
                const int at = word.indexOf(QLatin1Char('='));
                const QString key = word.left(at);
                if (at <= 0 || !IsEngineKey(key))
                    break;
                ++i;
                const std::string text = word.mid(at + 1).toStdString();
                if (key == QLatin1String("env")) {
                    const std::string name = text.substr(0, text.find('='));
                    if (text.find('=') == std::string::npos || !IsVariableName(name)) {
                        error = "--engine: " + Quoted(word) + " is not env=KEY=VALUE";
                        return false;
                    }
                    engine.m_command.m_vEnv.push_back(text);
                    continue;
                }
                if (!given.insert(key).second) {
                    error = "--engine: " + key.toStdString() + "= is given twice";
                    return false;
                }
                if (key == QLatin1String("name"))
                    engine.m_strName = text;
                else if (key == QLatin1String("remote"))
                    engine.m_strToken = text;
                else if (key == QLatin1String("cmd"))
                    engine.m_strCmd = text;
                else if (key == QLatin1String("dir"))
                    engine.m_strDir = text;
                else if (!SplitShellWords(text, engine.m_command.m_vArgs, error)) {
                    error = "--engine: args=" + text + ": " + error;
                    return false;
                }
            }
            if (engine.m_strName.empty()) {
                error = "--engine needs name=NAME";
                return false;
            }
            if (given.count(QStringLiteral("remote")) > 0) {
                if (engine.m_strToken.empty()) {
                    error = "--engine name=" + engine.m_strName + ": remote= needs the seat's token";
                    return false;
                }
                if (!engine.m_strCmd.empty() || !engine.m_strDir.empty() ||
                    !engine.m_command.m_vArgs.empty() || !engine.m_command.m_vEnv.empty()) {
                    error = "--engine name=" + engine.m_strName +
                            ": a remote engine runs on its entrant's machine: it takes no cmd=, args=, dir= "
                            "or env=";
                    return false;
                }
            } else if (engine.m_strCmd.empty()) {
                error = "--engine name=" + engine.m_strName + " needs cmd=PROGRAM";
                return false;
            }
            if (!AddEngine(std::move(engine), o, names, error))
                return false;
        } else if (arg == QLatin1String("--engines")) {
            if (!next() || !ReadEnginesFile(value, o, names, error))
                return false;
        } else if (arg == QLatin1String("--listen")) {
            if (!next())
                return false;
            o.m_strListen = value;
        } else if (arg == QLatin1String("--tls-cert")) {
            if (!next())
                return false;
            o.m_strTlsCert = value;
        } else if (arg == QLatin1String("--tls-key")) {
            if (!next())
                return false;
            o.m_strTlsKey = value;
        } else if (arg == QLatin1String("--insecure")) {
            if (!flag(o.m_bInsecure))
                return false;
        } else if (arg == QLatin1String("--connect-timeout")) {
            if (!seconds(o.m_nConnectTimeoutMs))
                return false;
        } else if (arg == QLatin1String("--deals")) {
            if (!next())
                return false;
            o.m_strDeals = value;
        } else if (arg == QLatin1String("--keys")) {
            if (!next())
                return false;
            o.m_strKeys = value;
        } else if (arg == QLatin1String("--key")) {
            if (!number(kIntMin, kIntMax, o.m_nKey))
                return false;
            o.m_bHasKey = true;
        } else if (arg == QLatin1String("--seed")) {
            if (!number(0, std::numeric_limits<quint32>::max(), n))
                return false;
            o.m_nSeed = static_cast<quint32>(n);
            o.m_bHasSeed = true;
        } else if (arg == QLatin1String("--sets")) {
            if (!number(1, 1000000, n))
                return false;
            o.m_nSets = static_cast<int>(n);
        } else if (arg == QLatin1String("--seatings")) {
            if (!next())
                return false;
            if (value == QLatin1String("rotate"))
                o.m_nSeatings = kSeatingsRotate;
            else if (value == QLatin1String("all"))
                o.m_nSeatings = kSeatingsAll;
            else {
                error = "--seatings: " + Quoted(value) + " is neither rotate nor all";
                return false;
            }
        } else if (arg == QLatin1String("--timeout")) {
            if (!seconds(o.m_table.m_nTimeoutMs))
                return false;
        } else if (arg == QLatin1String("--game-time")) {
            if (!seconds(o.m_table.m_nGameTimeMs))
                return false;
        } else if (arg == QLatin1String("--start-timeout")) {
            if (!seconds(o.m_table.m_nStartTimeoutMs))
                return false;
        } else if (arg == QLatin1String("--max-faults")) {
            if (!number(1, 1000000, n))
                return false;
            o.m_nMaxFaults = static_cast<int>(n);
        } else if (arg == QLatin1String("--concurrency")) {
            if (!number(1, 256, n))
                return false;
            o.m_nConcurrency = static_cast<int>(n);
        } else if (arg == QLatin1String("--out")) {
            if (!next())
                return false;
            o.m_strOut = value;
        } else if (arg == QLatin1String("--resume")) {
            if (!flag(o.m_bResume))
                return false;
        } else if (arg == QLatin1String("--shard")) {
            if (!next())
                return false;
            const QStringList parts = value.split(QLatin1Char('/'));
            qint64 k = 0, count = 0;
            if (parts.size() != 2 || !ReadInt(parts[1], 1, 1000000, count) ||
                !ReadInt(parts[0], 1, count, k)) {
                error = "--shard: " + Quoted(value) + " is not K/N with 1 <= K <= N";
                return false;
            }
            o.m_nShard = static_cast<int>(k);
            o.m_nShards = static_cast<int>(count);
        } else if (arg == QLatin1String("--logs")) {
            if (!next())
                return false;
            o.m_table.m_strLogDir = value;
        } else if (arg == QLatin1String("--quiet")) {
            if (!flag(o.m_bQuiet))
                return false;
        } else if (arg == QLatin1String("--gauntlet")) {
            // The count is optional: a whole number right after it is the count.
            qint64 count = 1, given = 0;
            if (!inlineValue && i + 1 < args.size() && ReadInt(args[i + 1], 1, 1000000, given)) {
                count = given;
                ++i;
            } else if (inlineValue && !ReadInt(value, 1, 1000000, count)) {
                error = "--gauntlet: " + Quoted(value) + " is not a number of candidates from 1";
                return false;
            }
            o.m_nGauntlet = static_cast<int>(count);
        } else if (arg == QLatin1String("--sprt")) {
            if (!next())
                return false;
            const int colon = value.indexOf(QLatin1Char(':'));
            o.m_strSprtA = value.left(colon).toStdString();
            o.m_strSprtB = value.mid(colon + 1).toStdString();
            if (colon <= 0 || o.m_strSprtB.empty() || o.m_strSprtA == o.m_strSprtB) {
                error = "--sprt: " + Quoted(value) + " is not A:B with two engines' names";
                return false;
            }
            o.m_bSprt = true;
        } else if (arg == QLatin1String("--sprt-delta") || arg == QLatin1String("--sprt-alpha") ||
                   arg == QLatin1String("--sprt-beta")) {
            if (!next())
                return false;
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                error = arg.toStdString() + ": " + Quoted(value) + " is not a number";
                return false;
            }
            (arg == QLatin1String("--sprt-delta")   ? o.m_sprt.m_dDelta
             : arg == QLatin1String("--sprt-alpha") ? o.m_sprt.m_dAlpha
                                                    : o.m_sprt.m_dBeta) = number;
        } else if (arg == QLatin1String("--report-every")) {
            if (!number(1, 1000000000, n))
                return false;
            o.m_nReportEvery = static_cast<int>(n);
        } else if (int CTableSettings::*field = InfoOption(arg)) {
            if (!number(kIntMin, kIntMax, n))
                return false;
            o.m_table.*field = static_cast<int>(n);
        } else {
            error = "unknown option " + arg.toStdString();
            return false;
        }
        if (!ChangesNoGame(arg) && !IsSeatOption(arg))
            for (int j = first; j <= i; ++j)
                o.m_vArguments.push_back(Recorded(args[j], arg, j == first));
    }

    if (o.m_engines.size() < 3) {
        error = "give at least three engines";
        return false;
    }
    const int sources = !o.m_strDeals.isEmpty() + !o.m_strKeys.isEmpty() + o.m_bHasSeed;
    if (sources != 1) {
        error = "name the deals once: --deals FILE, --keys FILE --key K, or --seed S --sets N";
        return false;
    }
    if (!o.m_strKeys.isEmpty() && !o.m_bHasKey) {
        error = "--keys needs --key";
        return false;
    }
    if (o.m_strKeys.isEmpty() && o.m_bHasKey) {
        error = "--key goes with --keys";
        return false;
    }
    if (!o.m_bHasSeed && o.m_nSets != 1) {
        error = "--sets goes with --seed";
        return false;
    }
    const int engines = static_cast<int>(o.m_engines.size());
    if (o.m_nGauntlet > 0 && engines - o.m_nGauntlet < 2) {
        error = "--gauntlet " + std::to_string(o.m_nGauntlet) + ": " + std::to_string(engines) +
                " engines leave fewer than two to meet the candidates";
        return false;
    }
    if (o.m_bSprt) {
        const std::string settings = CheckSprtSettings(o.m_sprt);
        if (!settings.empty()) {
            error = settings;
            return false;
        }
        int a = -1, b = -1;
        for (int e = 0; e < engines; ++e) {
            if (o.m_engines[e].m_strName == o.m_strSprtA)
                a = e;
            if (o.m_engines[e].m_strName == o.m_strSprtB)
                b = e;
        }
        if (a < 0 || b < 0) {
            error = "--sprt: " + std::string(a < 0 ? o.m_strSprtA : o.m_strSprtB) +
                    " is not an engine of the match";
            return false;
        }
        // Two candidates of a gauntlet never meet.
        if (o.m_nGauntlet > 0 && a < o.m_nGauntlet && b < o.m_nGauntlet) {
            error = "--sprt " + o.m_strSprtA + ":" + o.m_strSprtB +
                    ": two candidates of the gauntlet never play the same cards";
            return false;
        }
    } else if (o.m_sprt.m_dDelta != 0 || o.m_sprt.m_dAlpha != CSprtSettings{}.m_dAlpha ||
               o.m_sprt.m_dBeta != CSprtSettings{}.m_dBeta) {
        error = "--sprt-delta, --sprt-alpha and --sprt-beta go with --sprt A:B";
        return false;
    }
    if (!o.m_table.m_strLogDir.isEmpty() && !QFileInfo(o.m_table.m_strLogDir).isDir()) {
        error = "--logs: " + Quoted(o.m_table.m_strLogDir) + " is not a folder";
        return false;
    }
    return CheckSeatOptions(o, error);
}

CMatchHeader MatchHeader(const CRunOptions& o, long long games) {
    CMatchHeader h;
    h.m_strVersion = RunnerVersion();
    h.m_strDate = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    h.m_vArguments = o.m_vArguments;
    for (const CEngineEntry& engine : o.m_engines) {
        CHeaderEngine& e = h.m_vEngines.emplace_back();
        e.m_strName = engine.m_strName;
        e.m_bRemote = engine.IsRemote();
        e.m_strCmd = engine.m_strCmd;
        e.m_vArgs = engine.m_command.m_vArgs;
        e.m_strDir = engine.m_strDir;
        for (const std::string& variable : engine.m_command.m_vEnv)
            e.m_vEnv.push_back(variable.substr(0, variable.find('=')));
        e.m_strSha256 = engine.m_strSha256;
    }
    if (o.m_bHasSeed) {
        h.m_strDeals = "seed";
        h.m_nSeed = o.m_nSeed;
        h.m_nSets = o.m_nSets;
    } else {
        h.m_strDeals = o.m_strKeys.isEmpty() ? "deals" : "keys";
        const QString& file = o.m_strKeys.isEmpty() ? o.m_strDeals : o.m_strKeys;
        h.m_strDealFile = file.toStdString();
        h.m_strDealSha256 = FileSha256(file);
        h.m_bKey = o.m_bHasKey;
    }
    h.m_strSeatings = o.m_nSeatings == kSeatingsAll ? "all" : "rotate";
    h.m_nTimeoutMs = o.m_table.m_nTimeoutMs;
    h.m_nGameTimeMs = o.m_table.m_nGameTimeMs;
    h.m_nStartTimeoutMs = o.m_table.m_nStartTimeoutMs;
    h.m_nMaxFaults = o.m_nMaxFaults;
    const int info[CMatchHeader::kInfoValues] = {o.m_table.m_nRound, o.m_table.m_nTotalRounds,
                                                 o.m_table.m_nTotalGames, o.m_table.m_nAdvance,
                                                 o.m_table.m_nTopScore};
    std::copy(info, info + CMatchHeader::kInfoValues, h.m_aInfo);
    h.m_nShard = o.m_nShard;
    h.m_nShards = o.m_nShards;
    h.m_nGames = games;
    return h;
}

CMatchPlan MatchPlan(const CRunOptions& o, int sets) {
    const int engines = static_cast<int>(o.m_engines.size());
    if (o.m_nGauntlet > 0)
        return CMatchPlan(GauntletGroups(engines, o.m_nGauntlet), sets, o.m_nSeatings);
    return CMatchPlan(engines, sets, o.m_nSeatings);
}

bool LoadDealSets(const CRunOptions& o, std::vector<CDealSet>& sets, std::string& error) {
    sets.clear();
    int deals[kDealsPerSet][kPackSize];
    if (o.m_bHasSeed) {
        for (int n = 0; n < o.m_nSets; ++n) {
            CDealRandom random(o.m_nSeed + static_cast<quint32>(n));
            ShuffleDealSet(random, deals);
            CDealSet& set = sets.emplace_back();
            std::copy(&deals[0][0], &deals[0][0] + set.size(), set.begin());
        }
        return true;
    }

    const QString path = o.m_strDeals.isEmpty() ? o.m_strKeys : o.m_strDeals;
    const std::string where = path.toStdString();
    std::ifstream file;
    if (QFileInfo(path).isFile())
        file.open(QFile::encodeName(path).toStdString());
    // A plain file holds one set or several in a row, every one whole.
    if (o.m_strKeys.isEmpty()) {
        if (!file.is_open()) {
            error = where + ": the deal set cannot be opened";
            return false;
        }
        std::vector<DealSetCodes> read;
        const CDealSetsRead result = ReadPlainDealSets(file, read);
        if (result.m_nFault != kSetsRead) {
            error = where + ": " + DealSetsFaultText(result);
            return false;
        }
        sets.assign(read.begin(), read.end());
        return true;
    }

    // Entries that no value filled stay -1, so a short file is refused like a damaged deal.
    std::fill(&deals[0][0], &deals[0][0] + kSetCodes, -1);
    if (o.m_nKey == 0) {
        error = std::string(kTextKeyZero) + " (--key)";
        return false;
    }
    if (!file.is_open()) {
        error = std::string(kTextKeysOpenFailed) + " (" + where + ")";
        return false;
    }
    if (!ReadKeyedDeals(file, static_cast<std::int32_t>(o.m_nKey), deals).m_bDecoded) {
        error = std::string(kTextWrongKey) + " (" + where + ")";
        return false;
    }
    for (int d = 0; d < kDealsPerSet; ++d)
        if (!IsDealValid(deals[d])) {
            error = std::string(kTextBadDeal) + " (" + where + ", deal " + std::to_string(d + 1) + ")";
            return false;
        }
    CDealSet& set = sets.emplace_back();
    std::copy(&deals[0][0], &deals[0][0] + set.size(), set.begin());
    return true;
}
