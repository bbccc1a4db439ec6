// The exceptions of refused steps, IllegalPlay and IllegalBid, and the helpers that raise them.
#pragma once

#include "rules/deal.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace py = pybind11;

// karvelon.IllegalPlay and karvelon.IllegalBid, made by BindErrors.
extern PyObject* g_pIllegalPlay;
extern PyObject* g_pIllegalBid;

// Raises `type` with `message` and the step's `code` as its attribute code.
[[noreturn]] void RaiseStep(PyObject* type, const std::string& message, int code);
// With `seat`, raises `type` unless it is that seat's turn or the deal is over.
void CheckTurn(const CDeal& deal, std::optional<int> seat, PyObject* type);
// Raises IllegalPlay for the play `row` refused with `code`: its validation code, or kStepRefused outside
// the play.
void RaiseRefusedPlay(const CDeal& deal, int code, const int* row);
// Raises IllegalBid for the refused `bid`: outside the auction, or not 0..3.
void RaiseRefusedBid(const CDeal& deal, int bid);
