// Reading record files line by line, and following them as they grow.
#include "record/recordfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Enough of the bytes at the start and before the read position to tell the same file from a new one.
constexpr int kCheckBytes = 256;

std::string Where(const QString& path, int line) {
    return path.toStdString() + ", line " + std::to_string(line);
}

} // namespace

const char kTextLongLine[] = "the line is longer than 1 MiB, which no line of a match record is";
const char kTextCutLine[] = "the line is cut off: the record ends before its line end";
const char kTextFolderRecord[] = "a folder, not a record";
const char kTextNotRegularRecord[] = "not a regular file, so not a record";

void ReadRecordLine(const std::string& text, CRecordLine& line) {
    std::string body = text;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    line.m_bBlank = body.find_first_not_of(" \t\r\n") == std::string::npos;
    line.m_bHeader = IsHeaderLine(body);
    line.m_bVerdict = !line.m_bHeader && IsVerdictLine(body);
    line.m_strWhy.clear();
    line.m_bRead = line.m_bHeader    ? ParseHeaderLine(body, line.m_header, line.m_strWhy)
                   : line.m_bVerdict ? ParseVerdictLine(body, line.m_verdict, line.m_strWhy)
                                     : ParseRecordLine(body, line.m_game, line.m_strWhy);
    line.m_game.m_nLine = line.m_bRead && !line.m_bHeader && !line.m_bVerdict ? line.m_nLine : 0;
}

bool CRecordReader::TakeLine(const QByteArray& bytes, const RecordLineVisit& visit) {
    CRecordLine line;
    line.m_nLine = m_nLines + 1;
    if (bytes.size() > kRecordLineBytes) {
        line.m_bLong = true;
        line.m_strWhy = kTextLongLine;
        visit(line);
        return false;
    }
    line.m_bEnded = bytes.endsWith('\n');
    line.m_strText = bytes.toStdString();
    if (line.m_bEnded) {
        m_nBytes += bytes.size();
        m_nLines = line.m_nLine;
        if (m_headCheck.size() < kCheckBytes)
            m_headCheck += bytes.left(kCheckBytes - m_headCheck.size());
        m_tailCheck = (m_tailCheck + bytes).right(kCheckBytes);
    }
    ReadRecordLine(line.m_strText, line);
    return visit(line) && line.m_bEnded;
}

void CRecordReader::ReadText(const QByteArray& text, const RecordLineVisit& visit) {
    m_bOpen = true;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        // A line too long is not copied: its first bytes beyond the limit say enough.
        if (!TakeLine(text.mid(at, std::min<qsizetype>(end - at, kRecordLineBytes + 1)), visit))
            return;
        at = end;
    }
}

int CRecordReader::ReadOn(const QString& path, const RecordLineVisit& visit) {
    const QFileInfo info(path);
    // A device or a pipe is never opened: opening a pipe waits for a writer, and a device such as
    // /dev/zero has no end.
    if (!info.isFile()) {
        m_strProblem = !info.exists() ? QStringLiteral("No such file or directory")
                       : info.isDir() ? QString::fromLatin1(kTextFolderRecord)
                                      : QString::fromLatin1(kTextNotRegularRecord);
        return m_bOpen ? kRecordReplaced : kRecordUnread;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_strProblem = file.errorString();
        return m_bOpen ? kRecordReplaced : kRecordUnread;
    }
    if (m_bOpen &&
        (file.size() < m_nBytes || file.read(m_headCheck.size()) != m_headCheck ||
         !file.seek(m_nBytes - m_tailCheck.size()) || file.read(m_tailCheck.size()) != m_tailCheck))
        return kRecordReplaced;
    m_bOpen = true;
    if (!file.seek(m_nBytes) || file.atEnd())
        return kRecordSame;
    while (!file.atEnd()) {
        // At most one byte more than a line may hold: enough to tell that it is too long.
        const QByteArray bytes = file.readLine(kRecordLineBytes + 2);
        if (bytes.isEmpty() || !TakeLine(bytes, visit))
            break;
    }
    return kRecordGrew;
}

bool ReadRecordFile(const QString& path, const RecordVisit& visit, std::string& error,
                    CRecordFileRead* read) {
    CRecordFileRead taken;
    CRecordFileRead& r = read != nullptr ? *read : taken;
    r.m_nStopLine = 0;
    CRecordReader reader;
    bool ok = true;
    const int growth = reader.ReadOn(path, [&](const CRecordLine& line) {
        if (line.m_bBlank)
            return true;
        std::string why;
        if (line.m_bLong)
            why = line.m_strWhy;
        else if (!line.m_bEnded && r.m_bLeaveCut)
            return true; // played again by the run that goes on with the record
        else if (!line.m_bEnded)
            why = kTextCutLine;
        else if (!line.m_bRead)
            why = (line.m_bHeader || line.m_bVerdict ? "" : "not a game record: ") + line.m_strWhy;
        if (why.empty() && visit(line, error))
            return true;
        if (!why.empty())
            error = Where(path, line.m_nLine) + ": " + why;
        r.m_nStopLine = line.m_nLine;
        return ok = false;
    });
    if (growth == CRecordReader::kRecordUnread) {
        const QFileInfo info(path);
        error = path.toStdString() + ": " +
                (info.exists() && !info.isFile() ? reader.Problem().toStdString()
                                                 : "the record cannot be opened");
        return false;
    }
    r.m_nWhole = reader.WholeBytes();
    return ok;
}
