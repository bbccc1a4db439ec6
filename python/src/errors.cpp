// The exceptions of refused steps, IllegalPlay and IllegalBid, and the helpers that raise them.
#include "python/src/errors.h"

#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "record/record.h"
#include "rules/texts.h"

// Both are null until BindErrors runs, and RaiseStep builds its exception from the type it is
// given, so any raise needs BindErrors to have run first.
PyObject* g_pIllegalPlay = nullptr;
PyObject* g_pIllegalBid = nullptr;

namespace {

// Describes the phase in which no step of the asked kind can be taken; any phase other than the
// auction, the play or over is reported as void.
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

} // namespace

// The exception object is built first so that `code` can be set on it, then set as the pending
// Python error before error_already_set is thrown, so the caller in Python receives that very
// object with its code.
[[noreturn]] void RaiseStep(PyObject* type, const std::string& message, int code) {
    py::object error = py::reinterpret_borrow<py::object>(type)(message);
    error.attr("code") = code;
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

// With no seat nothing is checked. A seat that is not the one to act is refused only while the
// deal goes on; once it is over any seat passes here and the step itself decides. The seat goes
// through CheckSeat before it is compared.
void CheckTurn(const CDeal& deal, std::optional<int> seat, PyObject* type) {
    if (!seat)
        return;
    CheckSeat(*seat);
    if (*seat != deal.Turn() && !deal.IsOver())
        RaiseStep(type,
                  std::string("it is ") + SeatName(deal.Turn()) + "'s turn, not " + SeatName(*seat) + "'s",
                  kStepRefused);
}

// kStepRefused means the deal is not in the play, so only the phase is named; any other code is a
// validation code, given with its text, its meaning, the seat to act and the row. A row whose
// first slot is negative is shown as a pass.
void RaiseRefusedPlay(const CDeal& deal, int code, const int* row) {
    if (code == kStepRefused)
        RaiseStep(g_pIllegalPlay, "no play now: " + NoStepNow(deal), code);
    RaiseStep(g_pIllegalPlay,
              ValidationErrorText(code) + ": " + ValidationMeaning(code) + " (" + SeatName(deal.Turn()) +
                  " plays " + (row[0] < 0 ? std::string("a pass") : CardsText(row)) + ")",
              code);
}

// The phase is tested first, so outside the auction a bid is refused whatever its value; within
// it, a refusal is put down to a value outside 0..3. Both carry kStepRefused.
void RaiseRefusedBid(const CDeal& deal, int bid) {
    if (deal.Phase() != kPhaseAuction)
        RaiseStep(g_pIllegalBid, "no bid now: " + NoStepNow(deal), kStepRefused);
    RaiseStep(g_pIllegalBid, "a bid is 0, 1, 2 or 3, not " + std::to_string(bid), kStepRefused);
}

// Both types derive from ValueError, so Python code catching ValueError catches these too. If
// either cannot be made, the Python error already set is thrown and the module is not built.
void BindErrors(py::module_& m) {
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
}
