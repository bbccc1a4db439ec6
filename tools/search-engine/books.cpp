// The search engine's books and its samples of the hidden cards.
#include "tools/search-engine/books.h"

#include <algorithm>

namespace {

bool Holds(const int* row, int card) { return std::find(row, row + kRowSlots, card) != row + kRowSlots; }

// Draws `count` of the first `left` cards of `pool` into `row` from slot `at` on, each draw uniform over
// the cards not yet drawn (a partial shuffle of the pool, which shrinks by the drawn cards).
void Draw(CRandom& random, int* pool, int& left, int count, int* row, int at) {
    for (int i = 0; i < count && left > 0 && at < kMaxCards; ++i) {
        const int pick = random.Below(left);
        row[at++] = pool[pick];
        pool[pick] = pool[--left];
    }
}

} // namespace

CSearchBooks::CSearchBooks() {
    int hands[kSeats][kRowSlots];
    for (auto& hand : hands)
        ClearRow(hand);
    StartDeal(m_nSeat, hands[0]);
}

void CSearchBooks::StartDeal(int seat, const int* hand) {
    int hands[kSeats][kRowSlots];
    for (auto& row : hands)
        ClearRow(row);
    int n = 0;
    for (int i = 0; i < kRowSlots && n < kHandCards; ++i)
        if (hand[i] >= 0 && hand[i] < kPackSize && !Holds(hands[seat], hand[i]))
            hands[seat][n++] = hand[i];
    m_deal = CDeal();
    m_deal.SetPosition(hands, seat);
    m_nSeat = seat;
    m_nHighBid = -1;
    for (int s = 0; s < kSeats; ++s)
        m_aCardsLeft[s] = s == seat ? n : kHandCards;
    std::fill(m_aGone, m_aGone + kPackSize, false);
    CountHidden();
}

void CSearchBooks::NoteBid(int /*seat*/, int bid) {
    if (bid >= 0 && bid <= kTopBid)
        m_nHighBid = std::max(m_nHighBid, bid);
}

void CSearchBooks::StartPlay(int declarer, const int* leftover) {
    // A second hand-over in one deal would hand the leftover cards over twice.
    if (declarer < 0 || declarer >= kSeats || InPlay())
        return;
    // Only cards nobody is known to hold join the declarer's hand: a pack has each card once.
    int cards[kLeftoverCards];
    for (int i = 0; i < kLeftoverCards; ++i) {
        const int card = leftover[i];
        const bool fresh = card >= 0 && card < kPackSize && !m_aGone[card] && !Holds(Hand(), card) &&
                           std::find(cards, cards + i, card) == cards + i;
        cards[i] = fresh ? card : kEmpty;
    }
    // Never a unit of 0: a deal with a declarer was bid at 1 at least.
    m_deal.StartPlay(declarer, std::max(m_nHighBid, 1), cards);
    m_aCardsLeft[declarer] = std::min(kMaxCards, m_aCardsLeft[declarer] + kLeftoverCards);
    if (declarer == m_nSeat)
        m_aCardsLeft[declarer] = CountCards(Hand());
    CountHidden();
}

void CSearchBooks::NotePlay(int seat, const int* play) {
    if (!InPlay() || seat < 0 || seat >= kSeats)
        return;
    if (play[0] < 0) {
        m_deal.RelayPass(seat);
        return;
    }
    int row[kRowSlots];
    ClearRow(row);
    int n = 0;
    for (int i = 0; i < kRowSlots && play[i] >= 0; ++i) {
        const int card = play[i];
        if (card < kPackSize && !m_aGone[card] && !Holds(row, card))
            row[n++] = card;
    }
    for (int i = 0; i < n; ++i)
        m_aGone[row[i]] = true;
    m_deal.RelayPlay(seat, row);
    m_aCardsLeft[seat] = seat == m_nSeat ? CountCards(Hand()) : std::max(0, m_aCardsLeft[seat] - n);
    CountHidden();
}

int CSearchBooks::UnknownCards(int seat) const {
    if (seat == m_nSeat)
        return 0;
    return std::max(0, m_aCardsLeft[seat] - CountCards(m_deal.m_aHand[seat]));
}

void CSearchBooks::CountHidden() {
    m_nHidden = 0;
    for (int card = 0; card < kPackSize; ++card) {
        bool known = m_aGone[card];
        for (int s = 0; s < kSeats && !known; ++s)
            known = Holds(m_deal.m_aHand[s], card);
        m_aHidden[card] = !known;
        if (!known)
            m_aHiddenCards[m_nHidden++] = card;
    }
}

void CSearchBooks::SampleHands(CRandom& random, int (*hands)[kRowSlots]) const {
    int pool[kPackSize];
    int left = m_nHidden;
    std::copy(m_aHiddenCards, m_aHiddenCards + m_nHidden, pool);
    for (int s = 0; s < kSeats; ++s) {
        std::copy(m_deal.m_aHand[s], m_deal.m_aHand[s] + kRowSlots, hands[s]);
        if (s != m_nSeat)
            Draw(random, pool, left, UnknownCards(s), hands[s], CountCards(hands[s]));
    }
}

void CSearchBooks::SampleDeal(CRandom& random, int (*hands)[kRowSlots], int* leftover) const {
    int pool[kPackSize];
    int left = m_nHidden;
    std::copy(m_aHiddenCards, m_aHiddenCards + m_nHidden, pool);
    for (int s = 0; s < kSeats; ++s) {
        std::copy(m_deal.m_aHand[s], m_deal.m_aHand[s] + kRowSlots, hands[s]);
        if (s != m_nSeat)
            Draw(random, pool, left, kHandCards, hands[s], 0);
    }
    int row[kRowSlots];
    ClearRow(row);
    Draw(random, pool, left, kLeftoverCards, row, 0);
    std::copy(row, row + kLeftoverCards, leftover);
}
