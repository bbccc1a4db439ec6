// Faults in a game's record.
#include "match/faults.h"

#include "match/table.h"
#include "rules/deal.h"

#include <algorithm>

// Resets the whole record before copying in the setup's game numbers, engine names by seat and
// deal, so nothing of an earlier game stays.
void BeginRecord(const CGameSetup& setup, CGameRecord& record) {
    record = CGameRecord{};
    record.m_nGame = setup.m_nGame;
    record.m_nGroup = setup.m_nGroup;
    record.m_nSet = setup.m_nSet;
    record.m_nDeal = setup.m_nDeal;
    record.m_nSeating = setup.m_nSeating;
    for (int s = 0; s < kSeats; ++s)
        record.m_aEngines[s] = setup.m_aSeats[s].m_strName;
    std::copy(setup.m_pDeal, setup.m_pDeal + kPackSize, record.m_aDeal);
    record.m_bThinkTimes = true;
}

// Keeps at most one fault per seat, sorted by seat: m_fault holds the lowest and m_vMoreFaults the
// rest. A seat that already has a fault gets that fault back unchanged, and the new kind and
// detail are dropped. For example, with a fault at seat 2, adding seat 0 makes it m_fault and
// moves seat 2 to the front of m_vMoreFaults.
CRecordFault& AddFault(CGameRecord& record, int seat, int kind, const std::string& detail) {
    for (int i = 0; i < record.FaultCount(); ++i)
        if (record.FaultAt(i).m_nSeat == seat)
            return i == 0 ? record.m_fault : record.m_vMoreFaults[i - 1];
    CRecordFault fault;
    fault.m_nKind = kind;
    fault.m_nSeat = seat;
    fault.m_strEngine = record.m_aEngines[seat];
    fault.m_strDetail = detail;
    if (!record.HasFault()) {
        record.m_fault = fault;
        return record.m_fault;
    }
    if (seat < record.m_fault.m_nSeat) {
        record.m_vMoreFaults.insert(record.m_vMoreFaults.begin(), record.m_fault);
        record.m_fault = fault;
        return record.m_fault;
    }
    auto at = std::find_if(record.m_vMoreFaults.begin(), record.m_vMoreFaults.end(),
                           [&](const CRecordFault& f) { return f.m_nSeat > seat; });
    return *record.m_vMoreFaults.insert(at, fault);
}

// For example, faults at seats 0 and 2 give the mask 0b101.
unsigned FaultySeats(const CGameRecord& record) {
    unsigned seats = 0;
    for (int i = 0; i < record.FaultCount(); ++i)
        seats |= 1u << record.FaultAt(i).m_nSeat;
    return seats;
}

// Strips trailing line ends, so "bid\r\n" becomes "bid".
std::string LineName(const char* line) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

// The springs come from the deal alone, since no game was played. Only seats with a detail are
// faulted, and the scores are worked out after every fault is added.
void RecordWithdrawn(const CGameSetup& setup, const std::string (&details)[kSeats], CGameRecord& record) {
    BeginRecord(setup, record);
    CDeal deal;
    deal.Deal(setup.m_pDeal, FirstBidder(setup.m_nDeal));
    record.m_nDeclarerSpring = deal.DeclarerSpring();
    record.m_nDefenderSpring = deal.DefenderSpring();
    for (int s = 0; s < kSeats; ++s)
        if (!details[s].empty())
            AddFault(record, s, kWithdrawnFault, details[s]);
    for (int s = 0; s < kSeats; ++s)
        record.m_aScores[s] = FaultScore(record, s);
}
