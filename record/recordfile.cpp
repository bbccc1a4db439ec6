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
        if (!TakeLine(text.mid(at, end - at), visit))
            return;
        at = end;
    }
}

int CRecordReader::ReadOn(const QString& path, const RecordLineVisit& visit) {
    const QFileInfo info(path);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        m_strProblem = info.isDir() ? QStringLiteral("a folder, not a record") : file.errorString();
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
        const QByteArray bytes = file.readLine();
        if (bytes.isEmpty() || !TakeLine(bytes, visit))
            break;
    }
    return kRecordGrew;
}

bool ReadRecordFile(const QString& path, const RecordVisit& visit, std::string& error, qint64* whole) {
    if (QFileInfo(path).isDir()) {
        error = path.toStdString() + ": a folder, not a record";
        return false;
    }
    CRecordReader reader;
    bool ok = true;
    const int growth =
        QFileInfo(path).isFile()
            ? reader.ReadOn(path,
                            [&](const CRecordLine& line) {
                                // A last line cut short by a crash is no line yet.
                                if (!line.m_bEnded)
                                    return true;
                                if (!line.m_bRead) {
                                    error =
                                        Where(path, line.m_nLine) +
                                        (line.m_bHeader || line.m_bVerdict ? ": " : ": not a game record: ") +
                                        line.m_strWhy;
                                    return ok = false;
                                }
                                return ok = visit(line, error);
                            })
            : CRecordReader::kRecordUnread;
    if (growth == CRecordReader::kRecordUnread) {
        error = path.toStdString() + ": the record cannot be opened";
        return false;
    }
    if (ok && whole != nullptr)
        *whole = reader.WholeBytes();
    return ok;
}
