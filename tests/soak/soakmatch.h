// Whole matches between the sample engine and two seats the test plays itself: the real main window with
// its seams scripted, a random deal set per match, the remote seats' bids and plays chosen by a random
// policy of the test's own, and a record of every deal kept by the test from its own moves and the
// engine's answers. From that record the test books the score it expects, without the console's scoring.
#pragma once

#include "deals/dealset.h"
#include "protocol/lines.h"
#include "referee/texts.h"
#include "support/cards.h"
#include "support/scripteddlg.h"

#include <QDir>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using SoakClock = std::chrono::steady_clock;

// The main window as the soak drives it: the engine's answers to its questions are kept in order, and the
// time from each line sent to the engine until its answer has been read is summed.
class CSoakDlg : public CScriptedDlg {
public:
    std::deque<std::string> answers;  // to BID WHAT and PLAY WHAT, not yet taken by the record
    SoakClock::duration engineTime{}; // writing lines, the engine's thinking, reading its answers
    long exchanges = 0;

    // Every line passes here twice in turn: the console's line when it is sent, the engine's answer
    // when it has been read. Only "Exit" has no answer.
    void AddLogEntry(const char* text) override {
        const SoakClock::time_point now = SoakClock::now();
        CScriptedDlg::AddLogEntry(text);
        if (m_bAwaiting) {
            engineTime += now - m_sent;
            ++exchanges;
            if (m_bQuestion)
                answers.emplace_back(text);
            m_bAwaiting = false;
            return;
        }
        m_bQuestion = std::strcmp(text, kLineBidWhat) == 0 || std::strcmp(text, kLinePlayWhat) == 0;
        m_bAwaiting = std::strcmp(text, kLineExit) != 0;
        m_sent = SoakClock::now();
    }

private:
    bool m_bAwaiting = false;
    bool m_bQuestion = false;
    SoakClock::time_point m_sent;
};

// ---- The test's own record of a deal ----------------------------------------------------------------

struct CSoakPlayToBeat {
    int type = -1;
    int count = 0;
    int key = -1;
};

// What `cards` would be as a play: type, count, key.
inline CSoakPlayToBeat PlayOf(const std::vector<int>& cards) {
    Row row = EmptyRow();
    std::copy(cards.begin(), cards.end(), row.begin());
    return {ClassifyHand(row.data()), static_cast<int>(cards.size()), KeyRank(row.data())};
}

// A play may follow the play to beat: same type and count with a higher key, a bomb over anything but a
// rocket or an equal or higher bomb, the rocket over anything; any play leads freely.
inline bool MayFollow(const CSoakPlayToBeat& play, const CSoakPlayToBeat& last) {
    if (play.type <= kPass || last.type == kRocket)
        return false;
    if (play.type == kRocket)
        return true;
    if (play.type == kBomb)
        return !(last.type == kBomb && last.key >= play.key);
    if (last.type < 0)
        return true;
    return play.type == last.type && play.count == last.count && play.key > last.key;
}

struct CSoakDeal {
    int game = 1;
    std::array<std::vector<int>, kSeats> hands;
    std::array<int, 3> leftover{};
    int bidder = 0;
    int bids = 0;
    int zeros = 0;
    int highBid = -1;
    int declarer = -1;
    bool playing = false;
    bool over = false;
    bool voided = false;
    int turn = 0;
    CSoakPlayToBeat last;
    int passes = 0;
    std::array<int, kSeats> plays{}; // plays that were not passes, per seat
    int bombs = 0;
    bool rocket = false;
    int winner = -1;

    void Start(const int* deal, int number) {
        *this = CSoakDeal{};
        game = number;
        for (int s = 0; s < kSeats; ++s)
            hands[s].assign(deal + kHandCards * s, deal + kHandCards * (s + 1));
        std::copy(deal + kLeftoverFirst, deal + kPackSize, leftover.begin());
        bidder = turn = (number - 1) % kSeats;
    }

    // A 3 ends the auction, three zeros void the deal, otherwise three bids; a higher bid leads.
    void Bid(int seat, int bid) {
        ++bids;
        if (bid == 0 && ++zeros == 3) {
            over = voided = true;
            return;
        }
        if (bid > highBid) {
            highBid = bid;
            declarer = seat;
        }
        if (bid == 3 || bids == 3) {
            hands[declarer].insert(hands[declarer].end(), leftover.begin(), leftover.end());
            playing = true;
            turn = declarer;
            return;
        }
        bidder = turn = (bidder + 1) % kSeats;
    }

    // Empty for a pass. Returns why the play breaks the rules, or nothing.
    std::string Play(int seat, const std::vector<int>& cards) {
        std::string fault;
        turn = (seat + 1) % kSeats;
        if (cards.empty()) {
            if (last.type < 0)
                fault = "passed when it had to lead";
            if (++passes == 2)
                last = {};
            return fault;
        }
        const CSoakPlayToBeat play = PlayOf(cards);
        if (!MayFollow(play, last))
            fault = "played a type " + std::to_string(play.type) + " that may not follow type " +
                    std::to_string(last.type);
        std::vector<int>& hand = hands[seat];
        for (int c : cards) {
            auto at = std::find(hand.begin(), hand.end(), c);
            if (at == hand.end()) {
                fault = "played " + std::to_string(c) + ", which it does not hold";
                continue;
            }
            hand.erase(at);
        }
        bombs += play.type == kBomb;
        rocket = rocket || play.type == kRocket;
        ++plays[seat];
        last = play;
        passes = 0;
        if (hand.empty()) {
            over = true;
            winner = seat;
        }
        return fault;
    }

    // The declarer led once and won nothing more, or the defenders never played.
    bool HasSpring() const {
        int defenderPlays = 0;
        for (int s = 0; s < kSeats; ++s)
            if (s != declarer)
                defenderPlays += plays[s];
        return plays[declarer] == 1 || defenderPlays == 0;
    }

    // The engine's gain from a deal played out: the bid, doubled by the rocket, multiplied by bombs + 1
    // and by 1 + the springs (declarer led once and won nothing more: 1, defenders never played: 1); the
    // declarer's side wins or loses 200 units, a defender's 100.
    int EngineScore(int engineSeat) const {
        int defenderPlays = 0;
        for (int s = 0; s < kSeats; ++s)
            if (s != declarer)
                defenderPlays += plays[s];
        const int declarerSpring = std::max(0, 2 - plays[declarer]);
        const int defenderSpring = defenderPlays == 0 ? 1 : 0;
        const int unit = highBid * (bombs + 1) * (rocket ? 2 : 1) * (declarerSpring + defenderSpring + 1);
        const bool declarerWon = winner == declarer;
        if (engineSeat == declarer)
            return (declarerWon ? 200 : -200) * unit;
        return (declarerWon ? -100 : 100) * unit;
    }
};

// ---- The remote seats' policy -----------------------------------------------------------------------

// Random but legal: bids of any size, plays of every shape the hand allows (so the engine has to follow
// all of them), bombs now and then, passes now and then, never a pass on a lead. Passive seats never
// follow, which makes springs: a declarer whose defenders never play, or who plays only once.
class CSoakPolicy {
public:
    CSoakPolicy(std::uint32_t seed, bool passive) : m_random(seed), m_bPassive(passive) {}

    int ChooseBid() {
        const int roll = Roll(100);
        return roll < 45 ? 0 : roll < 70 ? 1 : roll < 90 ? 2 : 3;
    }

    std::vector<int> ChoosePlay(const std::vector<int>& hand, const CSoakPlayToBeat& last) {
        if (MayFollow(PlayOf(hand), last))
            return hand;
        if (last.type < 0)
            return ChooseLead(hand);
        if (m_bPassive)
            return {};
        std::vector<std::vector<int>> same;
        if (last.type != kBomb && last.type != kRocket)
            ForEachPlay(hand, last.count, WidthsOf(last.type), [&](const std::vector<int>& cards) {
                if (MayFollow(PlayOf(cards), last))
                    same.push_back(cards);
                return same.size() < kMaxChoices;
            });
        if (!same.empty() && Roll(4) != 0)
            return same[Roll(static_cast<int>(same.size()))];
        if (Roll(2) == 0) {
            std::vector<std::vector<int>> strong;
            ForEachPlay(hand, 4, 1u << 4, [&](const std::vector<int>& cards) {
                if (MayFollow(PlayOf(cards), last))
                    strong.push_back(cards);
                return true;
            });
            if (std::count(hand.begin(), hand.end(), kBlackJoker) &&
                std::count(hand.begin(), hand.end(), kRedJoker))
                strong.push_back({kBlackJoker, kRedJoker});
            if (!strong.empty())
                return strong[Roll(static_cast<int>(strong.size()))];
        }
        return {};
    }

private:
    static constexpr std::size_t kMaxChoices = 64;
    static constexpr int kMaxVisits = 4000;
    static constexpr unsigned kAnyWidth = 0x1F;

    int Roll(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    // Cards taken per rank by a type: bit w allows w cards of one rank.
    static unsigned WidthsOf(int type) {
        switch (type) {
        case kSingle:
        case kStraight:
            return 1u << 1;
        case kPair:
        case kPairRun:
            return 1u << 2;
        case kTriple:
        case kTripleRun:
            return 1u << 3;
        default:
            return kAnyWidth;
        }
    }

    // A lead of a random shape and size; a single when the shape finds nothing.
    std::vector<int> ChooseLead(const std::vector<int>& hand) {
        struct Shape {
            int low, high;
            unsigned widths;
        };
        static constexpr Shape kShapes[] = {{1, 1, 1u << 1},   {2, 2, 1u << 2},   {3, 3, 1u << 3},
                                            {4, 6, kAnyWidth}, {5, 12, 1u << 1},  {6, 12, 1u << 2},
                                            {6, 9, 1u << 3},   {8, 10, kAnyWidth}};
        const Shape& shape = kShapes[Roll(static_cast<int>(std::size(kShapes)))];
        const int size = shape.low + Roll(shape.high - shape.low + 1);
        std::vector<std::vector<int>> leads;
        if (size <= static_cast<int>(hand.size()))
            ForEachPlay(hand, size, shape.widths, [&](const std::vector<int>& cards) {
                if (PlayOf(cards).type > kPass)
                    leads.push_back(cards);
                return leads.size() < kMaxChoices;
            });
        if (leads.empty())
            return {hand[Roll(static_cast<int>(hand.size()))]};
        return leads[Roll(static_cast<int>(leads.size()))];
    }

    // Calls `visit` with sets of `size` cards of the hand, lowest ranks first, taking from each rank a
    // number of cards that `widths` allows (the jokers count as two ranks of one card each), until
    // `visit` returns false or enough sets were seen.
    void ForEachPlay(const std::vector<int>& hand, int size, unsigned widths,
                     const std::function<bool(const std::vector<int>&)>& visit) {
        std::array<std::vector<int>, 15> byRank;
        for (int c : hand)
            byRank[c == kRedJoker ? 14 : CardRank(c)].push_back(c);
        std::vector<int> cards;
        int visits = 0;
        std::function<bool(int, int)> walk = [&](int rank, int left) {
            if (left == 0) {
                ++visits;
                return visit(cards) && visits < kMaxVisits;
            }
            if (rank == 15)
                return true;
            const int held = static_cast<int>(byRank[rank].size());
            for (int take = 0; take <= std::min(held, left); ++take) {
                if (take > 0 && !(widths >> take & 1u))
                    continue;
                cards.insert(cards.end(), byRank[rank].begin(), byRank[rank].begin() + take);
                const bool more = walk(rank + 1, left - take);
                cards.resize(cards.size() - take);
                if (!more)
                    return false;
            }
            return true;
        };
        walk(0, size);
    }

    std::mt19937 m_random;
    bool m_bPassive;
};

// ---- One match --------------------------------------------------------------------------------------

struct CSoakResult {
    int deals = 0;  // deals that ended with their score box
    int voided = 0; // of them, voided by three zero bids
    int engineDeclared = 0;
    int springs = 0;                   // of the deals played out, those with a spring
    std::vector<std::string> problems; // what went wrong, in words; empty for a clean match
    QStringList expectedMessages;      // the boxes the console should have shown, in order
    // Time inside the console's handlers, its exchanges with the engine included.
    SoakClock::duration consoleTime{};
};

// Plays one match of nine deals on the deal set of `seed`, the engine in `engineSeat`, the other two seats
// by the policy (passive or not); `dlg` must have no engine running, and the working directory takes
// cards.dat.
inline CSoakResult PlaySoakMatch(CSoakDlg& dlg, const QString& enginePath, std::uint32_t seed, int engineSeat,
                                 bool passiveSeats = false) {
    CSoakResult result;
    int deals[kDealsPerSet][kPackSize];
    CDealRandom random(seed);
    ShuffleDealSet(random, deals);
    WriteDealSet(QDir::current().filePath(QStringLiteral("cards.dat")).toStdString(), deals);

    CMatchOptions options;
    options.strEnginePath = enginePath;
    options.nEngineSeat = engineSeat;
    options.nTotalGames = kDealsPerSet;
    options.nGame = 1;
    dlg.options = {options};
    dlg.messages.clear();
    dlg.answers.clear();
    // Everything the console does runs inside its handlers; the rest is the test's own seats and record.
    auto console = [&](const std::function<void()>& handler) {
        const SoakClock::time_point start = SoakClock::now();
        handler();
        result.consoleTime += SoakClock::now() - start;
    };
    console([&] { dlg.OnTrainingMode(); });
    if (dlg.m_pEngine == nullptr) {
        result.problems.push_back("the match did not start");
        return result;
    }

    CSoakPolicy policy(seed * 7919u + static_cast<std::uint32_t>(engineSeat), passiveSeats);
    CSoakDeal deal;
    deal.Start(deals[0], 1);
    int score = 0;
    bool matchOver = false;
    auto fail = [&](const std::string& what) {
        result.problems.push_back("deal " + std::to_string(deal.game) + ": " + what);
    };

    // Books a finished deal and moves the record to the next one.
    auto finishDeal = [&] {
        ++result.deals;
        if (deal.voided) {
            ++result.voided;
            result.expectedMessages << QString::fromUtf8(kTextAllBidZero);
        } else {
            score += deal.EngineScore(engineSeat);
            result.engineDeclared += deal.declarer == engineSeat;
            result.springs += deal.HasSpring();
        }
        char box[64];
        std::snprintf(box, sizeof box, kTextDealScore, deal.game, score);
        result.expectedMessages << QString::fromUtf8(box);
        if (deal.game == kDealsPerSet)
            matchOver = true;
        else
            deal.Start(deals[deal.game], deal.game + 1);
    };

    // Takes the engine's answers while the record says it is the engine's turn.
    auto takeEngineTurns = [&] {
        while (!matchOver && result.problems.empty()) {
            if (deal.over) {
                finishDeal();
                continue;
            }
            if (deal.turn != engineSeat)
                return;
            if (dlg.answers.empty()) {
                fail("the engine's turn, but it was not asked");
                return;
            }
            const std::string answer = dlg.answers.front();
            dlg.answers.pop_front();
            if (!deal.playing) {
                const int bid =
                    answer.size() > static_cast<std::size_t>(kBidDigitAt) ? answer[kBidDigitAt] - '0' : -1;
                if (answer.compare(0, 4, "BID ") != 0 || bid < 0 || bid > 3) {
                    fail("the engine bid \"" + answer + "\"");
                    return;
                }
                deal.Bid(engineSeat, bid);
                continue;
            }
            if (answer.compare(0, 5, "PLAY ") != 0 ||
                answer.size() <= static_cast<std::size_t>(kPlayCodesAt) || answer.back() != '\n') {
                fail("the engine played \"" + answer + "\"");
                return;
            }
            // "PLAY B12,13,14\n", or "PLAY B-1\n" for a pass.
            std::vector<int> cards;
            const std::string codes = answer.substr(kPlayCodesAt);
            std::istringstream fields(codes);
            for (std::string field; codes != "-1\n" && std::getline(fields, field, ',');)
                cards.push_back(std::atoi(field.c_str()));
            const std::string fault = deal.Play(engineSeat, cards);
            if (!fault.empty())
                fail("the engine " + fault + " (\"" + answer + "\")");
        }
    };

    // The console's view agrees with the record: the deal, whose turn it is, every hand.
    auto checkAgreement = [&] {
        if (dlg.m_nGame != deal.game)
            fail("the console is at deal " + std::to_string(dlg.m_nGame));
        if (deal.playing ? dlg.m_nTurn != deal.turn : dlg.m_nBidder != deal.bidder)
            fail("the console has seat " + std::to_string(deal.playing ? dlg.m_nTurn : dlg.m_nBidder) +
                 " to act, the record seat " + std::to_string(deal.turn));
        for (int s = 0; s < kSeats; ++s) {
            std::vector<int> held;
            for (int c : dlg.m_aHand[s])
                if (c >= 0)
                    held.push_back(c);
            std::vector<int> kept = deal.hands[s];
            std::sort(held.begin(), held.end());
            std::sort(kept.begin(), kept.end());
            if (held != kept)
                fail("the console's hand of seat " + std::to_string(s) + " is not the record's");
        }
    };

    // An operator can only press what is on show.
    auto press = [&](int id, const std::function<void()>& handler) {
        if (dlg.Control(id)->isHidden())
            fail("button " + std::to_string(id) + " is not offered");
        console(handler);
    };

    console([&] { dlg.OnStartDeal(); });
    for (int steps = 0; result.problems.empty(); ++steps) {
        takeEngineTurns();
        if (matchOver || !result.problems.empty())
            break;
        checkAgreement();
        if (!result.problems.empty() || steps > 5000)
            break;
        const int seat = deal.turn;
        if (!deal.playing) {
            const int bid = policy.ChooseBid();
            deal.Bid(seat, bid);
            const int id = IDC_BID_FIRST + 4 * seat + bid;
            press(id, [&] { dlg.OnBidButton(id); });
            continue;
        }
        const std::vector<int> cards = policy.ChoosePlay(deal.hands[seat], deal.last);
        const std::string fault = deal.Play(seat, cards);
        if (!fault.empty())
            fail("the test's own seat " + fault);
        if (cards.empty()) {
            press(IDC_PASS_FIRST + seat, [&] { dlg.OnPassButton(IDC_PASS_FIRST + seat); });
            continue;
        }
        for (int c : cards) {
            const int* hand = dlg.m_aHand[seat];
            const int slot = static_cast<int>(std::find(hand, hand + kMaxCards, c) - hand);
            if (slot < kMaxCards)
                dlg.m_aPicked[seat][slot] = 1;
        }
        press(IDC_PLAY_FIRST + seat, [&] { dlg.OnPlayButton(IDC_PLAY_FIRST + seat); });
    }

    if (!matchOver)
        fail("the match did not come to its end");
    if (dlg.m_pEngine != nullptr)
        result.problems.push_back("the engine was not released after the last deal");
    if (!dlg.answers.empty())
        result.problems.push_back("the engine answered " + std::to_string(dlg.answers.size()) +
                                  " questions the record did not expect");
    return result;
}
