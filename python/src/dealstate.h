// What the Python binding keeps beside the deal model: the steps a deal has taken and the cards each seat
// has played, a seat's view of a deal (the rules' seat view) made from them, and the observation vector a
// policy reads. The rules stay in the deal model and the seat view; everything here only remembers and
// encodes what their steps did.
#pragma once

#include "rules/seatview.h"

#include <vector>

// A deal in progress as the Python Deal holds it: the deal model, the cards as dealt, the steps taken and
// the cards played. Every step is the deal model's own; a refused one changes nothing here either.
class CDealInPlay {
public:
    // Deals the 54 codes in the deal set's order, `firstBidder` bidding first.
    void Start(const int* cards, int firstBidder);
    // CDeal::Bid and CDeal::Play, each noted when taken.
    int Bid(int bid);
    int Play(const int* row);
    // Notes a step the deal model has already taken (a record's replay).
    void NoteStep(int seat, int bid, const int* row);

    const CDeal& Deal() const { return m_deal; }
    int StepCount() const { return static_cast<int>(m_vSteps.size()); }
    const CDealStep& Step(int i) const { return m_vSteps[i]; }
    const CPlayedCards& Played() const { return m_played; }

    CDeal m_deal;
    int m_aDealt[kPackSize] = {};
    int m_nFirstBidder = 0;
    std::vector<CDealStep> m_vSteps;
    CPlayedCards m_played;
};

// A seat's view as the Python SeatView holds it: the rules' seat view, and what it was told since its
// deal started, in order, so that a fresh view told the same is the same view (its pickle). A view told
// more than any deal holds goes on following the table, but from then on it is no longer known whole and
// cannot be made again.
class CViewInPlay {
public:
    // What a view is told, each the seat view's step of that name.
    enum TellingKind : int {
        kToldStart,
        kToldBid,
        kToldLeftover,
        kToldPlay,
        kToldTurn,
        kToldOwnBid,
        kToldOwnPlay
    };
    struct CTelling {
        int m_nKind = kToldStart;
        int m_nSeat = -1;        // the seat told of: the view's own at a start, the declarer at the hand-over
        int m_nValue = -1;       // a bid, or the first bidder at a start (-1 when not told)
        int m_aCards[kRowSlots]; // the hand, the leftover cards or the play, -1 after them
    };
    // A start, a bid and a turn for each of the most bids, the hand-over, and a step and a turn for each
    // of the most steps a seat view lists.
    static constexpr int kMostTellings = 2 + 2 * CSeatView::kMaxSteps;

    // CSeatView's steps, each kept with what it was told.
    void Start(int seat, const int* hand, int firstBidder);
    void HearBid(int seat, int bid);
    void HearLeftover(int declarer, const int* cards);
    void HearPlay(int seat, const int* row);
    void TakeTurn();
    int OwnBid(int bid);
    int OwnPlay(const int* row);

    const CSeatView& View() const { return m_view; }
    const CDeal& Deal() const { return m_view.Deal(); }
    int StepCount() const { return m_view.StepCount(); }
    const CDealStep& Step(int i) const { return m_view.Step(i); }
    const CPlayedCards& Played() const { return m_view.Played(); }
    // What it was told since its start; false when that is no longer known whole.
    bool Whole() const { return m_bWhole; }
    const std::vector<CTelling>& Tellings() const { return m_vTellings; }

private:
    void Note(int kind, int seat, int value, const int* row);

    CSeatView m_view;
    std::vector<CTelling> m_vTellings;
    bool m_bWhole = true;
};

// The view of `seat` after the steps `deal` has taken: what that seat's engine would know.
void ViewOfSeat(const CDealInPlay& deal, int seat, CViewInPlay& view);

// ---- The observation -----------------------------------------------------------------------------------

// One part of the observation vector: its name, first slot and length.
struct CObservationPart {
    const char* m_szName;
    int m_nStart;
    int m_nLength;
};
// The first slot of each part. Seats are counted from the observing seat (0 itself, 1 the seat after it,
// 2 the seat after that), except in kObsSeat, which names the observer's own seat.
enum ObservationStart : int {
    kObsHand = 0,                                     // the cards it holds, one slot a code
    kObsPlayed = kObsHand + kPackSize,                // the cards each seat has played
    kObsToBeat = kObsPlayed + kSeats * kPackSize,     // the cards of the play to beat
    kObsLeftover = kObsToBeat + kPackSize,            // the leftover cards, once handed over
    kObsBids = kObsLeftover + kPackSize,              // each seat's bid: none, 0, 1, 2, 3
    kObsDeclarer = kObsBids + kSeats * (kTopBid + 2), // once the auction is won
    kObsToBeatSeat = kObsDeclarer + kSeats,
    kObsToAct = kObsToBeatSeat + kSeats,
    kObsFirstBidder = kObsToAct + kSeats,
    kObsSeat = kObsFirstBidder + kSeats,
    kObsPhase = kObsSeat + kSeats, // auction, play, over, void
    kObsCardsLeft = kObsPhase + 4,
    kObsHighBid = kObsCardsLeft + kSeats,
    kObsBombs = kObsHighBid + 1,
    kObsRocket = kObsBombs + 1,
    kObsSprings = kObsRocket + 1, // the declarer's counter, the defenders'
    kObsPasses = kObsSprings + 2,
    kObsFreeLead = kObsPasses + 1,
    kObservationSize = kObsFreeLead + 1,
};
// The parts in their order.
extern const CObservationPart kObservationParts[];
extern const int kObservationPartCount;

// What `seat` sees of `deal`: its own hand, the cards `played` by each seat, `cardsLeft` to each, the
// public counters. `deal` needs only the seat's own hand; the others are read from `played` and
// `cardsLeft`. `firstBidder` is -1 when not known yet. Writes kObservationSize ints into `out`: ones and
// zeros for cards and seats, counts for the counters.
void ObserveSeat(const CDeal& deal, int seat, const CPlayedCards& played, const int* cardsLeft,
                 int firstBidder, int* out);
// The observation of `seat` in a deal in progress.
void ObserveDeal(const CDealInPlay& deal, int seat, int* out);
void ObserveView(const CSeatView& view, int* out);
