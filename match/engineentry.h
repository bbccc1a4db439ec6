// The engines of a match as the command line and engines files give them: their settings read from
// --engine's words or an engines file's objects, the rules every engine keeps whatever its source, and the
// program found and fingerprinted before the match begins.
#pragma once

#include "match/plan.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The settings an engine can be given, as bits of CEngineSettings::m_nGiven.
enum EngineKey : int {
    kEngineName = 1,
    kEngineCmd = 2,
    kEngineArgs = 4,
    kEngineDir = 8,
    kEngineEnv = 16,
    kEngineRemote = 32,
    kEngineFiles = 64,
};

// The longest name an engine may have, in characters.
inline constexpr int kEngineNameCharacters = 64;

// Why `name` cannot be an engine's name: it holds a character that is not printable (a line break, a tab,
// a NUL or another control), or is longer than kEngineNameCharacters; empty when it can.
// Names are shown in tables and messages and kept in records as they are.
std::string EngineNameProblem(const std::string& name);

// An engine as an --engine or an engines file gives it, before the rules are checked.
struct CEngineSettings {
    std::string m_strName;
    std::string m_strCmd;
    std::vector<std::string> m_vArgs;
    std::string m_strDir;
    std::vector<std::string> m_vEnv;   // KEY=VALUE each
    std::vector<std::string> m_vFiles; // further files or folders it reads, fingerprinted as its program
    std::string m_strToken;            // remote=: the seat token of an engine run on its entrant's machine
    int m_nGiven = 0;                  // the EngineKey bits of the settings given, empty or not

    bool IsRemote() const { return (m_nGiven & kEngineRemote) != 0; }
};

// How a source of engine settings words a broken rule: after the source's place, with "{name}" the
// engine's name. Each source keeps the wording its users know.
struct CEngineRuleTexts {
    const char* m_szNoName;        // a local engine without a name
    const char* m_szRemoteNoName;  // a remote engine without a name
    const char* m_szNoToken;       // a remote engine without its token
    const char* m_szRemoteCommand; // a remote engine with a command, arguments, folder, environment or files
    const char* m_szNoCommand;     // a local engine without a program
};
extern const CEngineRuleTexts kEngineWordsTexts; // --engine KEY=VALUE...
extern const CEngineRuleTexts kEnginesFileTexts; // --engines FILE

// Reads --engine's KEY=VALUE words that follow args[at], moving `at` to the last one read; the first word
// that is not one ends them. False with `error` for a word it cannot take.
bool ReadEngineWords(const QStringList& args, int& at, CEngineSettings& settings, std::string& error);
// Reads an engines file's object; `where` names it in `error`.
bool ReadEngineObject(const QJsonObject& object, const std::string& where, CEngineSettings& settings,
                      std::string& error);
// A word of --engine as the record's header keeps it: environment values and the seat token hidden.
std::string RecordedEngineWord(const QString& word);

// Checks the rules every engine keeps (a name; a remote engine has its token and no command here, a local
// one has its program), worded by `texts` after `where`, then adds the engine as AddEngine does.
bool AddEngine(const CEngineSettings& settings, const CEngineRuleTexts& texts, const std::string& where,
               std::vector<CEngineEntry>& engines, std::string& error);
// Adds NAME=PATH, or PATH named after its file: a file, from this folder when it is relative, not looked
// for on PATH.
bool AddEnginePath(const QString& word, std::vector<CEngineEntry>& engines, std::string& error);
// Checks that the engine can be run beside `engines` and finds its program, then adds it; false with
// `error` naming the engine, what is wrong and what to do.
bool AddEngine(CEngineEntry engine, std::vector<CEngineEntry>& engines, std::string& error);

// Adds the engines of an engines file, a JSON array of engine objects; a file with seat tokens that other
// users may read adds to `warnings`.
bool ReadEnginesFile(const QString& path, std::vector<CEngineEntry>& engines,
                     std::vector<std::string>& warnings, std::string& error);

// The SHA-256 of a file's bytes in hexadecimal; empty when it cannot be read.
std::string FileSha256(const QString& path);
// The most files a folder of files= may hold, so that a folder named by mistake (a home folder) is refused
// before it is read through.
inline constexpr int kMaxFolderFiles = 10000;
// The fingerprint of a folder: the SHA-256 of each file's name within it and its own SHA-256, in sorted
// order of the names, through its subfolders (those a symbolic link names not entered). False with `why`
// for a folder of more than kMaxFolderFiles files or one with a file that cannot be read.
bool FolderSha256(const QString& path, std::string& sha256, std::string& why);
