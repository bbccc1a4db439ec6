// The deal sets a match plays: read from the file the options name, or generated from their seed.
#pragma once

#include "deals/dealset.h"
#include "match/options.h"

#include <string>
#include <vector>

// Reads or generates the deal sets the options name (a --deals file may hold several sets); false with
// `error` holding what the console would say of the file or key, and where.
bool LoadDealSets(const CRunOptions& options, std::vector<DealSetCodes>& sets, std::string& error);
