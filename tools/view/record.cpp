// Reading a match record: each line one game, checked key by key and replayed with the card rules.
#include "tools/view/record.h"
#include "tools/view/gamesteps.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>

namespace {

constexpr qint64 kNotAnInteger = LLONG_MIN;

const char* const kFaultKinds[] = {"", "bid", "play", "timeout", "crash"};

// The parse of one line, failing at the first key that is missing or not of its kind.
class CLineParser {
public:
    explicit CLineParser(const QJsonObject& object) : m_object(object) {}

    QString m_strWhy;

    bool Int(const QJsonObject& object, const char* key, int low, int high, int& value) {
        const qint64 number = object.value(QLatin1String(key)).toInteger(kNotAnInteger);
        if (number < low || number > high)
            return Fail(QStringLiteral("\"%1\" is missing or not a whole number from %2 to %3")
                            .arg(QLatin1String(key))
                            .arg(low)
                            .arg(high));
        value = static_cast<int>(number);
        return true;
    }
    bool Int(const char* key, int low, int high, int& value) { return Int(m_object, key, low, high, value); }

    bool Array(const QJsonValue& value, const QString& what, QJsonArray& array) {
        if (!value.isArray())
            return Fail(what + QStringLiteral(" is missing or not a list"));
        array = value.toArray();
        return true;
    }

    // A list of card codes; `maxCards` bounds it, and codes must be cards unless `anyCode`.
    bool Cards(const QJsonValue& value, const QString& what, int maxCards, std::vector<int>& cards,
               bool anyCode = false) {
        QJsonArray array;
        if (!Array(value, what, array))
            return false;
        if (array.size() > maxCards)
            return Fail(QStringLiteral("%1 holds more than %2 cards").arg(what).arg(maxCards));
        cards.clear();
        for (const QJsonValue& code : array) {
            const qint64 number = code.toInteger(kNotAnInteger);
            if (anyCode ? number < INT_MIN || number > INT_MAX : number < 0 || number >= kPackSize)
                return Fail(what + QStringLiteral(" holds something that is not a card code"));
            cards.push_back(static_cast<int>(number));
        }
        return true;
    }

    bool String(const QJsonObject& object, const char* key, std::string& text) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            return Fail(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
        text = value.toString().toStdString();
        return true;
    }

    bool Fail(const QString& why) {
        m_strWhy = why;
        return false;
    }

    bool Game(CRecordedGame& game) {
        return Int("game", 0, INT_MAX, game.m_nGame) && Int("group", 0, INT_MAX, game.m_nGroup) &&
               Int("set", 1, INT_MAX, game.m_nSet) && Int("deal", 1, 9, game.m_nDeal) &&
               Int("seating", 0, 5, game.m_nSeating) && Engines(game) && Hands(game) && Bids(game) &&
               Int("declarer", -1, 2, game.m_nDeclarer) && Int("bid", -1, 3, game.m_nBid) && Plays(game) &&
               Int("bombs", 0, INT_MAX, game.m_nBombs) && Int("rocket", 0, 1, game.m_nRocket) &&
               Springs(game) && Scores(game) && Fault(game);
    }

    bool Engines(CRecordedGame& game) {
        QJsonArray engines;
        if (!Array(m_object.value(QLatin1String("engines")), QStringLiteral("\"engines\""), engines))
            return false;
        if (engines.size() != kRecordSeats)
            return Fail(QStringLiteral("\"engines\" does not name three engines"));
        for (int s = 0; s < kRecordSeats; ++s) {
            if (!engines[s].isString())
                return Fail(QStringLiteral("\"engines\" holds something that is not a name"));
            game.m_aEngines[s] = engines[s].toString().toStdString();
        }
        return true;
    }

    bool Hands(CRecordedGame& game) {
        QJsonArray hands;
        if (!Array(m_object.value(QLatin1String("hands")), QStringLiteral("\"hands\""), hands))
            return false;
        if (hands.size() != 4)
            return Fail(QStringLiteral("\"hands\" is not three hands and the leftover cards"));
        int at = 0;
        bool seen[kPackSize] = {};
        for (int h = 0; h < 4; ++h) {
            const int size = h < 3 ? kDealtCards : 3;
            std::vector<int> cards;
            if (!Cards(hands[h], QStringLiteral("hand %1").arg(h + 1), size, cards))
                return false;
            if (static_cast<int>(cards.size()) != size)
                return Fail(QStringLiteral("hand %1 does not hold %2 cards").arg(h + 1).arg(size));
            for (int code : cards) {
                if (seen[code])
                    return Fail(QStringLiteral("the hands hold a card twice"));
                seen[code] = true;
                game.m_aDeal[at++] = code;
            }
        }
        return true;
    }

    bool Bids(CRecordedGame& game) {
        QJsonArray bids;
        if (!Array(m_object.value(QLatin1String("bids")), QStringLiteral("\"bids\""), bids))
            return false;
        for (const QJsonValue& entry : bids) {
            const QJsonArray pair = entry.toArray();
            const qint64 seat = pair.size() == 2 ? pair[0].toInteger(kNotAnInteger) : -1;
            const qint64 bid = pair.size() == 2 ? pair[1].toInteger(kNotAnInteger) : -1;
            if (seat < 0 || seat >= kRecordSeats || bid < 0 || bid > kTopBid)
                return Fail(QStringLiteral("a bid is not [seat, bid] with a seat 0..2 and a bid 0..3"));
            game.m_vBids.push_back({static_cast<int>(seat), static_cast<int>(bid)});
        }
        return true;
    }

    bool Plays(CRecordedGame& game) {
        QJsonArray plays;
        if (!Array(m_object.value(QLatin1String("plays")), QStringLiteral("\"plays\""), plays))
            return false;
        for (const QJsonValue& entry : plays) {
            const QJsonArray pair = entry.toArray();
            const qint64 seat = pair.size() == 2 ? pair[0].toInteger(kNotAnInteger) : -1;
            if (seat < 0 || seat >= kRecordSeats)
                return Fail(QStringLiteral("a play is not [seat, cards] with a seat 0..2"));
            std::vector<int> cards;
            if (!Cards(pair[1], QStringLiteral("a play"), kMaxCards, cards))
                return false;
            CRecordPlay play;
            play.m_nSeat = static_cast<int>(seat);
            ClearRow(play.m_aCards);
            for (size_t i = 0; i < cards.size(); ++i)
                play.m_aCards[i] = cards[i];
            game.m_vPlays.push_back(play);
        }
        return true;
    }

    bool Springs(CRecordedGame& game) {
        QJsonArray springs;
        if (!Array(m_object.value(QLatin1String("springs")), QStringLiteral("\"springs\""), springs))
            return false;
        QJsonObject named;
        named.insert(QLatin1String("declarer's spring"), springs.size() == 2 ? springs[0] : QJsonValue());
        named.insert(QLatin1String("defenders' spring"), springs.size() == 2 ? springs[1] : QJsonValue());
        return Int(named, "declarer's spring", 0, kDeclarerSpringStart, game.m_aSprings[0]) &&
               Int(named, "defenders' spring", 0, kDefenderSpringStart, game.m_aSprings[1]);
    }

    bool Scores(CRecordedGame& game) {
        std::vector<int> scores;
        if (!Cards(m_object.value(QLatin1String("scores")), QStringLiteral("\"scores\""), kRecordSeats,
                   scores, true))
            return false;
        if (scores.size() != kRecordSeats)
            return Fail(QStringLiteral("\"scores\" does not hold three scores"));
        for (int s = 0; s < kRecordSeats; ++s)
            game.m_aScores[s] = scores[s];
        return true;
    }

    bool Fault(CRecordedGame& game) {
        const QJsonValue value = m_object.value(QLatin1String("fault"));
        if (value.isNull())
            return true;
        if (!value.isObject())
            return Fail(QStringLiteral("\"fault\" is neither null nor a fault"));
        const QJsonObject object = value.toObject();
        CRecordFault& fault = game.m_fault;
        std::string kind;
        if (!Int(object, "seat", 0, kRecordSeats - 1, fault.m_nSeat) ||
            !String(object, "engine", fault.m_strEngine) || !String(object, "kind", kind) ||
            !String(object, "detail", fault.m_strDetail))
            return false;
        for (int k = kBidFault; k <= kCrashFault; ++k)
            if (kind == kFaultKinds[k])
                fault.m_nKind = k;
        if (fault.m_nKind == kNoFault)
            return Fail(QStringLiteral("the fault's kind is not bid, play, timeout or crash"));
        fault.m_bReply = object.contains(QLatin1String("reply"));
        if (fault.m_bReply && !String(object, "reply", fault.m_strReply))
            return false;
        if (fault.m_nKind != kPlayFault)
            return true;
        // A refused play's cards are what its reply named, which need not be cards at all.
        if (!Cards(object.value(QLatin1String("cards")), QStringLiteral("the fault's \"cards\""), INT_MAX,
                   fault.m_vCards, true))
            return false;
        const std::string& detail = fault.m_strDetail;
        if (detail.size() != 7 || detail.compare(0, 6, "Error ") != 0 || detail[6] < '1' || detail[6] > '6')
            return Fail(QStringLiteral("a refused play's detail is not \"Error N\" with N from 1 to 6"));
        fault.m_nCode = detail[6] - '0';
        return true;
    }

private:
    QJsonObject m_object;
};

} // namespace

bool ParseGameLine(const QByteArray& line, CRecordedGame& game, QString& why) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        why = QStringLiteral("not a game of a match record");
        return false;
    }
    CLineParser parser(document.object());
    if (!parser.Game(game)) {
        why = parser.m_strWhy;
        return false;
    }
    std::vector<CGameStep> steps;
    std::string replay;
    if (!ReplayGame(game, steps, replay)) {
        why = QString::fromStdString(replay);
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
