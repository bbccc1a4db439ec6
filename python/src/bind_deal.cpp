// The deal bound for Python: making one from cards or a seed, its steps, its copies and pickling.
#include "deals/dealset.h"
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/dealquestions.h"
#include "python/src/dealstate.h"
#include "python/src/errors.h"
#include "record/record.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

// Shuffles the whole set of kDealsPerSet deals from the seed and copies out only deal `number`,
// counted from 1, so number 1 copies set[0]. The caller must already have checked number against
// 1..kDealsPerSet, because it indexes the array directly.
void GeneratedDeal(std::uint32_t seed, int number, int* cards) {
    int set[kDealsPerSet][kPackSize];
    CDealRandom random(seed);
    ShuffleDealSet(random, set);
    std::copy(set[number - 1], set[number - 1] + kPackSize, cards);
}

std::unique_ptr<CDealInPlay> MakeDeal(py::handle cards, py::handle seed, std::optional<int> firstBidder,
                                      py::handle numberGiven) {
    // Cards and a seed are two ways to choose the deal, so giving both is refused before anything
    // else is read. With no cards, the seed goes through ReadSeed whether or not it is None.
    if (!cards.is_none() && !seed.is_none())
        throw py::value_error("give the cards or a seed, not both");
    // The deal number is read and range-checked even when cards are given, because it also chooses
    // the default first bidder. For example, deal_number=1 picks set[0] of a seeded set and
    // FirstBidder(1) as the bidder.
    const int number = static_cast<int>(ReadWhole(numberGiven, "deal_number", 1, kDealsPerSet));
    // An explicit first bidder is checked here, before any deal is made, so a bad seat leaves
    // nothing half built.
    if (firstBidder)
        CheckSeat(*firstBidder);
    int dealt[kPackSize];
    if (!cards.is_none())
        ReadDeal(cards, dealt);
    else
        GeneratedDeal(ReadSeed(seed), number, dealt);
    auto deal = std::make_unique<CDealInPlay>();
    // The deal starts with all 54 codes and the bidder. Without an explicit bidder it falls back
    // to the runner's choice for this deal number.
    deal->Start(dealt, firstBidder ? *firstBidder : FirstBidder(number));
    return deal;
}

// With `seat` given, CheckTurn refuses a step from the wrong seat before the model sees it. A bid
// the model refuses (kStepRefused) is reported by RaiseRefusedBid with the deal and the bid.
void BidOn(CDealInPlay& deal, int bid, std::optional<int> seat) {
    CheckTurn(deal.m_deal, seat, g_pIllegalBid);
    if (deal.Bid(bid) == kStepRefused)
        RaiseRefusedBid(deal.m_deal, bid);
}

// ReadPlay turns the Python cards into a kRowSlots row first. Any code other than kPlayAccepted is
// a rules refusal and is raised with that code and the row, so the caller sees why.
void PlayOn(CDealInPlay& deal, py::handle cards, std::optional<int> seat) {
    CheckTurn(deal.m_deal, seat, g_pIllegalPlay);
    int row[kRowSlots];
    ReadPlay(cards, row);
    const int code = deal.Play(row);
    if (code != kPlayAccepted)
        RaiseRefusedPlay(deal.m_deal, code, row);
}

// The deal's cards and steps, which make it again step by step.
py::tuple DealState(const CDealInPlay& deal) {
    // Bids are stored as Python ints and plays as lists. DealFromState tells the two kinds apart
    // the same way, with PyLong_Check, so the encoding must stay this way on both sides.
    py::list steps;
    for (const CDealStep& step : deal.m_vSteps)
        steps.append(step.IsBid() ? py::object(py::int_(step.m_nBid)) : py::object(RowList(step.m_aCards)));
    // The state is the triple (dealt cards, first bidder, steps), which is exactly what
    // DealFromState checks for.
    return py::make_tuple(CardList(deal.m_aDealt, kPackSize), deal.m_nFirstBidder, steps);
}

// The state's shape is checked before any of it is used. Any other tuple, such as a 2-tuple or
// steps given as a tuple instead of a list, is a ValueError.
std::unique_ptr<CDealInPlay> DealFromState(const py::tuple& state) {
    if (state.size() != 3 || !PyLong_Check(state[1].ptr()) || !py::isinstance<py::list>(state[2]))
        throw py::value_error("not the state of a Deal");
    // Deal number 1 is passed only to satisfy MakeDeal. Both things it could choose, the seeded
    // deal and the default bidder, are overridden here by the stored cards and bidder.
    auto deal = MakeDeal(state[0], py::none(),
                         static_cast<int>(ReadWhole(state[1], "first_bidder", 0, kSeats - 1)), py::int_(1));
    // The steps are replayed through BidOn and PlayOn with no seat, so a stored step the rules now
    // refuse raises just as a live one would. No deal is returned in that case.
    for (py::handle step : state[2]) {
        if (PyLong_Check(step.ptr()))
            BidOn(*deal, static_cast<int>(ReadWhole(step, "a bid", 0, kTopBid)), std::nullopt);
        else
            PlayOn(*deal, step, std::nullopt);
    }
    return deal;
}

} // namespace

// Registers karvelon.Deal around CDealInPlay. Construction goes through MakeDeal, and shared
// queries come from DefineDealQuestions. Copying and pickling both rebuild from the cards and
// steps.
void BindDeal(py::module_& m) {
    py::class_<CDealInPlay> deal(m, "Deal", R"(A deal in progress on the referee's deal model.

Deal(cards=None, seed=None, first_bidder=None, deal_number=1)

cards: the 54 codes in the deal set's order (West's 17, South's 17, East's 17, the 3 leftover).
seed: deal `deal_number` (1..9) of the set karvelon-match generates with --seed `seed`.
Neither: a fresh random deal. first_bidder: the seat that bids first; by default the runner's for
`deal_number`, which is West (0) for deal 1.

Seats are 0 West, 1 South, 2 East. Steps: bid(n) in the auction, play(cards) in the play, a pass as
play([]). A refused step raises IllegalBid or IllegalPlay and changes nothing. It copies and pickles
with every protocol.)");
    // py::init takes the MakeDeal factory, so Python's constructor arguments go through the same
    // checks as unpickling does.
    deal.def(py::init(&MakeDeal), py::arg("cards") = py::none(), py::arg("seed") = py::none(),
             py::arg("first_bidder") = py::none(), py::arg("deal_number") = 1);
    // The questions shared with the seat view type are defined once in DefineDealQuestions for
    // both classes.
    DefineDealQuestions<CDealInPlay>(deal);
    deal.def_property_readonly(
            "cards", [](const CDealInPlay& d) { return CardList(d.m_aDealt, kPackSize); },
            "The 54 codes as dealt, in the deal set's order.")
        .def_property_readonly(
            "first_bidder", [](const CDealInPlay& d) { return d.m_nFirstBidder; }, "The seat that bid first.")
        .def_property_readonly(
            "leftover", [](const CDealInPlay& d) { return CardList(d.m_deal.Leftover(), kLeftoverCards); },
            "The 3 leftover cards as dealt; the declarer takes them as the auction ends.")
        .def(
            "hand",
            [](const CDealInPlay& d, int seat) {
                // The seat is checked before Hand indexes by it.
                CheckSeat(seat);
                return RowList(d.m_deal.Hand(seat));
            },
            py::arg("seat"), "The cards `seat` holds, highest code first.")
        .def("bid", &BidOn, py::arg("bid"), py::arg("seat") = py::none(),
             "The seat to act bids 0..3. With `seat`, the step is refused unless it is that seat's turn. "
             "Raises IllegalBid, changing nothing, when refused.")
        .def("play", &PlayOn, py::arg("cards"), py::arg("seat") = py::none(),
             "The seat to act plays `cards` (any order; [] passes). With `seat`, the step is refused unless "
             "it is that seat's turn. Raises IllegalPlay with the validation code, changing nothing, when "
             "the rules refuse it; ValueError for codes outside 0..53 or more than 20 cards.")
        .def(
            "observation",
            [](const CDealInPlay& d, int seat) {
                CheckSeat(seat);
                // ObserveDeal fills the kObservationSize values, and ObservationList turns them
                // into the Python list.
                int values[kObservationSize];
                ObserveDeal(d, seat, values);
                return ObservationList(values);
            },
            py::arg("seat"),
            "What `seat` sees, as OBSERVATION_SIZE ints laid out as OBSERVATION_LAYOUT says; the same as "
            "view(seat).observation().")
        .def(
            "view",
            [](const CDealInPlay& d, int seat) {
                CheckSeat(seat);
                // A fresh view is filled for the seat and returned by value, so later steps on the
                // deal do not change it.
                CViewInPlay view;
                ViewOfSeat(d, seat, view);
                return view;
            },
            py::arg("seat"), "What `seat` knows of the deal, as a protocol engine at that seat knows it.")
        .def(
            "copy", [](const CDealInPlay& d) { return CDealInPlay(d); }, "An independent copy.")
        .def("__copy__", [](const CDealInPlay& d) { return CDealInPlay(d); })
        .def(
            "__deepcopy__", [](const CDealInPlay& d, py::dict) { return CDealInPlay(d); }, py::arg("memo"))
        .def(py::pickle(&DealState, &DealFromState))
        .def("__repr__", [](const CDealInPlay& d) {
            // Phase() indexes kPhaseNames. A finished deal shows its scores, and one still in play
            // shows the seat to act.
            return std::string("<karvelon.Deal ") + kPhaseNames[d.m_deal.Phase()] + ", " +
                   std::to_string(d.m_vSteps.size()) + " steps, " +
                   (d.m_deal.IsOver()
                        ? std::string("scores ") + py::repr(ScoresOf(d.m_deal)).cast<std::string>()
                        : SeatName(d.m_deal.Turn()) + std::string(" to act")) +
                   ">";
        });
    DefineReduce(deal);
    // Setting __module__ lets repr and pickle name the class under karvelon instead of the
    // extension module's own name.
    deal.attr("__module__") = "karvelon";
}
