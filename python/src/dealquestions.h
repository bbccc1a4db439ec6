// The questions a deal and a seat's view answer alike, defined once for both Python classes.
#pragma once

#include "python/src/convert.h"
#include "rules/seatview.h"

#include <vector>

// The Python names of the deal's phases.
inline constexpr const char* kPhaseNames[] = {"auction", "play", "over", "void"};

// The answers behind the questions, as Python objects; the deal's repr and both classes' observation
// methods use ScoresOf and ObservationList too.
py::list LegalPlaysOf(const CDeal& deal);
// The deal's legal bids as a list of ints.
py::list LegalBidsOf(const CDeal& deal);
// The cards are read as a play (at most 20 codes, repeats kept), and the deal's own validation
// code is returned without stepping it.
int CheckPlayOf(const CDeal& deal, py::handle cards);
// West, South, East, in seat order 0..2.
py::tuple ScoresOf(const CDeal& deal);
// Each step is tagged "bid" or "play" by IsBid; a play's cards run to the row's first empty slot.
py::list HistoryOf(const std::vector<CDealStep>& steps);
// Keeps only the bid steps.
py::list BidsOf(const std::vector<CDealStep>& steps);
// Keeps only the play steps, passes included as empty lists.
py::list PlaysOf(const std::vector<CDealStep>& steps);
// The seat is checked first, then the codes marked played for it are listed in code order.
py::list PlayedOf(const CPlayedCards& played, int seat);
// Copies exactly kObservationSize ints into a new list.
py::list ObservationList(const int* values);

// The steps a deal or a seat's view has taken, in order.
template <class T> std::vector<CDealStep> StepsOf(const T& t) {
    // A new vector is built on each call, and history, bids and plays each call this afresh, so a
    // property read never holds onto the deal's steps.
    std::vector<CDealStep> steps;
    for (int i = 0; i < t.StepCount(); ++i)
        steps.push_back(t.Step(i));
    return steps;
}

// The deal's properties that read alike on a deal and on a seat's view: `T` has Deal(), StepCount(),
// Step(i) and Played().
template <class T, class Class> void DefineDealQuestions(Class& cls) {
    // Each property and method below reads only through Deal(), StepCount(), Step(i) and Played(),
    // so a view answers from what its seat knows.
    cls.def_property_readonly(
           "phase", [](const T& t) { return kPhaseNames[t.Deal().Phase()]; },
           "Where the deal stands: \"auction\", \"play\", \"over\" (a hand ran out) or \"void\" (three zero "
           "bids).")
        .def_property_readonly(
            "to_act", [](const T& t) { return t.Deal().Turn(); },
            "The seat to act: 0 West, 1 South, 2 East. Once the deal is over, the seat whose hand ran out.")
        .def_property_readonly(
            "declarer",
            [](const T& t) {
                // During the auction and for a void deal this gives -1, shown as None, whatever
                // Declarer() holds.
                return IntOrNone(t.Deal().Phase() == kPhaseAuction || t.Deal().Phase() == kPhaseVoid
                                     ? -1
                                     : t.Deal().Declarer());
            },
            "The declarer's seat once the auction is won; None before, and for a void deal.")
        .def_property_readonly(
            "high_bid", [](const T& t) { return IntOrNone(t.Deal().HighBid()); },
            "The highest bid so far (the deal's bid once the auction is won); None before any bid.")
        .def_property_readonly(
            "to_beat", [](const T& t) { return RowList(t.Deal().ToBeatCards()); },
            "The cards of the play to beat, highest code first; [] when the seat to act leads freely.")
        .def_property_readonly(
            "to_beat_seat", [](const T& t) { return IntOrNone(t.Deal().ToBeatSeat()); },
            "Whose the play to beat is; None when there is none.")
        .def_property_readonly(
            "free_lead", [](const T& t) { return t.Deal().Phase() == kPhasePlay && t.Deal().IsFreeLead(); },
            "True when the seat to act leads freely: the declarer's opening lead, or after two passes. "
            "It may play any hand type but must not pass.")
        .def_property_readonly(
            "passes", [](const T& t) { return t.Deal().ToBeat().m_nPassCount; },
            "Passes since the play to beat (2: the seat to act leads freely).")
        .def_property_readonly(
            "bombs", [](const T& t) { return t.Deal().ToBeat().m_nBombs; }, "Bombs played in the deal.")
        .def_property_readonly(
            "rocket", [](const T& t) { return t.Deal().ToBeat().m_nRockets; },
            "1 once the rocket has been played in the deal, else 0.")
        .def_property_readonly(
            "springs",
            [](const T& t) { return py::make_tuple(t.Deal().DeclarerSpring(), t.Deal().DefenderSpring()); },
            "The spring counters (declarer's, defenders'), as the record has them: the declarer's starts at "
            "2 and the defenders' at 1, each lowered by every play of that side, not below 0. At the end "
            "each counter left above 0 doubles the unit.")
        .def_property_readonly(
            "unit", [](const T& t) { return t.Deal().Unit(); },
            "The deal unit: bid x (bombs + 1) x (rocket + 1) x (both spring counters + 1).")
        .def(
            "legal_bids", [](const T& t) { return LegalBidsOf(t.Deal()); },
            "The bids worth making: 0, then each bid above the highest; [] outside the auction.")
        .def(
            "legal_plays", [](const T& t) { return LegalPlaysOf(t.Deal()); },
            "Every legal play of the seat to act, each a list of card codes, highest first: the pass [] "
            "first where one is allowed, then by hand type, length, key rank and wings. Suits never decide "
            "a play, so each play is listed once by its ranks, made of the hand's lowest codes of each "
            "rank: a pair of 5s in a hand with all four 5s is listed once, as [9, 8]. [] outside the play.")
        .def(
            "check", [](const T& t, py::handle cards) { return CheckPlayOf(t.Deal(), cards); },
            py::arg("cards"),
            "The validation code `cards` would get from the seat to act now (0 accepted, 1..6 refused, "
            "-1 outside the play); nothing changes.")
        .def(
            "is_over", [](const T& t) { return t.Deal().IsOver(); },
            "True once a hand has run out or the auction was void.")
        .def(
            "scores", [](const T& t) { return ScoresOf(t.Deal()); },
            "What the deal brings (West, South, East) in the referee's units, summing to zero; "
            "(0, 0, 0) before the end and for a void deal.")
        .def_property_readonly(
            "history", [](const T& t) { return HistoryOf(StepsOf(t)); },
            "Every step in order: (\"bid\", seat, bid) or (\"play\", seat, cards), a pass as [].")
        .def_property_readonly(
            "bids", [](const T& t) { return BidsOf(StepsOf(t)); }, "The bids in order, as (seat, bid).")
        .def_property_readonly(
            "plays", [](const T& t) { return PlaysOf(StepsOf(t)); },
            "The plays and passes in order, as (seat, cards), a pass as [].")
        .def(
            "played", [](const T& t, int seat) { return PlayedOf(t.Played(), seat); }, py::arg("seat"),
            "The cards `seat` has played so far, in code order.");
}
