// Record files as --resume and standings read them: every line a header or a game, read with the
// record's one reader, which replays each game under the rules; and the standings of one match's records,
// with no game counted twice and the games still missing counted.
#pragma once

#include "match/header.h"
#include "match/record.h"
#include "match/standings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

struct CRecordLine {
    int m_nLine = 0; // from 1
    bool m_bHeader = false;
    CMatchHeader m_header; // a header line's
    CGameRecord m_game;    // a game line's
    std::string m_strText; // the line as written, with its end
};

// Called for each line; false, with `error` set, stops the reading.
using RecordVisit = std::function<bool(const CRecordLine& line, std::string& error)>;

// Reads the record at `path` line by line. A last line without its end (a run stopped while writing it)
// is not read. False with "PATH, line N: why" for a line that is neither a header nor a game, and
// "PATH: ..." for a file that cannot be read; `whole` gets the bytes that are whole lines.
bool ReadRecordFile(const QString& path, const RecordVisit& visit, std::string& error,
                    qint64* whole = nullptr);

// The standings of the records at `paths`. Refused: a game index twice (naming the file and line of
// both), and records of different matches unless `mixed`. For records with a header the standings also
// say how many games of the match are missing, and which shards.
bool ReadStandings(const QStringList& paths, bool mixed, CStandings& standings, std::string& error);

// Rewrites the record at `path` in game order, its header first, through a new file that replaces it at
// once, when it is not in that order already; false with `error` when that fails (the record stays).
bool SortRecord(const QString& path, std::string& error);
