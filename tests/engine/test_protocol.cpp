// The engine protocol: every line byte for byte, the parsing of replies, and the ask loop with its
// countdown and timeout prompt, against the real scripted engine.
#include "protocol/lines.h"
#include "support/cards.h"
#include "support/children.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Copies exactly kRowSlots ints from a raw row, so a parsed row and an expected Row compare as
// vectors and a failure prints every slot.
std::vector<int> Slots(const int* row) { return std::vector<int>(row, row + kRowSlots); }
std::vector<int> Slots(const Row& row) { return std::vector<int>(row.begin(), row.end()); }

TEST(Lines, FormattedByteForByte) {
    CScriptedDlg dlg;
    dlg.FormatInfoLine();
    EXPECT_STREQ(dlg.m_szInfo, "INFO 1,4,1,9,9,3150\n");
    // All six fields at INT_MIN give the longest possible INFO line, six 11-character numbers, so
    // m_szInfo must hold it whole.
    dlg.m_nRound = dlg.m_nTotalRounds = dlg.m_nGame = INT_MIN;
    dlg.m_nTotalGames = dlg.m_nAdvance = dlg.m_nTopScore = INT_MIN;
    dlg.FormatInfoLine();
    EXPECT_STREQ(dlg.m_szInfo,
                 "INFO -2147483648,-2147483648,-2147483648,-2147483648,-2147483648,-2147483648\n");

    // Twenty codes go in, but the deal line carries only the first 17; the last three show what is
    // cut off.
    Row hand = Codes({53, 51, 46, 42, 39, 35, 30, 27, 24, 20, 17, 13, 11, 8, 5, 2, 0, 44, 45, 46});
    dlg.FormatDealLine(hand.data(), 1); // only the first 17 slots go out
    EXPECT_STREQ(dlg.m_szDeal, "DEAL B53,51,46,42,39,35,30,27,24,20,17,13,11,8,5,2,0\n");

    Row play = Codes({33, 32, 9});
    // The count comes before the seat: three cards from seat 2 give the letter C.
    dlg.FormatPlayLine(play.data(), 3, 2);
    EXPECT_STREQ(dlg.m_szPlay, "PLAY C33,32,9\n");
    // A count of zero is written as a pass, "-1", under seat 0's letter A.
    dlg.FormatPlayLine(play.data(), 0, 0);
    EXPECT_STREQ(dlg.m_szPlay, "PLAY A-1\n");
    Row twenty = Codes({53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34});
    // All twenty codes of a full play go out, unlike the deal line.
    dlg.FormatPlayLine(twenty.data(), 20, 1);
    EXPECT_STREQ(dlg.m_szPlay, "PLAY B53,52,51,50,49,48,47,46,45,44,43,42,41,40,39,38,37,36,35,34\n");

    int leftover[3] = {7, 33, 52};
    dlg.FormatLeftoverLine(0, leftover);
    EXPECT_STREQ(dlg.m_szLeftover, "LEFTOVER A7,33,52\n");
    int longest[3] = {53, 52, 51};
    // Seat 2 with the three highest codes gives the longest leftover line.
    dlg.FormatLeftoverLine(2, longest);
    EXPECT_STREQ(dlg.m_szLeftover, "LEFTOVER C53,52,51\n");

    // Seat comes first, then the bid: seat 2 bidding 1 gives "BID C1".
    dlg.FormatBidLine(2, 1);
    EXPECT_STREQ(dlg.m_szBid, "BID C1\n");
    // "PLAY B-1\n" is 9 characters plus the terminator, so ten chars are exactly enough.
    char pass[10];
    CKarvelonDlg::FormatPassLine(1, pass);
    EXPECT_STREQ(pass, "PLAY B-1\n");
}

struct ParseCase {
    const char* name;
    const char* reply;
    Row row;
};

class ParseReply : public ::testing::TestWithParam<ParseCase> {};

// The row starts filled with kEmpty, so comparing the whole row also checks what the parser leaves
// in the slots after the last code.
TEST_P(ParseReply, CodesFromIndexSix) {
    int row[kRowSlots];
    std::fill(row, row + kRowSlots, kEmpty);
    EXPECT_TRUE(ParsePlayReply(GetParam().reply, row));
    EXPECT_EQ(Slots(row), Slots(GetParam().row));
}

// Builds "PLAY B0,1,...,22\n", two codes more than a row may take.
std::string TwentyThreeCodes() {
    std::string reply = "PLAY B";
    for (int i = 0; i < 23; ++i)
        reply += std::to_string(i) + ",";
    // The trailing comma becomes the line's newline.
    reply.back() = '\n';
    return reply;
}
// This string is kept at namespace scope because its case stores only c_str(), which must stay
// valid for as long as the cases run.
const std::string kTwentyThree = TwentyThreeCodes();

// Cases such as PassWithMore and HugeNumbersSaturate show that a leading -1 leaves the row empty,
// that numbers past int range clamp to INT_MAX or INT_MIN, and that a reply shorter than the
// prefix still yields one zero code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseReply,
    ::testing::Values(
        ParseCase{"Play", "PLAY B12,13,14\n", Codes({12, 13, 14})},
        ParseCase{"Pass", "PLAY B-1\n", EmptyRow()}, ParseCase{"PassWithMore", "PLAY B-1,5,6\n", EmptyRow()},
        ParseCase{"CarriageReturnEndsField", "PLAY B12,13,14\r\n", Codes({12, 13, 14})},
        ParseCase{"EmptyFieldIsZero", "PLAY B5,,6\n", Codes({5, 0, 6})},
        ParseCase{"SeatLetterNotExamined", "PLAY Z7\n", Codes({7})},
        ParseCase{"SpacesAndSigns", "PLAY B 8,+9, 10x\n", Codes({8, 9, 10})},
        ParseCase{"OtherNegativeStays", "PLAY B-5,3\n", Codes({-5, 3})},
        ParseCase{"HugeNumbersSaturate", "PLAY B99999999999,-99999999999\n", Codes({INT_MAX, INT_MIN})},
        ParseCase{"ShortReplyGivesZero", "PLAY\n", Codes({0})},
        ParseCase{"AtMostTwentyOne", kTwentyThree.c_str(),
                  Codes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})}),
    [](const auto& info) { return std::string(info.param.name); });

// A null reply or a null row is refused with false.
TEST(ParseReply, NullArguments) {
    int row[kRowSlots];
    EXPECT_FALSE(ParsePlayReply(nullptr, row));
    EXPECT_FALSE(ParsePlayReply("PLAY B1\n", nullptr));
}

// Members are destroyed in reverse order, so the dialog and its pipe go before the test engine and
// the working directory.
class Ask : public ::testing::Test {
protected:
    CWorkingDir dir;
    CTestEngine engine;
    CScriptedDlg dlg;

    // The script is set before the pipe is built on the test engine's path, so the started engine
    // finds it.
    void StartEngine(const std::string& script) {
        engine.Script(script);
        dlg.m_pEngine = std::make_unique<CEnginePipe>(CTestEngine::Path(), &dlg);
    }
    // qobject_cast yields null if the control is not a QLabel.
    QLabel* Countdown() { return qobject_cast<QLabel*>(dlg.Control(IDC_COUNTDOWN)); }
};

struct BidCase {
    const char* reply;
    int bid;
};

TEST_F(Ask, BidReplies) {
    // The bid is the character after the seat letter minus '0': 'A' gives 65 - 48 = 17, and a
    // reply too short to hold it gives '\0' - '0' = -48.
    const BidCase cases[] = {{"BID B3\\n", 3}, {"BID B0\\n", 0},  {"3\\n", '\0' - '0'},
                             {"BID B7\\n", 7}, {"BID BA\\n", 17}, {"BID B", '\0' - '0'}};
    std::string script;
    // One "bid say" line for each case, used in order by the successive asks.
    for (const BidCase& c : cases)
        script += std::string("bid say ") + c.reply + "\n";
    StartEngine(script);
    for (const BidCase& c : cases) {
        EXPECT_EQ(dlg.AskEngineBid(), c.bid) << c.reply;
        EXPECT_FALSE(Countdown()->isVisible());
    }
    // Every reply came in time, so no prompt opened and no message was shown.
    EXPECT_EQ(dlg.tipDialogs, 0);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Ask, PlayReplyFillsTheEngineRow) {
    // The reply is written into the engine seat's row, here m_aPlay[2].
    dlg.m_nEngineSeat = 2;
    StartEngine("play 12,13,14\nplay -1\n");
    EXPECT_EQ(dlg.AskEnginePlay(), 1);
    EXPECT_EQ(Slots(dlg.m_aPlay[2]), Slots(Codes({12, 13, 14})));
    // A prompt answer uses few steps, so the countdown is still at 140 or more.
    EXPECT_EQ(dlg.m_nCountdown >= 140, true);
    EXPECT_EQ(dlg.AskEnginePlay(), 1);
    EXPECT_EQ(Slots(dlg.m_aPlay[2]), Slots(EmptyRow()));
    // The engine hears only the questions, while the log keeps each question with its reply.
    EXPECT_EQ(engine.Received(), "PLAY WHAT\nPLAY WHAT\n");
    EXPECT_EQ(dlg.LogEntries(),
              (std::vector<std::string>{"PLAY WHAT\n", "PLAY B12,13,14\n", "PLAY WHAT\n", "PLAY B-1\n"}));
}

// A silent engine: the prompt after 151 steps with the label at "0"; 取消 gives 16 more steps; 确定
// on a play ends and reaps the engine before the options dialog opens, and leaves the engine's row empty.
TEST_F(Ask, CountdownPromptAndGivingUpOnAPlay) {
    // An empty script means the engine never answers.
    StartEngine("");
    dlg.fastClock = true;
    // The first prompt is cancelled and the second confirmed.
    dlg.tipAnswers = {IDCANCEL, IDOK};
    std::vector<int> waitsAtPrompt;
    std::vector<std::string> labelAtPrompt;
    dlg.onTipDialog = [&] {
        waitsAtPrompt.push_back(dlg.waits);
        labelAtPrompt.push_back(Countdown()->text().toStdString());
        // The stored countdown is 15 at each prompt even though the label shows "0".
        EXPECT_EQ(dlg.m_nCountdown, 15);
        EXPECT_TRUE(Countdown()->isVisibleTo(&dlg));
    };
    bool engineEndedBeforeSetup = false;
    dlg.onOptionsDialog = [&] {
        // Gives up only if the pipe is already released and no child process remains when setup
        // opens.
        engineEndedBeforeSetup = dlg.m_pEngine == nullptr && ChildProcesses().empty();
    };

    EXPECT_EQ(dlg.AskEnginePlay(), 0);
    // 151 steps to the first prompt, then 151 + 16 = 167 after the cancel.
    EXPECT_EQ(waitsAtPrompt, (std::vector<int>{151, 167}));
    EXPECT_EQ(labelAtPrompt, (std::vector<std::string>{"0", "0"}));
    EXPECT_TRUE(engineEndedBeforeSetup);
    EXPECT_EQ(Slots(dlg.m_aPlay[dlg.m_nEngineSeat]), Slots(EmptyRow()));
    EXPECT_FALSE(Countdown()->isVisibleTo(&dlg));
    // The options dialog was cancelled: no engine is left.
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Ask, GivingUpOnABidEndsTheEngineToo) {
    StartEngine("");
    dlg.fastClock = true;
    dlg.tipAnswers = {IDOK};
    bool engineEndedBeforeSetup = false;
    dlg.onOptionsDialog = [&] {
        engineEndedBeforeSetup = dlg.m_pEngine == nullptr && ChildProcesses().empty();
    };

    // A bid that is given up returns kBidGivenUp rather than a bid value.
    EXPECT_EQ(dlg.AskEngineBid(), CKarvelonDlg::kBidGivenUp);
    EXPECT_TRUE(engineEndedBeforeSetup);
    EXPECT_EQ(dlg.m_pEngine, nullptr);
}

TEST_F(Ask, AnswerDuringThePromptIsTakenAfterCancel) {
    StartEngine("on BID split 0 BID B2\\n\n"); // answers after a pause
    dlg.fastClock = true;
    dlg.tipAnswers = {IDCANCEL};
    // The hook waits up to 5 s for output, so the delayed answer arrives while the prompt is open;
    // after the cancel the ask takes it, with no second prompt.
    dlg.onTipDialog = [&] { dlg.m_pEngine->WaitForOutput(5000); };
    EXPECT_EQ(dlg.AskEngineBid(), 2);
    EXPECT_EQ(dlg.tipDialogs, 1);
}

// An engine that never started can answer nothing: the prompt comes without a countdown.
TEST_F(Ask, EngineThatNeverStartedGoesStraightToThePrompt) {
    // The program path does not exist, so no process runs.
    dlg.m_pEngine = std::make_unique<CEnginePipe>(dir.Path() + "/missing", &dlg);
    dlg.fastClock = true;
    dlg.tipAnswers = {IDOK};
    EXPECT_EQ(dlg.AskEnginePlay(), 0);
    EXPECT_EQ(dlg.tipDialogs, 1);
    // Zero waits: the prompt came before any countdown step.
    EXPECT_EQ(dlg.waits, 0);
}

// The console's lines of one deal's conversation, in order, as the engine receives them and as the log
// keeps them: the engine plays South in deal 1 of 9 with the options at their defaults.
TEST_F(Ask, OneDealsConversation) {
    // The engine answers its one bid with 2 and its one play with code 0.
    StartEngine("bid 2\nplay 0\n");
    Row south = Codes({53, 51, 46, 42, 39, 35, 30, 27, 24, 20, 17, 13, 11, 8, 5, 2, 0});
    int leftover[3] = {7, 33, 52};
    Row eastPlay = Codes({9});
    char pass[10];

    dlg.TellEngine(kLineHandshake);
    dlg.FormatInfoLine();
    dlg.TellEngine(dlg.m_szInfo);
    dlg.FormatDealLine(south.data(), 1);
    dlg.TellEngine(dlg.m_szDeal);
    // West's bid of 1 goes out as "BID A1" before South is asked.
    dlg.FormatBidLine(0, 1);
    dlg.TellEngine(dlg.m_szBid);
    EXPECT_EQ(dlg.AskEngineBid(), 2);
    // East's bid of 0 follows the engine's own bid.
    dlg.FormatBidLine(2, 0);
    dlg.TellEngine(dlg.m_szBid);
    // The leftover goes to seat 1, the engine's seat, so the line reads "LEFTOVER B...".
    dlg.FormatLeftoverLine(1, leftover);
    dlg.TellEngine(dlg.m_szLeftover);
    EXPECT_EQ(dlg.AskEnginePlay(), 1);
    dlg.FormatPlayLine(eastPlay.data(), 1, 2);
    dlg.TellEngine(dlg.m_szPlay);
    // West's pass is sent as "PLAY A-1".
    CKarvelonDlg::FormatPassLine(0, pass);
    dlg.TellEngine(pass);
    dlg.TellEngine(kLineGameOver);

    const std::vector<std::string> console = {"KARVELONVER 1.0\n",
                                              "INFO 1,4,1,9,9,3150\n",
                                              "DEAL B53,51,46,42,39,35,30,27,24,20,17,13,11,8,5,2,0\n",
                                              "BID A1\n",
                                              "BID WHAT\n",
                                              "BID C0\n",
                                              "LEFTOVER B7,33,52\n",
                                              "PLAY WHAT\n",
                                              "PLAY C9\n",
                                              "PLAY A-1\n",
                                              "GAME OVER\n"};
    std::string received, log;
    for (const std::string& line : console) {
        received += line;
        log += line + "\n";
        // In the log each line and each reply is followed by a blank line; the questions get the
        // engine's bid or play, and every other line gets "OK".
        log += line == "BID WHAT\n" ? "BID B2\n\n" : line == "PLAY WHAT\n" ? "PLAY B0\n\n" : "OK\n\n";
    }
    EXPECT_EQ(engine.Received(), received);
    // Gamelog.log is written in the working directory the fixture provides.
    EXPECT_EQ(dir.ReadFile("Gamelog.log"), log);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

} // namespace
