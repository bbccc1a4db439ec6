// karvelon-search-engine: an engine that searches over the hidden cards. It speaks the protocol like the
// sample engine, in the console and in karvelon-match alike: one answer a line, each in one write, and
// it ends on "Exit" or at the end of its input.
//
//   karvelon-search-engine [--think-ms MS] [--playouts N] [--seed N]
#include "cli/commandline.h"
#include "tools/sample-engine/lineloop.h"
#include "tools/search-engine/searchengine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kProgram[] = "karvelon-search-engine";
constexpr char kUsage[] =
    "usage: karvelon-search-engine [--think-ms MS] [--playouts N] [--seed N]\n"
    "       karvelon-search-engine --version | --help\n"
    "An engine that searches over the hidden cards; it speaks the engine protocol on its standard input\n"
    "and output, in the console and in karvelon-match alike.\n"
    "  --think-ms MS   time for each answer, from its question (1000)\n"
    "  --playouts N    playouts for each answer instead; with --think-ms too, whichever runs out first\n"
    "  --seed N        the seed of the samples and playouts (1): with --playouts the answers depend on\n"
    "                  nothing else\n";

struct CNumberOption {
    const char* m_szName;
    long long m_nLow;
    long long m_nHigh;
};
const CNumberOption kOptions[] = {
    {"--think-ms", 1, 1000000},
    {"--playouts", 1, 100000000},
    {"--seed", 0, 0x7fffffffffffffffLL},
};

// A whole number in 0..max from `text`; false for anything else.
bool ReadNumber(const char* text, long long max, long long& value) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || n > static_cast<unsigned long long>(max))
        return false;
    value = static_cast<long long>(n);
    return true;
}

// The options into `options`; false with the reason for the first one that is wrong.
bool ReadOptions(int argc, char** argv, CSearchOptions& options, std::string& error) {
    bool thinkGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const CNumberOption* option = nullptr;
        for (const CNumberOption& known : kOptions)
            if (name == known.m_szName)
                option = &known;
        if (option == nullptr) {
            std::vector<std::string> names = {"--help", "--version"};
            for (const CNumberOption& known : kOptions)
                names.emplace_back(known.m_szName);
            error = UnknownOption(name, names);
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        long long n = 0;
        if (!ReadNumber(value, option->m_nHigh, n) || n < option->m_nLow) {
            error = name + ": \"" + value + "\" is not a whole number from " +
                    std::to_string(option->m_nLow) + " to " + std::to_string(option->m_nHigh);
            return false;
        }
        if (name == "--think-ms") {
            options.nThinkMs = static_cast<int>(n);
            thinkGiven = true;
        } else if (name == "--playouts") {
            options.nPlayouts = static_cast<int>(n);
        } else {
            options.nSeed = static_cast<std::uint64_t>(n);
        }
    }
    // A playout budget replaces the default time unless a time is asked for as well.
    if (options.nPlayouts > 0 && !thinkGiven)
        options.nThinkMs = 0;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (int exitCode = kExitDone;
        AnswerHelpOrVersion(argc, argv, kProgram,
                            kUsage + ExitCodesText({kExitDone, kExitNoOutput, kExitBadUsage}), exitCode))
        return exitCode;
    CSearchOptions options;
    std::string error;
    if (!ReadOptions(argc, argv, options, error))
        return UsageError(kProgram, error);
    // The search keeps its lists of legal plays, too large for the stack.
    auto engine = std::make_unique<CSearchEngine>(options);
    // The time of an answer runs from when its question arrived.
    std::int64_t arrived = 0;
    return ServeLines(
        [&] { arrived = CBudget::SteadyMicroseconds(); },
        [&](const std::string& line, std::string& reply) { return engine->Answer(line, reply, arrived); });
}
