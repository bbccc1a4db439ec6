// karvelon._core: the deal model, the card rules, the match record's reader and the built-in players,
// bound for Python. The package karvelon re-exports it with the parts written in Python (the Env, the
// record file reader, the engine kit). Each call is a thin skin over the rules' own functions: cards go in
// as rows, results come out as lists, refused steps as exceptions.
#include "deals/dealset.h"
#include "python/src/dealstate.h"
#include "python/src/simulate.h"
#include "record/record.h"
#include "rules/texts.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace py = pybind11;

namespace {

PyObject* g_pIllegalPlay = nullptr;
PyObject* g_pIllegalBid = nullptr;

const char* const kPhaseNames[] = {"auction", "play", "over", "void"};

// ---- Cards in and out ---------------------------------------------------------------------------------

void CheckSeat(int seat) {
    if (seat < 0 || seat >= kSeats)
        throw py::value_error("a seat is 0 (West), 1 (South) or 2 (East), not " + std::to_string(seat));
}

// The card codes of `cards`, any sequence or iterable of ints, into `codes`; at most `most` of them, each
// 0..53. A code given twice stays twice unless `once`: in a play the validation answers it. Returns the
// count.
int ReadCodes(py::handle cards, int* codes, int most, const char* what, bool once) {
    py::object sequence =
        py::reinterpret_steal<py::object>(PySequence_Fast(cards.ptr(), "cards are a sequence of card codes"));
    if (!sequence)
        throw py::error_already_set();
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(sequence.ptr());
    if (n > most)
        throw py::value_error(std::string(what) + " holds " + std::to_string(n) + " cards, more than " +
                              std::to_string(most));
    PyObject** items = PySequence_Fast_ITEMS(sequence.ptr());
    bool seen[kPackSize] = {};
    for (Py_ssize_t i = 0; i < n; ++i) {
        long code;
        if (PyLong_Check(items[i])) {
            code = PyLong_AsLong(items[i]);
        } else {
            py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(items[i]));
            if (!index) {
                PyErr_Clear();
                throw py::type_error(std::string("a card code is an int, not ") + Py_TYPE(items[i])->tp_name);
            }
            code = PyLong_AsLong(index.ptr());
        }
        // Too large for a long: out of range like any other.
        if (code == -1 && PyErr_Occurred())
            PyErr_Clear();
        if (code < 0 || code >= kPackSize)
            throw py::value_error(std::string(what) + ": card codes are 0..53, not " +
                                  py::repr(items[i]).cast<std::string>());
        if (once && seen[code])
            throw py::value_error(std::string(what) + " holds the card " + std::to_string(code) + " (" +
                                  CardName(static_cast<int>(code)) + ") twice");
        seen[code] = true;
        codes[i] = static_cast<int>(code);
    }
    return static_cast<int>(n);
}

// The codes as a card row: at most 20 cards, -1 after them.
int ReadCards(py::handle cards, int* row, int most, const char* what, bool once = false) {
    const int n = ReadCodes(cards, row, most, what, once);
    std::fill(row + n, row + kRowSlots, kEmpty);
    return n;
}

// A play: at most 20 codes.
void ReadPlay(py::handle cards, int* row) { ReadCards(cards, row, kMaxCards, "a play"); }

// The 54 codes of a deal, each card once.
void ReadDeal(py::handle cards, int* deal) {
    const int n = ReadCodes(cards, deal, kPackSize, "a deal", true);
    if (n != kPackSize)
        throw py::value_error(
            "a deal is 54 card codes (West's 17, South's 17, East's 17, the 3 leftover), not " +
            std::to_string(n));
}

py::list CardList(const int* cards, int n) {
    PyObject* list = PyList_New(n);
    if (list == nullptr)
        throw py::error_already_set();
    for (int i = 0; i < n; ++i)
        PyList_SET_ITEM(list, i, PyLong_FromLong(cards[i]));
    return py::reinterpret_steal<py::list>(list);
}

int CountBefore(const int* row, int slots = kRowSlots) {
    int n = 0;
    while (n < slots && row[n] >= 0)
        ++n;
    return n;
}

py::list RowList(const int* row) { return CardList(row, CountBefore(row)); }

// A seat, a bid or a rank, None for -1.
py::object IntOrNone(int value) { return value >= 0 ? py::object(py::int_(value)) : py::object(py::none()); }

// ---- Refused steps ------------------------------------------------------------------------------------

[[noreturn]] void RaiseStep(PyObject* type, const std::string& message, int code) {
    py::object error = py::reinterpret_borrow<py::object>(type)(message);
    error.attr("code") = code;
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

std::string NoStepNow(const CDeal& deal) {
    switch (deal.Phase()) {
    case kPhaseAuction:
        return "the deal is in the auction";
    case kPhasePlay:
        return "the deal is in the play";
    case kPhaseOver:
        return "the deal is over";
    default:
        return "the deal is void";
    }
}

void CheckTurn(const CDeal& deal, std::optional<int> seat, PyObject* type) {
    if (!seat)
        return;
    CheckSeat(*seat);
    if (*seat != deal.Turn() && !deal.IsOver())
        RaiseStep(type,
                  std::string("it is ") + SeatName(deal.Turn()) + "'s turn, not " + SeatName(*seat) + "'s",
                  kStepRefused);
}

void RaiseRefusedPlay(const CDeal& deal, int code, const int* row) {
    if (code == kStepRefused)
        RaiseStep(g_pIllegalPlay, "no play now: " + NoStepNow(deal), code);
    RaiseStep(g_pIllegalPlay,
              ValidationErrorText(code) + ": " + ValidationMeaning(code) + " (" + SeatName(deal.Turn()) +
                  " plays " + (row[0] < 0 ? std::string("a pass") : CardsText(row)) + ")",
              code);
}

void RaiseRefusedBid(const CDeal& deal, int bid) {
    if (deal.Phase() != kPhaseAuction)
        RaiseStep(g_pIllegalBid, "no bid now: " + NoStepNow(deal), kStepRefused);
    RaiseStep(g_pIllegalBid, "a bid is 0, 1, 2 or 3, not " + std::to_string(bid), kStepRefused);
}

// ---- Questions shared by a deal and a seat's view -----------------------------------------------------

py::list LegalPlaysOf(const CDeal& deal) {
    static thread_local std::unique_ptr<CPlayList> list = std::make_unique<CPlayList>();
    const int count = deal.LegalPlays(*list);
    PyObject* plays = PyList_New(count);
    if (plays == nullptr)
        throw py::error_already_set();
    for (int i = 0; i < count; ++i)
        PyList_SET_ITEM(plays, i, CardList(list->Cards(i), list->Size(i)).release().ptr());
    return py::reinterpret_steal<py::list>(plays);
}

py::list LegalBidsOf(const CDeal& deal) {
    int bids[kTopBid + 1];
    return CardList(bids, deal.LegalBids(bids));
}

int CheckPlayOf(const CDeal& deal, py::handle cards) {
    int row[kRowSlots];
    ReadPlay(cards, row);
    return deal.CheckPlay(row);
}

py::tuple ScoresOf(const CDeal& deal) { return py::make_tuple(deal.Score(0), deal.Score(1), deal.Score(2)); }

py::list HistoryOf(const std::vector<CDealStep>& steps) {
    py::list history;
    for (const CDealStep& step : steps) {
        if (step.IsBid())
            history.append(py::make_tuple("bid", step.m_nSeat, step.m_nBid));
        else
            history.append(py::make_tuple("play", step.m_nSeat, RowList(step.m_aCards)));
    }
    return history;
}

py::list BidsOf(const std::vector<CDealStep>& steps) {
    py::list bids;
    for (const CDealStep& step : steps)
        if (step.IsBid())
            bids.append(py::make_tuple(step.m_nSeat, step.m_nBid));
    return bids;
}

py::list PlaysOf(const std::vector<CDealStep>& steps) {
    py::list plays;
    for (const CDealStep& step : steps)
        if (!step.IsBid())
            plays.append(py::make_tuple(step.m_nSeat, RowList(step.m_aCards)));
    return plays;
}

py::list PlayedOf(const CPlayedCards& played, int seat) {
    CheckSeat(seat);
    py::list cards;
    for (int c = 0; c < kPackSize; ++c)
        if (played.m_aPlayed[seat][c])
            cards.append(c);
    return cards;
}

py::list ObservationList(const int* values) { return CardList(values, kObservationSize); }

// The steps a deal or a seat's view has taken, in order.
template <class T> std::vector<CDealStep> StepsOf(const T& t) {
    std::vector<CDealStep> steps;
    for (int i = 0; i < t.StepCount(); ++i)
        steps.push_back(t.Step(i));
    return steps;
}

// The deal's properties that read alike on a deal and on a seat's view: `T` has Deal(), StepCount(),
// Step(i) and Played().
template <class T, class Class> void DefineDealQuestions(Class& cls) {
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

// ---- A seat's view ------------------------------------------------------------------------------------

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

// ---- A deal -------------------------------------------------------------------------------------------

std::uint32_t FreshSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

void GeneratedDeal(std::uint32_t seed, int number, int* cards) {
    int set[kDealsPerSet][kPackSize];
    CDealRandom random(seed);
    ShuffleDealSet(random, set);
    std::copy(set[number - 1], set[number - 1] + kPackSize, cards);
}

std::unique_ptr<CDealInPlay> MakeDeal(py::object cards, std::optional<std::uint32_t> seed,
                                      std::optional<int> firstBidder, int number) {
    if (!cards.is_none() && seed)
        throw py::value_error("give the cards or a seed, not both");
    if (number < 1 || number > kDealsPerSet)
        throw py::value_error("deal_number is 1..9, not " + std::to_string(number));
    if (firstBidder)
        CheckSeat(*firstBidder);
    int dealt[kPackSize];
    if (!cards.is_none())
        ReadDeal(cards, dealt);
    else
        GeneratedDeal(seed ? *seed : FreshSeed(), number, dealt);
    auto deal = std::make_unique<CDealInPlay>();
    deal->Start(dealt, firstBidder ? *firstBidder : FirstBidder(number));
    return deal;
}

void BidOn(CDealInPlay& deal, int bid, std::optional<int> seat) {
    CheckTurn(deal.m_deal, seat, g_pIllegalBid);
    if (deal.Bid(bid) == kStepRefused)
        RaiseRefusedBid(deal.m_deal, bid);
}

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
    py::list steps;
    for (const CDealStep& step : deal.m_vSteps)
        steps.append(step.IsBid() ? py::object(py::int_(step.m_nBid)) : py::object(RowList(step.m_aCards)));
    return py::make_tuple(CardList(deal.m_aDealt, kPackSize), deal.m_nFirstBidder, steps);
}

std::unique_ptr<CDealInPlay> DealFromState(const py::tuple& state) {
    if (state.size() != 3)
        throw py::value_error("not the state of a Deal");
    auto deal = MakeDeal(state[0], std::nullopt, state[1].cast<int>(), 1);
    for (py::handle step : state[2].cast<py::list>()) {
        if (PyLong_Check(step.ptr()))
            BidOn(*deal, step.cast<int>(), std::nullopt);
        else
            PlayOn(*deal, step, std::nullopt);
    }
    return deal;
}

// ---- A record's game ----------------------------------------------------------------------------------

std::unique_ptr<CDealInPlay> ReplayGame(const CGameRecord& record, std::optional<int> steps) {
    if (steps && *steps < 0)
        throw py::value_error("steps is 0 or more, not " + std::to_string(*steps));
    auto deal = std::make_unique<CDealInPlay>();
    deal->Start(record.m_aDeal, FirstBidder(record.m_nDeal));
    std::size_t taken = 0;
    const std::size_t most = steps ? static_cast<std::size_t>(*steps) : static_cast<std::size_t>(-1);
    std::string why;
    const bool whole = ReplayRecord(
        record,
        [&](const CReplayStep& step, const CDeal&, const CDeal& after) {
            if ((step.m_nKind != kReplayBid && step.m_nKind != kReplayPlay) || taken >= most)
                return;
            deal->m_deal = after;
            deal->NoteStep(step.m_nSeat, step.m_nKind == kReplayBid ? step.m_nBid : -1,
                           step.m_nKind == kReplayPlay ? step.m_pCards : nullptr);
            ++taken;
        },
        why);
    if (!whole)
        throw py::value_error("the game does not replay: " + why);
    return deal;
}

CGameRecord ParseLine(const std::string& line, int number) {
    CGameRecord record;
    std::string why;
    if (!ParseRecordLine(line, record, why))
        throw py::value_error(why);
    record.m_nLine = number;
    return record;
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The card rules and the deal model of the Karvelon referee, bound for Python.";

    g_pIllegalPlay = PyErr_NewExceptionWithDoc(
        "karvelon.IllegalPlay",
        "A play the rules refuse, or a play out of turn. `code` is the validation code (1 no hand type, "
        "2 a card not in the hand, 3 another type than the play to beat, 4 another number of cards, 5 too "
        "low, 6 a pass where none is allowed), or -1 for a play outside the play or by a seat whose turn "
        "it is not. Nothing changed.",
        PyExc_ValueError, nullptr);
    g_pIllegalBid = PyErr_NewExceptionWithDoc(
        "karvelon.IllegalBid",
        "A bid outside 0..3, outside the auction, or by a seat whose turn it is not. `code` is -1. "
        "Nothing changed.",
        PyExc_ValueError, nullptr);
    if (g_pIllegalPlay == nullptr || g_pIllegalBid == nullptr)
        throw py::error_already_set();
    m.add_object("IllegalPlay", py::handle(g_pIllegalPlay));
    m.add_object("IllegalBid", py::handle(g_pIllegalBid));

    m.attr("SEATS") = py::make_tuple("West", "South", "East");
    m.attr("OBSERVATION_SIZE") = static_cast<int>(kObservationSize);
    py::list layout;
    for (int i = 0; i < kObservationPartCount; ++i)
        layout.append(py::make_tuple(kObservationParts[i].m_szName, kObservationParts[i].m_nStart,
                                     kObservationParts[i].m_nLength));
    m.attr("OBSERVATION_LAYOUT") = layout;

    // ---- The card rules ----
    m.def(
        "_classify",
        [](py::handle cards) {
            int row[kRowSlots];
            ReadCards(cards, row, kMaxCards, "the cards", true);
            const int type = ClassifyHand(row);
            return py::make_tuple(type,
                                  type >= 0 ? py::object(py::int_(KeyRank(row))) : py::object(py::none()));
        },
        py::arg("cards"));
    m.def(
        "check_play",
        [](py::handle cards, py::handle hand, py::handle toBeat) {
            int play[kRowSlots], held[kRowSlots], beat[kRowSlots];
            ReadPlay(cards, play);
            ReadCards(hand, held, kMaxCards, "the hand", true);
            const int beatCount = ReadCards(toBeat, beat, kMaxCards, "the play to beat", true);
            CPlayToBeat state;
            if (beatCount > 0) {
                if (ClassifyHand(beat) <= kPass)
                    throw py::value_error("the play to beat, " + CardsText(beat) + ", is no hand type");
                RecordPlayToBeat(beat, state);
            }
            return ValidatePlay(play, held, beatCount > 0 ? 1 : 0, state);
        },
        py::arg("cards"), py::arg("hand"), py::arg("to_beat"),
        "The validation code of playing `cards` from `hand` against `to_beat`, the cards of the play to beat "
        "([] for a free lead, where any hand type goes but a pass does not): 0 accepted, 1 the cards form no "
        "hand type, 2 a card is not in the hand (a code given twice needs two cards), 3 not the type of the "
        "play to beat, 4 not its number of cards, 5 too low, 6 a pass where none is allowed.");
    m.def(
        "_first_bidder",
        [](int number) {
            if (number < 1)
                throw py::value_error("deals are numbered from 1, not " + std::to_string(number));
            return FirstBidder(number);
        },
        py::arg("deal_number"));
    m.def("card_name", &CardName, py::arg("code"),
          "The card's name as records show it: \"3♣\" ... \"2♠\", \"BJ\", \"RJ\".");
    m.def(
        "deal_set",
        [](std::uint32_t seed) {
            int set[kDealsPerSet][kPackSize];
            CDealRandom random(seed);
            ShuffleDealSet(random, set);
            py::list deals;
            for (const auto& deal : set)
                deals.append(CardList(deal, kPackSize));
            return deals;
        },
        py::arg("seed"),
        "The nine deals of the set seeded `seed`, as karvelon-match --seed generates them: each 54 codes, "
        "West's 17, South's 17, East's 17, the 3 leftover.");

    // ---- A deal ----
    py::class_<CDealInPlay> deal(m, "Deal", R"(A deal in progress on the referee's deal model.

Deal(cards=None, seed=None, first_bidder=None, deal_number=1)

cards: the 54 codes in the deal set's order (West's 17, South's 17, East's 17, the 3 leftover).
seed: deal `deal_number` (1..9) of the set karvelon-match generates with --seed `seed`.
Neither: a fresh random deal. first_bidder: the seat that bids first; by default the runner's for
`deal_number`, which is West (0) for deal 1.

Seats are 0 West, 1 South, 2 East. Steps: bid(n) in the auction, play(cards) in the play, a pass as
play([]). A refused step raises IllegalBid or IllegalPlay and changes nothing.)");
    deal.def(py::init(&MakeDeal), py::arg("cards") = py::none(), py::arg("seed") = py::none(),
             py::arg("first_bidder") = py::none(), py::arg("deal_number") = 1);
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
                CSeatView view;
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
            return std::string("<karvelon.Deal ") + kPhaseNames[d.m_deal.Phase()] + ", " +
                   std::to_string(d.m_vSteps.size()) + " steps, " +
                   (d.m_deal.IsOver()
                        ? std::string("scores ") + py::repr(ScoresOf(d.m_deal)).cast<std::string>()
                        : SeatName(d.m_deal.Turn()) + std::string(" to act")) +
                   ">";
        });
    deal.attr("__module__") = "karvelon";

    // ---- A seat's view ----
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

    // ---- The match record ----
    py::class_<CRecordFault> fault(m, "RecordFault",
                                   "How a recorded game ended when it did not end at the table.");
    fault
        .def_property_readonly(
            "kind", [](const CRecordFault& f) { return FaultKindName(f.m_nKind); },
            "\"bid\", \"play\", \"timeout\" or \"crash\".")
        .def_property_readonly(
            "seat", [](const CRecordFault& f) { return f.m_nSeat; }, "The seat at fault.")
        .def_property_readonly("engine", [](const CRecordFault& f) { return f.m_strEngine; })
        .def_property_readonly(
            "detail", [](const CRecordFault& f) { return f.m_strDetail; },
            "\"Error N\" for a refused play, the console's text for a bid, what happened otherwise.")
        .def_property_readonly(
            "reply",
            [](const CRecordFault& f) {
                return f.m_bReply ? py::object(py::str(f.m_strReply)) : py::object(py::none());
            },
            "The engine's raw reply, when there was one.")
        .def_property_readonly(
            "cards", [](const CRecordFault& f) { return f.m_vCards; },
            "A refused play's cards as read from the reply.")
        .def_property_readonly(
            "code",
            [](const CRecordFault& f) {
                return f.m_nKind == kPlayFault ? py::object(py::int_(f.m_nCode)) : py::object(py::none());
            },
            "A refused play's validation code 1..6; None for other faults.")
        .def("__repr__", [](const CRecordFault& f) {
            return std::string("<karvelon.RecordFault ") + FaultKindName(f.m_nKind) + " by " +
                   SeatName(f.m_nSeat) + ": " + f.m_strDetail + ">";
        });
    fault.attr("__module__") = "karvelon";

    py::class_<CGameRecord> record(m, "GameRecord", R"(One game of a match record, as karvelon-match writes it
and the record's one reader checks it: every number in its range, and the game replayed under the rules.)");
    record
        .def_property_readonly(
            "line", [](const CGameRecord& r) { return r.m_nLine; },
            "The line of the record file it was read from, from 1; 0 when not read from one.")
        .def_property_readonly(
            "game", [](const CGameRecord& r) { return r.m_nGame; }, "Its index in the match.")
        .def_property_readonly("group", [](const CGameRecord& r) { return r.m_nGroup; })
        .def_property_readonly(
            "set", [](const CGameRecord& r) { return r.m_nSet; }, "The deal set, from 1.")
        .def_property_readonly(
            "deal", [](const CGameRecord& r) { return r.m_nDeal; }, "The deal in its set, 1..9.")
        .def_property_readonly("seating", [](const CGameRecord& r) { return r.m_nSeating; })
        .def_property_readonly(
            "engines",
            [](const CGameRecord& r) {
                return py::make_tuple(r.m_aEngines[0], r.m_aEngines[1], r.m_aEngines[2]);
            },
            "The engines at West, South and East.")
        .def_property_readonly(
            "cards", [](const CGameRecord& r) { return CardList(r.m_aDeal, kPackSize); },
            "The 54 codes as dealt, in the deal set's order.")
        .def_property_readonly(
            "bids",
            [](const CGameRecord& r) {
                py::list bids;
                for (const CRecordBid& b : r.m_vBids)
                    bids.append(py::make_tuple(b.m_nSeat, b.m_nBid));
                return bids;
            },
            "The bids as (seat, bid).")
        .def_property_readonly("declarer", [](const CGameRecord& r) { return IntOrNone(r.m_nDeclarer); })
        .def_property_readonly(
            "bid", [](const CGameRecord& r) { return IntOrNone(r.m_nBid); },
            "The winning bid; None when the auction was void or not finished.")
        .def_property_readonly(
            "plays",
            [](const CGameRecord& r) {
                py::list plays;
                for (const CRecordPlay& p : r.m_vPlays)
                    plays.append(py::make_tuple(p.m_nSeat, RowList(p.m_aCards)));
                return plays;
            },
            "The plays and passes as (seat, cards), in the order of each reply; a pass as [].")
        .def_property_readonly("bombs", [](const CGameRecord& r) { return r.m_nBombs; })
        .def_property_readonly("rocket", [](const CGameRecord& r) { return r.m_nRocket; })
        .def_property_readonly(
            "springs",
            [](const CGameRecord& r) { return py::make_tuple(r.m_nDeclarerSpring, r.m_nDefenderSpring); })
        .def_property_readonly(
            "scores",
            [](const CGameRecord& r) {
                return py::make_tuple(r.m_aScores[0], r.m_aScores[1], r.m_aScores[2]);
            },
            "What the game brought West, South and East; a fault's penalty and bonuses included.")
        .def_property_readonly(
            "fault",
            [](const CGameRecord& r) { return r.HasFault() ? py::cast(r.m_fault) : py::object(py::none()); },
            "A RecordFault when the game ended in one, else None.")
        .def(
            "replay", [](const CGameRecord& r, std::optional<int> steps) { return ReplayGame(r, steps); },
            py::arg("steps") = py::none(),
            "The game as a Deal after its first `steps` bids and plays (all of them by default). A game "
            "that ended in a fault stops before the faulty step.")
        .def(
            "to_line", [](const CGameRecord& r) { return FormatRecordLine(r); },
            "The game's line in the record format, ended by a line feed.")
        .def("__repr__", [](const CGameRecord& r) {
            return "<karvelon.GameRecord game " + std::to_string(r.m_nGame) + ", set " +
                   std::to_string(r.m_nSet) + ", deal " + std::to_string(r.m_nDeal) + ", scores " +
                   py::repr(py::make_tuple(r.m_aScores[0], r.m_aScores[1], r.m_aScores[2]))
                       .cast<std::string>() +
                   ">";
        });
    record.attr("__module__") = "karvelon";

    m.def("_parse_record_line", &ParseLine, py::arg("line"), py::arg("number") = 0);

    // ---- The simulator ----
    auto simulateSetUp = [](const std::vector<std::string>& players, std::optional<std::uint32_t> seed,
                            CSimulation& simulation) {
        if (players.size() != kSeats)
            throw py::value_error("name three players, for West, South and East");
        for (int s = 0; s < kSeats; ++s) {
            simulation.m_aPlayers[s] = PlayerNamed(players[s]);
            if (simulation.m_aPlayers[s] < 0)
                throw py::value_error("a player is \"random\" or \"sample\", not \"" + players[s] + "\"");
        }
        simulation.m_nSeed = seed ? *seed : FreshSeed();
    };
    m.def(
        "_simulate",
        [simulateSetUp](int n, const std::vector<std::string>& players, std::optional<std::uint32_t> seed,
                        bool records) {
            if (n < 0)
                throw py::value_error("n is 0 or more");
            CSimulation simulation;
            simulateSetUp(players, seed, simulation);
            simulation.m_bRecords = records;
            {
                py::gil_scoped_release release;
                SimulateDeals(n, simulation);
            }
            py::list scores;
            for (const auto& s : simulation.m_vScores)
                scores.append(py::make_tuple(s[0], s[1], s[2]));
            if (!records)
                return py::object(scores);
            return py::object(py::make_tuple(scores, py::cast(std::move(simulation.m_vRecords))));
        },
        py::arg("n"), py::arg("players"), py::arg("seed") = py::none(), py::arg("records") = false);
    m.def(
        "_time_simulate",
        [simulateSetUp](int n, const std::vector<std::string>& players, std::uint32_t seed) {
            CSimulation simulation;
            simulateSetUp(players, seed, simulation);
            py::gil_scoped_release release;
            const auto start = std::chrono::steady_clock::now();
            SimulateDeals(n, simulation);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            return std::make_pair(simulation.m_nSteps, elapsed.count());
        },
        py::arg("n"), py::arg("players"), py::arg("seed"),
        "Times simulate(n, players, seed) in C++: (steps taken, seconds).");
}
