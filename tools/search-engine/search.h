// The search engine's choices. A play: deals of the hidden cards are sampled consistently with what the
// seat has heard, and on each sample every candidate play is made and the deal played out by the playout
// policy on the deal model; the candidate with the best mean score in the referee's units is played.
// Candidates share their samples and the chance in their playouts, so they are compared on the same
// cards, and the worse half is dropped each time the samples double, so the budget goes to the plays
// worth telling apart.
// A bid: the value of declaring is estimated by playing sampled deals out with this seat as declarer.
#pragma once

#include "tools/search-engine/playout.h"
#include "tools/search-engine/samples.h"

#include <cstdint>

// How much one answer may search: a count of playouts, a time measured from the question, or both,
// whichever runs out first; 0 leaves that bound out.
class CBudget {
public:
    // A clock read in microseconds; tests give one that moves on by itself at every reading.
    using ReadClock = std::int64_t (*)();
    static std::int64_t SteadyMicroseconds();

    CBudget(int playouts, int thinkMs, std::int64_t askedUs, ReadClock clock = SteadyMicroseconds);
    // True once no further playout may start, `done` playouts into the answer.
    bool Spent(int done) const;

private:
    int m_nPlayouts;
    std::int64_t m_nDeadlineUs; // -1: no time bound
    ReadClock m_pClock;
};

class CSearch {
public:
    // Plays whose mean is compared at the root; a longer list keeps those the policy likes best, and the
    // pass where it is allowed.
    static constexpr int kMaxCandidates = 48;
    // Samples before the first half of the candidates is dropped.
    static constexpr int kFirstCut = 8;

    // The bid for the view's seat: 0, or a bid above the highest heard.
    int ChooseBid(const CSeatView& view, std::uint64_t seed, const CBudget& budget);
    // The play for the view's seat, which is to act, into `play` (a row; all -1 for a pass).
    void ChoosePlay(const CSeatView& view, std::uint64_t seed, const CBudget& budget, int* play);

    // Playouts run for the last choice; none for a forced one.
    int Playouts() const { return m_nPlayouts; }
    // Behind the last bid: the mean score of declaring at a bid of 1 over the playouts.
    int DeclarerValue() const { return m_nDeclarerValue; }

private:
    CPlayout m_playout;
    CPlayList m_legal;
    int m_aPreference[CPlayList::kMaxPlays]; // the policy's liking of each legal play
    int m_aOrder[CPlayList::kMaxPlays];      // the legal plays, the best liked first
    int m_nPlayouts = 0;
    int m_nDeclarerValue = 0;
};
