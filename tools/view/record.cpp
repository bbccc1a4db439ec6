// Reading a match record: each line one game, read as the runner reads it, checked and replayed with the
// card rules.
#include "tools/view/record.h"
#include "deals/dealset.h"
#include "match/record.h"
#include "tools/view/gamesteps.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

namespace {

bool Fail(QString& why, const QString& text) {
    why = text;
    return false;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The runner's reading of a line, with every number checked to lie where the game puts it, taken into
// the viewer's own form: plays as card rows, the fault's kind and code as numbers.
bool TakeGame(const CGameRecord& record, CRecordedGame& game, QString& why) {
    if (record.m_nGame < 0 || record.m_nGroup < 0 || record.m_nSet < 1 || !InRange(record.m_nDeal, 1, 9) ||
        !InRange(record.m_nSeating, 0, 5))
        return Fail(why, QStringLiteral("the game, group, set, deal or seating is out of range"));
    game.m_nGame = record.m_nGame;
    game.m_nGroup = record.m_nGroup;
    game.m_nSet = record.m_nSet;
    game.m_nDeal = record.m_nDeal;
    game.m_nSeating = record.m_nSeating;
    for (int s = 0; s < kRecordSeats; ++s)
        game.m_aEngines[s] = record.m_aEngines[s];

    if (!IsDealValid(record.m_aDeal))
        return Fail(why, QStringLiteral("the hands are not one whole pack"));
    std::copy(record.m_aDeal, record.m_aDeal + kPackSize, game.m_aDeal);

    for (const auto& [seat, bid] : record.m_aBids) {
        if (!InRange(seat, 0, kRecordSeats - 1) || !InRange(bid, 0, kTopBid))
            return Fail(why, QStringLiteral("a bid is not [seat, bid] with a seat 0..2 and a bid 0..3"));
        game.m_vBids.push_back({seat, bid});
    }
    if (!InRange(record.m_nDeclarer, -1, kRecordSeats - 1) || !InRange(record.m_nBid, -1, kTopBid))
        return Fail(why, QStringLiteral("the declarer or bid is out of range"));
    game.m_nDeclarer = record.m_nDeclarer;
    game.m_nBid = record.m_nBid;

    for (const CPlayStep& step : record.m_aPlays) {
        if (!InRange(step.m_nSeat, 0, kRecordSeats - 1) ||
            step.m_aCards.size() > static_cast<size_t>(kMaxCards))
            return Fail(why,
                        QStringLiteral("a play is not [seat, cards] with a seat 0..2 and at most 20 cards"));
        CRecordPlay play;
        play.m_nSeat = step.m_nSeat;
        ClearRow(play.m_aCards);
        for (size_t i = 0; i < step.m_aCards.size(); ++i) {
            if (!InRange(step.m_aCards[i], 0, kPackSize - 1))
                return Fail(why, QStringLiteral("a play holds something that is not a card code"));
            play.m_aCards[i] = step.m_aCards[i];
        }
        game.m_vPlays.push_back(play);
    }

    if (record.m_nBombs < 0 || !InRange(record.m_nRocket, 0, 1) ||
        !InRange(record.m_nDeclarerSpring, 0, kDeclarerSpringStart) ||
        !InRange(record.m_nDefenderSpring, 0, kDefenderSpringStart))
        return Fail(why, QStringLiteral("the bombs, rocket or springs are out of range"));
    game.m_nBombs = record.m_nBombs;
    game.m_nRocket = record.m_nRocket;
    game.m_aSprings[0] = record.m_nDeclarerSpring;
    game.m_aSprings[1] = record.m_nDefenderSpring;
    for (int s = 0; s < kRecordSeats; ++s)
        game.m_aScores[s] = record.m_aScores[s];

    if (!record.m_bFault)
        return true;
    const CFault& from = record.m_fault;
    CRecordFault& fault = game.m_fault;
    const char* const kinds[] = {"", kFaultBid, kFaultPlay, kFaultTimeout, kFaultCrash};
    for (int k = kBidFault; k <= kCrashFault; ++k)
        if (from.m_strKind == kinds[k])
            fault.m_nKind = k;
    if (fault.m_nKind == kNoFault)
        return Fail(why, QStringLiteral("the fault's kind is not bid, play, timeout or crash"));
    if (!InRange(from.m_nSeat, 0, kRecordSeats - 1))
        return Fail(why, QStringLiteral("the fault's seat is not 0..2"));
    fault.m_nSeat = from.m_nSeat;
    fault.m_strEngine = from.m_strEngine;
    fault.m_strDetail = from.m_strDetail;
    fault.m_bReply = from.m_bHasReply;
    fault.m_strReply = from.m_strReply;
    // A refused play's cards are what its reply named, which need not be cards at all.
    fault.m_vCards = from.m_aCards;
    if (fault.m_nKind != kPlayFault)
        return true;
    const std::string& detail = from.m_strDetail;
    if (detail.size() != 7 || detail.compare(0, 6, "Error ") != 0 || detail[6] < '1' || detail[6] > '6')
        return Fail(why, QStringLiteral("a refused play's detail is not \"Error N\" with N from 1 to 6"));
    fault.m_nCode = detail[6] - '0';
    return true;
}

} // namespace

bool ParseGameLine(const QByteArray& line, CRecordedGame& game, QString& why) {
    CGameRecord record;
    if (!ParseRecordLine(line.toStdString(), record))
        return Fail(why, QStringLiteral("not a game of a match record"));
    if (!TakeGame(record, game, why))
        return false;
    std::vector<CGameStep> steps;
    std::string replay;
    if (!ReplayGame(game, steps, replay))
        return Fail(why, QString::fromStdString(replay));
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
        if (line.trimmed().isEmpty())
            continue;
        CRecordedGame game;
        game.m_nLine = number;
        QString why;
        if (!ParseGameLine(line, game, why)) {
            record.m_nStopLine = number;
            // A last line without its line end is a game the runner was still writing when it stopped.
            record.m_strStop = !ended && !QJsonDocument::fromJson(line).isObject()
                                   ? QStringLiteral("the line is cut off")
                                   : why;
            break;
        }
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

int EngineScore(const CRecordedGame& game, const std::string& engine) {
    int score = 0;
    for (int s = 0; s < kRecordSeats; ++s)
        if (game.m_aEngines[s] == engine)
            score += game.m_aScores[s];
    return score;
}
