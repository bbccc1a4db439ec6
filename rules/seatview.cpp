// What one seat knows of a deal, stepped as the table's lines tell.
#include "rules/seatview.h"

#include <algorithm>
#include <cstring>

namespace {

// Compares all kRowSlots slots and does not stop at the row's first empty slot. Callers only ask
// about card codes they have already checked to lie in 0..kPackSize-1.
bool Holds(const int* row, int card) { return std::find(row, row + kRowSlots, card) != row + kRowSlots; }

} // namespace

// Zero bytes read as false, so this empties every seat's row in one step.
void CPlayedCards::Clear() { std::memset(m_aPlayed, 0, sizeof m_aPlayed); }

void CPlayedCards::Note(int seat, const int* row) {
    // The row ends at its first negative entry. A code at or past kPackSize is skipped without
    // ending the row, and a repeated code only marks the same card again.
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        if (row[i] < kPackSize)
            m_aPlayed[seat][row[i]] = true;
}

// card must be a code below kPackSize, because it is not range-checked here.
bool CPlayedCards::Gone(int card) const {
    for (const auto& seat : m_aPlayed)
        if (seat[card])
            return true;
    return false;
}

// Starts the default seat (m_nSeat's initializer) with an empty hand and no first bidder, so a
// view can be queried before the table's first Start.
CSeatView::CSeatView() {
    int hand[kRowSlots];
    ClearRow(hand);
    Start(m_nSeat, hand);
}

void CSeatView::Start(int seat, const int* hand, int firstBidder) {
    int cards[kPackSize];
    std::fill(cards, cards + kPackSize, kEmpty);
    // The pack row gives each seat a block of kHandCards slots. Only this seat's block is filled,
    // and the other blocks stay empty because those cards are unknown.
    int* own = cards + kHandCards * seat;
    int n = 0;
    // Takes codes up to the first negative entry, drops out-of-range codes and repeats, and keeps
    // at most kHandCards. For example, {5,5,60,7,-1} gives {5,7} and n = 2.
    for (int i = 0; i < kRowSlots && hand[i] >= 0 && n < kHandCards; ++i)
        if (hand[i] < kPackSize && std::find(own, own + n, hand[i]) == own + n)
            own[n++] = hand[i];
    m_nSeat = seat;
    m_nFirstBidder = firstBidder;
    // When the first bidder is unknown, the model starts from this seat; HearBid and TakeTurn
    // still set the turn explicitly.
    m_deal.Deal(cards, firstBidder >= 0 ? firstBidder : seat);
    for (int s = 0; s < kSeats; ++s)
        m_aCardsLeft[s] = s == seat ? n : kHandCards;
    m_bLeftoverKnown = false;
    m_played.Clear();
    m_nSteps = 0;
    // Clearing m_bCounted makes the hidden cards be counted again for the new deal.
    m_bCounted = false;
}

void CSeatView::HearBid(int seat, int bid) {
    if (m_deal.Phase() != kPhaseAuction || seat < 0 || seat >= kSeats || bid < 0 || bid > kTopBid)
        return;
    // Until the table names the first bidder, the first bid heard names it.
    if (m_nFirstBidder < 0)
        m_nFirstBidder = seat;
    // The turn goes to the bidding seat first, so the model takes the bid from the seat the table
    // named, whatever turn it expected.
    m_deal.GiveTurn(seat);
    m_deal.BidAs(seat, bid);
    NoteStep(seat, bid, nullptr);
}

void CSeatView::HearLeftover(int declarer, const int* cards) {
    if (declarer < 0 || declarer >= kSeats || m_bLeftoverKnown)
        return;
    // Only cards nobody is known to hold join the declarer's hand: a pack has each card once.
    int leftover[kLeftoverCards];
    for (int i = 0; i < kLeftoverCards; ++i) {
        const int card = cards[i];
        // A leftover card counts only if it is a valid code, has not been played, is not earlier
        // in this leftover, and (checked below) is in no hand of the model. For example,
        // {12,12,40} with 40 in this seat's hand gives {12, empty, empty}.
        bool fresh = card >= 0 && card < kPackSize && !m_played.Gone(card) &&
                     std::find(leftover, leftover + i, card) == leftover + i;
        for (int s = 0; s < kSeats && fresh; ++s)
            fresh = !Holds(m_deal.Hand(s), card);
        leftover[i] = fresh ? card : kEmpty;
    }
    m_deal.HearHandOver(declarer, leftover);
    m_bLeftoverKnown = true;
    // Another seat as declarer is counted as holding kLeftoverCards more cards, dropped ones
    // included, up to kMaxCards. This seat's own count comes from the model's hand, which holds
    // only the cards kept.
    m_aCardsLeft[declarer] = declarer == m_nSeat
                                 ? CountCards(Hand())
                                 : std::min(kMaxCards, m_aCardsLeft[declarer] + kLeftoverCards);
    m_bCounted = false;
}

void CSeatView::HearPlay(int seat, const int* row) {
    // This seat's own plays arrive through PlayedOwn or OwnPlay instead.
    if (m_deal.Phase() != kPhasePlay || seat < 0 || seat >= kSeats || seat == m_nSeat)
        return;
    Relay(seat, row);
}

void CSeatView::PlayedOwn(const int* row) {
    if (m_deal.Phase() == kPhasePlay)
        Relay(m_nSeat, row);
}

void CSeatView::Relay(int seat, const int* row) {
    int cards[kRowSlots];
    ClearRow(cards);
    int n = 0;
    // Keeps codes up to the first negative entry, at most kMaxCards of them. It drops out-of-range
    // codes, cards any seat has already played, and repeats within this row. For example,
    // {8,8,70,9,-1} with 9 already played gives {8} and n = 1.
    for (int i = 0; i < kRowSlots && row[i] >= 0 && n < kMaxCards; ++i)
        if (row[i] < kPackSize && !m_played.Gone(row[i]) && !Holds(cards, row[i]))
            cards[n++] = row[i];
    // A row with nothing left after filtering is relayed as a pass.
    if (n == 0) {
        m_deal.RelayPass(seat);
    } else {
        m_deal.RelayPlay(seat, cards);
        m_played.Note(seat, cards);
        // Another seat's count drops by the number of cards kept, never below zero.
        m_aCardsLeft[seat] = seat == m_nSeat ? CountCards(Hand()) : std::max(0, m_aCardsLeft[seat] - n);
    }
    // The step lists the filtered cards, so a pass is listed as an empty row.
    NoteStep(seat, -1, cards);
    // A hand that ran out ends the deal, and the turn stays with it as in the deal model.
    if (m_aCardsLeft[seat] == 0)
        m_deal.HearOut(seat);
    else
        m_deal.GiveTurn(NextSeat(seat));
    m_bCounted = false;
}

void CSeatView::TakeTurn() {
    // If this seat is asked in the auction before any step has been heard, it is the one that bids
    // first.
    if (m_deal.Phase() == kPhaseAuction && m_nFirstBidder < 0 && m_nSteps == 0)
        m_nFirstBidder = m_nSeat;
    m_deal.GiveTurn(m_nSeat);
}

int CSeatView::OwnBid(int bid) {
    const int outcome = m_deal.Bid(bid);
    // Only an accepted bid is listed, and the model's outcome is returned unchanged.
    if (outcome != kStepRefused)
        NoteStep(m_nSeat, bid, nullptr);
    return outcome;
}

int CSeatView::OwnPlay(const int* row) {
    int cards[kRowSlots];
    std::copy(row, row + kRowSlots, cards);
    ClearAfterCards(cards);
    const int code = m_deal.Play(cards);
    // A refused play returns its code before anything is marked, listed or counted.
    if (code != kPlayAccepted)
        return code;
    m_played.Note(m_nSeat, cards);
    NoteStep(m_nSeat, -1, cards);
    // The count is read from the model's hand after the play, not found by subtraction.
    m_aCardsLeft[m_nSeat] = CountCards(Hand());
    m_bCounted = false;
    return code;
}

int CSeatView::UnknownCards(int seat) const {
    if (seat == m_nSeat)
        return 0;
    // Cards the model shows in the seat's hand, such as the leftover cards a declarer took, are
    // known, so only the rest are unknown. For example, 20 cards left with 3 shown gives 17.
    return std::max(0, m_aCardsLeft[seat] - CountCards(m_deal.Hand(seat)));
}

void CSeatView::NoteStep(int seat, int bid, const int* row) {
    // Steps past kMaxSteps are dropped from the list only; callers still update everything else.
    if (m_nSteps == kMaxSteps)
        return;
    CDealStep& step = m_aSteps[m_nSteps++];
    step.m_nSeat = seat;
    step.m_nBid = bid;
    if (row != nullptr)
        std::copy(row, row + kRowSlots, step.m_aCards);
    else
        ClearRow(step.m_aCards);
}

// Every step changes what is known: the cards known are marked once, and the rest listed in code order.
void CSeatView::CountHidden() const {
    // The result is cached until the next step or Start clears m_bCounted. The fields are mutable
    // so that const queries can fill them.
    if (m_bCounted)
        return;
    m_bCounted = true;
    // A card is known if any hand in the model shows it or any seat has played it.
    bool known[kPackSize] = {};
    for (int s = 0; s < kSeats; ++s) {
        const int* hand = m_deal.Hand(s);
        for (int i = 0; i < kRowSlots && hand[i] >= 0; ++i)
            known[hand[i]] = true;
        for (int card = 0; card < kPackSize; ++card)
            known[card] = known[card] || m_played.m_aPlayed[s][card];
    }
    m_nHidden = 0;
    // Scanning codes upward keeps the list in code order. With nothing played or shown elsewhere,
    // kPackSize minus this seat's card count are hidden.
    for (int card = 0; card < kPackSize; ++card) {
        m_aHidden[card] = !known[card];
        if (!known[card])
            m_aHiddenCards[m_nHidden++] = card;
    }
}
