// A seat's view bound for Python: what one seat knows of a deal, told by the engine kit or made from a deal.
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/dealquestions.h"
#include "python/src/dealstate.h"
#include "python/src/errors.h"
#include "record/record.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace {

// What is hidden from a seat is asked of its view.
void CheckViewedSeat(const CViewInPlay& view, int seat) {
    // CheckSeat runs first, so a seat outside 0..2 gets its own range message; a valid seat that
    // is not the view's own then raises ValueError naming both seats.
    CheckSeat(seat);
    if (seat != view.View().Seat())
        throw py::value_error(std::string(SeatName(seat)) + "'s cards are hidden from " +
                              SeatName(view.View().Seat()));
}

// A view steps only its own seat: the others' cards are not in it.
void CheckOwnTurn(const CViewInPlay& view, PyObject* type) {
    // The seat to act is read from the view's deal and compared with the view's seat; on a
    // mismatch RaiseStep gets the caller's exception type (IllegalBid or IllegalPlay) with
    // kStepRefused, before the view is touched.
    const CDeal& deal = view.Deal();
    if (deal.Turn() != view.View().Seat())
        RaiseStep(type,
                  std::string("it is ") + SeatName(deal.Turn()) +
                      "'s turn, and a view steps only its own seat, " + SeatName(view.View().Seat()),
                  kStepRefused);
}

// The names of what a view is told, in its pickled state.
constexpr const char* kTellingNames[] = {"start", "bid", "leftover", "play", "turn", "own_bid", "own_play"};

// What the view was told since its deal started, in order: each (name, seat, value, cards).
py::list ViewState(const CViewInPlay& view) {
    // Whole() turns false once Note has dropped a telling at kMostTellings; replaying the tellings
    // kept would then build a different view, so pickling refuses rather than lose the difference.
    if (!view.Whole())
        throw py::value_error("this SeatView was told more than any deal holds: it cannot be made again, so "
                              "it is not pickled");
    py::list state;
    // Each kind number indexes kTellingNames, so that table's order must match the
    // kToldStart..kToldOwnPlay numbering that ViewFromState's switch reads back; a seat or value
    // the telling lacks is stored as -1, and the cards run up to the row's first empty slot.
    for (const CViewInPlay::CTelling& telling : view.Tellings())
        state.append(py::make_tuple(kTellingNames[telling.m_nKind], telling.m_nSeat, telling.m_nValue,
                                    RowList(telling.m_aCards)));
    return state;
}

// A fresh view told again what ViewState lists, each telling checked as the kit's are.
CViewInPlay ViewFromState(const py::list& state) {
    // The count is checked before any telling is replayed, so an oversized list fails without
    // building anything; exactly kMostTellings still passes.
    if (state.size() > static_cast<std::size_t>(CViewInPlay::kMostTellings))
        throw py::value_error("not the state of a SeatView: more than any deal holds");
    // The view is rebuilt by replaying each telling through the same methods the kit calls, not by
    // copying fields, so its inner state comes out as the kit's calls left it.
    CViewInPlay view;
    for (py::handle item : state) {
        if (!py::isinstance<py::tuple>(item) || py::len(item) != 4)
            throw py::value_error("not the state of a SeatView");
        const py::tuple telling = py::reinterpret_borrow<py::tuple>(item);
        const std::string name = py::str(telling[0]);
        // find_if yields the end for an unknown name, so kind becomes the table's size, 7, and
        // falls to the default case; "bid", for example, gives 1.
        const int kind = static_cast<int>(std::find_if(std::begin(kTellingNames), std::end(kTellingNames),
                                                       [&](const char* n) { return name == n; }) -
                                          std::begin(kTellingNames));
        // -1 is allowed because turn, own-bid and own-play tellings carry no seat; the start, bid,
        // play and leftover cases refuse it below.
        const int seat = static_cast<int>(ReadWhole(telling[1], "a seat", -1, kSeats - 1));
        // The range -1..kTopBid covers both a bid and a start's first bidder, -1 meaning none; the
        // start case narrows it further to below kSeats.
        const int value = static_cast<int>(ReadWhole(telling[2], "a bid or a first bidder", -1, kTopBid));
        int row[kRowSlots];
        // Duplicates are not refused here, and the row gets kEmpty after the count, so every case
        // below receives a full row.
        const int count = ReadCards(telling[3], row, kMaxCards, "a row told");
        const bool seatNamed = seat >= 0;
        switch (kind) {
        case CViewInPlay::kToldStart:
            // A start names a seat, a first bidder of at most kSeats - 1 (or -1), and at most
            // kHandCards cards; fewer cards are not refused here.
            if (!seatNamed || value >= kSeats || count > kHandCards)
                throw py::value_error("not the state of a SeatView: a start of no seat or hand");
            view.Start(seat, row, value);
            break;
        case CViewInPlay::kToldBid:
        case CViewInPlay::kToldPlay:
        case CViewInPlay::kToldLeftover:
            // Only the leftover's card count is fixed here, at exactly kLeftoverCards; a bid's
            // value and a play's row go on to HearBid and HearPlay as given.
            if (!seatNamed || (kind == CViewInPlay::kToldLeftover && count != kLeftoverCards))
                throw py::value_error("not the state of a SeatView: a step of no seat");
            if (kind == CViewInPlay::kToldBid)
                view.HearBid(seat, value);
            else if (kind == CViewInPlay::kToldPlay)
                view.HearPlay(seat, row);
            else
                view.HearLeftover(seat, row);
            break;
        // A turn telling ignores its seat, value and cards.
        case CViewInPlay::kToldTurn:
            view.TakeTurn();
            break;
        case CViewInPlay::kToldOwnBid:
            // The outcome is not checked; OwnBid records only accepted bids, so a list made by
            // ViewState holds none that were refused.
            view.OwnBid(value);
            break;
        case CViewInPlay::kToldOwnPlay:
            view.OwnPlay(row);
            break;
        // Reached also for the index 7 that an unknown name produced.
        default:
            throw py::value_error("not the state of a SeatView: no telling \"" + name + "\"");
        }
    }
    return view;
}

} // namespace

void BindView(py::module_& m) {
    // The docstring becomes SeatView's Python help text.
    py::class_<CViewInPlay> view(m, "SeatView", R"(What one seat knows of a deal: its own hand, every bid and
play at the table, the leftover cards once handed over, and how many cards each seat holds.

The engine kit keeps one for its seat from the protocol's lines and hands it to the bid and play
functions; Deal.view(seat) makes the same from a deal. It reads like a Deal, but only the own hand is
shown, and it steps only its own seat (on a copy, to look ahead). The underscored methods are the
kit's: they tell the view what the table said.)");
    // The empty view is meant to be filled by _start, or by unpickling.
    view.def(py::init<>());
    // Adds the shared deal questions, read through the view's Deal(), StepCount(), Step(i) and
    // Played().
    DefineDealQuestions<CViewInPlay>(view);
    view.def_property_readonly(
            "seat", [](const CViewInPlay& v) { return v.View().Seat(); }, "The seat this view belongs to.")
        .def_property_readonly(
            "first_bidder", [](const CViewInPlay& v) { return IntOrNone(v.View().FirstBidder()); },
            "The seat that bids first; None while not known.")
        .def_property_readonly(
            "leftover",
            [](const CViewInPlay& v) {
                // Before the leftover is known, the deal's leftover slots are not shown, and the
                // list comes back empty.
                return v.View().LeftoverKnown() ? CardList(v.Deal().Leftover(), kLeftoverCards) : py::list();
            },
            "The 3 leftover cards once the table has handed them to the declarer; [] before.")
        .def(
            "hand",
            [](const CViewInPlay& v, std::optional<int> seat) {
                // When given, seat only has to pass the check; the hand returned is always the
                // view's own seat's.
                if (seat)
                    CheckViewedSeat(v, *seat);
                return RowList(v.Deal().Hand(v.View().Seat()));
            },
            py::arg("seat") = py::none(),
            "The seat's own cards, highest code first; another seat's raise ValueError.")
        .def(
            "cards_left",
            [](const CViewInPlay& v, int seat) {
                // Any seat is allowed, since the view counts every seat's cards without seeing
                // them.
                CheckSeat(seat);
                return v.View().CardsLeft(seat);
            },
            py::arg("seat"), "How many cards `seat` holds.")
        .def(
            "observation",
            [](const CViewInPlay& v, std::optional<int> seat) {
                if (seat)
                    CheckViewedSeat(v, *seat);
                // ObserveView writes all kObservationSize slots, zeroing first, so the
                // uninitialised buffer is safe to pass.
                int values[kObservationSize];
                ObserveView(v.View(), values);
                return ObservationList(values);
            },
            py::arg("seat") = py::none(),
            "What the seat sees, as OBSERVATION_SIZE ints laid out as OBSERVATION_LAYOUT says; the same as "
            "Deal.observation of its seat. `seat`, when given, must be the view's own.")
        .def(
            "copy", [](const CViewInPlay& v) { return CViewInPlay(v); }, "An independent copy.")
        .def("__copy__", [](const CViewInPlay& v) { return CViewInPlay(v); })
        .def(
            "__deepcopy__", [](const CViewInPlay& v, py::dict) { return CViewInPlay(v); }, py::arg("memo"))
        .def(
            "_start",
            [](CViewInPlay& v, int seat, py::handle hand, std::optional<int> firstBidder) {
                // The seat and first bidder are checked before the hand, so a bad seat is reported
                // first.
                CheckSeat(seat);
                if (firstBidder)
                    CheckSeat(*firstBidder);
                int row[kRowSlots];
                // With once set, a repeated card is refused; more than kHandCards cards is refused
                // by ReadCards as too many, and fewer by this count check.
                if (ReadCards(hand, row, kHandCards, "a dealt hand", true) != kHandCards)
                    throw py::value_error("a dealt hand is 17 cards");
                // None becomes -1, the same value the first_bidder property reports back as None.
                v.Start(seat, row, firstBidder ? *firstBidder : -1);
            },
            py::arg("seat"), py::arg("hand"), py::arg("first_bidder") = py::none())
        .def(
            "_hear_bid",
            [](CViewInPlay& v, int seat, int bid) {
                // Only the seat is checked here; the bid goes to HearBid as given.
                CheckSeat(seat);
                v.HearBid(seat, bid);
            },
            py::arg("seat"), py::arg("bid"))
        .def(
            "_hear_leftover",
            [](CViewInPlay& v, int declarer, py::handle cards) {
                CheckSeat(declarer);
                int row[kRowSlots];
                // The leftover must be 3 distinct codes; ReadCards refuses a fourth, and this
                // check refuses fewer.
                if (ReadCards(cards, row, kLeftoverCards, "the leftover", true) != kLeftoverCards)
                    throw py::value_error("the leftover cards are 3");
                v.HearLeftover(declarer, row);
            },
            py::arg("declarer"), py::arg("cards"))
        .def(
            "_hear_play",
            [](CViewInPlay& v, int seat, py::handle cards) {
                CheckSeat(seat);
                int row[kRowSlots];
                // ReadPlay keeps repeated codes, so HearPlay receives the row as given.
                ReadPlay(cards, row);
                v.HearPlay(seat, row);
            },
            py::arg("seat"), py::arg("cards"))
        .def("_take_turn", &CViewInPlay::TakeTurn)
        .def(
            "bid",
            [](CViewInPlay& v, int bid) {
                // The order is phase, then turn, then OwnBid: outside the auction the refused-bid
                // error wins even when it is another seat's turn.
                if (v.Deal().Phase() != kPhaseAuction)
                    RaiseRefusedBid(v.Deal(), bid);
                CheckOwnTurn(v, g_pIllegalBid);
                if (v.OwnBid(bid) == kStepRefused)
                    RaiseRefusedBid(v.Deal(), bid);
            },
            py::arg("bid"),
            "The seat bids 0..3 when it is its turn, as Deal.bid; on a copy, to look ahead. Raises "
            "IllegalBid, changing nothing, when refused.")
        .def(
            "play",
            [](CViewInPlay& v, py::handle cards) {
                // The cards are read first, so a malformed argument raises TypeError or ValueError
                // before any phase or turn check.
                int row[kRowSlots];
                ReadPlay(cards, row);
                if (v.Deal().Phase() != kPhasePlay)
                    RaiseRefusedPlay(v.Deal(), kStepRefused, row);
                CheckOwnTurn(v, g_pIllegalPlay);
                // Only kPlayAccepted is recorded by OwnPlay; any other code is passed to
                // RaiseRefusedPlay, which reports it.
                const int code = v.OwnPlay(row);
                if (code != kPlayAccepted)
                    RaiseRefusedPlay(v.Deal(), code, row);
            },
            py::arg("cards"),
            "The seat plays `cards` ([] passes) when it is its turn, as Deal.play; on a copy, to look "
            "ahead. Raises IllegalPlay, changing nothing, when refused.")
        .def(py::pickle(&ViewState, &ViewFromState))
        .def("__repr__", [](const CViewInPlay& v) {
            // kPhaseNames is indexed by Phase(), which must be 0..3; StepCount is the view's step
            // count.
            return std::string("<karvelon.SeatView of ") + SeatName(v.View().Seat()) + ", " +
                   kPhaseNames[v.Deal().Phase()] + ", " + std::to_string(v.StepCount()) + " steps>";
        });
    DefineReduce(view);
    // Setting __module__ to the public package makes the class report itself, and pickle look it
    // up, as karvelon.SeatView.
    view.attr("__module__") = "karvelon";
}
