// Scripted games for the viewer's tests, replayed with the card rules as they are written.
#include "recordgames.h"
#include "deals/dealset.h"
#include "record/header.h"
#include "referee/texts.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Replays scripted card games through the card rules' own functions and writes each finished game
// as one JSON line of a match record. CScriptedGame keeps the deal, the three sorted hands, the
// auction and the play to beat; Bid and Play move the turn on, and a won auction is the only way
// into the play phase. Bids must come before plays, and Line reads the game only once it is over,
// or as it stands after a fault. SampleMatch builds a whole match from auto-played seeded deals, a
// spring, an all-pass deal and four faults. SampleHeader and WriteRecord make and write the
// matching record file.
std::string JsonList(const std::vector<int>& codes) {
    std::string text = "[";
    for (size_t i = 0; i < codes.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(codes[i]);
    return text + "]";
}

// Copies slots up to the first negative one or kRowSlots, so a pass (all -1) gives an empty list.
std::vector<int> CardsOf(const int* row) {
    std::vector<int> cards;
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        cards.push_back(row[i]);
    return cards;
}

// The cards of `hand` by rank, lowest rank first.
struct CRanks {
    // Indexed by CardRank; the AutoBids comment counts index 13 as jokers, and Candidates treats
    // two cards there as the rocket.
    std::vector<int> aByRank[14];
    explicit CRanks(const int* hand) {
        for (int i = 0; i < kRowSlots; ++i)
            if (hand[i] >= 0)
                aByRank[CardRank(hand[i])].push_back(hand[i]);
    }
};

// Every play worth trying from `hand`, lowest first within each kind: whole groups of one rank and their
// smaller parts, then straights of five, then bombs and the rocket.
std::vector<Row> Candidates(const int* hand, bool withBombs) {
    const CRanks ranks(hand);
    std::vector<Row> plays;
    // All singles come first, then pairs, then triples, each by rising rank; rank 13 only gives
    // singles, so the two jokers never count as a pair.
    for (int size = 1; size <= 3; ++size)
        for (int r = 0; r < 14; ++r)
            if (static_cast<int>(ranks.aByRank[r].size()) >= size && (r < 13 || size == 1)) {
                Row play = EmptyRow();
                std::copy(ranks.aByRank[r].begin(), ranks.aByRank[r].begin() + size, play.begin());
                plays.push_back(play);
            }
    // low runs from 0 to 7, so the highest straight spans ranks 7 to 11 and rank 12 never joins
    // one; each straight takes the first card of each rank.
    for (int low = 0; low + 5 <= 12; ++low) {
        Row play = EmptyRow();
        int n = 0;
        while (n < 5 && !ranks.aByRank[low + n].empty()) {
            play[n] = ranks.aByRank[low + n][0];
            ++n;
        }
        if (n == 5)
            plays.push_back(play);
    }
    // Bombs and the rocket are offered only on request; AutoPlays asks for them only against an
    // opponent.
    if (withBombs) {
        for (int r = 0; r < 13; ++r)
            if (ranks.aByRank[r].size() == 4) {
                Row play = EmptyRow();
                std::copy(ranks.aByRank[r].begin(), ranks.aByRank[r].end(), play.begin());
                plays.push_back(play);
            }
        if (ranks.aByRank[13].size() == 2)
            plays.push_back(Codes({kBlackJoker, kRedJoker}));
    }
    return plays;
}

} // namespace

// deal is 1-based, so deal 1 is deals[0]; the whole set is reshuffled from the seed on each call,
// which gives the same cards for the same seed and number.
void SeededDeal(unsigned seed, int deal, int* out) {
    CDealRandom random(seed);
    int deals[kDealsPerSet][kPackSize];
    ShuffleDealSet(random, deals);
    std::copy(deals[deal - 1], deals[deal - 1] + kPackSize, out);
}

CScriptedGame::CScriptedGame(const int* deal, int dealNumber, const Engines& engines)
    : m_nDeal(dealNumber), m_aEngines(engines), m_nTurn(FirstBidder(dealNumber)) {
    std::copy(deal, deal + kPackSize, m_aDeal);
    for (int s = 0; s < 3; ++s) {
        ClearRow(m_aHand[s]);
        // Seat s gets the kHandCards consecutive cards starting at kHandCards * s; the rest stays
        // in m_aDeal for the declarer.
        std::copy(deal + kHandCards * s, deal + kHandCards * (s + 1), m_aHand[s]);
        SortHandOrder(m_aHand[s]);
    }
}

void CScriptedGame::Bid(int bid) {
    // A failed ASSERT only returns from this method, so the bid is not recorded after the auction.
    ASSERT_FALSE(m_bPlayPhase || m_bOver) << "a bid after the auction";
    m_vBids.push_back({m_nTurn, bid});
    const BidOutcome outcome = CountBid(bid, m_nTurn, m_auction);
    // A void auction ends the game with no declarer; a won one gives the leftover cards to the
    // declarer after its own kHandCards and makes it lead.
    if (outcome == kAuctionVoid) {
        m_bOver = true;
    } else if (outcome == kAuctionWon) {
        int* hand = m_aHand[m_auction.m_nDeclarer];
        std::copy(m_aDeal + kLeftoverFirst, m_aDeal + kPackSize, hand + kHandCards);
        SortHandOrder(hand);
        m_bPlayPhase = true;
        m_nTurn = m_auction.m_nDeclarer;
    } else {
        m_nTurn = NextSeat(m_nTurn);
    }
}

void CScriptedGame::Bids(std::initializer_list<int> bids) {
    for (int bid : bids)
        Bid(bid);
}

void CScriptedGame::Play(const Row& cards) {
    ASSERT_TRUE(m_bPlayPhase && !m_bOver) << "a play outside the play phase";
    const int seat = m_nTurn;
    // Only this call gives ValidatePlay the stored m_state; AutoPlays and RefusePlay try their
    // plays on copies. The 0 marks the game's first play.
    ASSERT_EQ(ValidatePlay(cards.data(), m_aHand[seat], m_vPlays.empty() ? 0 : 1, m_state), kPlayAccepted)
        << "the rules refuse the scripted play of seat " << seat;
    m_vPlays.push_back({seat, CardsOf(cards.data())});
    // A pass (first slot negative) changes nothing but the turn.
    if (cards[0] >= 0) {
        RecordPlayToBeat(cards.data(), m_state);
        m_nToBeatSeat = seat;
        LowerSpring(seat, m_auction.m_nDeclarer, m_nDeclarerSpring, m_nDefenderSpring);
        RemovePlayedCards(cards.data(), m_aHand[seat]);
        SortHandOrder(m_aHand[seat]);
        // An emptied hand ends the game with the turn left on the winner; Line scores from
        // m_nOutSeat.
        if (HandIsEmpty(m_aHand[seat])) {
            m_bOver = true;
            m_nOutSeat = seat;
            return;
        }
    }
    m_nTurn = NextSeat(seat);
}

void CScriptedGame::AutoBids() {
    while (!m_bPlayPhase && !m_bOver) {
        // Two points for a joker, one for a 2 or an ace: 3 with six points or more, 2 with four, 1 with
        // three.
        const CRanks ranks(m_aHand[m_nTurn]);
        const int points = 2 * static_cast<int>(ranks.aByRank[13].size()) +
                           static_cast<int>(ranks.aByRank[12].size() + ranks.aByRank[11].size());
        const int bid = points >= 6 ? 3 : points >= 4 ? 2 : points >= 3 ? 1 : 0;
        // A bid that does not top the high bid becomes a pass; e.g. both jokers and one 2 give 5
        // points and a bid of 2, but against a high bid of 2 the seat bids 0.
        Bid(bid > m_auction.m_nHighBid ? bid : 0);
    }
}

void CScriptedGame::AutoPlays(int count) {
    for (int k = 0; k < count && !m_bOver; ++k) {
        const int seat = m_nTurn;
        const int* hand = m_aHand[seat];
        // A seat leads at the start or once two passes have followed the last play.
        const bool lead = m_vPlays.empty() || m_state.m_nPassCount >= 2;
        const int declarer = m_auction.m_nDeclarer;
        // True when exactly one of the seat and the seat to beat is the declarer, that is, the
        // play to beat came from the other side.
        const bool opponent = (seat == declarer) != (m_nToBeatSeat == declarer);
        Row choice = EmptyRow();
        if (lead) {
            // A straight when there is one, else the whole lowest group.
            const std::vector<Row> plays = Candidates(hand, false);
            // Kept only if no group qualifies below, as when the hand is just the two jokers: then
            // the lowest single, a joker, is led.
            choice = plays.front();
            const CRanks ranks(hand);
            for (const Row& play : plays)
                if (ClassifyHand(play.data()) == kStraight) {
                    choice = play;
                    break;
                }
            if (ClassifyHand(choice.data()) != kStraight)
                for (int r = 0; r < 14; ++r)
                    if (!ranks.aByRank[r].empty() && (r < 13 || ranks.aByRank[r].size() == 1)) {
                        choice = EmptyRow();
                        std::copy(ranks.aByRank[r].begin(), ranks.aByRank[r].end(), choice.begin());
                        break;
                    }
        } else {
            // The first candidate the rules accept is played; if none is accepted, choice stays
            // empty and the seat passes.
            for (const Row& play : Candidates(hand, opponent)) {
                CPlayToBeat state = m_state;
                if (ValidatePlay(play.data(), hand, 1, state) == kPlayAccepted) {
                    choice = play;
                    break;
                }
            }
        }
        Play(choice);
        // Play's ASSERT returns only from Play, so this check stops the loop after a refused play.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

int CScriptedGame::RefusePlay(const Row& cards, const std::string& reply) {
    CPlayToBeat state = m_state;
    // A set of cards that is no hand at all gets kPlayNotAHand without being validated.
    const int code = ClassifyHand(cards.data()) < 0
                         ? kPlayNotAHand
                         : ValidatePlay(cards.data(), m_aHand[m_nTurn], m_vPlays.empty() ? 0 : 1, state);
    EXPECT_NE(code, kPlayAccepted) << "the rules accept the play meant to be refused";
    // Ends the game; the reply and cards go into the fault object of Line's output.
    Fault(m_nTurn, "play", ValidationErrorText(code));
    m_bFaultReply = true;
    m_strFaultReply = reply;
    m_vFaultCards = CardsOf(cards.data());
    return code;
}

void CScriptedGame::RefuseBid(const std::string& reply) {
    Fault(m_nTurn, "bid", kTextBadEngineBid);
    m_bFaultReply = true;
    m_strFaultReply = reply;
}

void CScriptedGame::TimeOut(const std::string& detail) { Fault(m_nTurn, "timeout", detail); }

void CScriptedGame::Crash(int seat, const std::string& detail) { Fault(seat, "crash", detail); }

// Every fault ends the game, and Line then scores with TimeoutScore instead of DealScore.
void CScriptedGame::Fault(int seat, const char* kind, const std::string& detail) {
    m_nFaultSeat = seat;
    m_strFaultKind = kind;
    m_strFaultDetail = detail;
    m_bOver = true;
}

std::string CScriptedGame::Line() const {
    const bool declared = m_bPlayPhase;
    // Scores stay 0 when the game ended with neither a winner nor a fault, as in an all-pass deal.
    int scores[3] = {};
    if (m_nOutSeat >= 0) {
        const int unit = DealUnit(m_auction.m_nHighBid, m_state.m_nBombs, m_state.m_nRockets,
                                  m_nDeclarerSpring, m_nDefenderSpring);
        for (int s = 0; s < 3; ++s)
            scores[s] = DealScore(s, m_nOutSeat, m_auction.m_nDeclarer, unit);
    } else if (m_nFaultSeat >= 0) {
        for (int s = 0; s < 3; ++s)
            scores[s] = TimeoutScore(s, m_nFaultSeat);
    }
    std::string line = "{\"game\":" + std::to_string(m_nGame) + ",\"group\":" + std::to_string(m_nGroup) +
                       ",\"set\":" + std::to_string(m_nSet) + ",\"deal\":" + std::to_string(m_nDeal) +
                       ",\"seating\":" + std::to_string(m_nSeating) + ",\"engines\":[" +
                       JsonString(m_aEngines[0]) + "," + JsonString(m_aEngines[1]) + "," +
                       JsonString(m_aEngines[2]) + "],\"hands\":[";
    // Four lists from the original deal, not the current hands: the three hands of kHandCards
    // each, then the leftover up to kPackSize.
    for (int h = 0; h < 4; ++h) {
        const int first = kHandCards * h;
        line +=
            (h == 0 ? "" : ",") +
            JsonList(std::vector<int>(m_aDeal + first, m_aDeal + (h < 3 ? first + kHandCards : kPackSize)));
    }
    line += "],\"bids\":[";
    for (size_t k = 0; k < m_vBids.size(); ++k)
        line +=
            (k == 0 ? "[" : ",[") + std::to_string(m_vBids[k][0]) + "," + std::to_string(m_vBids[k][1]) + "]";
    // Without a won auction, declarer and bid are written as -1.
    line += "],\"declarer\":" + std::to_string(declared ? m_auction.m_nDeclarer : -1) +
            ",\"bid\":" + std::to_string(declared ? m_auction.m_nHighBid : -1) + ",\"plays\":[";
    for (size_t k = 0; k < m_vPlays.size(); ++k)
        line += (k == 0 ? "[" : ",[") + std::to_string(m_vPlays[k].first) + "," +
                JsonList(m_vPlays[k].second) + "]";
    line += "],\"bombs\":" + std::to_string(m_state.m_nBombs) +
            ",\"rocket\":" + std::to_string(m_state.m_nRockets) + ",\"springs\":[" +
            std::to_string(m_nDeclarerSpring) + "," + std::to_string(m_nDefenderSpring) + "],\"scores\":[" +
            std::to_string(scores[0]) + "," + std::to_string(scores[1]) + "," + std::to_string(scores[2]) +
            "],\"fault\":";
    if (m_nFaultSeat < 0)
        return line + "null}";
    line += "{\"seat\":" + std::to_string(m_nFaultSeat) +
            ",\"engine\":" + JsonString(m_aEngines[m_nFaultSeat]) +
            ",\"kind\":" + JsonString(m_strFaultKind) + ",\"detail\":" + JsonString(m_strFaultDetail);
    // reply appears only after RefusePlay or RefuseBid, cards only for a play fault.
    if (m_bFaultReply)
        line += ",\"reply\":" + JsonString(m_strFaultReply);
    if (m_strFaultKind == "play")
        line += ",\"cards\":" + JsonList(m_vFaultCards);
    return line + "}}";
}

std::array<int, kPackSize> DealOf(const std::string& west, const std::string& leftover) {
    std::array<int, kPackSize> deal;
    const Row w = Faces(west);
    const Row l = Faces(leftover);
    bool used[kPackSize] = {};
    // Each face code is marked so that it is not dealt again below.
    for (int i = 0; i < kHandCards; ++i)
        used[deal[i] = w[i]] = true;
    for (int i = 0; i < 3; ++i)
        used[deal[kLeftoverFirst + i] = l[i]] = true;
    // The unmarked codes fill the slots from kHandCards on in rising code order, so seat 1 gets
    // the lowest codes left and seat 2 the next ones.
    int at = kHandCards;
    for (int c = 0; c < kPackSize; ++c)
        if (!used[c])
            deal[at++] = c;
    return deal;
}

CScriptedGame SpringGame(const Engines& engines) {
    // West holds both jokers, a bomb of 3s and an eleven-card straight, and the leftover 222 gives
    // it 20 cards.
    const auto deal = DealOf("BJ RJ 3333 456789TJQKA", "222");
    CScriptedGame game(deal.data(), 1, engines);
    game.Bid(3);
    // The script expects the bid of 3 to win the auction for West. West then leads four times
    // while the others pass and goes out with 222, so the defenders never play.
    for (const char* play : {"456789TJQKA", "3333", "BJ RJ", "222"}) {
        game.Play(Faces(play));
        // After the last play the game is over, and Pass would fail.
        if (!game.Over()) {
            game.Pass();
            game.Pass();
        }
    }
    return game;
}

std::vector<std::string> SampleMatch(std::vector<int>* faultGames) {
    // The runner's rotation: the group's engine i sits at seat (i + seating) mod 3.
    const Engines seatings[3] = {
        {"alpha", "beta", "gamma"}, {"gamma", "alpha", "beta"}, {"beta", "gamma", "alpha"}};
    std::vector<std::string> lines;
    int index = 0;
    // index numbers the games in the order they are written; faultGames receives the numbers of
    // the four fault games.
    auto add = [&](CScriptedGame& game, int set, int seating) {
        game.m_nGame = index++;
        game.m_nSet = set;
        game.m_nSeating = seating;
        lines.push_back(game.Line());
    };
    // Set 1: deals 1..4 of seed 11, each in the three seatings.
    for (int d = 1; d <= 4; ++d)
        for (int seating = 0; seating < 3; ++seating) {
            int deal[kPackSize];
            SeededDeal(11, d, deal);
            CScriptedGame game(deal, d, seatings[seating]);
            game.AutoBids();
            game.AutoPlays();
            add(game, 1, seating);
        }
    CScriptedGame spring = SpringGame(seatings[0]);
    add(spring, 2, 0);

    int deal[kPackSize];
    SeededDeal(11, 5, deal);
    CScriptedGame empty(deal, 5, seatings[1]);
    // Three passes void the deal, which gives a line with no declarer and zero scores.
    empty.Bids({0, 0, 0});
    add(empty, 2, 1);

    // The faults, each in a game of its own on deal 1 of seed 12.
    SeededDeal(12, 1, deal);
    CScriptedGame play(deal, 1, seatings[0]);
    play.Bid(3);
    int lead = 0; // West leads its highest card that is not a joker; South answers with its lowest
    while (play.Hand(0)[lead] >= kBlackJoker)
        ++lead;
    play.Play(Codes({play.Hand(0)[lead]}));
    const int lowest = play.Hand(1)[CountCards(play.Hand(1)) - 1];
    // South's lowest card cannot beat West's lead, so the rules must answer kPlayTooLow.
    EXPECT_EQ(play.RefusePlay(Codes({lowest}), "PLAY " + std::to_string(lowest)), kPlayTooLow);
    CScriptedGame bid(deal, 1, seatings[1]);
    bid.Bid(1);
    // Fails the second bidder after one valid bid.
    bid.RefuseBid("BID four");
    CScriptedGame timeout(deal, 1, seatings[2]);
    timeout.AutoBids();
    timeout.AutoPlays(5);
    timeout.TimeOut("no answer to PLAY WHAT within 15 s");
    CScriptedGame crash(deal, 1, seatings[0]);
    // Seat 2 crashes before any bid, so the line has no declarer and is scored with TimeoutScore.
    crash.Crash(2, "exited with code 3");
    int seating = 0;
    for (CScriptedGame* game : {&play, &bid, &timeout, &crash}) {
        if (faultGames != nullptr)
            faultGames->push_back(index);
        // Gives the fault games seatings 0, 1, 2, 0.
        add(*game, 3, seating++ % 3);
    }
    return lines;
}

std::string SampleHeader() {
    CMatchHeader header;
    header.m_strVersion = "test";
    for (const char* name : {"alpha", "beta", "gamma"}) {
        CHeaderEngine& engine = header.m_vEngines.emplace_back();
        engine.m_strName = name;
        engine.m_strCmd = std::string("./") + name;
    }
    header.m_strDeals = "seed";
    header.m_nSeed = 11;
    header.m_strSeatings = "rotate";
    header.m_nGames = kDealsPerSet * 3;
    header.m_nOrder = 2;
    header.m_nGroups = 1;
    std::string line = FormatHeaderLine(header);
    // Drops the last character of the formatted header; WriteRecord adds a newline to every line.
    line.pop_back();
    return line;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void WriteRecord(const QString& path, const std::vector<std::string>& lines) {
    QFile file(path);
    // Truncate replaces any earlier file; if opening fails, the ASSERT returns and nothing is
    // written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const std::string& line : lines)
        file.write((line + "\n").c_str());
}
