// The deal model's steps and questions.
#include "rules/deal.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Copies all kRowSlots slots, so both rows must be full-size rows and not shorter arrays.
void CopyRow(const int* from, int* to) { std::memcpy(to, from, sizeof(int) * kRowSlots); }

// A row of `cards` with nothing behind its cards: what a play means at the table.
void PlayRow(const int* cards, int* row) {
    // Anything after the first negative slot is dropped: {9, 4, -1, 7, …} becomes {9, 4, -1, -1,
    // …}, so a hole ends the play.
    CopyRow(cards, row);
    ClearAfterCards(row);
}

} // namespace

// Hands, plays and bids are emptied here; the counters, turn and phase take their member
// initializers.
CDeal::CDeal() {
    for (int s = 0; s < kSeats; ++s) {
        ClearRow(m_aHand[s]);
        ClearRow(m_aPlay[s]);
        m_aBid[s] = -1;
    }
    for (int& card : m_aLeftover)
        card = kEmpty;
    ClearRow(m_aToBeat);
}

// Leaves hands, plays, leftover cards, turn and phase untouched. Only the auction, the play to
// beat and the spring and play counters start over.
void CDeal::ResetCounters() {
    m_auction = CAuction{};
    m_toBeat = CPlayToBeat{};
    ClearRow(m_aToBeat);
    m_nToBeatSeat = -1;
    m_nDeclarerSpring = kDeclarerSpringStart;
    m_nDefenderSpring = kDefenderSpringStart;
    m_nPlays = 0;
    m_nOutSeat = -1;
    for (int& bid : m_aBid)
        bid = -1;
}

// Unlike ResetCounters, the declarer's spring counter is set to 0 rather than its start value, and
// the auction is kept.
void CDeal::ClearAfterDeal() {
    ResetPlayToBeat(m_toBeat);
    m_toBeat.m_nPassCount = 0;
    m_toBeat.m_nBombs = 0;
    m_toBeat.m_nRockets = 0;
    m_nDeclarerSpring = 0;
    m_nDefenderSpring = kDefenderSpringStart;
}

void CDeal::ClearBidCounts() {
    m_auction.m_nBids = 0;
    m_auction.m_nZeroBids = 0;
}

void CDeal::ClearHighBid() {
    m_auction.m_nDeclarer = -1;
    m_auction.m_nHighBid = -1;
}

// A deal still in its auction, over or void keeps its phase.
void CDeal::Abandon() {
    if (m_nPhase == kPhasePlay || m_nPhase == kPhaseOpeningLead)
        m_nPhase = kPhaseAbandoned;
}

// Seat s takes cards[kHandCards*s] through cards[kHandCards*s + kHandCards - 1], and the leftover
// cards are read from kLeftoverFirst on. `cards` must hold every one of them.
void CDeal::Deal(const int* cards, int firstBidder) {
    ResetCounters();
    for (int s = 0; s < kSeats; ++s) {
        ClearRow(m_aHand[s]);
        for (int i = 0; i < kHandCards; ++i)
            m_aHand[s][i] = cards[kHandCards * s + i];
        SortHandOrder(m_aHand[s]);
        ClearRow(m_aPlay[s]);
    }
    for (int i = 0; i < kLeftoverCards; ++i)
        m_aLeftover[i] = cards[kLeftoverFirst + i];
    m_nTurn = firstBidder;
    m_nPhase = kPhaseAuction;
    // In debug builds, a card code dealt twice fails the assertion here.
    CheckHands();
}

// ---- The auction ------------------------------------------------------------------------------------

int CDeal::Bid(int bid) {
    // Only a refused bid leaves the deal unchanged; BidAs records any bid it is given.
    if (m_nPhase != kPhaseAuction || bid < 0 || bid > kTopBid)
        return kStepRefused;
    return BidAs(m_nTurn, bid);
}

int CDeal::BidAs(int seat, int bid) {
    m_aBid[seat] = bid;
    return AfterBid(CountBid(bid, seat, m_auction));
}

int CDeal::BidFirstUnrecorded(int bid) {
    const int seat = m_nTurn;
    m_aBid[seat] = bid;
    // A top bid wins at once. It is recorded as the highest bid but not added to the bid count.
    if (bid == kTopBid) {
        RecordBid(bid, seat, m_auction);
        return AfterBid(kAuctionWon);
    }
    ++m_auction.m_nBids;
    // A zero counts as a bid and as a zero bid but never becomes the highest bid; a 1 or 2 is both
    // counted and recorded.
    if (bid == 0)
        ++m_auction.m_nZeroBids;
    else
        RecordBid(bid, seat, m_auction);
    return AfterBid(kAuctionGoesOn);
}

int CDeal::AfterBid(int outcome) {
    // A won auction hands the turn to the declarer, a void one stops the deal without moving the
    // turn, and any other outcome passes the turn to the next seat.
    if (outcome == kAuctionWon)
        HandOver();
    else if (outcome == kAuctionVoid)
        m_nPhase = kPhaseVoid;
    else
        MoveTurnOn();
    return outcome;
}

// The declarer takes the leftover cards and leads.
void CDeal::HandOver() {
    const int declarer = m_auction.m_nDeclarer;
    m_nTurn = declarer;
    // The leftover cards go into slots kHandCards onward, behind the dealt cards, so the sort that
    // follows is needed to restore hand order.
    GiveLeftover(declarer);
    SortHandOrder(m_aHand[declarer]);
    m_nPhase = kPhasePlay;
    // With no plays made, OpeningFlag returns 0, marking the declarer's first play as the opening
    // lead.
    m_nPlays = 0;
}

void CDeal::HoldPlayForLead() {
    if (m_nPhase == kPhasePlay)
        m_nPhase = kPhaseOpeningLead;
}

void CDeal::GiveLeftover(int seat) {
    // An out-of-range seat, such as -1 while there is no declarer, gives nobody the cards.
    if (seat < 0 || seat >= kSeats)
        return;
    for (int i = 0; i < kLeftoverCards; ++i)
        m_aHand[seat][kHandCards + i] = m_aLeftover[i];
}

int CDeal::HighestBidMade() const {
    int high = -1;
    // Unbid seats hold -1, so the result stays -1 until some seat bids.
    for (int bid : m_aBid)
        high = std::max(high, bid);
    return high;
}

int CDeal::LegalBids(int* bids) const {
    if (m_nPhase != kPhaseAuction)
        return 0;
    int n = 0;
    bids[n++] = 0;
    // With no highest bid, or one below 1, the list is {0, 1, 2, 3}. After a highest bid of 2 it
    // is {0, 3}, and the count is 2.
    for (int bid = m_auction.m_nHighBid < 1 ? 1 : m_auction.m_nHighBid + 1; bid <= kTopBid; ++bid)
        bids[n++] = bid;
    return n;
}

// ---- The play ---------------------------------------------------------------------------------------

int CDeal::CheckPlay(const int* cards) const {
    if (m_nPhase != kPhasePlay)
        return kStepRefused;
    int row[kRowSlots];
    PlayRow(cards, row);
    // Validation counts passes, bombs and the rocket into the state it is given. Working on a copy
    // keeps this question free of side effects.
    CPlayToBeat state = m_toBeat;
    return ValidatePlay(row, m_aHand[m_nTurn], OpeningFlag(), state);
}

int CDeal::Play(const int* cards) {
    if (m_nPhase != kPhasePlay)
        return kStepRefused;
    const int seat = m_nTurn;
    int row[kRowSlots];
    PlayRow(cards, row);
    CPlayToBeat state = m_toBeat;
    // The copied state is committed only when the code is kPlayAccepted, so a refused play changes
    // nothing.
    const int code = ValidatePlay(row, m_aHand[seat], OpeningFlag(), state);
    if (code != kPlayAccepted)
        return code;
    // The validation has counted a rocket, a bomb or a pass, and reset the play to beat at the second
    // pass in a row.
    m_toBeat = state;
    ++m_nPlays;
    CopyRow(row, m_aPlay[seat]);
    // A pass leaves the hand and the play to beat alone; FollowPasses then clears the cards once
    // the validation has counted the second pass.
    if (row[0] < 0) {
        FollowPasses();
        MoveTurnOn();
        return kPlayAccepted;
    }
    LowerSpring(seat, m_auction.m_nDeclarer, m_nDeclarerSpring, m_nDefenderSpring);
    RecordPlayToBeat(row, m_toBeat);
    TakeToBeat(seat, row);
    TakeFromHand(seat, row);
    // The turn is not moved when the hand runs out, so Turn() still names the seat that went out.
    if (HandIsEmpty(m_aHand[seat])) {
        m_nPhase = kPhaseOver;
        m_nOutSeat = seat;
        return kPlayAccepted;
    }
    MoveTurnOn();
    return kPlayAccepted;
}

int CDeal::Pass() {
    int row[kRowSlots];
    ClearRow(row);
    return Play(row);
}

int CDeal::LegalPlays(CPlayList& out) const {
    // The list is emptied first, so outside the play phase the caller gets a count of 0 and an
    // empty list.
    out.Clear();
    if (m_nPhase != kPhasePlay)
        return 0;
    return ListLegalPlays(m_aHand[m_nTurn], m_toBeat, OpeningFlag(), out);
}

void CDeal::TakeToBeat(int seat, const int* row) {
    CopyRow(row, m_aToBeat);
    m_nToBeatSeat = seat;
}

void CDeal::TakeFromHand(int seat, const int* row) {
    RemovePlayedCards(row, m_aHand[seat]);
    SortHandOrder(m_aHand[seat]);
    CheckHands();
}

void CDeal::FollowPasses() {
    // A pass count of 2 means the validation has already reset the play to beat. Only then are its
    // cards and seat cleared to match.
    if (m_toBeat.m_nPassCount != 2)
        return;
    ClearRow(m_aToBeat);
    m_nToBeatSeat = -1;
}

// ---- The score ----------------------------------------------------------------------------------------

int CDeal::Unit() const {
    return DealUnit(m_auction.m_nHighBid, m_toBeat.m_nBombs, m_toBeat.m_nRockets, m_nDeclarerSpring,
                    m_nDefenderSpring);
}

int CDeal::Score(int seat) const {
    if (m_nPhase != kPhaseOver)
        return 0;
    // The score is 0 until the phase is kPhaseOver, which covers void and abandoned deals.
    return DealScore(seat, m_nOutSeat, m_auction.m_nDeclarer, Unit());
}

int CDeal::EmptyHandSeat() const {
    // Seat order decides: when two hands are empty, the lower seat is returned.
    for (int s = 0; s < kSeats; ++s)
        if (HandIsEmpty(m_aHand[s]))
            return s;
    return -1;
}

// ---- The console's unchecked steps ----------------------------------------------------------------

void CDeal::RelayPlay(int seat, const int* cards) {
    int row[kRowSlots];
    // This is a full copy rather than PlayRow, so cards after a hole are still played.
    CopyRow(cards, row);
    const int type = ClassifyHand(row);
    if (type == kRocket)
        m_toBeat.m_nRockets = 1;
    else if (type == kBomb)
        ++m_toBeat.m_nBombs;
    LowerSpring(seat, m_auction.m_nDeclarer, m_nDeclarerSpring, m_nDefenderSpring);
    RecordPlayToBeat(row, type, m_toBeat);
    TakeToBeat(seat, row);
    CopyRow(row, m_aPlay[seat]);
    // Every card of the row leaves the hand, wherever it stands in the row: they were picked from it.
    int* hand = m_aHand[seat];
    for (int card : row)
        for (int j = 0; card >= 0 && j < kRowSlots; ++j)
            if (hand[j] == card) {
                hand[j] = kEmpty;
                break;
            }
    SortHandOrder(hand);
    ++m_nPlays;
}

int CDeal::RelayPass(int seat) {
    // The pass is counted before FollowPasses, so the second pass in a row also clears the cards
    // to beat.
    const int passes = CountPass(m_toBeat);
    FollowPasses();
    ClearRow(m_aPlay[seat]);
    ++m_nPlays;
    return passes;
}

int CDeal::ValidateCounting(int seat, const int* cards, int openingFlag) {
    // The validation runs directly on m_toBeat, so its counting stays in the deal even when the
    // play is refused.
    const int code = ValidatePlay(cards, m_aHand[seat], openingFlag, m_toBeat);
    FollowPasses();
    return code;
}

void CDeal::ShowAnswer(int seat, const int* cards) { CopyRow(cards, m_aPlay[seat]); }

int CDeal::CheckRelayedPlay(int seat, const int* cards, int leadSeat) const {
    CPlayToBeat toBeat = m_toBeat;
    int openingFlag = OpeningFlag();
    // Opening flag 1 with nothing ever recorded means the only play so far is the engine's
    // unrecorded lead.
    if (openingFlag == 1 && toBeat.m_nLastType == -1 && toBeat.m_nLastCount == 0) {
        const int* lead = m_aPlay[leadSeat];
        // When the declarer led cards and fewer than two passes followed, that lead is recorded on
        // the copy as the play to beat, with the pass count kept as it was.
        if (m_auction.m_nDeclarer == leadSeat && toBeat.m_nPassCount < 2 && lead[0] >= 0) {
            const int passes = toBeat.m_nPassCount;
            RecordPlayToBeat(lead, toBeat);
            toBeat.m_nPassCount = passes;
        } else {
            // Otherwise there is nothing to beat, and the flag 0 lets the seat lead freely.
            openingFlag = 0;
        }
    }
    return ValidatePlay(cards, m_aHand[seat], openingFlag, toBeat);
}

void CDeal::PlayAnyway(int seat, const int* cards) {
    int row[kRowSlots];
    CopyRow(cards, row);
    // Applied in the same order as an accepted Play, but whatever the validation said, and without
    // moving the turn.
    LowerSpring(seat, m_auction.m_nDeclarer, m_nDeclarerSpring, m_nDefenderSpring);
    RecordPlayToBeat(row, m_toBeat);
    TakeToBeat(seat, row);
    CopyRow(row, m_aPlay[seat]);
    TakeFromHand(seat, row);
    ++m_nPlays;
}

void CDeal::LeadAnyway(int seat, const int* cards) {
    int row[kRowSlots];
    CopyRow(cards, row);
    LowerSpring(seat, m_auction.m_nDeclarer, m_nDeclarerSpring, m_nDefenderSpring);
    // The play row and the hand change, but m_toBeat and the cards to beat do not.
    CopyRow(row, m_aPlay[seat]);
    TakeFromHand(seat, row);
    ++m_nPlays;
    if (m_nPhase == kPhaseOpeningLead)
        m_nPhase = kPhasePlay;
}

// ---- Taking a deal up ------------------------------------------------------------------------------

void CDeal::StartPlay(int declarer, int highBid, const int* leftover) {
    ResetCounters();
    // The auction's counts are cleared, and only the declarer and the highest bid are set from the
    // table's word.
    for (int i = 0; i < kLeftoverCards; ++i)
        m_aLeftover[i] = leftover[i];
    m_auction.m_nDeclarer = declarer;
    m_auction.m_nHighBid = highBid;
    for (int s = 0; s < kSeats; ++s)
        ClearRow(m_aPlay[s]);
    HandOver();
    CheckHands();
}

void CDeal::HearHandOver(int declarer, const int* leftover) {
    for (int i = 0; i < kLeftoverCards; ++i)
        m_aLeftover[i] = leftover[i];
    // A hand-over already heard for this declarer during play keeps its bid. Otherwise the highest
    // bid is raised to at least 1.
    if (m_nPhase != kPhasePlay || m_auction.m_nDeclarer != declarer) {
        m_auction.m_nDeclarer = declarer;
        if (m_auction.m_nHighBid < 1)
            m_auction.m_nHighBid = 1;
    }
    HandOver();
    CheckHands();
}

void CDeal::HearOut(int seat) {
    // Phase, out seat and turn are set as the table says, whatever the hands hold.
    m_nPhase = kPhaseOver;
    m_nOutSeat = seat;
    m_nTurn = seat;
}

// Each hand is sorted into hand order, so its cards may arrive in any slots.
void CDeal::SetPosition(const int (*hands)[kRowSlots], int turn) {
    for (int s = 0; s < kSeats; ++s) {
        CopyRow(hands[s], m_aHand[s]);
        SortHandOrder(m_aHand[s]);
    }
    m_nTurn = turn;
    CheckHands();
}

// ---- Invariants -------------------------------------------------------------------------------------

void CDeal::CheckHands() const {
#ifndef NDEBUG
    // Indexed by card code, so a code held by two hands, or twice in one hand, trips the assertion
    // below.
    bool seen[kPackSize] = {};
    for (const auto& hand : m_aHand) {
        // The slot at kMaxCards must stay empty, leaving room for the terminator that the
        // classifier relies on.
        assert(CountCards(hand) <= kMaxCards && hand[kMaxCards] == kEmpty);
        for (int card : hand) {
            if (card < 0)
                continue;
            assert(card < kPackSize && !seen[card]);
            seen[card] = true;
        }
    }
#endif
}
