// karvelon-keys: turns a plain deal set (cards.dat) and a key into a keyed deal set (cards.keys) that the
// console decodes back to the same nine deals when its operator types the same key.
#include "cli/commandline.h"
#include "deals/dealset.h"
#include "deals/outputfile.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace {

constexpr char kProgram[] = "karvelon-keys";
constexpr char kDefaultIn[] = "cards.dat";
constexpr char kDefaultOut[] = "cards.keys";

constexpr char kHelp[] = R"(Usage: karvelon-keys --key K [--in FILE] [--out FILE]
       karvelon-keys --version | --help

Turns a plain deal set (cards.dat: nine deals of 54 card codes) into a keyed
deal set (cards.keys). The console loads cards.keys only when its operator
types the same key, so the deals stay hidden until the match starts.

Options:
  --key K     the key, a whole number from -2147483648 to 2147483647, not 0
  --in FILE   the plain deal set to read (default: cards.dat)
  --out FILE  the keyed deal set to write (default: cards.keys); replaced
              only when everything has worked
  --help      show this text
  --version   show the version

Keep the key secret: write it down, give it only to the console operator of
the match, and hand out cards.keys without it. Every value in the file carries
random bits, so running the tool twice gives different files for the same
deals; both decode to the same cards.

The key's low five bits are a shift (0..31) and the rest, key >> 5, a divisor.
The divisor must not be 0 (keys 0..31 are refused) and |divisor| * 2^shift
must stay small enough for the values to fit in 32 bits: at most 2000000 is
always safe. Good keys: 106, 32010, 60800000, -212, -47991.

Example:
  karvelon-keys --key 32010 --in cards.dat --out cards.keys

)";

// A key or file refused, or the output not written: nothing is written.
int Fail(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\n";
    return kExitBadUsage;
}

// The whole text must be one number in the range of a 32-bit int; a leading '+' is allowed.
bool ParseKey(const std::string& text, std::int32_t* key) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, *key);
    return error == std::errc() && end == last && first != last;
}

// Reads the plain deal set and checks it is nine whole packs and nothing more; an empty string on
// success, else the reason.
std::string LoadPlainDeals(const std::string& path, int (*deals)[kPackSize]) {
    // Only a regular file is opened: a FIFO would wait for a writer.
    std::ifstream in;
    if (!OpenDealFile(path, in))
        return "cannot read the input file " + path;
    const int stored = ReadPlainDeals(in, deals);
    if (stored < kSetCodes)
        return path + " is not a deal set: only " + std::to_string(stored) + " of its " +
               std::to_string(kSetCodes) + " card codes could be read";
    // The console ignores anything after the last code; here it more likely means a wrong file.
    in >> std::ws;
    if (!in.eof())
        return path + " is not a deal set: it has more than " + std::to_string(kSetCodes) + " card codes";
    for (int d = 0; d < kDealsPerSet; ++d)
        if (!IsDealValid(deals[d]))
            return path + " is not a deal set: deal " + std::to_string(d + 1) +
                   " is not a whole pack (each code 0..53 exactly once)";
    return {};
}

// One deal per line: its 54 values in position order, separated by single spaces, CR LF at the end like
// cards.dat. The console reads the values only; lines mean nothing to it.
bool EncodeDeals(const int (*deals)[kPackSize], std::int32_t key, std::string* text) {
    std::random_device device;
    std::seed_seq seeds{device(), device(), device(), device()};
    std::mt19937 random(seeds);
    std::string out;
    for (int d = 0; d < kDealsPerSet; ++d) {
        for (int i = 0; i < kPackSize; ++i) {
            std::int32_t value = 0;
            if (!EncodeKeyedValue(deals[d][i], key, random(), random(), &value))
                return false;
            if (i > 0)
                out += ' ';
            out += std::to_string(value);
        }
        out += "\r\n";
    }
    *text = std::move(out);
    return true;
}

// The same decoding the console runs, so a file that would not load is never written.
bool DecodesBack(const std::string& text, std::int32_t key, const int (*deals)[kPackSize]) {
    std::istringstream in(text);
    int decoded[kDealsPerSet][kPackSize] = {};
    if (!ReadKeyedDeals(in, key, decoded).m_bDecoded)
        return false;
    for (int d = 0; d < kDealsPerSet; ++d)
        for (int i = 0; i < kPackSize; ++i)
            if (decoded[d][i] != deals[d][i])
                return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string keyText;
    std::string inPath = kDefaultIn;
    std::string outPath = kDefaultOut;
    bool haveKey = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (IsHelpOption(arg))
            return PrintHelp(kHelp + ExitCodesText({kExitDone, kExitBadUsage}));
        if (IsVersionOption(arg))
            return PrintVersion(kProgram);
        if (arg != "--key" && arg != "--in" && arg != "--out")
            return UsageError(kProgram,
                              UnknownOption(arg, {"--key", "--in", "--out", "--help", "--version"}));
        if (i + 1 >= argc)
            return UsageError(kProgram, arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--key") {
            keyText = value;
            haveKey = true;
        } else if (arg == "--in") {
            inPath = value;
        } else {
            outPath = value;
        }
    }
    if (!haveKey)
        return UsageError(kProgram, "no key given: use --key K");

    std::int32_t key = 0;
    if (!ParseKey(keyText, &key))
        return UsageError(kProgram, "the key " + QuotedWord(keyText) +
                                        " is not a whole number from -2147483648 to 2147483647");
    if (key == 0)
        return Fail("the key must not be 0");
    const CKeyParts parts = SplitKey(key);
    if (parts.m_nDivisor == 0)
        return Fail("the key " + keyText + " has divisor 0 (key >> 5): keys 0..31 cannot be used");
    if (!KeyFitsAllCards(key))
        return Fail("the key " + keyText + " is too large: divisor " + std::to_string(parts.m_nDivisor) +
                    " with shift " + std::to_string(parts.m_nShift) +
                    " gives values that do not fit in 32 bits; keep |divisor| * 2^shift at most 2000000");

    std::error_code ignored;
    if (std::filesystem::equivalent(inPath, outPath, ignored))
        return Fail("the output " + outPath + " is the input file; choose another --out");

    int deals[kDealsPerSet][kPackSize];
    for (auto& deal : deals)
        for (int& code : deal)
            code = kEmpty;
    const std::string loadError = LoadPlainDeals(inPath, deals);
    if (!loadError.empty())
        return Fail(loadError);

    std::string text;
    if (!EncodeDeals(deals, key, &text) || !DecodesBack(text, key, deals))
        return Fail("the key " + keyText + " does not encode these deals; nothing written");

    const std::string writeError = WriteFileReplacing(outPath, [&](std::ostream& out) {
        return static_cast<bool>(out.write(text.data(), static_cast<std::streamsize>(text.size())));
    });
    if (!writeError.empty())
        return Fail(writeError);
    std::cout << kProgram << ": wrote " << outPath << " (" << kDealsPerSet << " deals from " << inPath
              << ")\n";
    return 0;
}
