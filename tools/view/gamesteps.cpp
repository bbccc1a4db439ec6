// The replay of a recorded game into its steps, and how the viewer names seats, cards and faults.
#include "tools/view/gamesteps.h"
#include "referee/texts.h"

#include <cstring>

namespace {

const char* const kSeatNames[kRecordSeats] = {"West", "South", "East"};

void CopyRow(const int* from, int* to) { std::memcpy(to, from, sizeof(int) * kRowSlots); }

std::string Ordinal(size_t index) { return std::to_string(index + 1); }

// The table as dealt: each seat's 17 cards in hand order, nothing played, the first bidder to bid.
CGameStep DealtTable(const CRecordedGame& game) {
    CGameStep step;
    ClearRow(step.m_aCards);
    ClearRow(step.m_aToBeat);
    for (int s = 0; s < kRecordSeats; ++s) {
        ClearRow(step.m_aHand[s]);
        ClearRow(step.m_aPlay[s]);
        for (int i = 0; i < kDealtCards; ++i)
            step.m_aHand[s][i] = game.m_aDeal[kDealtCards * s + i];
        SortHandOrder(step.m_aHand[s]);
        step.m_aBid[s] = -1;
    }
    step.m_nTurn = FirstBidder(game.m_nDeal);
    return step;
}

bool Fail(std::string& why, const std::string& text) {
    why = text;
    return false;
}

bool ReplayAuction(const CRecordedGame& game, CGameStep& table, std::vector<CGameStep>& steps,
                   std::string& why) {
    CAuction auction;
    for (size_t k = 0; k < game.m_vBids.size(); ++k) {
        const CRecordBid& bid = game.m_vBids[k];
        if (table.m_bOver || table.m_bPlayPhase)
            return Fail(why, "bid " + Ordinal(k) + " comes after the auction ended");
        if (bid.m_nSeat != table.m_nTurn)
            return Fail(why, "bid " + Ordinal(k) + " is " + SeatName(bid.m_nSeat) + "'s, but " +
                                 SeatName(table.m_nTurn) + " was to bid");
        table.m_nKind = kStepBid;
        table.m_nSeat = bid.m_nSeat;
        table.m_nBid = bid.m_nBid;
        table.m_aBid[bid.m_nSeat] = bid.m_nBid;
        const BidOutcome outcome = CountBid(bid.m_nBid, bid.m_nSeat, auction);
        table.m_nHighBid = auction.m_nHighBid;
        table.m_nDeclarer = auction.m_nDeclarer;
        if (outcome == kAuctionVoid) {
            table.m_bOver = table.m_bVoid = true;
            table.m_nTurn = -1;
        } else if (outcome == kAuctionWon) {
            // The hand-over: the declarer takes the leftover cards and leads.
            int* hand = table.m_aHand[auction.m_nDeclarer];
            for (int i = 0; i < 3; ++i)
                hand[kDealtCards + i] = game.m_aDeal[3 * kDealtCards + i];
            SortHandOrder(hand);
            table.m_bPlayPhase = true;
            table.m_nTurn = auction.m_nDeclarer;
        } else {
            table.m_nTurn = NextSeat(bid.m_nSeat);
        }
        steps.push_back(table);
    }
    const int declarer = table.m_bPlayPhase ? auction.m_nDeclarer : -1;
    const int bid = table.m_bPlayPhase ? auction.m_nHighBid : -1;
    if (game.m_nDeclarer != declarer || game.m_nBid != bid)
        return Fail(why, "the declarer and bid (" + std::to_string(game.m_nDeclarer) + ", " +
                             std::to_string(game.m_nBid) + ") are not what the bids make (" +
                             std::to_string(declarer) + ", " + std::to_string(bid) + ")");
    return true;
}

bool ReplayPlays(const CRecordedGame& game, CGameStep& table, std::vector<CGameStep>& steps,
                 std::string& why) {
    if (!game.m_vPlays.empty() && !table.m_bPlayPhase)
        return Fail(why, "there are plays but the auction did not end with a declarer");
    CPlayToBeat state;
    int toBeat[kRowSlots];
    ClearRow(toBeat);
    int toBeatSeat = -1;
    for (size_t k = 0; k < game.m_vPlays.size(); ++k) {
        const CRecordPlay& play = game.m_vPlays[k];
        const int seat = play.m_nSeat;
        if (table.m_bOver)
            return Fail(why, "play " + Ordinal(k) + " comes after " + SeatName(table.m_nOutSeat) +
                                 "'s hand ran out");
        if (seat != table.m_nTurn)
            return Fail(why, "play " + Ordinal(k) + " is " + SeatName(seat) + "'s, but " +
                                 SeatName(table.m_nTurn) + " was to play");
        // The declarer's opening lead is free but may not be a pass.
        const int check = ValidatePlay(play.m_aCards, table.m_aHand[seat], k == 0 ? 0 : 1, state);
        if (check != kPlayAccepted)
            return Fail(why, "play " + Ordinal(k) + ", " + SeatName(seat) + "'s " + CardsText(play.m_aCards) +
                                 ", breaks the rules: Error " + std::to_string(check) + ", " +
                                 ValidationMeaning(check));
        table.m_nKind = kStepPlay;
        table.m_nSeat = seat;
        CopyRow(play.m_aCards, table.m_aCards);
        CopyRow(toBeat, table.m_aToBeat);
        table.m_nToBeatSeat = toBeatSeat;
        CopyRow(play.m_aCards, table.m_aPlay[seat]);
        table.m_aPassed[seat] = play.m_aCards[0] < 0;
        if (table.m_aPassed[seat]) {
            // The validation counted the pass; at the second in a row the last player leads freely.
            if (state.m_nPassCount == 2) {
                ClearRow(toBeat);
                toBeatSeat = -1;
            }
        } else {
            RecordPlayToBeat(play.m_aCards, state);
            LowerSpring(seat, table.m_nDeclarer, table.m_nDeclarerSpring, table.m_nDefenderSpring);
            RemovePlayedCards(play.m_aCards, table.m_aHand[seat]);
            SortHandOrder(table.m_aHand[seat]);
            CopyRow(play.m_aCards, toBeat);
            toBeatSeat = seat;
        }
        table.m_nBombs = state.m_nBombs;
        table.m_nRockets = state.m_nRockets;
        if (HandIsEmpty(table.m_aHand[seat])) {
            table.m_bOver = true;
            table.m_nOutSeat = seat;
            table.m_nTurn = -1;
        } else {
            table.m_nTurn = NextSeat(seat);
        }
        steps.push_back(table);
    }
    // A refused play is weighed against the play to beat as it stood.
    CopyRow(toBeat, table.m_aToBeat);
    table.m_nToBeatSeat = toBeatSeat;
    return true;
}

bool ReplayFault(const CRecordedGame& game, CGameStep& table, std::vector<CGameStep>& steps,
                 std::string& why) {
    const CRecordFault& fault = game.m_fault;
    if (table.m_bOver)
        return Fail(why, "a fault is recorded after the game ended");
    if (fault.m_strEngine != game.m_aEngines[fault.m_nSeat])
        return Fail(why, "the fault names the engine \"" + fault.m_strEngine + "\", but " +
                             SeatName(fault.m_nSeat) + " is \"" + game.m_aEngines[fault.m_nSeat] + "\"");
    // A refused bid or play is the reply of the seat whose turn it was; an engine may time out or end at
    // any line, also one that only informs it.
    if (fault.m_nKind == kBidFault || fault.m_nKind == kPlayFault) {
        if (fault.m_nSeat != table.m_nTurn)
            return Fail(why, std::string("the fault is ") + SeatName(fault.m_nSeat) + "'s, but " +
                                 SeatName(table.m_nTurn) + " was to act");
        if ((fault.m_nKind == kPlayFault) != table.m_bPlayPhase)
            return Fail(why, fault.m_nKind == kPlayFault ? "a refused play during the auction"
                                                         : "a refused bid after the auction");
    }
    table.m_nKind = kStepFault;
    table.m_nSeat = fault.m_nSeat;
    table.m_nBid = -1;
    ClearRow(table.m_aCards);
    for (size_t i = 0; i < fault.m_vCards.size() && i < static_cast<size_t>(kMaxCards); ++i)
        table.m_aCards[i] = fault.m_vCards[i];
    if (fault.m_nKind == kPlayFault) {
        CopyRow(table.m_aCards, table.m_aPlay[fault.m_nSeat]);
        table.m_aPassed[fault.m_nSeat] = fault.m_vCards.empty();
    } else {
        ClearRow(table.m_aToBeat);
        table.m_nToBeatSeat = -1;
    }
    table.m_bOver = true;
    table.m_nTurn = -1;
    steps.push_back(table);
    return true;
}

// The counters and scores the record gives at the end must be the replay's.
bool CheckEnd(const CRecordedGame& game, const CGameStep& last, std::string& why) {
    if (game.m_nBombs != last.m_nBombs || game.m_nRocket != last.m_nRockets ||
        game.m_aSprings[0] != last.m_nDeclarerSpring || game.m_aSprings[1] != last.m_nDefenderSpring)
        return Fail(why, "the counters (bombs " + std::to_string(game.m_nBombs) + ", rocket " +
                             std::to_string(game.m_nRocket) + ", springs " +
                             std::to_string(game.m_aSprings[0]) + " " + std::to_string(game.m_aSprings[1]) +
                             ") are not the replay's (bombs " + std::to_string(last.m_nBombs) + ", rocket " +
                             std::to_string(last.m_nRockets) + ", springs " +
                             std::to_string(last.m_nDeclarerSpring) + " " +
                             std::to_string(last.m_nDefenderSpring) + ")");
    if (last.m_nOutSeat < 0)
        return true;
    const int unit = DealUnit(last.m_nHighBid, last.m_nBombs, last.m_nRockets, last.m_nDeclarerSpring,
                              last.m_nDefenderSpring);
    for (int s = 0; s < kRecordSeats; ++s)
        if (game.m_aScores[s] != DealScore(s, last.m_nOutSeat, last.m_nDeclarer, unit))
            return Fail(why, std::string("the scores are not what the deal makes: ") + SeatName(s) + " " +
                                 std::to_string(game.m_aScores[s]) + " instead of " +
                                 std::to_string(DealScore(s, last.m_nOutSeat, last.m_nDeclarer, unit)));
    return true;
}

} // namespace

bool ReplayGame(const CRecordedGame& game, std::vector<CGameStep>& steps, std::string& why) {
    steps.clear();
    CGameStep table = DealtTable(game);
    steps.push_back(table);
    if (!ReplayAuction(game, table, steps, why) || !ReplayPlays(game, table, steps, why))
        return false;
    if (game.m_fault.m_nKind != kNoFault) {
        if (!ReplayFault(game, table, steps, why))
            return false;
    } else if (!table.m_bOver) {
        return Fail(why, "the game stops before its end, with no fault");
    }
    return CheckEnd(game, table, why);
}

const char* SeatName(int seat) { return seat >= 0 && seat < kRecordSeats ? kSeatNames[seat] : "nobody"; }

std::string CardName(int code) {
    static const char* const kFaces[] = {"3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2"};
    static const char* const kSuits[] = {"♣", "♦", "♥", "♠"};
    if (code == kBlackJoker)
        return "BJ";
    if (code == kRedJoker)
        return "RJ";
    if (code < 0 || code > kRedJoker)
        return "#" + std::to_string(code);
    return std::string(kFaces[CardRank(code)]) + kSuits[code % 4];
}

std::string CardsText(const int* row) {
    std::vector<int> cards;
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        cards.push_back(row[i]);
    return CardsText(cards);
}

std::string CardsText(const std::vector<int>& cards) {
    if (cards.empty())
        return "pass";
    std::string text;
    for (int code : cards)
        text += (text.empty() ? "" : " ") + CardName(code);
    return text;
}

const char* ValidationMeaning(int code) {
    switch (code) {
    case kPlayNotAHand:
        return "not a legal hand type";
    case kPlayNotInHand:
        return "a card not in the hand";
    case kPlayWrongType:
        return "the hand type differs from the play to beat";
    case kPlayWrongCount:
        return "the number of cards differs from the play to beat";
    case kPlayTooLow:
        return "does not beat the play to beat";
    case kPlayBadPass:
        return "a pass where none is allowed";
    default:
        return "accepted";
    }
}

std::string FaultText(const CRecordFault& fault) {
    switch (fault.m_nKind) {
    case kPlayFault:
        return ValidationErrorText(fault.m_nCode) + ": " + ValidationMeaning(fault.m_nCode);
    case kBidFault:
        return kTextBadEngineBid;
    case kTimeoutFault:
        return "Timeout: " + fault.m_strDetail;
    case kCrashFault:
        return "Crash: " + fault.m_strDetail;
    default:
        return std::string();
    }
}
