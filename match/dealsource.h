// The deal sets a match plays: read from the file the options name, or generated from their seed.
#pragma once

#include "deals/dealset.h"
#include "match/options.h"

#include <string>
#include <vector>

// Reads the deal sets the options name (a --deals file may hold several sets); false with `error` holding
// what the console would say of the file or key, and where. Sets generated from a seed are left out
// (`sets` stays empty): they are made as their games are set up, so a million of them cost no memory.
bool LoadDealSets(const CRunOptions& options, std::vector<DealSetCodes>& sets, std::string& error);
// Set `set` (from 1) of the sets generated from `seed`: seeded seed + set - 1.
void MakeDealSet(quint32 seed, int set, DealSetCodes& codes);
