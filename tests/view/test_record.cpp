// The record reader and the steps of a recorded game: games written as the runner writes them, read back
// and replayed step by step; records that stop mid-line or hold lines the runner did not write.
#include "deals/dealset.h"
#include "record/header.h"
#include "recordgames.h"
#include "tools/view/gamesteps.h"
#include "tools/view/matchrecord.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>

namespace {

const Engines kEngines = {"alpha", "beta", "gamma"};

std::vector<CGameStep> Steps(const std::string& line) {
    CGameRecord game;
    QString why;
    EXPECT_TRUE(ParseGameLine(QByteArray::fromStdString(line), game, why)) << why.toStdString();
    std::vector<CGameStep> steps;
    std::string replay;
    EXPECT_TRUE(ReplayGame(game, steps, replay)) << replay;
    return steps;
}

std::vector<int> Cards(const int* row) {
    std::vector<int> cards;
    for (int i = 0; i < kRowSlots; ++i)
        if (row[i] >= 0)
            cards.push_back(row[i]);
    std::sort(cards.begin(), cards.end());
    return cards;
}
std::vector<int> Cards(const Row& row) { return Cards(row.data()); }

TEST(Steps, CountersAndHandsAsTheyStandAtEachStep) {
    const CScriptedGame game = SpringGame(kEngines);
    const std::vector<CGameStep> steps = Steps(game.Line());
    // The deal, one bid, and four plays with two passes after each of the first three.
    ASSERT_EQ(steps.size(), 1u + 1 + 4 + 6);

    EXPECT_EQ(steps[0].m_nKind, kStepDeal);
    EXPECT_EQ(steps[0].m_nTurn, 0);
    EXPECT_EQ(Cards(steps[0].m_aHand[0]), Cards(Faces("BJ RJ 3333 456789TJQKA")));
    EXPECT_FALSE(steps[0].m_bPlayPhase);
    EXPECT_EQ(steps[0].m_nHighBid, -1);

    // The bid of 3 ends the auction: West takes the leftover cards and leads.
    const CGameStep& bid = steps[1];
    EXPECT_EQ(bid.m_nKind, kStepBid);
    EXPECT_EQ(bid.m_aBid[0], 3);
    EXPECT_TRUE(bid.m_bPlayPhase);
    EXPECT_EQ(bid.m_nDeclarer, 0);
    EXPECT_EQ(bid.m_nHighBid, 3);
    EXPECT_EQ(CountCards(bid.m_aHand[0]), 20);
    EXPECT_EQ(bid.m_nTurn, 0);

    struct Expect {
        int step;
        int seat;
        const char* played; // nullptr for a pass
        int toBeatSeat;     // -1: the seat led freely
        int westCards;
        int bombs, rockets, declarerSpring, defenderSpring;
    };
    const Expect expected[] = {
        {2, 0, "456789TJQKA", -1, 9, 0, 0, 1, 1},
        {3, 1, nullptr, 0, 9, 0, 0, 1, 1},
        {4, 2, nullptr, 0, 9, 0, 0, 1, 1},
        {5, 0, "3333", -1, 5, 1, 0, 0, 1}, // after two passes West leads freely
        {8, 0, "BJ RJ", -1, 3, 1, 1, 0, 1},
        {9, 1, nullptr, 0, 3, 1, 1, 0, 1},
        {11, 0, "222", -1, 0, 1, 1, 0, 1},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE("step " + std::to_string(e.step));
        const CGameStep& step = steps[e.step];
        EXPECT_EQ(step.m_nKind, kStepPlay);
        EXPECT_EQ(step.m_nSeat, e.seat);
        const Row played = e.played == nullptr ? EmptyRow() : Faces(e.played);
        EXPECT_EQ(Cards(step.m_aCards), Cards(played));
        EXPECT_EQ(Cards(step.m_aPlay[e.seat]), Cards(played));
        EXPECT_EQ(step.m_aPassed[e.seat], e.played == nullptr);
        EXPECT_EQ(step.m_nToBeatSeat, e.toBeatSeat);
        EXPECT_EQ(CountCards(step.m_aHand[0]), e.westCards);
        EXPECT_EQ(CountCards(step.m_aHand[1]), 17);
        EXPECT_EQ(step.m_nBombs, e.bombs);
        EXPECT_EQ(step.m_nRockets, e.rockets);
        EXPECT_EQ(step.m_nDeclarerSpring, e.declarerSpring);
        EXPECT_EQ(step.m_nDefenderSpring, e.defenderSpring);
    }
    // What a pass had to beat: the straight, West's, still on the table.
    EXPECT_EQ(Cards(steps[3].m_aToBeat), Cards(Faces("456789TJQKA")));
    // West's straight stays on show as its latest play while the others pass.
    EXPECT_EQ(Cards(steps[4].m_aPlay[0]), Cards(Faces("456789TJQKA")));

    const CGameStep& last = steps.back();
    EXPECT_TRUE(last.m_bOver);
    EXPECT_EQ(last.m_nOutSeat, 0);
    EXPECT_EQ(last.m_nTurn, -1);
}

TEST(Steps, PlayedOutGamesOnSeededDealsReplayToTheirRecordedEnd) {
    // Every deal of a seeded set in every seat order, played out by the sample engine's rules: every step
    // keeps 54 cards between the hands, the plays so far and the leftover cards not yet taken.
    int voids = 0;
    for (int d = 1; d <= 9; ++d) {
        SCOPED_TRACE("deal " + std::to_string(d));
        int deal[kPackSize];
        SeededDeal(7, d, deal);
        CScriptedGame game(deal, d, kEngines);
        game.AutoBids();
        game.AutoPlays();
        ASSERT_TRUE(game.Over());
        const std::vector<CGameStep> steps = Steps(game.Line());
        ASSERT_FALSE(steps.empty());
        voids += steps.back().m_bVoid;
        int played = 0;
        for (const CGameStep& step : steps) {
            if (step.m_nKind == kStepPlay)
                played += CountCards(step.m_aCards);
            const int held =
                CountCards(step.m_aHand[0]) + CountCards(step.m_aHand[1]) + CountCards(step.m_aHand[2]);
            EXPECT_EQ(held + played + (step.m_bPlayPhase ? 0 : 3), kPackSize);
        }
        EXPECT_TRUE(steps.back().m_bOver);
    }
    EXPECT_LT(voids, 9);
}

TEST(Steps, AVoidDealEndsAtTheThirdZeroBid) {
    int deal[kPackSize];
    SeededDeal(7, 2, deal);
    CScriptedGame game(deal, 2, kEngines);
    game.Bids({0, 0, 0});
    const std::vector<CGameStep> steps = Steps(game.Line());
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].m_nSeat, 1); // deal 2: South bids first
    EXPECT_TRUE(steps[3].m_bVoid);
    EXPECT_TRUE(steps[3].m_bOver);
    EXPECT_FALSE(steps[3].m_bPlayPhase);
}

// One game per kind of fault: each stops at the faulty step and says what was wrong.
TEST(Steps, FaultGamesStopAtTheFault) {
    std::vector<int> faults;
    const std::vector<std::string> lines = SampleMatch(&faults);
    ASSERT_EQ(faults.size(), 4u);
    struct Case {
        int seat;
        const char* text;
    };
    const Case cases[] = {
        {1, "Error 5: does not beat the play to beat"},
        {1, "叫分错误，没有叫分"}, // West bid 1; South's reply was no bid
        {-1, "Timeout: no answer to PLAY WHAT within 15 s"},
        {2, "Crash: exited with code 3"},
    };
    std::vector<std::vector<CGameStep>> replays;
    for (size_t k = 0; k < faults.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.text);
        CGameRecord record;
        QString why;
        ASSERT_TRUE(ParseGameLine(QByteArray::fromStdString(lines[faults[k]]), record, why))
            << why.toStdString();
        EXPECT_EQ(FaultText(record.m_fault), c.text);
        std::vector<CGameStep> steps;
        std::string replay;
        ASSERT_TRUE(ReplayGame(record, steps, replay)) << replay;
        const CGameStep& last = steps.back();
        EXPECT_EQ(last.m_nKind, kStepFault);
        // The seat that timed out is the one whose turn it was.
        EXPECT_EQ(last.m_nSeat, c.seat >= 0 ? c.seat : steps[steps.size() - 2].m_nTurn);
        EXPECT_TRUE(last.m_bOver);
        // Only the fault follows the last good step.
        EXPECT_EQ(steps.size(), 2 + record.m_vBids.size() + record.m_vPlays.size());
        replays.push_back(steps);
    }
    // The refused play is on the table, weighed against the lead it failed to beat; nothing left the hand.
    const CGameStep& refused = replays[0].back();
    EXPECT_EQ(refused.m_nToBeatSeat, 0);
    EXPECT_EQ(refused.m_aPlay[1][0], refused.m_aCards[0]);
    EXPECT_EQ(CountCards(refused.m_aPlay[1]), 1);
    EXPECT_EQ(CountCards(refused.m_aHand[1]), 17);
}

// ---- Reading a record -----------------------------------------------------------------------------

std::string Replaced(std::string line, const std::string& from, const std::string& to) {
    const size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? line : line.replace(at, from.size(), to);
}

TEST(Record, ReadsEveryWholeLineWithItsEscapedTexts) {
    CScriptedGame odd = SpringGame(kEngines);
    const Engines names = {"west \"one\"\t", "南家", "gamma"};
    int deal[kPackSize];
    SeededDeal(3, 4, deal);
    CScriptedGame game(deal, 4, names);
    game.m_nGame = 5;
    game.m_nSet = 2;
    game.m_nSeating = 1;
    game.Bids({0, 0});
    game.Crash(0, "killed by signal 11\nafter \"BID WHAT\"");
    const CMatchRecord record =
        ReadMatchText(QByteArray::fromStdString(odd.Line() + "\r\n\n" + game.Line() + "\n"));
    EXPECT_EQ(record.m_nStopLine, 0);
    ASSERT_EQ(record.m_vGames.size(), 2u);
    const CGameRecord& second = record.m_vGames[1];
    EXPECT_EQ(second.m_nLine, 3);
    EXPECT_EQ(second.m_nGame, 5);
    EXPECT_EQ(second.m_nSet, 2);
    EXPECT_EQ(second.m_nDeal, 4);
    EXPECT_EQ(second.m_nSeating, 1);
    EXPECT_EQ(second.m_aEngines[0], names[0]);
    EXPECT_EQ(second.m_aEngines[1], names[1]);
    EXPECT_EQ(second.m_fault.m_strDetail, "killed by signal 11\nafter \"BID WHAT\"");
    EXPECT_EQ(second.m_aScores[0], -700);
    EXPECT_EQ(EngineScore(record.m_vGames[0], "alpha"), 4800); // 3 x bomb x rocket x spring, twice
}

// A record that stops at its second line keeps the first game and says where and why it stopped.
struct BadLine {
    const char* name;
    std::string line;
    const char* why;
};

class RecordStops : public ::testing::TestWithParam<BadLine> {};

TEST_P(RecordStops, AtTheFirstLineThatIsNotAWholeGame) {
    const std::string good = SpringGame(kEngines).Line();
    QTemporaryDir dir;
    const QString path = dir.filePath("match.jsonl");
    WriteRecord(path, {good, GetParam().line, good});
    CMatchRecord record = ReadMatchRecord(path);
    if (GetParam().line.empty() || GetParam().line.back() != '\n') {
        // a last line without its line end: the runner was stopped while writing it
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((good + "\n" + GetParam().line).c_str());
        file.close();
        record = ReadMatchRecord(path);
    }
    EXPECT_TRUE(record.m_bOpened);
    ASSERT_EQ(record.m_vGames.size(), 1u);
    EXPECT_EQ(record.m_nStopLine, 2);
    EXPECT_NE(record.m_strStop.indexOf(QString::fromUtf8(GetParam().why)), -1)
        << record.m_strStop.toStdString();
}

std::vector<BadLine> BadLines() {
    const std::string good = SpringGame(kEngines).Line();
    return {
        {"CutOff", good.substr(0, good.size() / 2), "cut off"},
        {"NotJson", "PLAY WHAT\n", "not a game"},
        {"NotAnObject", "[1,2,3]\n", "not a game"},
        {"KeyMissing", Replaced(good, "\"set\":1,", "") + "\n", "not a game"},
        {"NotAWholeNumber", Replaced(good, "\"deal\":1", "\"deal\":1.5") + "\n", "out of range"},
        {"DealOutOfRange", Replaced(good, "\"deal\":1", "\"deal\":10") + "\n", "out of range"},
        {"CardTwice", Replaced(good, "[48,49,50]", "[48,49,49]") + "\n", "one whole pack"},
        {"ShortHand", Replaced(good, "[48,49,50]", "[48,49]") + "\n", "not a game"},
        {"BidOutOfTurn", Replaced(good, "\"bids\":[[0,3]]", "\"bids\":[[1,3]]") + "\n", "West was to bid"},
        {"WrongDeclarer", Replaced(good, "\"declarer\":0", "\"declarer\":1") + "\n", "declarer and bid"},
        {"CardNotHeld", Replaced(good, "[0,[48,49,50]]", "[0,[48,49,51]]") + "\n", "Error 2"},
        {"NoEnd", Replaced(good, ",[0,[48,49,50]]", "") + "\n", "before its end"},
        {"WrongCounters", Replaced(good, "\"bombs\":1", "\"bombs\":0") + "\n", "counters"},
        {"WrongScores", Replaced(good, "[4800,-2400,-2400]", "[4800,-2400,-2401]") + "\n", "scores"},
        {"FaultAfterTheEnd",
         Replaced(good, "\"fault\":null",
                  "\"fault\":{\"seat\":1,\"engine\":\"gamma\",\"kind\":\"crash\",\"detail\":\"closed its "
                  "output\"}") +
             "\n",
         "after the game ended"},
        {"UnknownFaultKind",
         Replaced(good, "\"fault\":null",
                  "\"fault\":{\"seat\":1,\"engine\":\"beta\",\"kind\":\"lost\",\"detail\":\"x\"}") +
             "\n",
         "kind"},
    };
}

INSTANTIATE_TEST_SUITE_P(Lines, RecordStops, ::testing::ValuesIn(BadLines()),
                         [](const ::testing::TestParamInfo<BadLine>& info) { return info.param.name; });

// The header and the sequential test's verdict are no games, and the games after them are read on.
TEST(Record, SkipsTheHeaderAndTheVerdictOfARun) {
    const std::vector<std::string> lines = SampleMatch();
    const std::string& game = lines[0];
    const std::string verdict =
        R"({"verdict":{"test":"sprt","a":"alpha","b":"beta","delta":100,"alpha":0.05,)"
        R"("beta":0.05,"accepted":"H0","deals":10,"mean":0,"variance":0}})";
    const CMatchRecord record = ReadMatchText(
        QByteArray::fromStdString(SampleHeader() + "\n" + game + "\n" + verdict + "\n" + lines[1] + "\n"));
    EXPECT_EQ(record.m_nStopLine, 0) << record.m_strStop.toStdString();
    ASSERT_EQ(record.m_vGames.size(), 2u);
    EXPECT_EQ(record.m_vGames[0].m_nLine, 2);
    EXPECT_EQ(record.m_vGames[1].m_nLine, 4);
    // Only the header: a game line that names a match is no header, nor is a line that is no JSON.
    EXPECT_TRUE(IsHeaderLine(R"({ "match" : {} })"));
    EXPECT_FALSE(IsHeaderLine(R"({"match": {)"));
    EXPECT_FALSE(IsHeaderLine(R"({"game": 1, "match": {}})"));
    EXPECT_FALSE(IsHeaderLine(game));
}

// A record read on as a running match writes it: a line still being written is left for the next read
// (a whole game on it is kept until then), a line that is no game stops reading for good, and a file
// replaced by another is noticed.
TEST(Record, ReadsOnAsTheFileGrows) {
    std::vector<int> faults;
    const std::vector<std::string> lines = SampleMatch(&faults);
    QTemporaryDir dir;
    const QString path = dir.filePath("live.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    auto Write = [&](const std::string& text) {
        ASSERT_EQ(file.write(text.data(), text.size()), qint64(text.size()));
    };
    Write(lines[0] + "\n" + lines[1] + "\n");
    CMatchRecord record = ReadMatchRecord(path);
    ASSERT_EQ(record.m_vGames.size(), 2u);
    int kept = -1;
    EXPECT_EQ(ReadMoreMatchRecord(record, kept), kRecordSame);

    struct Step {
        std::string write;
        int growth;
        int kept;
        size_t games;
        int stopLine;
        const char* stop;
    };
    const std::string half = lines[2].substr(0, lines[2].size() / 2);
    const Step steps[] = {
        {half, kRecordGrew, 2, 2, 3, "the line is cut off"},
        {lines[2].substr(half.size()) + "\r\n", kRecordGrew, 2, 3, 0, ""},
        {lines[3], kRecordGrew, 3, 4, 0, ""},                 // whole, but its line end yet to come
        {"\n" + lines[4] + "\n\n", kRecordGrew, 3, 5, 0, ""}, // the game read again with the next
        {"", kRecordSame, 5, 5, 0, ""},
        {"PLAY WHAT\n", kRecordGrew, 5, 5, 7, "not a game"},
        {lines[5] + "\n", kRecordGrew, 5, 5, 7, "not a game"}, // no further
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.write.substr(0, 40));
        Write(step.write);
        EXPECT_EQ(ReadMoreMatchRecord(record, kept), step.growth);
        EXPECT_EQ(kept, step.kept);
        ASSERT_EQ(record.m_vGames.size(), step.games);
        EXPECT_EQ(record.m_nStopLine, step.stopLine);
        EXPECT_EQ(record.m_strStop.contains(QString::fromUtf8(step.stop)), true)
            << record.m_strStop.toStdString();
    }
    // The games are the ones a reading of the whole file gives, on the lines it gives.
    const CMatchRecord whole = ReadMatchRecord(path);
    ASSERT_EQ(whole.m_vGames.size(), record.m_vGames.size());
    for (size_t g = 0; g < whole.m_vGames.size(); ++g) {
        EXPECT_EQ(record.m_vGames[g].m_nLine, whole.m_vGames[g].m_nLine);
        EXPECT_EQ(record.m_vGames[g].m_nGame, whole.m_vGames[g].m_nGame);
    }
    file.close();

    // Another run under the name: shorter, or as long but different in what was read.
    for (const std::string& other : {lines[6] + "\n", lines[1] + "\n" + lines[0] + "\n"}) {
        CMatchRecord before = ReadMatchText(QByteArray::fromStdString(lines[0] + "\n" + lines[1] + "\n"));
        before.m_strPath = path;
        WriteRecord(path, {});
        QFile replaced(path);
        ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
        replaced.write(other.data(), other.size());
        replaced.close();
        EXPECT_EQ(ReadMoreMatchRecord(before, kept), kRecordReplaced);
    }
}

// Wherever a read falls in the text (inside a line, between CR and LF, inside the header), reading on from
// where it left off gives the games, lines and stop that reading the whole text gives.
TEST(Record, ReadingInTwoPiecesGivesWhatReadingWholeGives) {
    const std::vector<std::string> lines = SampleMatch();
    const QByteArray text = QByteArray::fromStdString(SampleHeader() + "\r\n" + lines[0] + "\r\n" + lines[1] +
                                                      "\n\n" + lines[3] + "\nPLAY WHAT");
    const CMatchRecord whole = ReadMatchText(text);
    ASSERT_EQ(whole.m_vGames.size(), 3u);
    ASSERT_EQ(whole.m_nStopLine, 6);
    for (qsizetype split = 0; split <= text.size(); ++split) {
        CMatchRecord record = ReadMatchText(text.left(split));
        ReadMoreMatchText(record, text.mid(record.m_nBytes));
        ASSERT_EQ(record.m_vGames.size(), whole.m_vGames.size()) << "split at " << split;
        for (size_t g = 0; g < whole.m_vGames.size(); ++g) {
            EXPECT_EQ(record.m_vGames[g].m_nGame, whole.m_vGames[g].m_nGame) << "split at " << split;
            EXPECT_EQ(record.m_vGames[g].m_nLine, whole.m_vGames[g].m_nLine) << "split at " << split;
        }
        EXPECT_EQ(record.m_nStopLine, whole.m_nStopLine) << "split at " << split;
        EXPECT_EQ(record.m_strStop, whole.m_strStop) << "split at " << split;
    }
}

TEST(Record, AFileThatCannotBeReadSaysSo) {
    QTemporaryDir dir;
    const CMatchRecord record = ReadMatchRecord(dir.filePath("missing.jsonl"));
    EXPECT_FALSE(record.m_bOpened);
    EXPECT_TRUE(record.m_vGames.empty());
    EXPECT_FALSE(record.m_strStop.isEmpty());
}

// A FIFO would hold the viewer waiting for a writer, a device would never end: neither is opened.
TEST(Record, AFifoOrAFolderIsNoRecord) {
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.jsonl")).constData(), 0600), 0);
    for (const QString& path : {dir.filePath("pipe.jsonl"), QStringLiteral("/dev/zero"), dir.path()}) {
        const CMatchRecord record = ReadMatchRecord(path);
        EXPECT_FALSE(record.m_bOpened) << path.toStdString();
        EXPECT_TRUE(record.m_strStop.endsWith(QLatin1String("not a record"))) << record.m_strStop.toStdString();
    }
}

} // namespace
