// The conversions between Python objects and the rules' cards, rows, seats and optional ints, and the seed
// of a call given none.
#include "python/src/convert.h"

#include "record/record.h"

#include <algorithm>
#include <random>
#include <string>

namespace {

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

int CountBefore(const int* row, int slots = kRowSlots) {
    int n = 0;
    while (n < slots && row[n] >= 0)
        ++n;
    return n;
}

} // namespace

void CheckSeat(int seat) {
    if (seat < 0 || seat >= kSeats)
        throw py::value_error("a seat is 0 (West), 1 (South) or 2 (East), not " + std::to_string(seat));
}

int ReadCards(py::handle cards, int* row, int most, const char* what, bool once) {
    const int n = ReadCodes(cards, row, most, what, once);
    std::fill(row + n, row + kRowSlots, kEmpty);
    return n;
}

void ReadPlay(py::handle cards, int* row) { ReadCards(cards, row, kMaxCards, "a play"); }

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

py::list RowList(const int* row) { return CardList(row, CountBefore(row)); }

py::object IntOrNone(int value) { return value >= 0 ? py::object(py::int_(value)) : py::object(py::none()); }

std::uint32_t FreshSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}
