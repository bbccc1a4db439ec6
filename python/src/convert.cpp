// The conversions between Python objects and the rules' cards, rows, seats and optional ints, and the seed
// of a call given none.
#include "python/src/convert.h"

#include "record/record.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

namespace {

[[noreturn]] void RaiseTooMany(const char* what, int most, Py_ssize_t given) {
    // An iterable read no further than past `most` says only that it holds more.
    const std::string count = given > most ? std::to_string(given) : "more than " + std::to_string(most);
    throw py::value_error(count + " cards; " + what + " holds at most " + std::to_string(most));
}

// One card code of `what` into codes[n], each 0..53; `seen` notes the codes already taken when `once`.
void ReadCode(PyObject* item, int* codes, int n, const char* what, bool once, bool* seen) {
    long code;
    if (PyLong_Check(item)) {
        code = PyLong_AsLong(item);
    } else {
        py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(item));
        if (!index) {
            PyErr_Clear();
            throw py::type_error(std::string("a card code is an int, not ") + Py_TYPE(item)->tp_name);
        }
        code = PyLong_AsLong(index.ptr());
    }
    // Too large for a long: out of range like any other.
    if (code == -1 && PyErr_Occurred())
        PyErr_Clear();
    if (code < 0 || code >= kPackSize)
        throw py::value_error(std::string(what) + ": card codes are 0..53, not " +
                              py::repr(item).cast<std::string>());
    if (once && seen[code])
        throw py::value_error(std::string(what) + " holds the card " + std::to_string(code) + " (" +
                              CardName(static_cast<int>(code)) + ") twice");
    seen[code] = true;
    codes[n] = static_cast<int>(code);
}

// The card codes of `cards`, any sequence or iterable of ints, into `codes`; at most `most` of them, each
// 0..53. A code given twice stays twice unless `once`: in a play the validation answers it. Returns the
// count.
int ReadCodes(py::handle cards, int* codes, int most, const char* what, bool once) {
    bool seen[kPackSize] = {};
    PyObject* object = cards.ptr();
    if (PyList_Check(object) || PyTuple_Check(object)) {
        const Py_ssize_t n = PySequence_Fast_GET_SIZE(object);
        if (n > most)
            RaiseTooMany(what, most, n);
        // An item's __index__ may change the list: each is held while it is read, and the size looked at
        // again before the next.
        int count = 0;
        for (; count < PySequence_Fast_GET_SIZE(object) && count < most; ++count) {
            py::object item = py::reinterpret_borrow<py::object>(PySequence_Fast_ITEMS(object)[count]);
            ReadCode(item.ptr(), codes, count, what, once, seen);
        }
        return count;
    }
    // A sized iterable too long is refused by its size; any other is read one past its bound at most.
    const Py_ssize_t size = PyObject_Size(object);
    if (size < 0)
        PyErr_Clear();
    else if (size > most)
        RaiseTooMany(what, most, size);
    py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(object));
    if (!iterator) {
        PyErr_Clear();
        throw py::type_error(std::string("cards are a sequence of card codes, not ") +
                             Py_TYPE(object)->tp_name);
    }
    int n = 0;
    for (;;) {
        py::object item = py::reinterpret_steal<py::object>(PyIter_Next(iterator.ptr()));
        if (!item) {
            if (PyErr_Occurred())
                throw py::error_already_set();
            return n;
        }
        if (n == most)
            RaiseTooMany(what, most, -1);
        ReadCode(item.ptr(), codes, n++, what, once, seen);
    }
}

// The value of an int argument; `overflow` says when it is too large for a long long either way.
long long IntOf(py::handle value, const char* name, int& overflow) {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " is an int, not " + Py_TYPE(value.ptr())->tp_name);
    }
    return PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
}

// An int given, as a message shows it; one too large to show is not shown.
std::string Given(long long n, int overflow) {
    return overflow == 0 ? std::to_string(n) : overflow > 0 ? "one that large" : "one that low";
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

long long ReadWhole(py::handle value, const char* name, long long low, long long high) {
    int overflow = 0;
    const long long n = IntOf(value, name, overflow);
    if (overflow == 0 && n >= low && n <= high)
        return n;
    const std::string range = high == LLONG_MAX ? std::to_string(low) + " or more"
                                                : std::to_string(low) + ".." + std::to_string(high);
    throw py::value_error(std::string(name) + " is " + range + ", not " + Given(n, overflow));
}

std::uint32_t ReadSeed(py::handle value, const char* name) {
    if (value.is_none())
        return FreshSeed();
    return static_cast<std::uint32_t>(ReadWhole(value, name, 0, UINT32_MAX));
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
