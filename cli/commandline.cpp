// What every program shares on its command line.
#include "cli/commandline.h"

#include <algorithm>
#include <cstdio>

#ifndef KARVELON_VERSION
// When the build defines no KARVELON_VERSION, every program reports its version as "0".
#define KARVELON_VERSION "0"
#endif

namespace {

// One row of the exit-code table: ExitCodesText prints a row's meaning only when its code is among
// those a program asks for.
struct CExitCode {
    int m_nCode;
    const char* m_szMeaning;
};

// The one table, in the words every --help and the README use.
const CExitCode kExitCodes[] = {
    {kExitDone, "done"},
    {kExitNoOutput, "an engine's answers could not be written: the referee has gone"},
    {kExitBadUsage, "a wrong option or value, or a file that cannot be read or written"},
    {kExitNoEngine, "an engine could not be started, failed each of its first three games at its start, or its seat client did not connect"},
    {kExitSeatRefused, "the match runner refused the seat's token"},
    {kExitCertificate, "the match runner's certificate is not the one in --tls-ca"},
    {kExitNotWritten, "a file could not be written after games were played; what it holds is kept"},
    {kExitStopped, "stopped by Ctrl-C or TERM; what was finished is kept"},
};

// Strips every leading dash, so "--seed", "-seed" and "seed" share one stem; a word of dashes only
// becomes empty.
std::string_view Stem(std::string_view word) {
    while (!word.empty() && word.front() == '-')
        word.remove_prefix(1);
    return word;
}

// The slips of the keyboard between two words: letters missed, added or changed, and two neighbours
// swapped, each one slip.
int Slips(std::string_view a, std::string_view b) {
    // A flat (a+1) by (b+1) table: the entry at row i, column j holds the slips between the first
    // i letters of a and the first j of b, and the first row and column count pure additions or
    // removals.
    const std::size_t rows = a.size() + 1, columns = b.size() + 1;
    std::vector<int> d(rows * columns);
    for (std::size_t i = 0; i < rows; ++i)
        d[i * columns] = static_cast<int>(i);
    for (std::size_t j = 0; j < columns; ++j)
        d[j] = static_cast<int>(j);
    for (std::size_t i = 1; i < rows; ++i)
        for (std::size_t j = 1; j < columns; ++j) {
            const int changed = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({d[(i - 1) * columns + j] + 1, d[i * columns + j - 1] + 1,
                                 d[(i - 1) * columns + j - 1] + changed});
            // Two neighbours swapped count as one slip rather than two changes: "hlep" against
            // "help" ends at 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[(i - 2) * columns + j - 2] + 1);
            d[i * columns + j] = best;
        }
    return d.back();
}

} // namespace

const char* KarvelonVersion() { return KARVELON_VERSION; }

std::string ExitCodesText(std::initializer_list<int> codes) {
    std::string text = "Exit codes:\n";
    for (const CExitCode& exit : kExitCodes)
        if (std::find(codes.begin(), codes.end(), exit.m_nCode) != codes.end()) {
            const std::string code = std::to_string(exit.m_nCode);
            // Each code is padded to five columns, so "0" is followed by four spaces and "130" by
            // two, and the meanings line up.
            text += "  " + code + std::string(5 - code.size(), ' ') + exit.m_szMeaning + "\n";
        }
    return text;
}

bool IsHelpOption(std::string_view word) { return word == "--help" || word == "-h"; }

bool IsVersionOption(std::string_view word) { return word == "--version"; }

int PrintVersion(const char* program) {
    std::printf("%s %s\n", program, KarvelonVersion());
    return kExitDone;
}

int PrintHelp(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return kExitDone;
}

bool AnswerHelpOrVersion(int argc, const char* const* argv, const char* program, const std::string& help,
                         int& exitCode) {
    // Scanning stops at "--", so a "--help" after it is left to the program as an ordinary
    // argument; the first help or version word found decides the answer.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        if (IsHelpOption(argv[i]) || IsVersionOption(argv[i])) {
            exitCode = IsHelpOption(argv[i]) ? PrintHelp(help) : PrintVersion(program);
            return true;
        }
    return false;
}

std::string NearestWord(std::string_view given, const std::vector<std::string>& known) {
    const std::string_view stem = Stem(given);
    if (stem.empty())
        return {};
    // The word with other dashes, or the only one it begins.
    const std::string* begun = nullptr;
    int begins = 0;
    for (const std::string& word : known) {
        // A word equal but for its dashes is suggested, but the very word given yields nothing,
        // since it needs no correction.
        if (Stem(word) == stem)
            return word != given ? word : std::string();
        if (Stem(word).starts_with(stem)) {
            begun = &word;
            ++begins;
        }
    }
    // A stem that begins exactly one known word picks that word; when it begins several, the
    // choice falls to counting slips.
    if (begins == 1)
        return *begun;
    // A short word two slips away is another word.
    const std::size_t allowed = stem.size() <= 4 ? 1 : 2;
    const std::string* nearest = nullptr;
    // Starting one above the allowance and replacing only on strictly fewer slips keeps the
    // earliest word of `known` among equally near ones.
    int fewest = static_cast<int>(allowed) + 1;
    for (const std::string& word : known) {
        // Words apart in length by more than the slips allowed are not near, however long one is.
        const std::size_t length = Stem(word).size();
        if (stem.size() > length + allowed || length > stem.size() + allowed)
            continue;
        if (const int slips = Slips(stem, Stem(word)); slips < fewest) {
            nearest = &word;
            fewest = slips;
        }
    }
    return nearest != nullptr ? *nearest : std::string();
}

std::string EchoedWord(std::string_view word) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        // A character is counted at its first byte; the bytes that continue it follow it whole.
        if ((c & 0xC0) != 0x80 && characters++ == kEchoedCharacters)
            return out + "...";
        if (c == '\n' || c == '\r' || c == '\t')
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        else if (c < 0x20 || c == 0x7F)
            out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string QuotedWord(std::string_view word) { return "\"" + EchoedWord(word) + "\""; }

std::string UnknownOption(std::string_view given, const std::vector<std::string>& known) {
    const std::string meant = NearestWord(given, known);
    return "unknown option " + EchoedWord(given) + (meant.empty() ? "" : ", did you mean " + meant + "?");
}

int UsageError(std::string_view program, const std::string& why) {
    // The precision form prints exactly the view's bytes, as a string_view need not end in a null.
    std::fprintf(stderr, "%.*s: %s (see --help)\n", static_cast<int>(program.size()), program.data(),
                 why.c_str());
    return kExitBadUsage;
}
