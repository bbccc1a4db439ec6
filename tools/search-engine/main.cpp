// karvelon-search-engine: an engine that searches over the hidden cards. It speaks the protocol like the
// sample engine, in the console and in karvelon-match alike: one answer a line, each in one write, and
// it ends on "Exit" or at the end of its input.
//
//   karvelon-search-engine [--think-ms MS] [--playouts N] [--seed N]
#include "tools/sample-engine/lineloop.h"
#include "tools/search-engine/searchengine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kUsage[] =
    "usage: karvelon-search-engine [--think-ms MS] [--playouts N] [--seed N]\n"
    "  --think-ms MS   time for each answer, from its question (1000)\n"
    "  --playouts N    playouts for each answer instead; with --think-ms too, whichever runs out first\n"
    "  --seed N        the seed of the samples and playouts (1): with --playouts the answers depend on\n"
    "                  nothing else\n";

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

bool ReadOptions(int argc, char** argv, CSearchOptions& options) {
    bool thinkGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        if (std::strcmp(argv[i], "--think-ms") == 0 && ReadNumber(value, 1000000, n) && n > 0) {
            options.nThinkMs = static_cast<int>(n);
            thinkGiven = true;
        } else if (std::strcmp(argv[i], "--playouts") == 0 && ReadNumber(value, 100000000, n) && n > 0) {
            options.nPlayouts = static_cast<int>(n);
        } else if (std::strcmp(argv[i], "--seed") == 0 && ReadNumber(value, 0x7fffffffffffffffLL, n)) {
            options.nSeed = static_cast<std::uint64_t>(n);
        } else {
            return false;
        }
        ++i;
    }
    // A playout budget replaces the default time unless a time is asked for as well.
    if (options.nPlayouts > 0 && !thinkGiven)
        options.nThinkMs = 0;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CSearchOptions options;
    if (!ReadOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The search keeps its lists of legal plays, too large for the stack.
    auto engine = std::make_unique<CSearchEngine>(options);
    // The time of an answer runs from when its question arrived.
    std::int64_t arrived = 0;
    return ServeLines(
        [&] { arrived = CBudget::SteadyMicroseconds(); },
        [&](const std::string& line, std::string& reply) { return engine->Answer(line, reply, arrived); });
}
