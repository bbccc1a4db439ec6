// The keyed-file maker, run as the real program in a temporary folder, against the console's decoding.
#include "dealtest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kMaker[] = KEYMAKER_PATH;

struct CRun {
    int m_nStatus;
    std::string m_strOut;
    std::string m_strErr;
};

class KeyMaker : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Work());
        fs::create_directories(m_temp.Path("capture"));
        MakeSet(4242, m_aDeals);
        ASSERT_TRUE(WriteDealSet((Work() / "cards.dat").string(), m_aDeals));
    }

    fs::path Work() const { return m_temp.Path("work"); }

    // Runs the maker in the work folder; its output is captured outside it, so the work folder holds only
    // what the maker itself left there.
    CRun Run(const std::string& args) const {
        const fs::path out = m_temp.Path("capture") / "out.txt";
        const fs::path err = m_temp.Path("capture") / "err.txt";
        const std::string command = "cd '" + Work().string() + "' && '" + kMaker + "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        return {status, ReadText(out), ReadText(err)};
    }

    // Decodes a cards.keys the way the console does; true when all 486 decode to the deals written.
    bool DecodesToTheDeals(const fs::path& path, std::int32_t key) const {
        std::ifstream in(path, std::ios::binary);
        DealSet back;
        FillSet(back, kUntouched);
        const CKeyedLoad load = ReadKeyedDeals(in, key, back);
        EXPECT_TRUE(load.m_bDecoded) << path << " stored " << load.m_nStored;
        EXPECT_EQ(Flat(back), Flat(m_aDeals)) << path;
        return load.m_bDecoded && Flat(back) == Flat(m_aDeals);
    }

    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Work()))
            files[entry.path().filename().string()] = ReadText(entry.path());
        return files;
    }

    CTempDir m_temp;
    DealSet m_aDeals;
};

TEST_F(KeyMaker, HelpExplainsTheTool) {
    const CRun run = Run("--help");
    EXPECT_EQ(run.m_nStatus, 0);
    for (const char* part : {"Usage: karvelon-keys", "--key", "--in", "--out", "cards.dat", "cards.keys",
                             "secret", "operator", "Example"})
        EXPECT_NE(run.m_strOut.find(part), std::string::npos) << part;
    EXPECT_EQ(run.m_strErr, "");
}

TEST_F(KeyMaker, MakesAFileTheConsoleDecodes) {
    const CRun run = Run("--key 32010");
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
    const fs::path keys = Work() / "cards.keys";
    EXPECT_TRUE(DecodesToTheDeals(keys, 32010));

    // Nine lines of 54 values, CR LF ends, and nothing else left in the folder.
    const std::string text = ReadText(keys);
    std::istringstream lines(text);
    int lineCount = 0;
    std::set<std::string> distinct;
    for (std::string line; std::getline(lines, line); ++lineCount) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << "line " << lineCount + 1;
        std::istringstream values(line);
        int count = 0;
        for (std::string v; values >> v; ++count)
            distinct.insert(v);
        EXPECT_EQ(count, kPackSize) << "line " << lineCount + 1;
    }
    EXPECT_EQ(lineCount, kDealsPerSet);
    // Without random bits the file would hold exactly 54 different values, one per card.
    EXPECT_GT(distinct.size(), 400u);
    EXPECT_EQ(Snapshot().size(), 2u);

    // A negative key, explicit names, replacing the earlier file; new random bits give a new text.
    const CRun again = Run("--key -47991 --in cards.dat --out cards.keys");
    ASSERT_EQ(again.m_nStatus, 0) << again.m_strErr;
    EXPECT_NE(ReadText(keys), text);
    EXPECT_TRUE(DecodesToTheDeals(keys, -47991));
    EXPECT_EQ(Snapshot().size(), 2u);
}

enum InputKind { kGoodInput, kShortInput, kBrokenPackInput, kExtraCodeInput };

struct RefusalCase {
    const char* name;
    const char* args;
    InputKind input;
    const char* message; // part of what stderr must say
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name << ": " << c.args; }

class KeyMakerRefuses : public KeyMaker, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KeyMakerRefuses, WithAMessageAndWithoutWritingAnything) {
    const RefusalCase& c = GetParam();
    std::string codes;
    for (int code : Flat(m_aDeals))
        codes += std::to_string(code) + " ";
    if (c.input == kShortInput)
        WriteText(Work() / "cards.dat", codes.substr(0, codes.rfind(' ', codes.size() - 2) + 1));
    if (c.input == kBrokenPackInput) {
        DealSet broken;
        std::copy(&m_aDeals[0][0], &m_aDeals[0][0] + kSetCodes, &broken[0][0]);
        broken[3][10] = broken[3][11];
        WriteDealSet((Work() / "cards.dat").string(), broken);
    }
    if (c.input == kExtraCodeInput)
        WriteText(Work() / "cards.dat", codes + "5\r\n");
    WriteText(Work() / "cards.keys", "an earlier file\n");
    const auto before = Snapshot();

    const CRun run = Run(c.args);
    EXPECT_NE(run.m_nStatus, 0);
    EXPECT_NE(run.m_strErr.find(c.message), std::string::npos) << run.m_strErr;
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyMakerRefuses,
    ::testing::Values(RefusalCase{"KeyZero", "--key 0", kGoodInput, "must not be 0"},
                      RefusalCase{"DivisorZero", "--key 31", kGoodInput, "divisor 0"},
                      RefusalCase{"DivisorTooLarge", "--key 65198752", kGoodInput, "too large"},
                      RefusalCase{"NegativeDivisorTooLarge", "--key -65198752", kGoodInput, "too large"},
                      RefusalCase{"ShiftTooLarge", "--key 53", kGoodInput, "too large"},
                      RefusalCase{"LargestKey", "--key 2147483647", kGoodInput, "too large"},
                      RefusalCase{"KeyNotANumber", "--key 12x", kGoodInput, "not a whole number"},
                      RefusalCase{"KeyBeyondInt", "--key 2147483648", kGoodInput, "not a whole number"},
                      RefusalCase{"NoKey", "--in cards.dat", kGoodInput, "no key"},
                      RefusalCase{"UnknownOption", "--key 106 --verbose", kGoodInput, "unknown option"},
                      RefusalCase{"MissingInput", "--key 106 --in nothere.dat", kGoodInput, "cannot read"},
                      RefusalCase{"ShortInput", "--key 106", kShortInput, "only 485 of its 486"},
                      RefusalCase{"BrokenPack", "--key 106", kBrokenPackInput, "deal 4 is not a whole pack"},
                      RefusalCase{"ExtraCode", "--key 106", kExtraCodeInput, "more than 486"},
                      RefusalCase{"OutputIsInput", "--key 106 --out cards.dat", kGoodInput, "is the input"},
                      RefusalCase{"OutputFolderMissing", "--key 106 --out none/cards.keys", kGoodInput,
                                  "cannot write"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// For every shift and both signs, with the largest divisor that could fit: either the fit check refuses
// the key and so does the program, or the program's file decodes to exactly the deals it was given.
TEST_F(KeyMaker, AgreesWithTheDecoderForEveryShiftAndSign) {
    constexpr std::int64_t kLargestProduct = 2037460; // |divisor| * 2^shift at the edge of fitting
    for (int sign : {1, -1}) {
        int filesMade = 0;
        for (int shift = 0; shift < 32; ++shift) {
            const std::int64_t divisor = sign * std::max<std::int64_t>(1, kLargestProduct >> shift);
            const auto key = static_cast<std::int32_t>(divisor * 32 + shift);
            ASSERT_EQ(SplitKey(key).m_nShift, shift);
            const std::string name = "keys" + std::to_string(sign) + "_" + std::to_string(shift);
            const CRun run = Run("--key " + std::to_string(key) + " --out " + name);
            if (KeyFitsAllCards(key)) {
                EXPECT_EQ(run.m_nStatus, 0) << "key " << key << ": " << run.m_strErr;
                EXPECT_TRUE(DecodesToTheDeals(Work() / name, key)) << "key " << key;
                ++filesMade;
            } else {
                EXPECT_NE(run.m_nStatus, 0) << "key " << key;
                EXPECT_FALSE(fs::exists(Work() / name)) << "key " << key;
            }
        }
        // Shifts 0..20 leave room for a divisor; from 21 on, 1054 * 2^shift alone is too large.
        EXPECT_EQ(filesMade, 21) << "sign " << sign;
    }
}

} // namespace
