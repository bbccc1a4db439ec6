// Generation and match setup through the main window: cards.dat written and loaded, cards.keys decoded
// with the operator's key, and every way a setup can fail, with its message and its effect on the
// engine link and the deal set.
#include "deals/dealset.h"
#include "deals/dealtest.h"
#include "referee/texts.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// Converts UTF-8 literals into a QStringList in the same order, so a test can compare the dialog's
// full message sequence, duplicates included, with one equality check.
QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Each test gets its own working folder, a test engine whose received lines can be read back, and
// a scripted dialog whose options, keys and seed the test sets before calling a handler.
class Setup : public ::testing::Test {
protected:
    CWorkingDir dir;
    CTestEngine engine;
    CScriptedDlg dlg;

    // Every value differs from the dialog's own defaults (seat 1 and top score 3150, as the
    // cancelled test shows), so ValuesTakenOver can tell whether a setup copied them in.
    CMatchOptions Options(int game = 1, int totalGames = 9) {
        CMatchOptions options;
        options.strEnginePath = CTestEngine::Path();
        options.nEngineSeat = 2;
        options.nTotalRounds = 5;
        options.nTotalGames = totalGames;
        options.nAdvance = 7;
        options.nTopScore = 1234;
        options.nGame = game;
        options.nRound = 3;
        return options;
    }
    // Flattens the dialog's deals in deal order, giving 486 codes (9 deals of 54) to compare with
    // Flat or a filled vector.
    std::vector<int> Deals() const {
        std::vector<int> codes;
        for (const auto& deal : dlg.m_aDeals)
            codes.insert(codes.end(), std::begin(deal), std::end(deal));
        return codes;
    }
    void FillDeals(int value) { FillSet(dlg.m_aDeals, value); }
    // Holds only when every field equals what Options() gives with its default game 1 and total 9.
    bool ValuesTakenOver() const {
        return dlg.m_nEngineSeat == 2 && dlg.m_nTotalRounds == 5 && dlg.m_nTotalGames == 9 &&
               dlg.m_nAdvance == 7 && dlg.m_nTopScore == 1234 && dlg.m_nGame == 1 && dlg.m_nRound == 3;
    }
    // Encodes the set as one space-separated line; the random parts grow with the position (12345
    // and 777 times it, wrapping as unsigned), so equal cards get different values. When damageAt
    // matches a position, 99999999 is written there instead; the default -1 never matches.
    void WriteKeys(std::int32_t key, const DealSet& deals, int damageAt = -1) {
        std::ostringstream text;
        int position = 0;
        for (const auto& deal : deals)
            for (int card : deal) {
                std::int32_t value = 0;
                EncodeKeyedValue(card, key, 12345u * position, 777u * position, &value);
                text << (position == damageAt ? 99999999 : value) << ' ';
                ++position;
            }
        WriteText((dir.Path() + "/cards.keys").toStdString(), text.str());
    }
};

// Generation only writes cards.dat: the dialog's own deals stay at the fill value.
TEST_F(Setup, GenerationWritesTheSetOfItsSeedAndTouchesNothingElse) {
    FillDeals(kUntouched);
    dlg.seed = 1429999999;
    dlg.OnGenerateDeals();
    DealSet expected;
    MakeSet(1429999999, expected);
    EXPECT_EQ(dir.ReadFile("cards.dat"), FormatDealSet(expected));
    EXPECT_EQ(dlg.pauses, std::vector<int>(9, 88));
    EXPECT_EQ(dlg.messages, Texts({kTextDealsGenerated}));
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));

    // The same second gives the same file; a later one replaces it entirely.
    const std::string first = dir.ReadFile("cards.dat");
    dlg.OnGenerateDeals();
    EXPECT_EQ(dir.ReadFile("cards.dat"), first);
    dlg.seed = 1430000000;
    dlg.OnGenerateDeals();
    EXPECT_NE(dir.ReadFile("cards.dat"), first);
    EXPECT_EQ(dir.ReadFile("cards.dat").size(), first.size());
}

TEST_F(Setup, GenerationThatCannotWriteSaysSo) {
    // A folder named cards.dat makes the write fail, which must show kTextDealsNotWritten.
    QDir(dir.Path()).mkdir("cards.dat");
    dlg.OnGenerateDeals();
    EXPECT_EQ(dlg.messages, Texts({kTextDealsNotWritten}));
}

TEST_F(Setup, TrainingLoadsWhatGenerationWrote) {
    dlg.seed = 7;
    dlg.OnGenerateDeals();
    // Cleared so that only messages from the training setup are checked.
    dlg.messages.clear();
    dlg.options = {Options()};
    dlg.OnTrainingMode();
    DealSet expected;
    MakeSet(7, expected);
    EXPECT_EQ(Deals(), Flat(expected));
    EXPECT_TRUE(ValuesTakenOver());
    ASSERT_NE(dlg.m_pEngine, nullptr);
    EXPECT_TRUE(dlg.m_pEngine->IsRunning());
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Setup, TrainingCancelledChangesNothing) {
    FillDeals(kUntouched);
    // With no options queued the options dialog counts as cancelled: no engine starts and the
    // defaults stay.
    dlg.OnTrainingMode();
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_EQ(dlg.m_nEngineSeat, 1);
    EXPECT_EQ(dlg.m_nTopScore, 3150);
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));
    EXPECT_EQ(engine.Received(), "");
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Setup, TrainingWithoutDealFileReleasesTheEngineSilently) {
    FillDeals(kUntouched);
    dlg.options = {Options()};
    // cards.dat does not exist, yet the values are still taken over; the engine is started and
    // then sent Exit, with no message.
    dlg.OnTrainingMode();
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_TRUE(ValuesTakenOver());
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));
    EXPECT_EQ(engine.Received(), "Exit\n"); // its first and only line
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Setup, TrainingWithDamagedDealFileKeepsTheRest) {
    FillDeals(kUntouched);
    // Reading stops at the "x", so only 5, 6 and 7 are stored and the engine is kept.
    WriteText((dir.Path() + "/cards.dat").toStdString(), "5 6\r\n7 x 9\r\n");
    dlg.options = {Options()};
    dlg.OnTrainingMode();
    ASSERT_NE(dlg.m_pEngine, nullptr);
    std::vector<int> expected(486, kUntouched);
    expected[0] = 5, expected[1] = 6, expected[2] = 7;
    EXPECT_EQ(Deals(), expected);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

struct DealNumbers {
    int game;
    int totalGames;
};

TEST_F(Setup, DealNumbersOutsideTheSetAreRefusedBeforeAnything) {
    // Game 0, total 10, game above total, and game -1 with total 0 are each refused by both modes
    // before the key dialog, the engine or any field is touched.
    for (DealNumbers numbers :
         {DealNumbers{0, 9}, DealNumbers{1, 10}, DealNumbers{5, 4}, DealNumbers{-1, 0}}) {
        dlg.messages.clear();
        dlg.options = {Options(numbers.game, numbers.totalGames)};
        dlg.OnTrainingMode();
        dlg.options = {Options(numbers.game, numbers.totalGames)};
        dlg.OnCompetitionMode();
        EXPECT_EQ(dlg.messages, Texts({kTextBadDealNumbers, kTextBadDealNumbers})) << numbers.game;
        EXPECT_EQ(dlg.m_pEngine, nullptr);
        EXPECT_EQ(dlg.m_nGame, 1);
        EXPECT_EQ(dlg.m_nTotalGames, 9);
        EXPECT_EQ(dlg.m_nEngineSeat, 1);
    }
    EXPECT_EQ(dlg.keyDialogs, 0);
    EXPECT_EQ(engine.Received(), "");
}

TEST_F(Setup, NewSetupEndsTheOldEngineFirst) {
    WriteText((dir.Path() + "/cards.dat").toStdString(), "1 2 3");
    // Two options queued so both setups go ahead. The first engine hears nothing; the second setup
    // sends it Exit and leaves a new engine running.
    dlg.options = {Options(), Options()};
    dlg.OnTrainingMode();
    EXPECT_EQ(engine.Received(), "");
    dlg.OnTrainingMode();
    EXPECT_EQ(engine.Received(), "Exit\n");
    EXPECT_TRUE(dlg.m_pEngine->IsRunning());
}

TEST_F(Setup, CompetitionDecodesWithTheKey) {
    // Key 194 is shift 2, divisor 6; key -349 is shift 3, divisor -11 (low five bits, then an
    // arithmetic shift by 5). The seed follows the key, so each pass checks a different set.
    for (std::int32_t key : {64 * 3 + 2, -64 * 5 - 29}) {
        dlg.messages.clear();
        DealSet deals;
        MakeSet(static_cast<std::uint32_t>(key), deals);
        WriteKeys(key, deals);
        dlg.options = {Options()};
        dlg.keys = {key};
        dlg.OnCompetitionMode();
        EXPECT_EQ(Deals(), Flat(deals)) << key;
        EXPECT_EQ(dlg.messages, Texts({kTextKeysDecoded}));
        EXPECT_TRUE(ValuesTakenOver());
        ASSERT_NE(dlg.m_pEngine, nullptr);
        EXPECT_TRUE(dlg.m_pEngine->IsRunning());
    }
}

TEST_F(Setup, CompetitionAsksAgainUntilTheKeyIsNotZero) {
    DealSet deals;
    MakeSet(3, deals);
    WriteKeys(96, deals);
    dlg.options = {Options()};
    // Key 96 is shift 0, divisor 3; each 0 brings kTextKeyZero and another dialog.
    dlg.keys = {0, 0, 96}; // closed twice, then a key
    dlg.OnCompetitionMode();
    EXPECT_EQ(dlg.keyDialogs, 3);
    EXPECT_EQ(dlg.messages, Texts({kTextKeyZero, kTextKeyZero, kTextKeysDecoded}));
}

TEST_F(Setup, CompetitionWithoutKeyFileAsksTheKeyFirst) {
    FillDeals(kUntouched);
    dlg.options = {Options()};
    dlg.keys = {96};
    // The key is asked before cards.keys is opened, so one dialog appears even though the file is
    // missing.
    dlg.OnCompetitionMode();
    EXPECT_EQ(dlg.keyDialogs, 1);
    EXPECT_EQ(dlg.messages, Texts({kTextKeysOpenFailed}));
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_TRUE(ValuesTakenOver());
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));
}

// A deal file that is a folder, a FIFO or a device counts as one that cannot be opened: the setup takes
// it for missing, and nothing waits for a writer that never comes.
class OddDealFile : public Setup, public ::testing::WithParamInterface<const char*> {
protected:
    // Makes `name` a folder, a FIFO or a link to /dev/null by the test parameter. A failed ASSERT
    // only returns from this helper.
    void MakeOdd(const char* name) {
        const QString path = dir.Path() + "/" + name;
        const std::string kind = GetParam();
        if (kind == "Folder")
            ASSERT_TRUE(QDir(dir.Path()).mkdir(name));
        else if (kind == "Fifo")
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/null", path));
    }
};

// The handler returning at all shows the FIFO was not opened for a blocking read.
TEST_P(OddDealFile, TrainingTakesItForMissing) {
    MakeOdd("cards.dat");
    FillDeals(kUntouched);
    dlg.options = {Options()};
    dlg.OnTrainingMode();
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));
    EXPECT_TRUE(dlg.messages.isEmpty());
}

// Same as training, but with the keyed file; here the failure is reported as kTextKeysOpenFailed.
TEST_P(OddDealFile, CompetitionTakesItForMissing) {
    MakeOdd("cards.keys");
    FillDeals(kUntouched);
    dlg.options = {Options()};
    dlg.keys = {96};
    dlg.OnCompetitionMode();
    EXPECT_EQ(dlg.messages, Texts({kTextKeysOpenFailed}));
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddDealFile, ::testing::Values("Folder", "Fifo", "LinkToDevice"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Setup, WrongKeyStopsAtTheFirstBadValueAndKeepsTheEngine) {
    DealSet deals;
    MakeSet(11, deals);
    // The value at position 100 is replaced, so positions 0 to 99 decode and everything after
    // keeps its fill value.
    WriteKeys(96, deals, 100);
    FillDeals(kUntouched);
    dlg.options = {Options()};
    dlg.keys = {96};
    dlg.OnCompetitionMode();
    EXPECT_EQ(dlg.messages, Texts({kTextWrongKey}));
    // Unlike a missing file, a wrong key leaves the engine running.
    ASSERT_NE(dlg.m_pEngine, nullptr);
    std::vector<int> expected = Flat(deals);
    std::fill(expected.begin() + 100, expected.end(), kUntouched);
    EXPECT_EQ(Deals(), expected);
}

TEST_F(Setup, KeyWithoutDivisorIsRefusedBeforeAnythingIsStored) {
    DealSet deals;
    MakeSet(11, deals);
    WriteKeys(96, deals);
    FillDeals(kUntouched);
    dlg.options = {Options()};
    // Divisor 0 is refused before the first value is decoded, so no deal changes, while the engine
    // is still kept.
    dlg.keys = {5}; // shift 5, divisor 0
    dlg.OnCompetitionMode();
    EXPECT_EQ(dlg.messages, Texts({kTextWrongKey}));
    EXPECT_EQ(Deals(), std::vector<int>(486, kUntouched));
    EXPECT_NE(dlg.m_pEngine, nullptr);
}

} // namespace
