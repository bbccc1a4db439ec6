// What every program shares on its command line: one table of exit codes, one version, --help and
// --version answered alike, and a usage error in one line that names the option most likely meant.
// Standard library only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The exit codes of every program: a code means the same in each, and each gives only those it needs.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoOutput = 1;    // an engine's answers cannot be written: the referee is gone
inline constexpr int kExitBadUsage = 2;    // a wrong option or value, a file not read or not written
inline constexpr int kExitNoEngine = 3;    // an engine not started, or its seat client never came
inline constexpr int kExitSeatRefused = 4; // the match runner has no seat for the token
inline constexpr int kExitCertificate = 5; // the match runner's certificate is not the one pinned
inline constexpr int kExitNotWritten =
    6;                                   // a file not written on after games were played: what it holds stays
inline constexpr int kExitStopped = 130; // Ctrl-C or TERM: what was finished is kept

// The version of every program, the project's.
const char* KarvelonVersion();

// The exit codes' lines of a program's --help, for the codes it gives, in the table's words.
std::string ExitCodesText(std::initializer_list<int> codes);

bool IsHelpOption(std::string_view word);    // --help or -h
bool IsVersionOption(std::string_view word); // --version
// "PROGRAM VERSION" on standard output; kExitDone.
int PrintVersion(const char* program);
// The help text on standard output; kExitDone.
int PrintHelp(const std::string& text);
// --help or --version anywhere among the arguments before a "--", answered; true with the exit code
// when one was asked.
bool AnswerHelpOrVersion(int argc, const char* const* argv, const char* program, const std::string& help,
                         int& exitCode);

// The word of `known` that `given` most likely meant: the only one it begins, else the nearest within a
// slip or two of the keyboard (a letter missed, added, changed or two swapped); empty when none is near.
// Leading dashes are not counted.
std::string NearestWord(std::string_view given, const std::vector<std::string>& known);
// A word given to a program as its messages echo it back: a control character as \n, \r, \t or \xNN, and
// cut after kEchoedCharacters characters with "...", so that whatever was given, the message stays one
// short line. QuotedWord puts it in double quotes.
inline constexpr std::size_t kEchoedCharacters = 64;
std::string EchoedWord(std::string_view word);
std::string QuotedWord(std::string_view word);

// "unknown option GIVEN", with ", did you mean X?" when an option of `known` is near.
std::string UnknownOption(std::string_view given, const std::vector<std::string>& known);
// The usage error's one line on standard error, "PROGRAM: WHY (see --help)"; kExitBadUsage.
int UsageError(std::string_view program, const std::string& why);
