// Record files: read line by line with the record's one reader, each line a header, a game or the
// sequential test's verdict, and
// followed as they grow while a match still writes them. The runner's resume, the standings, the viewer
// and the live view all walk a record with this.
#pragma once

#include "record/header.h"
#include "record/record.h"
#include "record/verdict.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

// One line of a record file, read.
struct CRecordLine {
    int m_nLine = 0;       // from 1
    bool m_bEnded = true;  // false for a last line without its line end: it may still be being written
    bool m_bBlank = false; // nothing but white space
    bool m_bHeader = false;
    bool m_bVerdict = false;
    bool m_bRead = false; // a whole header, verdict or game; otherwise m_strWhy says why not
    std::string m_strWhy;
    CMatchHeader m_header;    // a header line's
    CRecordVerdict m_verdict; // a verdict line's
    CGameRecord m_game;       // a game line's, with its m_nLine
    std::string m_strText;    // the line as written, with its line end when it has one
};

// Called for each line read; false stops the reading there (the line counts as read).
using RecordLineVisit = std::function<bool(const CRecordLine& line)>;

// A record read line by line, and followed as it grows. Whole lines are read once; a last line without
// its line end is read again at each call, until its end comes. A file shorter than what was read, or
// that differs in its first or last bytes read, has been replaced and must be followed afresh.
class CRecordReader {
public:
    enum Growth : int {
        kRecordSame,     // nothing new
        kRecordGrew,     // lines were read
        kRecordReplaced, // the file is another than the one read so far; nothing was read
        kRecordUnread,   // the file cannot be opened (`Problem()` says why); nothing was read
    };
    // Reads on in the file at `path` from WholeBytes(), as far as it goes now, each line through `visit`.
    int ReadOn(const QString& path, const RecordLineVisit& visit);
    // Reads `text`, the record from WholeBytes() on, each line through `visit`.
    void ReadText(const QByteArray& text, const RecordLineVisit& visit);

    // Why the file could not be opened, after kRecordUnread.
    const QString& Problem() const { return m_strProblem; }
    // The bytes and lines taken so far that are whole lines.
    qint64 WholeBytes() const { return m_nBytes; }
    int WholeLines() const { return m_nLines; }
    // Whether anything was read yet.
    bool Opened() const { return m_bOpen; }

private:
    // Reads one line of the record (its line end included, when it has one); false to stop.
    bool TakeLine(const QByteArray& bytes, const RecordLineVisit& visit);

    QString m_strProblem;
    qint64 m_nBytes = 0;
    int m_nLines = 0;
    bool m_bOpen = false;
    // The first and the last bytes taken, to notice a file replaced by another.
    QByteArray m_headCheck;
    QByteArray m_tailCheck;
};

// Reads one line (its line end may stay) as a header, a verdict or a game of a match record into `line`.
void ReadRecordLine(const std::string& text, CRecordLine& line);

// Reads the whole record at `path` as --resume and standings read it: every whole line a header, a
// verdict or a game, a last line without its end (a run stopped while writing it) left unread. False with
// "PATH, line N: why" for a line that is neither, or "PATH: ..." for a file that cannot be read; `visit` may
// stop the reading with its own `error`. `whole` gets the bytes that are whole lines.
using RecordVisit = std::function<bool(const CRecordLine& line, std::string& error)>;
bool ReadRecordFile(const QString& path, const RecordVisit& visit, std::string& error,
                    qint64* whole = nullptr);
