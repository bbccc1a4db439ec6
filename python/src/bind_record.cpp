// The match record bound for Python: a recorded game, its fault, its replay as a deal, a record line read.
#include "match/recordcheck.h"
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/dealstate.h"
#include "record/record.h"

#include <QFile>

#include <pybind11/stl.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>

namespace {

// Rebuilds a recorded game as a live Deal. It starts from the record's cards and the default
// bidder for its deal number, then lets ReplayRecord walk every step. Only bids and plays are
// counted, and each one copies the model's state after that step into the Deal. After `most` steps
// the rest are skipped, but the replay still runs to the end. So a record that does not replay
// raises even for steps=0.
std::unique_ptr<CDealInPlay> ReplayGame(const CGameRecord& record, py::handle steps) {
    // With no `steps` given, the limit is the largest size_t, which means no limit at all.
    const std::size_t most = steps.is_none()
                                 ? static_cast<std::size_t>(-1)
                                 : static_cast<std::size_t>(ReadWhole(steps, "steps", 0, LLONG_MAX));
    auto deal = std::make_unique<CDealInPlay>();
    deal->Start(record.m_aDeal, FirstBidder(record.m_nDeal));
    std::size_t taken = 0;
    std::string why;
    const bool whole = ReplayRecord(
        record,
        [&](const CReplayStep& step, const CDeal&, const CDeal& after) {
            // Steps of other kinds are not bids or plays and never count. Once `taken` reaches
            // `most`, the Deal stays frozen at that point. For example, steps=2 stops right after
            // the second bid.
            if ((step.m_nKind != kReplayBid && step.m_nKind != kReplayPlay) || taken >= most)
                return;
            // The deal model is copied from the replay instead of calling Bid or Play again.
            // NoteStep then appends the step so that the Deal's steps, and so its pickled state,
            // match its model.
            deal->m_deal = after;
            deal->NoteStep(step.m_nSeat, step.m_nKind == kReplayBid ? step.m_nBid : -1,
                           step.m_nKind == kReplayPlay ? step.m_pCards : nullptr);
            ++taken;
        },
        why);
    // `why` holds ReplayRecord's reason and becomes the ValueError's message.
    if (!whole)
        throw py::value_error("the game does not replay: " + why);
    return deal;
}

// A parse failure becomes a ValueError with the parser's own reason. On success the line number is
// stamped on afterwards, and it is 0 when the caller gives none.
CGameRecord ParseLine(const std::string& line, int number) {
    CGameRecord record;
    std::string why;
    if (!ParseRecordLine(line, record, why))
        throw py::value_error(why);
    record.m_nLine = number;
    return record;
}

// How often a long read looks at the interpreter's signals, in lines.
constexpr int kLinesBetweenSignals = 4096;

// The games of the record at `path` as standings read it, through the records' one check (with `strict`
// as standings, without it as standings --mixed): (games, None, 0) when every line holds, else the games
// before the line refused, why, and that line (0 for the file itself).
py::tuple ReadRecord(const py::bytes& path, bool strict) {
    // The path comes in as bytes and is decoded with QFile::decodeName, Qt's local 8-bit file-name
    // decoding, before it reaches the Qt file API.
    const QString file = QFile::decodeName(QByteArray::fromStdString(path.cast<std::string>()));
    // The constructor takes the opposite of `strict`, so strict=False reads the file the lenient
    // way.
    CRecordCheck check(!strict);
    std::vector<CGameRecord> games;
    CRecordFileRead read;
    std::string error;
    bool interrupted = false;
    const bool whole = check.ReadFile(
        file,
        [&](const CRecordLine& line, std::string&) {
            if (line.m_nLine % kLinesBetweenSignals == 0 && PyErr_CheckSignals() != 0) {
                interrupted = true;
                return false;
            }
            // Header and verdict lines are read and checked but are not games, so only the other
            // lines are collected.
            if (!line.m_bHeader && !line.m_bVerdict)
                games.push_back(line.m_game);
            return true;
        },
        error, &read);
    // The Python exception that PyErr_CheckSignals left set, such as KeyboardInterrupt, is raised
    // again as it stands.
    if (interrupted)
        throw py::error_already_set();
    // When the records belong to another match, the message gets a hint about strict=False.
    if (check.OtherMatch())
        error += ": give read_record strict=False to read them all the same";
    py::list out;
    // Each game is moved into its Python object instead of being copied.
    for (CGameRecord& game : games)
        out.append(py::cast(std::move(game)));
    // The error text is returned only when the read did not finish. The stop line comes from the
    // file-read state that ReadFile filled.
    return py::make_tuple(out, whole ? py::object(py::none()) : py::object(py::str(error)), read.m_nStopLine);
}

// A fault as its fields: (kind, seat, engine, detail, reply or None, cards, code).
py::tuple FaultState(const CRecordFault& f) {
    // The code is stored for every fault kind, even though the `code` property shows it only for
    // play faults. That way a round trip keeps the field unchanged.
    return py::make_tuple(FaultKindName(f.m_nKind), f.m_nSeat, f.m_strEngine, f.m_strDetail,
                          f.m_bReply ? py::object(py::str(f.m_strReply)) : py::object(py::none()), f.m_vCards,
                          f.m_nCode);
}

// Rebuilds a fault from its seven fields. Each field is checked the way its range allows: the kind
// by name, the seat 0..kSeats-1, and the code as any int.
CRecordFault FaultFromState(const py::tuple& state) {
    if (state.size() != 7)
        throw py::value_error("not the state of a RecordFault");
    CRecordFault f;
    // An unknown kind name comes back as kNoFault, which is refused just below, because a
    // RecordFault always carries a fault.
    f.m_nKind = FaultKindNamed(state[0].cast<std::string>());
    if (f.m_nKind == kNoFault)
        throw py::value_error("not the state of a RecordFault: no fault kind");
    f.m_nSeat = static_cast<int>(ReadWhole(state[1], "a seat", 0, kSeats - 1));
    f.m_strEngine = state[2].cast<std::string>();
    f.m_strDetail = state[3].cast<std::string>();
    // A None reply keeps m_bReply false, so "no reply" stays different from an empty reply.
    f.m_bReply = !state[4].is_none();
    if (f.m_bReply)
        f.m_strReply = state[4].cast<std::string>();
    f.m_vCards = state[5].cast<std::vector<int>>();
    f.m_nCode = static_cast<int>(ReadWhole(state[6], "code", INT_MIN, INT_MAX));
    return f;
}

// A game as its line, which the record's one reader reads again, and the line of the file it came from.
py::tuple GameState(const CGameRecord& r) { return py::make_tuple(FormatRecordLine(r), r.m_nLine); }

// The game is parsed again from its line by the same reader used for files. An unpickled game
// therefore passes the same checks, and only the stored line number, 0..INT_MAX, is added.
CGameRecord GameFromState(const py::tuple& state) {
    if (state.size() != 2 || !py::isinstance<py::str>(state[0]))
        throw py::value_error("not the state of a GameRecord");
    return ParseLine(state[0].cast<std::string>(), static_cast<int>(ReadWhole(state[1], "line", 0, INT_MAX)));
}

} // namespace

// Registers RecordFault and GameRecord as read-only views of the record types. It also adds the
// two private module functions that parse one line and read a whole file.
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
                // Returns None rather than an empty string when no reply was stored.
                return f.m_bReply ? py::object(py::str(f.m_strReply)) : py::object(py::none());
            },
            "The engine's raw reply, when there was one.")
        .def_property_readonly(
            "cards", [](const CRecordFault& f) { return f.m_vCards; },
            "A refused play's cards as read from the reply.")
        .def_property_readonly(
            "code",
            [](const CRecordFault& f) {
                // m_nCode is shown only for play faults. Every other kind answers None whatever
                // the field holds.
                return f.m_nKind == kPlayFault ? py::object(py::int_(f.m_nCode)) : py::object(py::none());
            },
            "A refused play's validation code 1..6; None for other faults.")
        .def("__copy__", [](const CRecordFault& f) { return CRecordFault(f); })
        .def(
            "__deepcopy__", [](const CRecordFault& f, py::dict) { return CRecordFault(f); }, py::arg("memo"))
        .def(py::pickle(&FaultState, &FaultFromState))
        .def("__repr__", [](const CRecordFault& f) {
            // The repr names the fault's kind, its seat and its detail.
            return std::string("<karvelon.RecordFault ") + FaultKindName(f.m_nKind) + " by " +
                   SeatName(f.m_nSeat) + ": " + f.m_strDetail + ">";
        });
    DefineReduce(fault);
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
                // The engines are returned as a tuple in seat order 0..2.
                return py::make_tuple(r.m_aEngines[0], r.m_aEngines[1], r.m_aEngines[2]);
            },
            "The engines at West, South and East.")
        .def_property_readonly(
            "cards", [](const CGameRecord& r) { return CardList(r.m_aDeal, kPackSize); },
            "The 54 codes as dealt, in the deal set's order.")
        .def_property_readonly(
            "bids",
            [](const CGameRecord& r) {
                // Each recorded bid becomes a (seat, bid) pair in its recorded order.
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
                // Each play becomes (seat, cards). RowList turns a pass row into [].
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
            "replay", [](const CGameRecord& r, py::handle steps) { return ReplayGame(r, steps); },
            py::arg("steps") = py::none(),
            "The game as a Deal after its first `steps` bids and plays (all of them by default). A game "
            "that ended in a fault stops before the faulty step.")
        .def(
            "to_line", [](const CGameRecord& r) { return FormatRecordLine(r); },
            "The game's line in the record format, ended by a line feed.")
        .def("__copy__", [](const CGameRecord& r) { return CGameRecord(r); })
        .def(
            "__deepcopy__", [](const CGameRecord& r, py::dict) { return CGameRecord(r); }, py::arg("memo"))
        .def(py::pickle(&GameState, &GameFromState))
        .def("__repr__", [](const CGameRecord& r) {
            // The repr shows the game, set, deal and the three scores in seat order.
            return "<karvelon.GameRecord game " + std::to_string(r.m_nGame) + ", set " +
                   std::to_string(r.m_nSet) + ", deal " + std::to_string(r.m_nDeal) + ", scores " +
                   py::repr(py::make_tuple(r.m_aScores[0], r.m_aScores[1], r.m_aScores[2]))
                       .cast<std::string>() +
                   ">";
        });
    DefineReduce(record);
    record.attr("__module__") = "karvelon";

    // The underscore names are for the package's own Python code. `number` defaults to 0, meaning
    // not read from a file.
    m.def("_parse_record_line", &ParseLine, py::arg("line"), py::arg("number") = 0);
    m.def("_read_record", &ReadRecord, py::arg("path"), py::arg("strict"));
}
