// The faults of a game as its record keeps them: every faulty seat charged, one fault a seat, in seat
// order; and the record of a game not played because engines were withdrawn.
#pragma once

#include "record/record.h"

#include <string>

struct CGameSetup;

// The game's record as far as its setup tells: which game, who sits where, the cards.
void BeginRecord(const CGameSetup& setup, CGameRecord& record);
// Enters a fault of `seat` among the record's faults, kept in seat order with one fault a seat; the
// seat's fault, new or already there.
CRecordFault& AddFault(CGameRecord& record, int seat, int kind, const std::string& detail);
// The seats with a fault in the record, as a mask.
unsigned FaultySeats(const CGameRecord& record);
// A line as a fault's detail names it: without its line break.
std::string LineName(const char* line);

// The record of a game not played because engines were withdrawn: each seat with a detail in `details`
// (an empty one: not withdrawn) is charged a withdrawn fault, as a timeout is charged, and nobody is
// started.
void RecordWithdrawn(const CGameSetup& setup, const std::string (&details)[kSeats], CGameRecord& record);
