// A match record as the viewer opens it: the games of a record file read line by line with the record's
// one reader (match/record.h), as far as the file is whole, stopping at the first line that is cut off or
// is not a game the runner could have written, saying where and why.
#pragma once

#include "match/record.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct CMatchRecord {
    QString m_strPath;
    bool m_bOpened = false; // the file could be read at all
    std::vector<CGameRecord> m_vGames;
    // Where reading stopped before the end of the file: the line (from 1) and why; 0 when it read to the
    // end.
    int m_nStopLine = 0;
    QString m_strStop;
};

// Reads one line of a record (without its line end) into `game`; false with the reason when it is not a
// game of a match record, or its game does not replay under the rules as written.
bool ParseGameLine(const QByteArray& line, CGameRecord& game, QString& why);

// Reads a whole record from its text, as far as it is whole.
CMatchRecord ReadMatchText(const QByteArray& text);
// Reads a record file; a file that cannot be read gives no games and says so.
CMatchRecord ReadMatchRecord(const QString& path);

// The score an engine took in a game: the sum over the seats it held.
int EngineScore(const CGameRecord& game, const std::string& engine);
