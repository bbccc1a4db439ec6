// A match record as the viewer opens it: the games of a record file read line by line with the record's
// one reader (record/recordfile.h) and checked against their header as every reader checks them
// (match/recordcheck.h), as far as the file is whole, stopping at the first line that is cut off, too
// long, or not a game of the match the runner could have written, saying where and why. A record that
// grows (a match still running) is read on from where reading left off.
#pragma once

#include "match/recordcheck.h"
#include "record/recordfile.h"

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

    // How far the file has been taken (the bytes of whole lines), to read on when it grows. A last line
    // without its line end is still being written: it stays to be read again, and a game on it is kept
    // only until then (m_bTailGame). A whole line that is no game stops reading for good (m_bStuck); a
    // cut-off last line does not.
    CRecordReader m_reader;
    CRecordCheck m_check;
    qint64 m_nBytes = 0;
    bool m_bTailGame = false;
    bool m_bStuck = false;
};

// Reads one line of a record (without its line end) into `game`; false with the reason when it is not a
// game of a match record, or its game does not replay under the rules as written.
bool ParseGameLine(const QByteArray& line, CGameRecord& game, QString& why);

// Reads a whole record from its text, as far as it is whole.
CMatchRecord ReadMatchText(const QByteArray& text);
// Reads on: `more` is the text from m_nBytes on. Returns how many of the games read before are kept,
// which is all of them unless a game on a last line without its line end was taken back.
int ReadMoreMatchText(CMatchRecord& record, const QByteArray& more);
// Reads a record file; a file that cannot be read gives no games and says so.
CMatchRecord ReadMatchRecord(const QString& path);

// What reading on found: CRecordReader's kRecordSame, kRecordGrew (games may have been added, or the
// last one taken back) or kRecordReplaced (it must be read afresh).
using RecordGrowth = CRecordReader::Growth;
inline constexpr int kRecordSame = CRecordReader::kRecordSame;
inline constexpr int kRecordGrew = CRecordReader::kRecordGrew;
inline constexpr int kRecordReplaced = CRecordReader::kRecordReplaced;
// Reads on from the record's file as far as it has grown. `kept` receives how many of the games read
// before are kept (see ReadMoreMatchText).
int ReadMoreMatchRecord(CMatchRecord& record, int& kept);

// The score an engine took in a game: the sum over the seats it held.
int EngineScore(const CGameRecord& game, const std::string& engine);
