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

// The longest line a reader takes, its line end included: far above the largest game a match can record
// (a few kilobytes), so a longer line is no line of a record and is refused without being read whole.
inline constexpr qint64 kRecordLineBytes = 1 << 20;
// Why such a line is refused.
extern const char kTextLongLine[];
// Why a last line without its line end is refused by a reader of a finished record.
extern const char kTextCutLine[];
// Why a folder, a device or a pipe is not read as a record.
extern const char kTextFolderRecord[];
extern const char kTextNotRegularRecord[];

// One line of a record file, read.
struct CRecordLine {
    int m_nLine = 0;       // from 1
    bool m_bEnded = true;  // false for a last line without its line end: it may still be being written
    bool m_bLong = false;  // longer than kRecordLineBytes: refused, its text not kept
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
// its line end is read again at each call, until its end comes. A line longer than kRecordLineBytes stops
// the reading there, read no further than that. A file shorter than what was read, or that differs in its
// first or last bytes read, has been replaced and must be followed afresh. Only a regular file is a
// record: a device, a pipe or a folder is never opened.
class CRecordReader {
public:
    enum Growth : int {
        kRecordSame,     // nothing new
        kRecordGrew,     // lines were read
        kRecordReplaced, // the file is another than the one read so far; nothing was read
        kRecordUnread,   // the file cannot be opened or is none (`Problem()` says why); nothing was read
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

// How a whole record file is read, and how far it was.
struct CRecordFileRead {
    // A last line without its line end (a run stopped while writing it): refused as a cut line, or, for
    // the run that goes on with the record, left unread to be played again.
    bool m_bLeaveCut = false;
    qint64 m_nWhole = 0; // the bytes that are whole lines, once read
    int m_nStopLine = 0; // the line refused, from 1; 0 when the file itself could not be read
};

// Reads the whole record at `path` as --resume, standings and the Python binding read it: every whole
// line a header, a verdict or a game, blank lines passed over. False with "PATH, line N: why" for a line
// that is none, a line too long or a cut last line (unless it is left), or "PATH: ..." for a file that
// cannot be read or is not a regular file; `visit` may stop the reading with its own `error`.
using RecordVisit = std::function<bool(const CRecordLine& line, std::string& error)>;
bool ReadRecordFile(const QString& path, const RecordVisit& visit, std::string& error,
                    CRecordFileRead* read = nullptr);
