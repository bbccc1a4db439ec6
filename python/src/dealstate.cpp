// The steps a deal has taken, a seat's view of a deal, and the observation vector.
#include "python/src/dealstate.h"

#include <algorithm>
#include <cstring>

namespace {

// The row `from`, or an empty row for none.
void CopyRow(const int* from, int* to) {
    // A null row stands for a step or telling without cards, stored as an empty row.
    if (from != nullptr)
        std::memcpy(to, from, sizeof(int) * kRowSlots);
    else
        ClearRow(to);
}

CDealStep MakeStep(int seat, int bid, const int* row) {
    CDealStep step;
    step.m_nSeat = seat;
    step.m_nBid = bid;
    CopyRow(row, step.m_aCards);
    return step;
}

} // namespace

// ---- A deal in progress -------------------------------------------------------------------------------

void CDealInPlay::Start(const int* cards, int firstBidder) {
    // The full 54 codes are kept so that ViewOfSeat can cut out a seat's hand and the leftover
    // later.
    std::copy(cards, cards + kPackSize, m_aDealt);
    m_nFirstBidder = firstBidder;
    m_deal.Deal(cards, firstBidder);
    // Steps and played cards are cleared so a reused object starts the new deal with no history.
    m_vSteps.clear();
    m_played.Clear();
}

int CDealInPlay::Bid(int bid) {
    // The seat is read before Bid, which moves the turn on, so the step is recorded under the seat
    // that acted.
    const int seat = m_deal.Turn();
    const int outcome = m_deal.Bid(bid);
    if (outcome != kStepRefused)
        NoteStep(seat, bid, nullptr);
    return outcome;
}

int CDealInPlay::Play(const int* row) {
    const int seat = m_deal.Turn();
    const int code = m_deal.Play(row);
    // Only an accepted play is recorded; a refused code leaves steps and played cards unchanged.
    if (code == kPlayAccepted)
        NoteStep(seat, -1, row);
    return code;
}

void CDealInPlay::NoteStep(int seat, int bid, const int* row) {
    // A play is stored with bid -1 and its cards; a bid is stored with an empty row.
    m_vSteps.push_back(MakeStep(seat, bid, row));
    if (row != nullptr)
        m_played.Note(seat, row);
}

// ---- A seat's view ------------------------------------------------------------------------------------

void CViewInPlay::Note(int kind, int seat, int value, const int* row) {
    // A turn taken twice is taken once.
    if (kind == kToldTurn && !m_vTellings.empty() && m_vTellings.back().m_nKind == kToldTurn)
        return;
    // Once full, later tellings are dropped and m_bWhole is cleared; the inner view still changes,
    // so the tellings kept no longer rebuild it.
    if (static_cast<int>(m_vTellings.size()) == kMostTellings) {
        m_bWhole = false;
        return;
    }
    CTelling& telling = m_vTellings.emplace_back();
    telling.m_nKind = kind;
    telling.m_nSeat = seat;
    telling.m_nValue = value;
    CopyRow(row, telling.m_aCards);
}

void CViewInPlay::Start(int seat, const int* hand, int firstBidder) {
    // Clearing the tellings and restoring wholeness lets a reused view record only its new deal.
    m_vTellings.clear();
    m_bWhole = true;
    m_view.Start(seat, hand, firstBidder);
    Note(kToldStart, seat, firstBidder, hand);
}

void CViewInPlay::HearBid(int seat, int bid) {
    m_view.HearBid(seat, bid);
    Note(kToldBid, seat, bid, nullptr);
}

void CViewInPlay::HearLeftover(int declarer, const int* cards) {
    int row[kRowSlots];
    // The three cards are padded into a full row with empty slots, since the inner view and Note
    // read kRowSlots slots.
    ClearRow(row);
    std::copy(cards, cards + kLeftoverCards, row);
    m_view.HearLeftover(declarer, row);
    Note(kToldLeftover, declarer, -1, row);
}

void CViewInPlay::HearPlay(int seat, const int* row) {
    m_view.HearPlay(seat, row);
    Note(kToldPlay, seat, -1, row);
}

void CViewInPlay::TakeTurn() {
    m_view.TakeTurn();
    Note(kToldTurn, -1, -1, nullptr);
}

int CViewInPlay::OwnBid(int bid) {
    const int outcome = m_view.OwnBid(bid);
    // A refused step changes nothing, so it need not be told again.
    if (outcome != kStepRefused)
        Note(kToldOwnBid, -1, bid, nullptr);
    return outcome;
}

int CViewInPlay::OwnPlay(const int* row) {
    const int code = m_view.OwnPlay(row);
    if (code == kPlayAccepted)
        Note(kToldOwnPlay, -1, -1, row);
    return code;
}

void ViewOfSeat(const CDealInPlay& deal, int seat, CViewInPlay& view) {
    int hand[kRowSlots];
    ClearRow(hand);
    // Hands sit in the dealt order West, South, East, kHandCards each, so seat 1 takes dealt
    // positions 17..33.
    std::copy(deal.m_aDealt + kHandCards * seat, deal.m_aDealt + kHandCards * (seat + 1), hand);
    view.Start(seat, hand, deal.m_nFirstBidder);
    for (const CDealStep& step : deal.m_vSteps) {
        const bool own = step.m_nSeat == seat;
        // Each own step is preceded by TakeTurn, as the kit is told before it acts.
        if (own)
            view.TakeTurn();
        // Bids and plays alike are replayed in the deal's recorded order.
        if (step.IsBid()) {
            if (own)
                view.OwnBid(step.m_nBid);
            else
                view.HearBid(step.m_nSeat, step.m_nBid);
            // The table tells every seat the leftover cards as the auction ends.
            if (view.Deal().Phase() == kPhasePlay && !view.View().LeftoverKnown())
                view.HearLeftover(view.Deal().Declarer(), deal.m_aDealt + kLeftoverFirst);
        } else if (own) {
            // The seat's own plays go through OwnPlay; every recorded step was accepted once
            // already.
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
    // Zero-filling first means each one-hot part only needs its set slot written.
    std::fill(out, out + kObservationSize, 0);
    // Seats are numbered from the observer: seat 0 seen by seat 2 gives (0 - 2 + 3) % 3 = 1.
    auto relative = [seat](int s) { return (s - seat + kSeats) % kSeats; };
    // Empty slots (-1) and codes outside the pack are skipped.
    auto mark = [out](int start, const int* row, int slots) {
        for (int i = 0; i < slots; ++i)
            if (row[i] >= 0 && row[i] < kPackSize)
                out[start + row[i]] = 1;
    };
    const int phase = deal.Phase();
    const bool handedOver = deal.InPlayPhase();

    mark(kObsHand, deal.Hand(seat), kRowSlots);
    for (int s = 0; s < kSeats; ++s) {
        const int r = relative(s);
        for (int c = 0; c < kPackSize; ++c)
            out[kObsPlayed + r * kPackSize + c] = played.m_aPlayed[s][c] ? 1 : 0;
        const int bid = deal.BidOf(s);
        // Slot 0 marks no bid (-1), otherwise bid + 1, so a bid of 2 sets the fourth of the seat's
        // kTopBid + 2 slots.
        out[kObsBids + r * (kTopBid + 2) + (bid < 0 ? 0 : bid + 1)] = 1;
        out[kObsCardsLeft + r] = cardsLeft[s];
    }
    if (phase == kPhasePlay)
        mark(kObsToBeat, deal.ToBeatCards(), kRowSlots);
    if (handedOver) {
        mark(kObsLeftover, deal.Leftover(), kLeftoverCards);
        out[kObsDeclarer + relative(deal.Declarer())] = 1;
    }
    if (deal.ToBeatSeat() >= 0)
        out[kObsToBeatSeat + relative(deal.ToBeatSeat())] = 1;
    // Once the deal is over the to_act part stays all zero.
    if (!deal.IsOver())
        out[kObsToAct + relative(deal.Turn())] = 1;
    if (firstBidder >= 0)
        out[kObsFirstBidder + relative(firstBidder)] = 1;
    // The seat part is absolute, unlike the relative parts above.
    out[kObsSeat + seat] = 1;
    out[kObsPhase + phase] = 1;
    // A high bid of -1 (none yet) is written as 0.
    out[kObsHighBid] = std::max(0, deal.HighBid());
    out[kObsBombs] = deal.ToBeat().m_nBombs;
    out[kObsRocket] = deal.ToBeat().m_nRockets;
    out[kObsSprings] = deal.DeclarerSpring();
    out[kObsSprings + 1] = deal.DefenderSpring();
    // Passes and free lead stay 0 outside the play phase.
    if (phase == kPhasePlay) {
        out[kObsPasses] = deal.ToBeat().m_nPassCount;
        out[kObsFreeLead] = deal.IsFreeLead() ? 1 : 0;
    }
}

void ObserveDeal(const CDealInPlay& deal, int seat, int* out) {
    int cardsLeft[kSeats];
    // A deal counts cards straight from each full hand.
    for (int s = 0; s < kSeats; ++s)
        cardsLeft[s] = CountCards(deal.m_deal.Hand(s));
    ObserveSeat(deal.m_deal, seat, deal.m_played, cardsLeft, deal.m_nFirstBidder, out);
}

void ObserveView(const CSeatView& view, int* out) {
    int cardsLeft[kSeats];
    // A view takes its counts from its own tallies, since other hands are hidden from it.
    for (int s = 0; s < kSeats; ++s)
        cardsLeft[s] = view.CardsLeft(s);
    ObserveSeat(view.Deal(), view.Seat(), view.Played(), cardsLeft, view.FirstBidder(), out);
}
