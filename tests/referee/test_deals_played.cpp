// Whole deals played to their end with the engine in each seat: the score booked, the counters, every
// message and every line the engine received.
#include "referee/match.h"

#include <functional>

namespace {

struct WholeDeal {
    const char* name;
    int engineSeat;
    std::string script;
    std::function<void(Match&)> operate;
    int score;
    int bombs;
    int rockets;
    int declarerSpring;
    int defenderSpring;
    std::string received;
};

class WholeDeals : public Match, public ::testing::WithParamInterface<WholeDeal> {};

TEST_P(WholeDeals, ScoredClosedAndReleased) {
    const WholeDeal& d = GetParam();
    // The counters as the deal ended, read while its score box is open.
    std::vector<int> atDealEnd;
    dlg.onMessage = [&](const QString&) {
        atDealEnd = {dlg.m_nBombs, dlg.m_nRockets, dlg.m_nDeclarerSpring, dlg.m_nDefenderSpring};
    };
    // The match has one deal: after its box the engine is released.
    Start(d.engineSeat, d.script);
    d.operate(*this);
    EXPECT_EQ(dlg.m_nScore, d.score);
    EXPECT_EQ(atDealEnd, (std::vector<int>{d.bombs, d.rockets, d.declarerSpring, d.defenderSpring}));
    EXPECT_EQ(dlg.messages, Texts({"局数：1 \nSCORE： " + std::to_string(d.score)}));
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_EQ(dlg.m_nGame, 2);
    EXPECT_EQ(engine.Received(), d.received);
}

// Deal 1: West bids first. Identity deal: West 0..16, South 17..33, East 34..50, leftover 51, 52, 53.
INSTANTIATE_TEST_SUITE_P(
    Deals, WholeDeals,
    ::testing::Values(
        // South (engine) is declarer at 2 after West 1, South 2, East 0; it leads a 7 and East goes out
        // with all its cards at once: the defenders win, declarer led once (spring term 2): -200 * 4.
        WholeDeal{"EngineSouthDeclarerLoses", 1, "bid 2\nplay 17\n",
                  [](Match& m) {
                      m.Bid(0, 1);
                      m.Bid(2, 0);
                      m.PlayAll(2);
                  },
                  -800, 0, 0, 1, 0,
                  Lines({"KARVELONVER 1.0\n", "INFO 1,4,1,1,9,3150\n", CodeLine("DEAL", 'B', 33, 17),
                         "BID A1\n", "BID WHAT\n", "BID C0\n", "LEFTOVER B51,52,53\n", "PLAY WHAT\n",
                         CodeLine("PLAY", 'C', 50, 34), "GAME OVER\n", "Exit\n"})},
        // West (engine) bids 3 first and leads the rocket; South and East only pass while West goes out
        // in four more legal plays: 3 * rocket 2 * spring term 2 (defenders never played) = 12 units.
        WholeDeal{"EngineWestDeclarerWinsWithRocket", 0,
                  "bid 3\nplay 52,53\nplay 0,1,2,3,4,5,6,7\nplay 8,9,10,11,12,13,14,15\nplay 16\nplay 51\n",
                  [](Match& m) {
                      for (int i = 0; i < 4; ++i) {
                          m.Pass(1);
                          m.Pass(2);
                      }
                  },
                  2400, 0, 1, 0, 1,
                  Lines({"KARVELONVER 1.0\n",
                         "INFO 1,4,1,1,9,3150\n",
                         CodeLine("DEAL", 'A', 16, 0),
                         "BID WHAT\n",
                         "LEFTOVER A51,52,53\n",
                         "PLAY WHAT\n",
                         "PLAY B-1\n",
                         "PLAY C-1\n",
                         "PLAY WHAT\n",
                         "PLAY B-1\n",
                         "PLAY C-1\n",
                         "PLAY WHAT\n",
                         "PLAY B-1\n",
                         "PLAY C-1\n",
                         "PLAY WHAT\n",
                         "PLAY B-1\n",
                         "PLAY C-1\n",
                         "PLAY WHAT\n",
                         "GAME OVER\n",
                         "Exit\n"})},
        // East (engine) defends against South at 2; it beats South's 7 with a jack, leads a bomb of
        // queens after two passes, and West goes out: 2 * bomb 2 * spring term 2 = 8 units, +100 each.
        WholeDeal{"EngineEastDefenderWinsWithBomb", 2, "bid 0\nplay 34\nplay 36,37,38,39\n",
                  [](Match& m) {
                      m.Bid(0, 1);
                      m.Bid(1, 2);
                      m.Play(1, {17});
                      m.Pass(0);
                      m.Pass(1);
                      m.PlayAll(0);
                  },
                  800, 1, 0, 1, 0,
                  Lines({"KARVELONVER 1.0\n", "INFO 1,4,1,1,9,3150\n", CodeLine("DEAL", 'C', 50, 34),
                         "BID A1\n", "BID B2\n", "BID WHAT\n", "LEFTOVER B51,52,53\n", "PLAY B17\n",
                         "PLAY WHAT\n", "PLAY A-1\n", "PLAY B-1\n", "PLAY WHAT\n",
                         CodeLine("PLAY", 'A', 16, 0), "GAME OVER\n", "Exit\n"})}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
