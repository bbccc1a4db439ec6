// The steps a deal has taken, a seat's view of a deal, and the observation vector.
#include "python/src/dealstate.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyRow(const int* from, int* to) { std::memcpy(to, from, sizeof(int) * kRowSlots); }

int CountBefore(const int* row) {
    int n = 0;
    while (n < kRowSlots && row[n] >= 0)
        ++n;
    return n;
}

CDealStep MakeStep(int seat, int bid, const int* row) {
    CDealStep step;
    step.m_nSeat = seat;
    step.m_nBid = bid;
    if (row != nullptr)
        CopyRow(row, step.m_aCards);
    else
        ClearRow(step.m_aCards);
    return step;
}

} // namespace

void CPlayedCards::Clear() { std::memset(m_aPlayed, 0, sizeof m_aPlayed); }

void CPlayedCards::Note(int seat, const int* row) {
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        if (row[i] < kPackSize)
            m_aPlayed[seat][row[i]] = true;
}

// ---- A deal in progress -------------------------------------------------------------------------------

void CDealInPlay::Start(const int* cards, int firstBidder) {
    std::copy(cards, cards + kPackSize, m_aDealt);
    m_nFirstBidder = firstBidder;
    m_deal.Deal(cards, firstBidder);
    m_vSteps.clear();
    m_played.Clear();
}

int CDealInPlay::Bid(int bid) {
    const int seat = m_deal.Turn();
    const int outcome = m_deal.Bid(bid);
    if (outcome != kStepRefused)
        NoteStep(seat, bid, nullptr);
    return outcome;
}

int CDealInPlay::Play(const int* row) {
    const int seat = m_deal.Turn();
    const int code = m_deal.Play(row);
    if (code == kPlayAccepted)
        NoteStep(seat, -1, row);
    return code;
}

void CDealInPlay::NoteStep(int seat, int bid, const int* row) {
    m_vSteps.push_back(MakeStep(seat, bid, row));
    if (row != nullptr)
        m_played.Note(seat, row);
}

// ---- A seat's view ------------------------------------------------------------------------------------

void CSeatView::Start(int seat, const int* hand, int firstBidder) {
    int cards[kPackSize];
    std::fill(cards, cards + kPackSize, kEmpty);
    std::copy(hand, hand + kHandCards, cards + kHandCards * seat);
    m_nSeat = seat;
    m_nFirstBidder = firstBidder;
    m_deal.Deal(cards, firstBidder >= 0 ? firstBidder : seat);
    m_vSteps.clear();
    m_played.Clear();
    std::fill(m_aCardsLeft, m_aCardsLeft + kSeats, kHandCards);
    m_bLeftoverKnown = false;
}

void CSeatView::HearBid(int seat, int bid) {
    if (m_deal.Phase() != kPhaseAuction || seat < 0 || seat >= kSeats || bid < 0 || bid > kTopBid)
        return;
    if (m_nFirstBidder < 0)
        m_nFirstBidder = seat;
    m_deal.m_nTurn = seat;
    m_deal.BidAs(seat, bid);
    NoteStep(seat, bid, nullptr);
}

void CSeatView::HearLeftover(int declarer, const int* cards) {
    if (declarer < 0 || declarer >= kSeats || m_bLeftoverKnown)
        return;
    std::copy(cards, cards + kLeftoverCards, m_deal.m_aLeftover);
    m_bLeftoverKnown = true;
    // The table names the declarer; should the bids heard have counted otherwise (a bid the console took
    // for none), its word stands.
    if (m_deal.Phase() != kPhasePlay || m_deal.m_auction.m_nDeclarer != declarer) {
        m_deal.m_auction.m_nDeclarer = declarer;
        m_deal.m_nPhase = kPhasePlay;
        m_deal.m_nPlays = 0;
        m_deal.m_nTurn = declarer;
    }
    if (declarer == m_nSeat) {
        m_deal.GiveLeftover(m_nSeat);
        SortHandOrder(m_deal.m_aHand[m_nSeat]);
    }
    m_aCardsLeft[declarer] += kLeftoverCards;
}

void CSeatView::HearPlay(int seat, const int* row) {
    if (m_deal.Phase() != kPhasePlay || seat < 0 || seat >= kSeats || seat == m_nSeat)
        return;
    int cards[kRowSlots];
    CopyRow(row, cards);
    ClearAfterCards(cards);
    if (cards[0] < 0) {
        m_deal.RelayPass(seat);
    } else {
        m_deal.RelayPlay(seat, cards);
        m_aCardsLeft[seat] = std::max(0, m_aCardsLeft[seat] - CountBefore(cards));
    }
    NoteStep(seat, -1, cards);
    if (m_aCardsLeft[seat] == 0) {
        // The seat's hand ran out: the deal is over, and the turn stays with it as in the deal model.
        m_deal.m_nPhase = kPhaseOver;
        m_deal.m_nOutSeat = seat;
        m_deal.m_nTurn = seat;
        return;
    }
    m_deal.m_nTurn = NextSeat(seat);
}

void CSeatView::TakeTurn() {
    if (m_deal.Phase() == kPhaseAuction && m_nFirstBidder < 0 && m_vSteps.empty())
        m_nFirstBidder = m_nSeat;
    m_deal.m_nTurn = m_nSeat;
}

int CSeatView::OwnBid(int bid) {
    const int outcome = m_deal.Bid(bid);
    if (outcome != kStepRefused)
        NoteStep(m_nSeat, bid, nullptr);
    return outcome;
}

int CSeatView::OwnPlay(const int* row) {
    int cards[kRowSlots];
    CopyRow(row, cards);
    ClearAfterCards(cards);
    const int code = m_deal.Play(cards);
    if (code != kPlayAccepted)
        return code;
    NoteStep(m_nSeat, -1, cards);
    m_aCardsLeft[m_nSeat] = CountCards(m_deal.m_aHand[m_nSeat]);
    return code;
}

void CSeatView::NoteStep(int seat, int bid, const int* row) {
    m_vSteps.push_back(MakeStep(seat, bid, row));
    if (row != nullptr)
        m_played.Note(seat, row);
}

void ViewOfSeat(const CDealInPlay& deal, int seat, CSeatView& view) {
    view.Start(seat, deal.m_aDealt + kHandCards * seat, deal.m_nFirstBidder);
    for (const CDealStep& step : deal.m_vSteps) {
        const bool own = step.m_nSeat == seat;
        if (own)
            view.TakeTurn();
        if (step.IsBid()) {
            if (own)
                view.OwnBid(step.m_nBid);
            else
                view.HearBid(step.m_nSeat, step.m_nBid);
            // The table tells every seat the leftover cards as the auction ends.
            if (view.m_deal.Phase() == kPhasePlay && !view.LeftoverKnown())
                view.HearLeftover(view.m_deal.m_auction.m_nDeclarer, deal.m_aDealt + kLeftoverFirst);
        } else if (own) {
            view.OwnPlay(step.m_aCards);
        } else {
            view.HearPlay(step.m_nSeat, step.m_aCards);
        }
    }
}

// ---- The observation ----------------------------------------------------------------------------------

const CObservationPart kObservationParts[] = {
    {"hand", kObsHand, kPackSize},
    {"played", kObsPlayed, kSeats* kPackSize},
    {"to_beat", kObsToBeat, kPackSize},
    {"leftover", kObsLeftover, kPackSize},
    {"bids", kObsBids, kSeats*(kTopBid + 2)},
    {"declarer", kObsDeclarer, kSeats},
    {"to_beat_seat", kObsToBeatSeat, kSeats},
    {"to_act", kObsToAct, kSeats},
    {"first_bidder", kObsFirstBidder, kSeats},
    {"seat", kObsSeat, kSeats},
    {"phase", kObsPhase, 4},
    {"cards_left", kObsCardsLeft, kSeats},
    {"high_bid", kObsHighBid, 1},
    {"bombs", kObsBombs, 1},
    {"rocket", kObsRocket, 1},
    {"springs", kObsSprings, 2},
    {"passes", kObsPasses, 1},
    {"free_lead", kObsFreeLead, 1},
};
const int kObservationPartCount = static_cast<int>(sizeof kObservationParts / sizeof kObservationParts[0]);

void ObserveSeat(const CDeal& deal, int seat, const CPlayedCards& played, const int* cardsLeft,
                 int firstBidder, int* out) {
    std::fill(out, out + kObservationSize, 0);
    auto relative = [seat](int s) { return (s - seat + kSeats) % kSeats; };
    auto mark = [out](int start, const int* row, int slots) {
        for (int i = 0; i < slots; ++i)
            if (row[i] >= 0 && row[i] < kPackSize)
                out[start + row[i]] = 1;
    };
    const int phase = deal.Phase();
    const bool handedOver = phase == kPhasePlay || phase == kPhaseOver;

    mark(kObsHand, deal.m_aHand[seat], kRowSlots);
    for (int s = 0; s < kSeats; ++s) {
        const int r = relative(s);
        for (int c = 0; c < kPackSize; ++c)
            out[kObsPlayed + r * kPackSize + c] = played.m_aPlayed[s][c] ? 1 : 0;
        const int bid = deal.m_aBid[s];
        out[kObsBids + r * (kTopBid + 2) + (bid < 0 ? 0 : bid + 1)] = 1;
        out[kObsCardsLeft + r] = cardsLeft[s];
    }
    if (phase == kPhasePlay)
        mark(kObsToBeat, deal.m_aToBeat, kRowSlots);
    if (handedOver) {
        mark(kObsLeftover, deal.m_aLeftover, kLeftoverCards);
        out[kObsDeclarer + relative(deal.m_auction.m_nDeclarer)] = 1;
    }
    if (deal.m_nToBeatSeat >= 0)
        out[kObsToBeatSeat + relative(deal.m_nToBeatSeat)] = 1;
    if (!deal.IsOver())
        out[kObsToAct + relative(deal.Turn())] = 1;
    if (firstBidder >= 0)
        out[kObsFirstBidder + relative(firstBidder)] = 1;
    out[kObsSeat + seat] = 1;
    out[kObsPhase + phase] = 1;
    out[kObsHighBid] = std::max(0, deal.m_auction.m_nHighBid);
    out[kObsBombs] = deal.m_toBeat.m_nBombs;
    out[kObsRocket] = deal.m_toBeat.m_nRockets;
    out[kObsSprings] = deal.m_nDeclarerSpring;
    out[kObsSprings + 1] = deal.m_nDefenderSpring;
    if (phase == kPhasePlay) {
        out[kObsPasses] = deal.m_toBeat.m_nPassCount;
        out[kObsFreeLead] = deal.IsFreeLead() ? 1 : 0;
    }
}

void ObserveDeal(const CDealInPlay& deal, int seat, int* out) {
    int cardsLeft[kSeats];
    for (int s = 0; s < kSeats; ++s)
        cardsLeft[s] = CountCards(deal.m_deal.m_aHand[s]);
    ObserveSeat(deal.m_deal, seat, deal.m_played, cardsLeft, deal.m_nFirstBidder, out);
}

void ObserveView(const CSeatView& view, int* out) {
    int cardsLeft[kSeats];
    for (int s = 0; s < kSeats; ++s)
        cardsLeft[s] = view.CardsLeft(s);
    ObserveSeat(view.m_deal, view.m_nSeat, view.m_played, cardsLeft, view.m_nFirstBidder, out);
}
