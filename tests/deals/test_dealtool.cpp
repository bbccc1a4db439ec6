// karvelon-deals, run as the real program beside the real console: `generate` writes what the console's
// generator writes, `decode` gives the deals the console's keyed reading gives and refuses what it
// refuses with the same message, and `show` prints the deals of a file.
#include "deals/dealset.h"
#include "deals/dealtest.h"
#include "record/record.h"
#include "referee/texts.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sstream>

namespace {

struct CToolRun {
    int m_nStatus = -1;
    std::string m_strOut;
    std::string m_strErr;
};

class DealTool : public ::testing::Test {
protected:
    CWorkingDir dir;
    CTestEngine engine;
    CScriptedDlg dlg;

    // Runs karvelon-deals in the console's working folder.
    CToolRun Run(const QStringList& args) const {
        QProcess tool;
        tool.setWorkingDirectory(dir.Path());
        tool.start(QStringLiteral(DEALTOOL_PATH), args);
        EXPECT_TRUE(tool.waitForFinished(60000)) << "karvelon-deals did not end";
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                tool.readAllStandardOutput().toStdString(), tool.readAllStandardError().toStdString()};
    }

    std::string Generated(std::uint32_t seed) {
        dlg.seed = seed;
        dlg.OnGenerateDeals();
        return dir.ReadFile("cards.dat");
    }

    std::string Path(const char* name) const { return (dir.Path() + "/" + name).toStdString(); }

    // cards.keys holding `deals` under `key`; the value at `damageAt` replaced by one no key decodes.
    void WriteKeys(std::int32_t key, const DealSet& deals, int damageAt = -1) {
        std::ostringstream text;
        int position = 0;
        for (const auto& deal : deals)
            for (int card : deal) {
                std::int32_t value = 0;
                ASSERT_TRUE(EncodeKeyedValue(card, key, 7919u * position, 104729u * position, &value));
                text << (position == damageAt ? 99999999 : value)
                     << (position % kPackSize == 53 ? "\r\n" : " ");
                ++position;
            }
        WriteText(Path("cards.keys"), text.str());
    }

    // The console's competition setup with `key` typed (0 closes the key dialog): its messages.
    QStringList ConsoleDecodes(std::initializer_list<int> keys) {
        CMatchOptions options;
        options.strEnginePath = CTestEngine::Path();
        dlg.messages.clear();
        dlg.options = {options};
        dlg.keys = keys;
        dlg.OnCompetitionMode();
        return dlg.messages;
    }

    std::string ConsoleDealsText() const { return FormatDealSet(dlg.m_aDeals); }
};

// Seeds at both ends of the range, the clock of a real day, and the seed of the pinned deals.
TEST_F(DealTool, GenerateWritesWhatTheConsoleWrites) {
    for (std::uint32_t seed : {0u, 1u, 1717200000u, 4294967295u}) {
        SCOPED_TRACE(seed);
        const std::string console = Generated(seed);
        const CToolRun run = Run({"generate", "--seed", QString::number(seed), "--out", "tool.dat"});
        ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
        EXPECT_EQ(dir.ReadFile("tool.dat"), console);
        EXPECT_EQ(run.m_strOut,
                  "karvelon-deals: wrote tool.dat: 1 deal set, seed " + std::to_string(seed) + "\n");
    }
}

// --sets N writes the console's sets of seeds S, S+1, ... one after another, wrapping past the last
// seed as the runner's seeds do; the file reads back as those sets and replaces what was there.
TEST_F(DealTool, GenerateSetsAreTheConsoleSetsOfTheNextSeeds) {
    const std::string expected = Generated(4294967294u) + Generated(4294967295u) + Generated(0u);
    WriteText(Path("cards.dat"), "an older deal set that is longer than nothing");
    const CToolRun run = Run({"generate", "--seed", "4294967294", "--sets", "3"});
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
    EXPECT_EQ(run.m_strOut, "karvelon-deals: wrote cards.dat: 3 deal sets, seeds 4294967294 to 0\n");
    EXPECT_EQ(dir.ReadFile("cards.dat"), expected);

    std::istringstream in(expected);
    std::vector<DealSetCodes> sets;
    EXPECT_EQ(ReadPlainDealSets(in, sets).m_nFault, kSetsRead);
    ASSERT_EQ(sets.size(), 3u);
    DealSet last;
    MakeSet(0, last);
    EXPECT_EQ(std::vector<int>(sets[2].begin(), sets[2].end()), Flat(last));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"cards.dat"}));
}

TEST_F(DealTool, DecodeGivesTheDealsTheConsoleDecodes) {
    for (std::int32_t key : {32010, -212, 64 * 3 + 2}) {
        SCOPED_TRACE(key);
        DealSet deals;
        MakeSet(static_cast<std::uint32_t>(key), deals);
        WriteKeys(key, deals);
        EXPECT_EQ(ConsoleDecodes({key}), QStringList({QString::fromUtf8(kTextKeysDecoded)}));
        ASSERT_EQ(Flat(dlg.m_aDeals), Flat(deals));

        const CToolRun run =
            Run({"decode", "--keys", "cards.keys", "--key", QString::number(key), "--out", "decoded.dat"});
        ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
        EXPECT_EQ(dir.ReadFile("decoded.dat"), ConsoleDealsText());
        EXPECT_EQ(run.m_strOut, std::string(kTextKeysDecoded) +
                                    "\nkarvelon-deals: wrote decoded.dat (9 deals from cards.keys)\n");
    }
}

enum KeysFile { kNoKeysFile, kKeysOf96, kKeysDamagedAt100, kKeysFolder };

struct DecodeRefusal {
    const char* name;
    KeysFile file;
    int key;             // typed at the console and given to --key
    const char* message; // the console's first message, which the tool must print
};

void PrintTo(const DecodeRefusal& c, std::ostream* os) { *os << c.name; }

class DecodeRefuses : public DealTool, public ::testing::WithParamInterface<DecodeRefusal> {};

TEST_P(DecodeRefuses, AsTheConsoleDoesAndWritesNothing) {
    const DecodeRefusal& c = GetParam();
    DealSet deals;
    MakeSet(11, deals);
    if (c.file == kKeysOf96)
        WriteKeys(96, deals);
    if (c.file == kKeysDamagedAt100)
        WriteKeys(96, deals, 100);
    if (c.file == kKeysFolder) {
        ASSERT_TRUE(QDir(dir.Path()).mkdir("cards.keys"));
    }
    // The console asks again after a key of 0: a right key the second time ends its setup.
    const QStringList console = c.key == 0 ? ConsoleDecodes({0, 96}) : ConsoleDecodes({c.key});
    ASSERT_FALSE(console.isEmpty());
    EXPECT_EQ(console.front(), QString::fromUtf8(c.message));

    WriteText(Path("cards.dat"), "the deal set before");
    const CToolRun run = Run({"decode", "--key", QString::number(c.key)});
    EXPECT_EQ(run.m_nStatus, 2);
    EXPECT_EQ(run.m_strErr.rfind(std::string("karvelon-deals: ") + c.message, 0), 0u) << run.m_strErr;
    EXPECT_EQ(run.m_strOut, "");
    EXPECT_EQ(dir.ReadFile("cards.dat"), "the deal set before");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeRefuses,
    ::testing::Values(DecodeRefusal{"KeyZero", kKeysOf96, 0, kTextKeyZero},
                      DecodeRefusal{"NoKeysFile", kNoKeysFile, 96, kTextKeysOpenFailed},
                      DecodeRefusal{"KeysFileIsAFolder", kKeysFolder, 96, kTextKeysOpenFailed},
                      DecodeRefusal{"WrongKey", kKeysOf96, 32010, kTextWrongKey},
                      DecodeRefusal{"KeyWithoutDivisor", kKeysOf96, 5, kTextWrongKey},
                      DecodeRefusal{"DamagedValue", kKeysDamagedAt100, 96, kTextWrongKey}),
    [](const ::testing::TestParamInfo<DecodeRefusal>& info) { return std::string(info.param.name); });

// What only the tool refuses: a keyed file whose deal is no whole pack (the console finds it only when
// it comes to deal it), an output that is the keyed file, and command lines it cannot take.
TEST_F(DealTool, RefusesWhatItCannotDo) {
    DealSet deals;
    MakeSet(3, deals);
    deals[6][20] = deals[6][21];
    WriteKeys(96, deals);
    struct Case {
        QStringList args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"decode", "--key", "96"}, 2, std::string(kTextBadDeal) + " (cards.keys, deal 7)"},
        {{"decode", "--key", "96", "--out", "cards.keys"}, 2, "the output cards.keys is the keyed file"},
        {{"decode", "--keys", "cards.keys"}, 2, "no key given"},
        {{"decode", "--key", "12x"}, 2, "--key: \"12x\" is not a whole number"},
        {{"decode", "--key", "2147483648"}, 2, "is not a whole number from -2147483648 to 2147483647"},
        {{"generate"}, 2, "no seed given"},
        {{"generate", "--seed", "-1"}, 2, "--seed: \"-1\" is not a whole number from 0 to 4294967295"},
        {{"generate", "--seed", "4294967296"}, 2, "is not a whole number from 0 to 4294967295"},
        {{"generate", "--seed", "1", "--sets", "0"},
         2,
         "--sets: \"0\" is not a whole number from 1 to 1000000"},
        {{"generate", "--seed", "1", "--key", "5"}, 2, "unknown option --key"},
        {{"generate", "--seed"}, 2, "--seed needs a value"},
        {{"generate", "--seed", "1", "--out", "missing/cards.dat"},
         2,
         "cannot write missing/cards.dat: No such file or directory"},
        {{"shuffle"}, 2, "unknown command shuffle"},
        {{}, 2, "no command"},
        {{"show"}, 2, "show takes one file"},
        {{"show", "nothere.dat"}, 2, "cannot read nothere.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CToolRun run = Run(c.args);
        EXPECT_EQ(run.m_nStatus, c.status);
        EXPECT_NE(run.m_strErr.find(c.says), std::string::npos) << run.m_strErr;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("cards.dat"))));
    EXPECT_TRUE(QDir(dir.Path() + "/missing").entryList(QDir::Files).isEmpty());

    const CToolRun help = Run({"--help"});
    EXPECT_EQ(help.m_nStatus, 0);
    for (const char* part : {"generate --seed S [--sets N]", "show FILE", "decode --key K", "Exit codes"})
        EXPECT_NE(help.m_strOut.find(part), std::string::npos) << part;
}

// Each deal with the seat that bids first, each hand highest card first, as faces; a damaged file is
// refused with the set and deal at fault.
TEST_F(DealTool, ShowPrintsEveryDeal) {
    const std::string two = Generated(5) + Generated(6);
    WriteText(Path("two.dat"), two);
    const CToolRun run = Run({"show", "two.dat"});
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;

    std::istringstream out(run.m_strOut);
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, "two.dat: 2 deal sets, 18 deals");
    DealSet sets[2];
    MakeSet(5, sets[0]);
    MakeSet(6, sets[1]);
    int blocks = 0;
    for (int s = 0; s < 2; ++s)
        for (int d = 0; d < kDealsPerSet; ++d) {
            const int* deal = sets[s][d];
            std::getline(out, line);
            EXPECT_EQ(line, "");
            std::getline(out, line);
            const char* first[] = {"West", "South", "East"};
            EXPECT_EQ(line, "Set " + std::to_string(s + 1) + ", deal " + std::to_string(d + 1) + " (" +
                                first[d % 3] + " bids first)");
            const char* labels[] = {"  West      ", "  South     ", "  East      ", "  Leftover  "};
            for (int part = 0; part < 4; ++part) {
                std::vector<int> cards(deal + part * kHandCards,
                                       deal + (part < 3 ? (part + 1) * kHandCards : kPackSize));
                std::sort(cards.rbegin(), cards.rend());
                std::getline(out, line);
                EXPECT_EQ(line, labels[part] + CardsText(cards));
            }
            ++blocks;
        }
    EXPECT_EQ(blocks, 18);
    EXPECT_FALSE(std::getline(out, line));

    WriteText(Path("short.dat"), two.substr(0, two.size() - 5));
    const CToolRun refused = Run({"show", "short.dat"});
    EXPECT_EQ(refused.m_nStatus, 2);
    EXPECT_EQ(refused.m_strErr,
              "karvelon-deals: short.dat is not a deal-set file: set 2 is cut short: 485 of "
              "its 486 codes\n");
    EXPECT_EQ(refused.m_strOut, "");
}

} // namespace
