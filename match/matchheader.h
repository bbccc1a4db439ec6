// The record's header of a match the runner plays: the runner's version, its options and engines.
#pragma once

#include "match/options.h"
#include "record/header.h"

// The record's header for a match of these options and their plan, begun now.
CMatchHeader MatchHeader(const CRunOptions& options, const CMatchPlan& plan);
