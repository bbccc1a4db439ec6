// The sample engine on its own, as a real child process: the protocol from its side (one answer a line,
// lines split or joined in the pipe, the ways it ends) and its choices in situations the soak's random
// seats seldom set up.
#include "support/cards.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kReplyWaitMs = 10000; // only a deadline against a hung engine; nothing here is timed

class CSampleEngineProcess {
public:
    CSampleEngineProcess() {
        m_process.start(QStringLiteral(SAMPLE_ENGINE_PATH), {});
        m_process.waitForStarted();
    }
    ~CSampleEngineProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kReplyWaitMs)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Writes `text` in one piece and returns the next `lines` answer lines, as they came.
    std::string Say(const std::string& text, int lines = 1) {
        m_process.write(text.data(), static_cast<qint64>(text.size()));
        m_process.waitForBytesWritten(kReplyWaitMs);
        std::string answer;
        while (std::count(answer.begin(), answer.end(), '\n') < lines) {
            if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(kReplyWaitMs))
                break;
            answer += m_process.readAll().toStdString();
        }
        return answer;
    }

    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
};

// The codes of cards written as faces (support/cards.h), joined by commas; a hand highest first as the
// console sends it.
std::string Codes(const std::string& faces, bool highestFirst = false) {
    Row row = Faces(faces);
    const int n = CountCards(row.data());
    if (highestFirst)
        std::sort(row.begin(), row.begin() + n, std::greater<int>());
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i > 0 ? "," : "") + std::to_string(row[i]);
    return text;
}

std::string Deal(char seat, const std::string& faces) {
    return std::string("DEAL ") + seat + Codes(faces, true);
}

// One conversation: each step is a line to the engine; an informational line must be answered "OK\n",
// a question is written "BID WHAT -> BID B2" with the answer expected.
struct Conversation {
    const char* name;
    std::vector<std::string> steps;
};

class Conversations : public ::testing::TestWithParam<Conversation> {};

TEST_P(Conversations, AnswerEveryLineAsExpected) {
    CSampleEngineProcess engine;
    for (const std::string& step : GetParam().steps) {
        const auto arrow = step.find(" -> ");
        const std::string line = step.substr(0, arrow);
        const std::string expected = arrow == std::string::npos ? "OK" : step.substr(arrow + 4);
        EXPECT_EQ(engine.Say(line + "\n"), expected + "\n") << "after " << line;
    }
}

std::vector<std::string> Head(char seat, const std::string& hand) {
    return {"KARVELONVER 1.0", "INFO 1,4,1,9,9,3150", Deal(seat, hand)};
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// South defends against West, who bid 3 and leads `lead`; South's answer is `answer`.
Conversation Follow(const char* name, const std::string& hand, const std::string& lead,
                    const std::string& answer) {
    return {name, Join(Head('B', hand), {"BID A3", "LEFTOVER A47,46,45", "PLAY A" + Codes(lead),
                                         "PLAY WHAT -> PLAY B" + answer})};
}

const char* const kWeakHand = "3 4 55 66 7 8 9 TT J QQ K AA";
const char* const kBombHand = "3 4 5555 7 8 9 TT J QQ K AA";

INSTANTIATE_TEST_SUITE_P(
    Cases, Conversations,
    ::testing::Values(
        // Every line that is not a question gets one "OK\n": known, unknown, with CR LF, empty.
        Conversation{"AcknowledgesEveryOtherLine",
                     Join(Head('C', kWeakHand),
                          {"BID A1", "BID B0", "LEFTOVER A47,46,45", "PLAY A0", "PLAY B-1", "GAME OVER",
                           "TRAINING 1,2,3", "INFO 1,4,2,9,9,3150\r", "", "DEAL Z1,2,3"})},
        // Bids from the hand's strength, never one that does not top the highest bid heard.
        Conversation{"WeakHandBidsZero", Join(Head('B', kWeakHand), {"BID WHAT -> BID B0"})},
        Conversation{"BombAndTwosBidThree",
                     Join(Head('A', "3 4 5 6 7 8 9 T J Q K A 2222 BJ"), {"BID WHAT -> BID A3"})},
        Conversation{"MiddleHandBidsTwo",
                     Join(Head('B', "33 4 5 6 7 8 9 T J Q K AA 22 BJ"), {"BID A1", "BID WHAT -> BID B2"})},
        Conversation{"NoBidBelowTheHighest",
                     Join(Head('B', "33 4 5 6 7 8 9 T J Q K AA 22 BJ"), {"BID A2", "BID WHAT -> BID B0"})},
        // As declarer it takes the leftover cards and leads the lowest rank in the largest combination
        // that splits nothing (3 from the leftover up to the 8); after two passes it leads again: the
        // lowest rank left, the 9s, as wings of the queens.
        Conversation{"LeadsLowFromTheLeftoverAndAgainAfterTwoPasses",
                     Join(Head('B', "45678 99 TT QQQ K A 22 BJ"),
                          {"BID WHAT -> BID B2", "BID C0", "BID A0", "LEFTOVER B0,33,41",
                           "PLAY WHAT -> PLAY B0,4,8,12,16,20", "PLAY C-1", "PLAY A-1",
                           "PLAY WHAT -> PLAY B36,37,38,24,25"})},
        // A defender lets its partner's play stand, though it could beat it.
        Conversation{
            "LetsThePartnersPlayStand",
            Join(Head('B', kWeakHand), {"BID A3", "LEFTOVER A47,46,45", "PLAY A1", "PLAY WHAT -> PLAY B4",
                                        "PLAY C42", "PLAY A-1", "PLAY WHAT -> PLAY B-1"})},
        // A bomb is kept while the opponent holds many cards and spent when it is close to going out: West
        // goes down to 8 cards with a straight, then to 5 with a triple of 2s.
        Conversation{
            "BombsOnlyWhenTheOpponentIsClose",
            Join(Head('B', kBombHand),
                 {"BID A3", "LEFTOVER A47,46,45",
                  "PLAY A" + Codes("#1 #5 #13 #17 #21 #25 #29 #33 #37 #41 #45 #9"), "PLAY WHAT -> PLAY B-1",
                  "PLAY C-1", "PLAY A49,50,51", "PLAY WHAT -> PLAY B8,9,10,11"})},
        // Following: the cheapest play of the same shape, splitting nothing that need not be split.
        Follow("FollowsASingleWithTheNextSingle", "3 4 55 66 8 9 TT J QQ K A 2 BJ", "#17", "20"),
        Follow("FollowsASingleWithoutSplittingAPair", "3 4 55 66 8 9 TT J QQ K A 2 BJ", "#25", "32"),
        Follow("FollowsAPair", "3 4 55 66 8 9 TT J QQ K A 2 BJ", "#5 #6", "8,9"),
        Follow("FollowsATripleWithTheLowestWing", "3 4 555 777 9 J Q K A 22 BJ RJ", "#13 #14 #15 #21",
               "16,17,18,0"),
        Follow("FollowsAStraight", "4 5 6 7 8 9 T JJ QQ KK AA 2 BJ", "#1 #5 #9 #13 #17", "4,8,12,16,20"),
        Follow("FollowsTriplesWithWings", "666 777 8 9 QQ KK A 22 BJ RJ", "#0 #1 #2 #5 #6 #7 #25 #29",
               "12,13,14,16,17,18,20,24"),
        // Passing: nothing beats, a bomb is not worth it yet, nothing but a pass follows the rocket.
        Follow("PassesWhenNothingBeats", kWeakHand, "#49", "-1"),
        Follow("KeepsItsBombAgainstAFarOpponent", kBombHand, "#49", "-1"),
        Follow("PassesAfterTheRocket", kBombHand, "#52 #53", "-1")),
    [](const auto& info) { return std::string(info.param.name); });

// Lines no console sends: repeated codes, leftover cards the hand already holds, codes out of range. The
// engine stays whole, acknowledges each line, and then bids and plays only cards it holds, each once.
struct OddLines {
    const char* name;
    std::vector<std::string> lines;
};

void PrintTo(const OddLines& lines, std::ostream* out) { *out << lines.name; }

std::string ThirtyCodes() {
    std::string codes = "0";
    for (int code = 1; code < 30; ++code)
        codes += "," + std::to_string(code);
    return codes;
}

class OddInput : public ::testing::TestWithParam<OddLines> {};

TEST_P(OddInput, LeavesTheEngineWhole) {
    CSampleEngineProcess engine;
    for (const std::string& line : GetParam().lines)
        ASSERT_EQ(engine.Say(line + "\n"), "OK\n") << line;
    const std::string bid = engine.Say("BID WHAT\n");
    EXPECT_TRUE(bid.size() == 7 && bid.compare(0, 5, "BID B") == 0 && bid[5] >= '0' && bid[5] <= '3') << bid;

    const std::string play = engine.Say("PLAY WHAT\n");
    ASSERT_EQ(play.compare(0, 6, "PLAY B"), 0) << play;
    Row row = EmptyRow();
    int n = 0;
    std::istringstream codes(play.substr(6));
    for (int code; n < kRowSlots && codes >> code; codes.ignore(1))
        row[n++] = code;
    if (row[0] != kEmpty) {
        EXPECT_GT(ClassifyHand(row.data()), kPass) << play;
        std::sort(row.begin(), row.begin() + n);
        EXPECT_EQ(std::adjacent_find(row.begin(), row.begin() + n), row.begin() + n) << play;
        EXPECT_TRUE(row[0] >= 0 && row[n - 1] < kPackSize) << play;
    }
    EXPECT_EQ(engine.Process().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddInput,
    ::testing::Values(
        OddLines{"RepeatedCodesInTheDeal", {"DEAL B52,52,52,52,52"}},
        OddLines{"LeftoversTheHandHolds", {Deal('B', kBombHand), "LEFTOVER B8,9,10", "LEFTOVER B8,11,53"}},
        OddLines{"RelayedPlayRepeatingACode",
                 {Deal('B', kWeakHand), "BID A3", "LEFTOVER A47,46,45", "PLAY A5,5,5,5,5"}},
        OddLines{"CodesOutOfRangeAndTooMany", {"DEAL B99,-3,1x,,54,2147483648," + ThirtyCodes()}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines split over writes or several in one write are answered line by line, in order.
TEST(SampleEngine, AnswersLinesHoweverThePipeCutsThem) {
    CSampleEngineProcess engine;
    EXPECT_EQ(engine.Say("KARVELONVER 1.0\nINFO 1,4,1,9,9,3150\n", 2), "OK\nOK\n");
    EXPECT_EQ(engine.Say(Deal('C', kWeakHand) + "\nBID ", 1), "OK\n");
    EXPECT_EQ(engine.Say("WHAT\n"), "BID C0\n");
}

// A line far longer than any protocol line, 50 MB without a break, is read in time linear in its length
// and answered as a line the protocol does not know, though it starts as a question; the engine goes on.
TEST(SampleEngine, AnswersAnEndlessLineAsALineItDoesNotKnow) {
    constexpr int kLongReadWaitMs = 120000; // 50 MB through a pipe on a loaded machine; nothing is timed
    CSampleEngineProcess engine;
    EXPECT_EQ(engine.Say(Deal('B', kWeakHand) + "\n"), "OK\n");
    std::string line = "BID WHAT";
    line.append(50u << 20, ' ');
    line += "\nBID WHAT\n";
    QProcess& process = engine.Process();
    process.write(line.data(), static_cast<qint64>(line.size()));
    std::string answer;
    while (std::count(answer.begin(), answer.end(), '\n') < 2 && process.waitForReadyRead(kLongReadWaitMs))
        answer += process.readAll().toStdString();
    EXPECT_EQ(answer, "OK\nBID B0\n");
    EXPECT_EQ(engine.Say("PLAY WHAT\n").compare(0, 6, "PLAY B"), 0);
}

TEST(SampleEngine, EndsOnExitWithoutAnswering) {
    CSampleEngineProcess engine;
    engine.Process().write("Exit\n");
    ASSERT_TRUE(engine.Process().waitForFinished(kReplyWaitMs));
    EXPECT_EQ(engine.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.Process().exitCode(), 0);
    EXPECT_EQ(engine.Process().readAll(), QByteArray());
}

TEST(SampleEngine, EndsAtTheEndOfItsInput) {
    CSampleEngineProcess engine;
    EXPECT_EQ(engine.Say("INFO 1,4,1,9,9,3150\n"), "OK\n");
    engine.Process().closeWriteChannel();
    ASSERT_TRUE(engine.Process().waitForFinished(kReplyWaitMs));
    EXPECT_EQ(engine.Process().exitCode(), 0);
}

} // namespace
