// Writing and reading the lines of the match record.
#include "match/record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// A deal's cards are stored as three hands of 17 slots at offsets 0, 17 and 34, then 3 leftover
// cards at offset 51.
constexpr int kHandSlots = 17;
constexpr int kLeftoverCards = 3;

void AppendInts(std::string& out, const int* values, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    out += ']';
}

void AppendInts(std::string& out, const std::vector<int>& values) {
    AppendInts(out, values.data(), static_cast<int>(values.size()));
}

void AppendString(std::string& out, const std::string& text) {
    out += '"';
    out += JsonEscape(text);
    out += '"';
}

// Length of the valid UTF-8 sequence at `at`, or 0.
int Utf8Length(const unsigned char* at, const unsigned char* end) {
    // Lead bytes C0, C1 and F5 to FF are refused outright. `low` is the smallest code point the
    // length may encode, so longer-than-needed forms fail further down.
    const unsigned char c = at[0];
    int length = 0;
    unsigned int low = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else
        return 0;
    if (end - at < length)
        return 0;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
    // E0 80 80 the code is 0, which is below 0x800, so the result is 0.
    unsigned int code = c & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (at[i] & 0x3F);
    }
    // Surrogate halves and anything past 0x10FFFF are refused as well.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool ReadInts(const QJsonValue& value, std::vector<int>& out) {
    if (!value.isArray())
        return false;
    // `out` is cleared only once the value is known to be an array. On a false return it may still
    // hold the elements read so far.
    out.clear();
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isDouble())
            return false;
        out.push_back(item.toInt());
    }
    return true;
}

// A missing or non-string value reads as an empty string.
std::string ReadString(const QJsonValue& value) { return value.toString().toStdString(); }

} // namespace

std::string JsonEscape(const std::string& text) {
    std::string out;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    char escape[8];
    while (at < end) {
        const unsigned char c = *at;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++at;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++at;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++at;
        } else if (const int length = Utf8Length(at, end)) {
            out.append(reinterpret_cast<const char*>(at), length);
            at += length;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++at;
        }
    }
    return out;
}

// Keys come in a fixed order with no spaces, and each game is a single line.
std::string FormatRecordLine(const CGameRecord& r) {
    std::string out = "{\"game\":" + std::to_string(r.m_nGame) + ",\"group\":" + std::to_string(r.m_nGroup) +
                      ",\"set\":" + std::to_string(r.m_nSet) + ",\"deal\":" + std::to_string(r.m_nDeal) +
                      ",\"seating\":" + std::to_string(r.m_nSeating) + ",\"engines\":[";
    for (int s = 0; s < 3; ++s) {
        if (s > 0)
            out += ',';
        AppendString(out, r.m_aEngines[s]);
    }
    out += "],\"hands\":[";
    // A comma follows each of the three hands, and the last of these also separates the third hand
    // from the leftover cards.
    for (int s = 0; s < 3; ++s) {
        AppendInts(out, r.m_aDeal + kHandSlots * s, kHandSlots);
        out += ',';
    }
    AppendInts(out, r.m_aDeal + 3 * kHandSlots, kLeftoverCards);
    out += "],\"bids\":[";
    for (std::size_t i = 0; i < r.m_aBids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '[' + std::to_string(r.m_aBids[i].first) + ',' + std::to_string(r.m_aBids[i].second) + ']';
    }
    out += "],\"declarer\":" + std::to_string(r.m_nDeclarer) + ",\"bid\":" + std::to_string(r.m_nBid) +
           ",\"plays\":[";
    for (std::size_t i = 0; i < r.m_aPlays.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '[' + std::to_string(r.m_aPlays[i].m_nSeat) + ',';
        AppendInts(out, r.m_aPlays[i].m_aCards);
        out += ']';
    }
    out += "],\"bombs\":" + std::to_string(r.m_nBombs) + ",\"rocket\":" + std::to_string(r.m_nRocket) +
           ",\"springs\":[" + std::to_string(r.m_nDeclarerSpring) + ',' +
           std::to_string(r.m_nDefenderSpring) + "],\"scores\":";
    AppendInts(out, r.m_aScores, 3);
    out += ",\"fault\":";
    // A game without a fault writes "fault":null. ParseRecordLine needs this, since a line lacking
    // the key is refused.
    if (!r.m_bFault) {
        out += "null}\n";
        return out;
    }
    const CFault& f = r.m_fault;
    out += "{\"seat\":" + std::to_string(f.m_nSeat) + ",\"engine\":";
    AppendString(out, f.m_strEngine);
    out += ",\"kind\":";
    AppendString(out, f.m_strKind);
    out += ",\"detail\":";
    AppendString(out, f.m_strDetail);
    // The reply key appears only when there was a reply, so an empty reply stays distinct from
    // none.
    if (f.m_bHasReply) {
        out += ",\"reply\":";
        AppendString(out, f.m_strReply);
    }
    // Only a play fault carries the refused cards.
    if (f.m_strKind == kFaultPlay) {
        out += ",\"cards\":";
        AppendInts(out, f.m_aCards);
    }
    out += "}}\n";
    return out;
}

bool ParseRecordLine(const std::string& line, CGameRecord& r) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject o = document.object();
    // All numeric fields are checked before `r` is reset, so a line failing here leaves `r` as it
    // was. Any later failure returns false with `r` partly filled.
    for (const char* key : {"game", "group", "set", "deal", "seating", "declarer", "bid", "bombs", "rocket"})
        if (!o.value(QLatin1String(key)).isDouble())
            return false;
    r = CGameRecord{};
    r.m_nGame = o.value(QLatin1String("game")).toInt();
    r.m_nGroup = o.value(QLatin1String("group")).toInt();
    r.m_nSet = o.value(QLatin1String("set")).toInt();
    r.m_nDeal = o.value(QLatin1String("deal")).toInt();
    r.m_nSeating = o.value(QLatin1String("seating")).toInt();
    r.m_nDeclarer = o.value(QLatin1String("declarer")).toInt();
    r.m_nBid = o.value(QLatin1String("bid")).toInt();
    r.m_nBombs = o.value(QLatin1String("bombs")).toInt();
    r.m_nRocket = o.value(QLatin1String("rocket")).toInt();

    const QJsonArray engines = o.value(QLatin1String("engines")).toArray();
    if (engines.size() != 3)
        return false;
    for (int s = 0; s < 3; ++s)
        r.m_aEngines[s] = ReadString(engines[s]);

    // Four arrays are expected: three hands of 17 and the 3 leftover cards, copied to offsets 0,
    // 17, 34 and 51 of the deal.
    const QJsonArray hands = o.value(QLatin1String("hands")).toArray();
    if (hands.size() != 4)
        return false;
    std::vector<int> cards;
    for (int s = 0; s < 4; ++s) {
        const int count = s < 3 ? kHandSlots : kLeftoverCards;
        if (!ReadInts(hands[s], cards) || static_cast<int>(cards.size()) != count)
            return false;
        std::copy(cards.begin(), cards.end(), r.m_aDeal + kHandSlots * s);
    }

    // A missing bids or plays key reads as an empty array, so such a line still parses, with no
    // bids or plays.
    for (const QJsonValue& bid : o.value(QLatin1String("bids")).toArray()) {
        if (!ReadInts(bid, cards) || cards.size() != 2)
            return false;
        r.m_aBids.emplace_back(cards[0], cards[1]);
    }
    for (const QJsonValue& play : o.value(QLatin1String("plays")).toArray()) {
        const QJsonArray step = play.toArray();
        CPlayStep s;
        // Each play must be [seat, cards], and an empty card list is a pass.
        if (step.size() != 2 || !step[0].isDouble() || !ReadInts(step[1], s.m_aCards))
            return false;
        s.m_nSeat = step[0].toInt();
        r.m_aPlays.push_back(s);
    }
    if (!ReadInts(o.value(QLatin1String("springs")), cards) || cards.size() != 2)
        return false;
    r.m_nDeclarerSpring = cards[0];
    r.m_nDefenderSpring = cards[1];
    if (!ReadInts(o.value(QLatin1String("scores")), cards) || cards.size() != 3)
        return false;
    std::copy(cards.begin(), cards.end(), r.m_aScores);

    const QJsonValue fault = o.value(QLatin1String("fault"));
    // A missing fault key is undefined, not null, so it fails the object check below.
    if (fault.isNull())
        return true;
    if (!fault.isObject())
        return false;
    const QJsonObject f = fault.toObject();
    r.m_bFault = true;
    // Absent fields fall back to seat -1 and empty strings. The cards stay empty unless present as
    // an array of numbers.
    r.m_fault.m_nSeat = f.value(QLatin1String("seat")).toInt(-1);
    r.m_fault.m_strEngine = ReadString(f.value(QLatin1String("engine")));
    r.m_fault.m_strKind = ReadString(f.value(QLatin1String("kind")));
    r.m_fault.m_strDetail = ReadString(f.value(QLatin1String("detail")));
    r.m_fault.m_bHasReply = f.contains(QLatin1String("reply"));
    r.m_fault.m_strReply = ReadString(f.value(QLatin1String("reply")));
    ReadInts(f.value(QLatin1String("cards")), r.m_fault.m_aCards);
    return true;
}
