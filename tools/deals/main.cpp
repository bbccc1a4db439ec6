// karvelon-deals: deal sets without the console's window. `generate` writes what the console's generator
// writes for a seed (and the sets the match runner plays for --seed S --sets N), `show` prints the deals
// of a file, `decode` turns a keyed deal set into cards.dat with the console's decoding and messages.
#include "cli/commandline.h"
#include "deals/dealset.h"
#include "deals/outputfile.h"
#include "record/record.h"
#include "referee/texts.h"
#include "rules/dealrules.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr char kProgram[] = "karvelon-deals";
constexpr char kDefaultDeals[] = "cards.dat";
constexpr char kDefaultKeys[] = "cards.keys";

// The help text; `main` appends the exit-code list before printing it.
constexpr char kHelp[] = R"(Usage: karvelon-deals generate --seed S [--sets N] [--out FILE]
       karvelon-deals show FILE
       karvelon-deals decode --key K [--keys FILE] [--out FILE]
       karvelon-deals --version | --help

Deal sets without the console's window.

generate  Writes the deal set the console's generator (牌套数据 → 随机产生)
          writes when its clock reads S: the same file, byte for byte.
          With --sets N, the N sets seeded S, S+1, ... one after another:
          the sets karvelon-match plays for --seed S --sets N.
            --seed S    0 to 4294967295
            --sets N    1 to 1000000 (default 1)
            --out FILE  default cards.dat; replaced only when all is written
show      Prints the deals of a deal-set file (one set or several) with each
          seat's hand, highest card first, and the leftover cards.
decode    Decodes a keyed deal set with its key, as the console's 比赛模式
          does, and writes the deals as a plain deal set. A wrong key gets
          the console's message and writes nothing.
            --key K     the key typed at the console, not 0
            --keys FILE default cards.keys
            --out FILE  default cards.dat

Examples:
  karvelon-deals generate --seed 20240601 --sets 4 --out cards.dat
  karvelon-deals show cards.dat
  karvelon-deals decode --keys cards.keys --key 32010 --out cards.dat

)";

// A file or key refused, or the output not written: nothing is written.
int Fail(const std::string& message) {
    // Refusals exit with the same code as usage errors, so a caller sees one failure code for
    // every error this tool reports.
    std::cerr << kProgram << ": " << message << "\n";
    return kExitBadUsage;
}

// The whole text is one number from `low` to `high`; a leading '+' is allowed.
bool ParseNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // `from_chars` takes no '+' but does take '-', so after skipping a '+' a following '-' must be
    // refused, or "+-5" would parse as -5; a lone "+" leaves `first == last` and fails below.
    if (first != last && *first == '+' && ++first != last && *first == '-')
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    // `end == last` refuses trailing text such as "12x", `first != last` refuses an empty value,
    // and a number too large for int64 comes back as an error before the range test: "+42" with
    // 0..100 gives 42.
    return error == std::errc() && end == last && first != last && value >= low && value <= high;
}

// The command's options as name → value; false with the reason for an option it does not take or one
// without its value.
bool ParseOptions(int argc, char** argv, const std::vector<std::string>& known,
                  std::map<std::string, std::string>& options, std::string& error) {
    // Options start at argv[2] because argv[1] is the command; a repeated option keeps its last
    // value, and the word after an option is always its value, even one starting with "--".
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        bool taken = false;
        for (const std::string& name : known)
            taken = taken || arg == name;
        if (!taken) {
            // The suggestions also offer --help and --version, which `main` answers before options
            // are parsed.
            std::vector<std::string> near = known;
            near.insert(near.end(), {"--help", "--version"});
            error = UnknownOption(arg, near);
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        options[arg] = argv[++i];
    }
    return true;
}

int Generate(const std::map<std::string, std::string>& options) {
    if (!options.contains("--seed"))
        return UsageError(kProgram, "no seed given: use --seed S");
    std::int64_t seed = 0;
    std::int64_t sets = 1;
    // The seed range is the whole uint32 range, the type `CDealRandom` is seeded with.
    if (!ParseNumber(options.at("--seed"), 0, std::numeric_limits<std::uint32_t>::max(), seed))
        return UsageError(kProgram, "--seed: " + QuotedWord(options.at("--seed")) +
                                        " is not a whole number from 0 to 4294967295");
    if (options.contains("--sets") && !ParseNumber(options.at("--sets"), 1, kMaxDealSets, sets))
        return UsageError(kProgram, "--sets: " + QuotedWord(options.at("--sets")) +
                                        " is not a whole number from 1 to " + std::to_string(kMaxDealSets));
    const std::string out = options.contains("--out") ? options.at("--out") : kDefaultDeals;

    // `WriteFileReplacing` runs the writer and gives back an empty string on success or the reason
    // otherwise; a writer returning false leaves `out` as it was.
    const std::string error = WriteFileReplacing(out, [&](std::ostream& file) {
        // One buffer serves every set: each pass shuffles it afresh before formatting.
        int deals[kDealsPerSet][kPackSize];
        // The loop stops at the first failed write instead of shuffling the remaining sets into a
        // broken stream.
        for (std::int64_t n = 0; n < sets && file; ++n) {
            // Seeds past 4294967295 wrap to 0, as the runner's do.
            CDealRandom random(static_cast<std::uint32_t>(seed + n));
            ShuffleDealSet(random, deals);
            const std::string text = FormatDealSet(deals);
            file.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        return static_cast<bool>(file);
    });
    if (!error.empty())
        return Fail(error);
    // The last seed wraps like the loop's: seed 4294967294 with --sets 3 plays 4294967294,
    // 4294967295 and 0, and the message reads "seeds 4294967294 to 0".
    const auto last = static_cast<std::uint32_t>(seed + sets - 1);
    std::cout << kProgram << ": wrote " << out << ": "
              << (sets == 1 ? "1 deal set, seed " + std::to_string(seed)
                            : std::to_string(sets) + " deal sets, seeds " + std::to_string(seed) + " to " +
                                  std::to_string(last))
              << "\n";
    return 0;
}

// One seat's cards, highest first, as the engines get them.
std::string HandText(const int* codes, int count) {
    // The row is cleared first so slots past `count` hold the cleared value when sorted and
    // printed; `count` must not exceed `kRowSlots`.
    int row[kRowSlots];
    ClearRow(row);
    for (int i = 0; i < count; ++i)
        row[i] = codes[i];
    SortHandOrder(row);
    return CardsText(row);
}

int Show(int argc, char** argv) {
    // Show takes exactly one file, and a word starting with "--" is refused as a usage error
    // rather than opened as a file.
    if (argc != 3 || std::string(argv[2]).starts_with("--"))
        return UsageError(kProgram, "show takes one file: karvelon-deals show FILE");
    const std::string path = argv[2];
    std::ifstream file;
    if (!OpenDealFile(path, file))
        return Fail("cannot read " + path);
    std::vector<DealSetCodes> sets;
    // Reading succeeds only when the fault is `kSetsRead`; any other fault is turned into text by
    // `DealSetsFaultText` and nothing is printed.
    const CDealSetsRead read = ReadPlainDealSets(file, sets);
    if (read.m_nFault != kSetsRead)
        return Fail(path + " is not a deal-set file: " + DealSetsFaultText(read));

    std::cout << path << ": " << sets.size() << (sets.size() == 1 ? " deal set" : " deal sets") << ", "
              << sets.size() * kDealsPerSet << " deals\n";
    for (std::size_t s = 0; s < sets.size(); ++s)
        for (int d = 0; d < kDealsPerSet; ++d) {
            // A set's codes are flat: deal d (0-based) starts at `d * kPackSize`, each seat's hand
            // is the `kHandCards` codes from `seat * kHandCards`, and the leftover starts at
            // `kLeftoverFirst`.
            const int* deal = &sets[s][d * kPackSize];
            // `FirstBidder` is given the 1-based deal number, the one printed.
            std::cout << "\nSet " << s + 1 << ", deal " << d + 1 << " (" << SeatName(FirstBidder(d + 1))
                      << " bids first)\n";
            for (int seat = 0; seat < kSeats; ++seat)
                std::cout << "  " << SeatName(seat)
                          << std::string(10 - std::string(SeatName(seat)).size(), ' ')
                          << HandText(deal + seat * kHandCards, kHandCards) << "\n";
            std::cout << "  Leftover  " << HandText(deal + kLeftoverFirst, kLeftoverCards) << "\n";
        }
    return 0;
}

int Decode(const std::map<std::string, std::string>& options) {
    if (!options.contains("--key"))
        return UsageError(kProgram, "no key given: use --key K");
    std::int64_t key = 0;
    // The key may be any 32-bit int here; zero is refused separately below, with the console's
    // message.
    if (!ParseNumber(options.at("--key"), std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), key))
        return UsageError(kProgram, "--key: " + QuotedWord(options.at("--key")) +
                                        " is not a whole number from -2147483648 to 2147483647");
    const std::string keys = options.contains("--keys") ? options.at("--keys") : kDefaultKeys;
    const std::string out = options.contains("--out") ? options.at("--out") : kDefaultDeals;

    // In the console's order: the key first, then the file, then the decoding.
    if (key == 0)
        return Fail(std::string(kTextKeyZero) + " (--key)");
    std::ifstream file;
    if (!OpenDealFile(keys, file))
        return Fail(std::string(kTextKeysOpenFailed) + " (" + keys + ")");
    std::error_code ignored;
    // The output must not replace the keyed file still being read; when `out` does not exist
    // `equivalent` reports an error into `ignored` and returns false, so the check passes.
    if (std::filesystem::equivalent(keys, out, ignored))
        return Fail("the output " + out + " is the keyed file; choose another --out");
    int deals[kDealsPerSet][kPackSize];
    // A failed decode is reported with the console's wrong-key text, and nothing is written.
    if (!ReadKeyedDeals(file, static_cast<std::int32_t>(key), deals).m_bDecoded)
        return Fail(std::string(kTextWrongKey) + " (" + keys + ")");
    // The console finds such a deal only when it comes to deal it; a file written here must be dealt.
    for (int d = 0; d < kDealsPerSet; ++d)
        if (!IsDealValid(deals[d]))
            return Fail(std::string(kTextBadDeal) + " (" + keys + ", deal " + std::to_string(d + 1) + ")");

    // The text is built before the output is opened, so the writer only copies finished bytes.
    const std::string text = FormatDealSet(deals);
    const std::string error = WriteFileReplacing(out, [&](std::ostream& to) {
        to.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(to);
    });
    if (!error.empty())
        return Fail(error);
    // The console's success message comes first, then the tool's own line naming the output and
    // the keyed file.
    std::cout << kTextKeysDecoded << "\n"
              << kProgram << ": wrote " << out << " (" << kDealsPerSet << " deals from " << keys << ")\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // With no arguments the command is empty, which is refused below after help and version have
    // had their chance.
    const std::string command = argc > 1 ? argv[1] : "";
    // Help and version are answered before any command is looked at, so `karvelon-deals generate
    // --help` prints the help rather than refusing an unknown option; `exitCode` carries what that
    // answer returns.
    if (int exitCode = kExitDone; AnswerHelpOrVersion(
            argc, argv, kProgram, kHelp + ExitCodesText({kExitDone, kExitBadUsage}), exitCode))
        return exitCode;
    // `show` is dispatched before option parsing because its one argument is a file, not an
    // option.
    if (command == "show")
        return Show(argc, argv);
    if (command.empty())
        return UsageError(kProgram, "no command: generate, show or decode");
    // A first word like "--seed" means the command was left out, which gets a clearer message than
    // an unknown command.
    if (command.starts_with("-"))
        return UsageError(kProgram, "no command before " + command + ": generate, show or decode");
    if (command != "generate" && command != "decode") {
        // `NearestWord` gives an empty string when no command is close enough, and then the three
        // commands are listed instead.
        const std::string meant = NearestWord(command, {"generate", "show", "decode"});
        return UsageError(
            kProgram, "unknown command " + command +
                          (meant.empty() ? ": generate, show or decode" : ", did you mean " + meant + "?"));
    }
    std::map<std::string, std::string> options;
    std::string error;
    // Each command accepts only its own options; --out is common to both, with the same default
    // file.
    const std::vector<std::string> known = command == "generate"
                                               ? std::vector<std::string>{"--seed", "--sets", "--out"}
                                               : std::vector<std::string>{"--key", "--keys", "--out"};
    if (!ParseOptions(argc, argv, known, options, error))
        return UsageError(kProgram, error);
    // By here the command can only be generate or decode, since every other word has been refused
    // above.
    return command == "generate" ? Generate(options) : Decode(options);
}
