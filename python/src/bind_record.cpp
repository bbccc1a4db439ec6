// The match record bound for Python: a recorded game, its fault, its replay as a deal, a record line read.
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/dealstate.h"
#include "record/record.h"

#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

namespace {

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

void BindRecord(py::module_& m) {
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
}
