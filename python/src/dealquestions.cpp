// The questions a deal and a seat's view answer alike, defined once for both Python classes.
#include "python/src/dealquestions.h"

#include "python/src/dealstate.h"

#include <memory>

py::list LegalPlaysOf(const CDeal& deal) {
    // One play list per thread is kept on the heap and reused by every call on that thread;
    // thread_local keeps concurrent threads from filling the same list.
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
    // LegalBids fills the array and returns the count; kTopBid + 1 slots hold every bid
    // 0..kTopBid.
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
    // Scanning codes 0..53 in turn yields the cards in code order, whatever order they were played
    // in.
    for (int c = 0; c < kPackSize; ++c)
        if (played.m_aPlayed[seat][c])
            cards.append(c);
    return cards;
}

py::list ObservationList(const int* values) { return CardList(values, kObservationSize); }
