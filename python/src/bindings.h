// The binding's parts, each registering one concept on the module karvelon._core; module.cpp calls them in
// the order their types must be known.
#pragma once

#include "python/src/instances.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

// IllegalPlay and IllegalBid.
void BindErrors(py::module_& m);
// SEATS and the observation's size and layout.
void BindObservation(py::module_& m);
// The card rules: classifying, checking a play, first bidders, card names, deal sets.
void BindRules(py::module_& m);
// Deal.
void BindDeal(py::module_& m);
// SeatView.
void BindView(py::module_& m);
// RecordFault, GameRecord and the record line's parser.
void BindRecord(py::module_& m);
// The batch simulation.
void BindSimulate(py::module_& m);
