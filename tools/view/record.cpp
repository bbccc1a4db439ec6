// Reading a match record file: each line one game, read with the record's one reader.
#include "tools/view/record.h"
#include "match/header.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Enough of the bytes at the start and before the read position to tell the same file from a new one.
constexpr int kCheckBytes = 256;

} // namespace

bool ParseGameLine(const QByteArray& line, CGameRecord& game, QString& why) {
    std::string reason;
    if (!ParseRecordLine(line.toStdString(), game, reason)) {
        why = QString::fromStdString(reason);
        return false;
    }
    return true;
}

int ReadMoreMatchText(CMatchRecord& record, const QByteArray& more) {
    int kept = static_cast<int>(record.m_vGames.size());
    if (record.m_bTailGame) {
        record.m_vGames.pop_back();
        record.m_bTailGame = false;
        --kept;
    }
    if (record.m_bStuck)
        return kept;
    // A cut-off last line is read again; any other stop has been a stop for good.
    record.m_nStopLine = 0;
    record.m_strStop.clear();
    qsizetype at = 0;
    int number = record.m_nLines;
    while (at < more.size()) {
        ++number;
        qsizetype end = more.indexOf('\n', at);
        const bool ended = end >= 0;
        if (!ended)
            end = more.size();
        QByteArray line = more.mid(at, end - at);
        if (ended) {
            at = end + 1;
            record.m_nBytes += line.size() + 1;
            record.m_nLines = number;
        } else {
            at = end;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        // The header says which match the games are of; the games are what is shown.
        if (line.trimmed().isEmpty() || IsHeaderLine(line.toStdString()))
            continue;
        CGameRecord game;
        QString why;
        if (!ParseGameLine(line, game, why)) {
            record.m_nStopLine = number;
            // A last line without its line end is a game the runner is still writing, or was writing when
            // it stopped.
            const bool cutOff = !ended && !QJsonDocument::fromJson(line).isObject();
            record.m_strStop = cutOff ? QStringLiteral("the line is cut off") : why;
            record.m_bStuck = ended;
            break;
        }
        game.m_nLine = number;
        record.m_vGames.push_back(std::move(game));
        record.m_bTailGame = !ended;
    }
    return kept;
}

CMatchRecord ReadMatchText(const QByteArray& text) {
    CMatchRecord record;
    record.m_bOpened = true;
    ReadMoreMatchText(record, text);
    record.m_headCheck = text.left(std::min<qint64>(record.m_nBytes, kCheckBytes));
    record.m_tailCheck = text.left(record.m_nBytes).right(kCheckBytes);
    return record;
}

CMatchRecord ReadMatchRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CMatchRecord record;
        record.m_strPath = path;
        record.m_strStop = file.errorString();
        return record;
    }
    CMatchRecord record = ReadMatchText(file.readAll());
    record.m_strPath = path;
    return record;
}

int ReadMoreMatchRecord(CMatchRecord& record, int& kept) {
    kept = static_cast<int>(record.m_vGames.size());
    QFile file(record.m_strPath);
    if (!file.open(QIODevice::ReadOnly))
        return record.m_bOpened ? kRecordReplaced : kRecordSame;
    if (!record.m_bOpened || file.size() < record.m_nBytes)
        return kRecordReplaced;
    if (file.read(record.m_headCheck.size()) != record.m_headCheck)
        return kRecordReplaced;
    if (!file.seek(record.m_nBytes - record.m_tailCheck.size()) ||
        file.read(record.m_tailCheck.size()) != record.m_tailCheck)
        return kRecordReplaced;
    const QByteArray more = file.readAll();
    // Nothing new: unless a last line is still open, there is nothing to read again either.
    if (more.isEmpty() && !record.m_bTailGame && record.m_nStopLine == 0)
        return kRecordSame;
    const qint64 before = record.m_nBytes;
    kept = ReadMoreMatchText(record, more);
    if (record.m_headCheck.size() < kCheckBytes)
        record.m_headCheck = (record.m_headCheck + more).left(std::min<qint64>(record.m_nBytes, kCheckBytes));
    record.m_tailCheck = (record.m_tailCheck + more.left(record.m_nBytes - before)).right(kCheckBytes);
    return kRecordGrew;
}

int EngineScore(const CGameRecord& game, const std::string& engine) {
    int score = 0;
    for (int s = 0; s < kSeats; ++s)
        if (game.m_aEngines[s] == engine)
            score += game.m_aScores[s];
    return score;
}
