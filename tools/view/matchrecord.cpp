// A match record as the viewer opens it: the games of a record file, read with the record's one reader.
#include "tools/view/matchrecord.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

bool ParseGameLine(const QByteArray& line, CGameRecord& game, QString& why) {
    std::string reason;
    if (!ParseRecordLine(line.toStdString(), game, reason)) {
        why = QString::fromStdString(reason);
        return false;
    }
    return true;
}

namespace {

// Takes a game a line gives, or stops at a line that gives none; headers, verdicts and blank lines are
// passed over.
bool TakeGame(CMatchRecord& record, const CRecordLine& line) {
    // The header says which match the games are of, a verdict what the sequential test decided; the games
    // are what is shown.
    if (line.m_bBlank || line.m_bHeader || line.m_bVerdict)
        return true;
    if (!line.m_bRead) {
        record.m_nStopLine = line.m_nLine;
        // A last line without its line end is a game the runner is still writing, or was writing when it
        // stopped.
        std::string text = line.m_strText;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const bool cutOff =
            !line.m_bEnded && !QJsonDocument::fromJson(QByteArray::fromStdString(text)).isObject();
        record.m_strStop =
            cutOff ? QStringLiteral("the line is cut off") : QString::fromStdString(line.m_strWhy);
        record.m_bStuck = line.m_bEnded;
        return false;
    }
    record.m_vGames.push_back(line.m_game);
    record.m_bTailGame = !line.m_bEnded;
    return true;
}

// Before reading on: a game on a last line without its line end is read again, and so is a cut-off line.
int TakeBackTail(CMatchRecord& record) {
    int kept = static_cast<int>(record.m_vGames.size());
    if (record.m_bTailGame) {
        record.m_vGames.pop_back();
        record.m_bTailGame = false;
        --kept;
    }
    if (!record.m_bStuck) {
        record.m_nStopLine = 0;
        record.m_strStop.clear();
    }
    return kept;
}

} // namespace

int ReadMoreMatchText(CMatchRecord& record, const QByteArray& more) {
    const int kept = TakeBackTail(record);
    if (!record.m_bStuck)
        record.m_reader.ReadText(more, [&](const CRecordLine& line) { return TakeGame(record, line); });
    record.m_nBytes = record.m_reader.WholeBytes();
    return kept;
}

CMatchRecord ReadMatchText(const QByteArray& text) {
    CMatchRecord record;
    record.m_bOpened = true;
    ReadMoreMatchText(record, text);
    return record;
}

CMatchRecord ReadMatchRecord(const QString& path) {
    CMatchRecord record;
    record.m_strPath = path;
    // Only a regular file is a record: opening a FIFO would wait for a writer, a device would never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        record.m_strStop = info.isDir()
                               ? QStringLiteral("a folder, not a record")
                               : QStringLiteral("not a regular file (a FIFO or a device), not a record");
        return record;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        record.m_strStop = file.errorString();
        return record;
    }
    file.close();
    record.m_bOpened = true;
    int kept = 0;
    ReadMoreMatchRecord(record, kept);
    return record;
}

int ReadMoreMatchRecord(CMatchRecord& record, int& kept) {
    kept = static_cast<int>(record.m_vGames.size());
    if (!record.m_bOpened)
        return QFile::exists(record.m_strPath) ? kRecordReplaced : kRecordSame;
    // Nothing new: unless a last line is still open, there is nothing to read again either.
    const bool open = record.m_bTailGame || record.m_nStopLine != 0;
    CMatchRecord next = record;
    kept = TakeBackTail(next);
    // A record stuck at a line that is no game reads no further, but is still told from another file.
    const int growth = next.m_reader.ReadOn(
        record.m_strPath, [&](const CRecordLine& line) { return !next.m_bStuck && TakeGame(next, line); });
    next.m_nBytes = next.m_reader.WholeBytes();
    if (growth == CRecordReader::kRecordUnread || growth == CRecordReader::kRecordReplaced) {
        kept = static_cast<int>(record.m_vGames.size());
        return kRecordReplaced;
    }
    if (growth == CRecordReader::kRecordSame && !open) {
        kept = static_cast<int>(record.m_vGames.size());
        return kRecordSame;
    }
    record = std::move(next);
    return kRecordGrew;
}

int EngineScore(const CGameRecord& game, const std::string& engine) {
    int score = 0;
    for (int s = 0; s < kSeats; ++s)
        if (game.m_aEngines[s] == engine)
            score += game.m_aScores[s];
    return score;
}
