// One match's records: their standings, with no game counted twice and the games still missing counted;
// and a record put in game order.
#pragma once

#include "record/recordfile.h"
#include "match/standings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The standings of the records at `paths`. Refused: a game index twice (naming the file and line of
// both), and records of different matches unless `mixed`. For records with a header the standings also
// say which games of the match are missing and which shards would hold them, apart from those a decided
// sequential test left unplayed; the verdicts the records hold are in them too.
bool ReadStandings(const QStringList& paths, bool mixed, CStandings& standings, std::string& error);

// Rewrites the record at `path` in game order, its header first and a verdict last, through a new file that
// replaces it at once, when it is not in that order already; false with `error` when that fails (the record
// stays).
bool SortRecord(const QString& path, std::string& error);
