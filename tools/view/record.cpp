// Reading a match record file: each line one game, read with the record's one reader.
#include "tools/view/record.h"
#include "match/header.h"

#include <QFile>
#include <QJsonDocument>

bool ParseGameLine(const QByteArray& line, CGameRecord& game, QString& why) {
    std::string reason;
    if (!ParseRecordLine(line.toStdString(), game, reason)) {
        why = QString::fromStdString(reason);
        return false;
    }
    return true;
}

CMatchRecord ReadMatchText(const QByteArray& text) {
    CMatchRecord record;
    record.m_bOpened = true;
    qsizetype at = 0;
    int number = 0;
    while (at < text.size()) {
        ++number;
        qsizetype end = text.indexOf('\n', at);
        const bool ended = end >= 0;
        if (!ended)
            end = text.size();
        QByteArray line = text.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // The header says which match the games are of; the games are what is shown.
        if (line.trimmed().isEmpty() || IsHeaderLine(line.toStdString()))
            continue;
        CGameRecord game;
        QString why;
        if (!ParseGameLine(line, game, why)) {
            record.m_nStopLine = number;
            // A last line without its line end is a game the runner was still writing when it stopped.
            record.m_strStop = !ended && !QJsonDocument::fromJson(line).isObject()
                                   ? QStringLiteral("the line is cut off")
                                   : why;
            break;
        }
        game.m_nLine = number;
        record.m_vGames.push_back(std::move(game));
    }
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

int EngineScore(const CGameRecord& game, const std::string& engine) {
    int score = 0;
    for (int s = 0; s < kSeats; ++s)
        if (game.m_aEngines[s] == engine)
            score += game.m_aScores[s];
    return score;
}
