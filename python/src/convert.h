// The conversions between Python objects and the rules' cards, rows, seats and optional ints, and the seed
// of a call given none.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace py = pybind11;

// Raises ValueError for a seat other than 0, 1 or 2.
void CheckSeat(int seat);

// The int argument `name`: any Python int (or object with __index__), however large, in low..high.
// TypeError for anything else; ValueError naming the argument and its range outside it, where pybind11's
// own conversion would refuse it as an incompatible argument without saying which.
long long ReadWhole(py::handle value, const char* name, long long low, long long high);
// A seed argument, as the runner's --seed: 0..2^32-1; None draws a fresh one.
std::uint32_t ReadSeed(py::handle value, const char* name = "seed");

// The codes as a card row: at most 20 cards, -1 after them. The codes are read as a sequence or iterable
// of ints, at most `most` of them, each 0..53, and a code given twice stays twice unless `once`; `what`
// names the cards in an error ("a play"). An iterable is read no further than one item past `most`, so an
// endless one is refused as too long. Returns the count.
int ReadCards(py::handle cards, int* row, int most, const char* what, bool once = false);
// A play: at most 20 codes.
void ReadPlay(py::handle cards, int* row);
// The 54 codes of a deal, each card once.
void ReadDeal(py::handle cards, int* deal);

py::list CardList(const int* cards, int n);
// The cards of a row, up to its first empty slot.
py::list RowList(const int* row);
// A seat, a bid or a rank, None for -1.
py::object IntOrNone(int value);

// A seed from the system, for a deal or a simulation given none.
std::uint32_t FreshSeed();
