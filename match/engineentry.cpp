// The engines of a match: their settings from --engine's words and engines files, the rules they keep, and
// their programs found and fingerprinted.
#include "match/engineentry.h"

#include "cli/commandline.h"
#include "engine/enginepipe.h"
#include "match/seatserver.h"
#include "match/shellwords.h"
#include "match/table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// AddEngine appends one of these rule texts to the caller's `where`, with the engine's name put in
// place of "{name}" by Named. Each text therefore starts with the separator it wants, a space or a
// colon.
const CEngineRuleTexts kEngineWordsTexts = {
    " needs name=NAME",
    " needs name=NAME",
    " name={name}: remote= needs the seat's token",
    " name={name}: a remote engine runs on its entrant's machine: it takes no cmd=, args=, dir=, env= or "
    "files=",
    " name={name} needs cmd=PROGRAM",
};

// The same rules, worded for an engines file's keys and appended after "--engines PATH, engine N"
// as ReadEnginesFile builds it.
const CEngineRuleTexts kEnginesFileTexts = {
    ": an engine needs \"name\" and \"cmd\"",
    ": a remote engine needs \"name\" and its token as \"remote\"",
    ": a remote engine needs \"name\" and its token as \"remote\"",
    " ({name}): a remote engine runs on its entrant's machine: it has no \"cmd\", \"args\", \"dir\", "
    "\"env\" or \"files\"",
    ": an engine needs \"name\" and \"cmd\"",
};

namespace {

// A word as the messages echo it: quoted, and cut when it is long.
std::string Quoted(const QString& text) { return QuotedWord(text.toStdString()); }
std::string Quoted(const std::string& text) { return QuotedWord(text); }

// The longest path a program or its folder may have (Linux's PATH_MAX).
constexpr std::size_t kLongestPath = 4096;

// The keys of an engine's settings, the same for --engine's words and an engines file's objects.
struct CEngineKeyName {
    // The key as written before '=' in a word or as a JSON object's key, matched exactly, case
    // included.
    const char* m_szKey;
    EngineKey m_nKey;
    std::string CEngineSettings::*m_pText; // a setting that is one text; null for args, env and files
};
// This order is the order FindEngineKey searches and the order EngineKeyList names the keys in its
// messages.
constexpr CEngineKeyName kEngineKeys[] = {
    {"name", kEngineName, &CEngineSettings::m_strName},
    {"cmd", kEngineCmd, &CEngineSettings::m_strCmd},
    {"args", kEngineArgs, nullptr},
    {"dir", kEngineDir, &CEngineSettings::m_strDir},
    {"env", kEngineEnv, nullptr},
    {"remote", kEngineRemote, &CEngineSettings::m_strToken},
    {"files", kEngineFiles, nullptr},
};

const CEngineKeyName* FindEngineKey(const QString& key) {
    for (const CEngineKeyName& name : kEngineKeys)
        if (key == QLatin1String(name.m_szKey))
            return &name;
    return nullptr;
}

// "name, cmd, args, dir, env, remote"
std::string EngineKeyList() {
    std::string out;
    for (const CEngineKeyName& name : kEngineKeys)
        out += (out.empty() ? "" : ", ") + std::string(name.m_szKey);
    return out;
}

// An environment variable's name: letters, digits and '_', not starting with a digit.
bool IsVariableName(const std::string& name) {
    // An empty name and a leading digit are refused first; then every byte must be an ASCII
    // letter, digit or '_'. So "_1" passes, while "1A", "A-B" and any byte beyond ASCII do not.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Why `name` is refused as an engine's, in a sentence of its own; empty when it is not.
std::string NameRefusal(const std::string& name) {
    // EngineNameProblem gives an empty text for a good name, which is passed on as it is;
    // otherwise the problem is set in a sentence that ends with the length limit.
    const std::string problem = EngineNameProblem(name);
    return problem.empty()
               ? problem
               : "the engine name " + Quoted(name) + " " + problem + ": give it a name of at most " +
                     std::to_string(kEngineNameCharacters) + " printable characters";
}

// A rule's text with the engine's name in place of "{name}".
std::string Named(const char* text, const std::string& name) {
    std::string out = text;
    // Only the first "{name}" is replaced; 6 is its length. A text without one comes back
    // unchanged.
    const std::size_t at = out.find("{name}");
    if (at != std::string::npos)
        out.replace(at, 6, name);
    return out;
}

// What the engine is besides its program: an interpreter's script, a launch script's binary, weights. Every
// argument that names a file now (an option's value given as a word of its own included) and every
// files= entry, which must exist, are fingerprinted; relative paths are the engine's folder's, as its
// program sees them.
bool Fingerprint(CEngineEntry& engine, std::string& error) {
    // Relative arguments and files= entries are resolved against the engine's folder;
    // QDir::filePath leaves an absolute path as it is.
    const QDir folder(QString::fromStdString(engine.m_command.m_strDir));
    auto known = [&](const std::string& path) {
        return std::any_of(engine.m_vFingerprints.begin(), engine.m_vFingerprints.end(),
                           [&](const CHeaderFile& file) { return file.m_strPath == path; });
    };
    // Each argument that names an existing regular file is hashed once and recorded under the
    // argument as written. Empty words and paths already recorded are skipped, so "--net w.bin
    // w.bin" gives one entry.
    for (const std::string& arg : engine.m_command.m_vArgs) {
        const QString path = folder.filePath(QString::fromStdString(arg));
        if (arg.empty() || known(arg) || !QFileInfo(path).isFile())
            continue;
        // A file the engine could not read either is no part of it.
        const std::string sha256 = FileSha256(path);
        // An argument file that cannot be read is left out quietly, unlike a files= entry, which
        // fails the engine below.
        if (!sha256.empty())
            engine.m_vFingerprints.push_back({arg, sha256, false});
    }
    for (const std::string& name : engine.m_vFiles) {
        const QString path = folder.filePath(QString::fromStdString(name));
        const QFileInfo info(path);
        CHeaderFile file{name, std::string(), info.isDir()};
        std::string why;
        // FolderSha256 reports its failure through `why`, which the test below reads, so its
        // result is not needed here.
        if (info.isDir())
            FolderSha256(path, file.m_strSha256, why);
        else if (!info.isFile())
            why = info.exists() ? "is neither a file nor a folder" : "does not exist";
        else if ((file.m_strSha256 = FileSha256(path)).empty())
            why = "cannot be read";
        // For a folder the message reads "files=x: the folder holds more than ..."; for anything
        // else it reads "files=x does not exist" and the like.
        if (!why.empty()) {
            error = "engine " + engine.m_strName + ": files=" + name + (info.isDir() ? ": " : " ") + why;
            return false;
        }
        // An entry already hashed as an argument is still checked above, but it is not recorded
        // again.
        if (!known(name))
            engine.m_vFingerprints.push_back(file);
    }
    return true;
}

} // namespace

std::string EngineNameProblem(const std::string& name) {
    // Length counts Unicode code points, not bytes, so a name of non-Latin letters gets the same
    // limit as an ASCII one.
    const QList<uint> characters =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUcs4();
    if (!std::all_of(characters.begin(), characters.end(), [](uint c) { return QChar::isPrint(c); }))
        return "holds a character that is not printable (a line break, a tab, a NUL or another control)";
    // Printability is tested before length, so a long name holding a tab is refused for the tab.
    if (characters.size() > kEngineNameCharacters)
        return "is longer than " + std::to_string(kEngineNameCharacters) + " characters";
    return {};
}

bool ReadEngineWords(const QStringList& args, int& at, CEngineSettings& s, std::string& error) {
    // `at` points at the --engine word. The words after it are taken while each is KEY=VALUE of a
    // known key, and on return `at` is the last word taken. For "--engine name=a cmd=./a --rounds
    // 2" with at 0, name and cmd are read and at ends at 2.
    while (at + 1 < args.size()) {
        const QString& word = args[at + 1];
        const int equals = word.indexOf(QLatin1Char('='));
        const CEngineKeyName* key = equals > 0 ? FindEngineKey(word.left(equals)) : nullptr;
        // An engine NAME=PATH may follow the words, its PATH a file; a KEY= of no setting is refused
        // rather than read as an engine KEY.
        if (key == nullptr && equals > 0 && !word.startsWith(QLatin1String("--")) &&
            !QFileInfo(word.mid(equals + 1)).isFile()) {
            error = "--engine: " + Quoted(word) + ": " + Quoted(word.left(equals) + QLatin1Char('=')) +
                    " is not a setting of an engine (" + EngineKeyList() +
                    "), nor is it NAME=PATH with a file";
            return false;
        }
        if (key == nullptr)
            break;
        ++at;
        const std::string text = word.mid(equals + 1).toStdString();
        // The environment alone may be given again, a variable each time.
        if (key->m_nKey == kEngineEnv) {
            // The text after "env=" must itself hold a variable name and '=': "env=OMP_THREADS=4"
            // stores "OMP_THREADS=4", while "env=4X=1" and "env=X" are refused.
            const std::size_t split = text.find('=');
            if (split == std::string::npos || !IsVariableName(text.substr(0, split))) {
                error = "--engine: " + Quoted(word) + " is not env=KEY=VALUE";
                return false;
            }
            s.m_vEnv.push_back(text);
            s.m_nGiven |= kEngineEnv;
            continue;
        }
        // And the files, a file or folder each time.
        if (key->m_nKey == kEngineFiles) {
            // files= with nothing after it is refused here; whether the entry exists is checked
            // only in Fingerprint.
            if (text.empty()) {
                error = "--engine: files= needs a file or folder";
                return false;
            }
            s.m_vFiles.push_back(text);
            s.m_nGiven |= kEngineFiles;
            continue;
        }
        // Every other key, args= included, may be given only once; its bit in m_nGiven remembers
        // that it was.
        if ((s.m_nGiven & key->m_nKey) != 0) {
            error = "--engine: " + std::string(key->m_szKey) + "= is given twice";
            return false;
        }
        s.m_nGiven |= key->m_nKey;
        // A key with no text member that reaches this point is args=; its value is split into
        // words by SplitShellWords and appended to m_vArgs.
        if (key->m_pText != nullptr)
            s.*key->m_pText = text;
        else if (!SplitShellWords(text, s.m_vArgs, error)) {
            error = "--engine: " + Quoted("args=" + text) + ": " + error;
            return false;
        }
    }
    return true;
}

bool ReadEngineObject(const QJsonObject& object, const std::string& where, CEngineSettings& s,
                      std::string& error) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        const std::string wrong = where + ": " + Quoted(it.key()) + " ";
        const CEngineKeyName* key = FindEngineKey(it.key());
        if (key == nullptr) {
            error = wrong + "is not a key of an engine (" + EngineKeyList() + ")";
            return false;
        }
        s.m_nGiven |= key->m_nKey;
        if (key->m_pText != nullptr) {
            if (!value.isString()) {
                error = wrong + "is not a string";
                return false;
            }
            s.*key->m_pText = value.toString().toStdString();
        } else if (key->m_nKey == kEngineArgs || key->m_nKey == kEngineFiles) {
            const QJsonArray args = value.toArray();
            const bool files = key->m_nKey == kEngineFiles;
            // isArray is tested first because toArray of any other value gives an empty array,
            // which all_of would pass.
            if (!value.isArray() || !std::all_of(args.begin(), args.end(), [&](const QJsonValue& arg) {
                    return arg.isString() && !(files && arg.toString().isEmpty());
                })) {
                error =
                    wrong + (files ? "is not an array of files and folders" : "is not an array of strings");
                return false;
            }
            for (const QJsonValue& arg : args)
                (files ? s.m_vFiles : s.m_vArgs).push_back(arg.toString().toStdString());
        } else {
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
                s.m_vEnv.push_back(var.key().toStdString() + "=" + var.value().toString().toStdString());
            }
        }
    }
    return true;
}

std::string RecordedEngineWord(const QString& word) {
    // The env value and the whole token are masked in what is recorded. "env=KEY=secret" keeps its
    // first two '='-separated sections, giving "env=KEY=*", and "remote=abc" becomes "remote=*".
    if (word.startsWith(QLatin1String("env=")))
        return word.section(QLatin1Char('='), 0, 1).toStdString() + "=*";
    if (word.startsWith(QLatin1String("remote=")))
        return "remote=*";
    return word.toStdString();
}

bool AddEngine(const CEngineSettings& s, const CEngineRuleTexts& texts, const std::string& where,
               std::vector<CEngineEntry>& engines, std::string& error) {
    auto refuse = [&](const char* text) {
        error = where + Named(text, s.m_strName);
        return false;
    };
    // A missing name is refused before anything else, and a bad name before the remote and command
    // rules.
    if (s.m_strName.empty())
        return refuse(s.IsRemote() ? texts.m_szRemoteNoName : texts.m_szNoName);
    if (!NameRefusal(s.m_strName).empty()) {
        error = where + ": " + NameRefusal(s.m_strName);
        return false;
    }
    // A remote engine needs a token and no local setting at all. A local one needs only cmd here;
    // the other AddEngine checks the rest.
    if (s.IsRemote()) {
        // A remote engine's program is on its entrant's machine, started as the entrant says.
        if (s.m_strToken.empty())
            return refuse(texts.m_szNoToken);
        if (!s.m_strCmd.empty() || !s.m_strDir.empty() || !s.m_vArgs.empty() || !s.m_vEnv.empty() ||
            !s.m_vFiles.empty())
            return refuse(texts.m_szRemoteCommand);
    } else if (s.m_strCmd.empty()) {
        return refuse(texts.m_szNoCommand);
    }
    CEngineEntry engine;
    engine.m_strName = s.m_strName;
    engine.m_strCmd = s.m_strCmd;
    engine.m_strDir = s.m_strDir;
    engine.m_strToken = s.m_strToken;
    engine.m_command.m_vArgs = s.m_vArgs;
    engine.m_command.m_vEnv = s.m_vEnv;
    engine.m_vFiles = s.m_vFiles;
    return AddEngine(std::move(engine), engines, error);
}

bool AddEnginePath(const QString& word, std::vector<CEngineEntry>& engines, std::string& error) {
    CEngineEntry engine;
    const int equals = word.indexOf(QLatin1Char('='));
    // NAME=PATH splits at the first '=' past the start: "fast=bin/eng" gives name "fast" and
    // command "bin/eng". A bare "bin/eng" takes its file name "eng" as name. "=x" is a path, named
    // "=x".
    engine.m_strCmd = (equals > 0 ? word.mid(equals + 1) : word).toStdString();
    engine.m_strName = (equals > 0 ? word.left(equals) : QFileInfo(word).fileName()).toStdString();
    if (engine.m_strCmd.empty() || engine.m_strName.empty()) {
        error = "engine " + Quoted(word) + " has no path or no name";
        return false;
    }
    // A command with no '/' gets "./" before it: "eng" becomes "./eng".
    if (engine.m_strCmd.find('/') == std::string::npos)
        engine.m_strCmd = "./" + engine.m_strCmd;
    return AddEngine(std::move(engine), engines, error);
}

bool AddEngine(CEngineEntry engine, std::vector<CEngineEntry>& engines, std::string& error) {
    // Every engine, whether from words, a file or a path, is added here: its name, a unique name,
    // then the token or the program are checked.
    if (engine.m_strName.empty()) {
        error = "an engine has no name";
        return false;
    }
    if (!NameRefusal(engine.m_strName).empty()) {
        error = NameRefusal(engine.m_strName);
        return false;
    }
    for (const CEngineEntry& other : engines)
        if (other.m_strName == engine.m_strName) {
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
        for (const CEngineEntry& other : engines)
            if (other.m_strToken == engine.m_strToken) {
                error = "engines " + other.m_strName + " and " + engine.m_strName +
                        " have the same seat token: every remote engine needs its own";
                return false;
            }
        engines.push_back(std::move(engine));
        return true;
    }
    // No system takes a path longer than this; the message says so without echoing all of it.
    for (const std::string* path : {&engine.m_strCmd, &engine.m_strDir})
        if (path->size() > kLongestPath) {
            error = "engine " + engine.m_strName + ": " + Quoted(*path) + " is longer than a path can be (" +
                    std::to_string(kLongestPath) + " bytes)";
            return false;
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
    // The folder is made absolute once, so a later change of the current folder does not move it.
    if (!engine.m_strDir.empty())
        engine.m_command.m_strDir =
            QDir(QString::fromStdString(engine.m_strDir)).absolutePath().toStdString();
    // A program several engines run (a field of one program's settings) is read once.
    const auto same = std::find_if(engines.begin(), engines.end(), [&](const CEngineEntry& other) {
        return other.m_command.m_strProgram == program.m_strFile;
    });
    engine.m_strSha256 =
        same != engines.end() ? same->m_strSha256 : FileSha256(QString::fromStdString(program.m_strFile));
    // If a files= entry fails, the engine is not added and `error` names the entry.
    if (!Fingerprint(engine, error))
        return false;
    engines.push_back(std::move(engine));
    return true;
}

bool ReadEnginesFile(const QString& path, std::vector<CEngineEntry>& engines,
                     std::vector<std::string>& warnings, std::string& error) {
    const std::string where = "--engines " + path.toStdString();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = where + ": the file cannot be opened";
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    // A parse error adds Qt's text and the byte offset; a valid document that is not an array gets
    // the bare message.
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
        // Engines are numbered from 1 in the file's order. The first one to fail stops the read
        // and leaves those before it in `engines`.
        const std::string entry = where + ", engine " + std::to_string(++number);
        if (!item.isObject()) {
            error = entry + ": not an object";
            return false;
        }
        CEngineSettings settings;
        if (!ReadEngineObject(item.toObject(), entry, settings, error) ||
            !AddEngine(settings, kEnginesFileTexts, entry, engines, error))
            return false;
        // The permission warning is added for each remote entry, so a group- or other-readable
        // file of three remote engines gives three warnings.
        if (settings.IsRemote() &&
            (QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
            warnings.push_back(where + " holds seat tokens and other users may read it: chmod 600 " +
                               path.toStdString());
    }
    return true;
}

std::string FileSha256(const QString& path) {
    QFile file(path);
    // An empty text means the file could not be opened, and callers take it as unreadable;
    // otherwise the result is 64 lowercase hex digits.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

bool FolderSha256(const QString& path, std::string& sha256, std::string& why) {
    // Hidden files and files in subfolders count, and folders themselves do not; names are
    // relative to the folder, with '/' between parts.
    const QDir folder(QFileInfo(path).absoluteFilePath());
    QStringList names;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names.push_back(folder.relativeFilePath(it.next()));
        // The walk stops as soon as the count passes kMaxFolderFiles, so a huge tree is not listed
        // in full.
        if (names.size() > kMaxFolderFiles) {
            why = "the folder holds more than " + std::to_string(kMaxFolderFiles) +
                  " files: name the files the engine reads";
            return false;
        }
    }
    // Sorting makes the digest independent of the order in which the file system lists entries.
    names.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : names) {
        const std::string file = FileSha256(folder.filePath(name));
        if (file.empty()) {
            why = "its file " + Quoted(name) + " cannot be read";
            return false;
        }
        // Each file adds its name, a NUL, its own hex digest and a newline, so renaming or moving
        // a file changes the folder's digest even when the contents stay the same.
        hash.addData(name.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArray::fromStdString(file + "\n"));
    }
    sha256 = hash.result().toHex().toStdString();
    return true;
}
