// A seat's view bound for Python: what one seat knows of a deal, told by the engine kit or made from a deal.
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/dealquestions.h"
#include "python/src/dealstate.h"
#include "python/src/errors.h"
#include "record/record.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace {

// What is hidden from a seat is asked of its view.
void CheckViewedSeat(const CSeatView& view, int seat) {
    CheckSeat(seat);
    if (seat != view.Seat())
        throw py::value_error(std::string(SeatName(seat)) + "'s cards are hidden from " +
                              SeatName(view.Seat()));
}

// A view steps only its own seat: the others' cards are not in it.
void CheckOwnTurn(const CSeatView& view, PyObject* type) {
    const CDeal& deal = view.Deal();
    if (deal.Turn() != view.Seat())
        RaiseStep(type,
                  std::string("it is ") + SeatName(deal.Turn()) +
                      "'s turn, and a view steps only its own seat, " + SeatName(view.Seat()),
                  kStepRefused);
}

} // namespace

void BindView(py::module_& m) {
    py::class_<CSeatView> view(m, "SeatView", R"(What one seat knows of a deal: its own hand, every bid and
play at the table, the leftover cards once handed over, and how many cards each seat holds.

The engine kit keeps one for its seat from the protocol's lines and hands it to the bid and play
functions; Deal.view(seat) makes the same from a deal. It reads like a Deal, but only the own hand is
shown, and it steps only its own seat (on a copy, to look ahead). The underscored methods are the
kit's: they tell the view what the table said.)");
    view.def(py::init<>());
    DefineDealQuestions<CSeatView>(view);
    view.def_property_readonly(
            "seat", [](const CSeatView& v) { return v.Seat(); }, "The seat this view belongs to.")
        .def_property_readonly(
            "first_bidder", [](const CSeatView& v) { return IntOrNone(v.FirstBidder()); },
            "The seat that bids first; None while not known.")
        .def_property_readonly(
            "leftover",
            [](const CSeatView& v) {
                return v.LeftoverKnown() ? CardList(v.Deal().Leftover(), kLeftoverCards) : py::list();
            },
            "The 3 leftover cards once the table has handed them to the declarer; [] before.")
        .def(
            "hand",
            [](const CSeatView& v, std::optional<int> seat) {
                if (seat)
                    CheckViewedSeat(v, *seat);
                return RowList(v.Deal().Hand(v.Seat()));
            },
            py::arg("seat") = py::none(),
            "The seat's own cards, highest code first; another seat's raise ValueError.")
        .def(
            "cards_left",
            [](const CSeatView& v, int seat) {
                CheckSeat(seat);
                return v.CardsLeft(seat);
            },
            py::arg("seat"), "How many cards `seat` holds.")
        .def(
            "observation",
            [](const CSeatView& v, std::optional<int> seat) {
                if (seat)
                    CheckViewedSeat(v, *seat);
                int values[kObservationSize];
                ObserveView(v, values);
                return ObservationList(values);
            },
            py::arg("seat") = py::none(),
            "What the seat sees, as OBSERVATION_SIZE ints laid out as OBSERVATION_LAYOUT says; the same as "
            "Deal.observation of its seat. `seat`, when given, must be the view's own.")
        .def(
            "copy", [](const CSeatView& v) { return CSeatView(v); }, "An independent copy.")
        .def("__copy__", [](const CSeatView& v) { return CSeatView(v); })
        .def(
            "__deepcopy__", [](const CSeatView& v, py::dict) { return CSeatView(v); }, py::arg("memo"))
        .def(
            "_start",
            [](CSeatView& v, int seat, py::handle hand, std::optional<int> firstBidder) {
                CheckSeat(seat);
                if (firstBidder)
                    CheckSeat(*firstBidder);
                int row[kRowSlots];
                if (ReadCards(hand, row, kHandCards, "a dealt hand", true) != kHandCards)
                    throw py::value_error("a dealt hand is 17 cards");
                v.Start(seat, row, firstBidder ? *firstBidder : -1);
            },
            py::arg("seat"), py::arg("hand"), py::arg("first_bidder") = py::none())
        .def(
            "_hear_bid",
            [](CSeatView& v, int seat, int bid) {
                CheckSeat(seat);
                v.HearBid(seat, bid);
            },
            py::arg("seat"), py::arg("bid"))
        .def(
            "_hear_leftover",
            [](CSeatView& v, int declarer, py::handle cards) {
                CheckSeat(declarer);
                int row[kRowSlots];
                if (ReadCards(cards, row, kLeftoverCards, "the leftover cards", true) != kLeftoverCards)
                    throw py::value_error("the leftover cards are 3");
                v.HearLeftover(declarer, row);
            },
            py::arg("declarer"), py::arg("cards"))
        .def(
            "_hear_play",
            [](CSeatView& v, int seat, py::handle cards) {
                CheckSeat(seat);
                int row[kRowSlots];
                ReadPlay(cards, row);
                v.HearPlay(seat, row);
            },
            py::arg("seat"), py::arg("cards"))
        .def("_take_turn", &CSeatView::TakeTurn)
        .def(
            "bid",
            [](CSeatView& v, int bid) {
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
            [](CSeatView& v, py::handle cards) {
                int row[kRowSlots];
                ReadPlay(cards, row);
                if (v.Deal().Phase() != kPhasePlay)
                    RaiseRefusedPlay(v.Deal(), kStepRefused, row);
                CheckOwnTurn(v, g_pIllegalPlay);
                const int code = v.OwnPlay(row);
                if (code != kPlayAccepted)
                    RaiseRefusedPlay(v.Deal(), code, row);
            },
            py::arg("cards"),
            "The seat plays `cards` ([] passes) when it is its turn, as Deal.play; on a copy, to look "
            "ahead. Raises IllegalPlay, changing nothing, when refused.")
        .def("__repr__", [](const CSeatView& v) {
            return std::string("<karvelon.SeatView of ") + SeatName(v.Seat()) + ", " +
                   kPhaseNames[v.Deal().Phase()] + ", " + std::to_string(v.StepCount()) + " steps>";
        });
    view.attr("__module__") = "karvelon";
}
