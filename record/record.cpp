// Writing, reading and replaying the lines of the match record.
#include "record/record.h"
#include "deals/dealset.h"
#include "rules/dealrules.h"
#include "rules/texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The record's name of each kind of fault, in the order of FaultKind.
const char* const kFaultKindNames[] = {"", "bid", "play", "timeout", "crash", "withdrawn"};
// Indexed by seat 0 to 2; SeatName guards the index and gives "nobody" for any other seat, which
// the replay's messages rely on when no seat holds the turn.
const char* const kSeatNames[kSeats] = {"West", "South", "East"};

// Writes `count` values as a JSON array with no spaces: {3, -1} gives "[3,-1]", and a count of 0
// gives "[]".
void AppendInts(std::string& out, const int* values, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    out += ']';
}

// The vector's size is cast to int, so the whole vector is written the same way as a raw row.
void AppendInts(std::string& out, const std::vector<int>& values) {
    AppendInts(out, values.data(), static_cast<int>(values.size()));
}

// Every string of a record line goes through JsonEscape, so engine names, details and replies
// holding quotes, backslashes or control bytes still leave the line one valid JSON object.
void AppendString(std::string& out, const std::string& text) {
    out += '"';
    out += JsonEscape(text);
    out += '"';
}

// Length of the valid UTF-8 sequence at `at`, or 0.
int Utf8Length(const unsigned char* at, const unsigned char* end) {
    // The lead byte fixes the length. C0 and C1 are left out because they could only start an
    // overlong two-byte form, and F5 to FF because they would pass U+10FFFF. `low` is the smallest
    // code point that length may carry, so any overlong form is refused below.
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
    // A sequence cut off by the end of the text is not valid, so its lead byte is escaped on its
    // own.
    if (end - at < length)
        return 0;
    // Keeps the payload bits of the lead byte: 0x3F >> 1 = 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    unsigned int code = c & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx; anything else ends the sequence as invalid.
        if ((at[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (at[i] & 0x3F);
    }
    // Worked cases: E0 80 80 decodes to 0, below 0x800, so it is overlong; F4 90 80 80 gives
    // 0x110000, beyond Unicode; ED A0 80 gives 0xD800, a surrogate. Each of these returns 0.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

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

// Any kind outside kNoFault to kWithdrawnFault gets "", the same name as no fault, so the table is
// never indexed out of range.
const char* FaultKindName(int kind) {
    return kind >= kNoFault && kind <= kWithdrawnFault ? kFaultKindNames[kind] : "";
}

// The search begins at kBidFault, so the empty name never matches. Any unknown name, the empty one
// included, gives kNoFault, which ReadFault then turns into -1.
int FaultKindNamed(const std::string& name) {
    for (int kind = kBidFault; kind <= kWithdrawnFault; ++kind)
        if (name == kFaultKindNames[kind])
            return kind;
    return kNoFault;
}

// Sums TimeoutScore for this seat over every fault of the game, the first and the further ones.
// ReplayRecord uses this instead of the deal's own score whenever the record holds a fault.
int FaultScore(const CGameRecord& record, int seat) {
    int score = 0;
    for (int i = 0; i < record.FaultCount(); ++i)
        score += TimeoutScore(seat, record.FaultAt(i).m_nSeat);
    return score;
}

// ---- Writing ------------------------------------------------------------------------------------------

namespace {

// Seat, engine, kind and detail are always written. A reply is written only when one was kept, so
// an empty reply stays apart from none. Cards are written only for a refused play. ReadLine also
// uses this form to compare two faults.
void AppendFault(std::string& out, const CRecordFault& f) {
    out += "{\"seat\":" + std::to_string(f.m_nSeat) + ",\"engine\":";
    AppendString(out, f.m_strEngine);
    out += ",\"kind\":";
    AppendString(out, FaultKindName(f.m_nKind));
    out += ",\"detail\":";
    AppendString(out, f.m_strDetail);
    if (f.m_bReply) {
        out += ",\"reply\":";
        AppendString(out, f.m_strReply);
    }
    if (f.m_nKind == kPlayFault) {
        out += ",\"cards\":";
        AppendInts(out, f.m_vCards);
    }
    out += '}';
}

} // namespace

// One game as one JSON object on one line, with keys in a fixed order and ending in "\n".
// ParseRecordLine reads such a line back and replays it.
std::string FormatRecordLine(const CGameRecord& r) {
    std::string out = "{\"game\":" + std::to_string(r.m_nGame) + ",\"group\":" + std::to_string(r.m_nGroup) +
                      ",\"set\":" + std::to_string(r.m_nSet) + ",\"deal\":" + std::to_string(r.m_nDeal) +
                      ",\"seating\":" + std::to_string(r.m_nSeating) + ",\"engines\":[";
    for (int s = 0; s < kSeats; ++s) {
        if (s > 0)
            out += ',';
        AppendString(out, r.m_aEngines[s]);
    }
    out += "],\"hands\":[";
    // The three hands are kHandCards each, taken from m_aDeal at kHandCards times the seat. The
    // leftover cards follow as a fourth array taken from kLeftoverFirst.
    for (int s = 0; s < kSeats; ++s) {
        AppendInts(out, r.m_aDeal + kHandCards * s, kHandCards);
        out += ',';
    }
    AppendInts(out, r.m_aDeal + kLeftoverFirst, kLeftoverCards);
    out += "],\"bids\":[";
    // Each bid is written as a pair [seat,bid].
    for (std::size_t i = 0; i < r.m_vBids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '[' + std::to_string(r.m_vBids[i].m_nSeat) + ',' + std::to_string(r.m_vBids[i].m_nBid) + ']';
    }
    out += "],\"declarer\":" + std::to_string(r.m_nDeclarer) + ",\"bid\":" + std::to_string(r.m_nBid) +
           ",\"plays\":[";
    // A play row ends at its first negative slot or at kRowSlots. A pass is an empty row, written
    // as [seat,[]], which CardsText shows as "pass".
    for (std::size_t i = 0; i < r.m_vPlays.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '[' + std::to_string(r.m_vPlays[i].m_nSeat) + ',';
        const int* cards = r.m_vPlays[i].m_aCards;
        int n = 0;
        while (n < kRowSlots && cards[n] >= 0)
            ++n;
        AppendInts(out, cards, n);
        out += ']';
    }
    // The two spring counters go into one array, the declarer's first and the defenders' second,
    // as ReadLine expects.
    out += "],\"bombs\":" + std::to_string(r.m_nBombs) + ",\"rocket\":" + std::to_string(r.m_nRocket) +
           ",\"springs\":[" + std::to_string(r.m_nDeclarerSpring) + ',' +
           std::to_string(r.m_nDefenderSpring) + "],\"scores\":";
    AppendInts(out, r.m_aScores, kSeats);
    // Both think-time arrays or neither: ReadLine takes the presence of either key as a claim of
    // both.
    if (r.m_bThinkTimes) {
        out += ",\"bid_ms\":";
        AppendInts(out, r.m_vBidMs);
        out += ",\"play_ms\":";
        AppendInts(out, r.m_vPlayMs);
    }
    // "fault" is always present, null for a clean game. ReadLine refuses a line without it.
    out += ",\"fault\":";
    if (!r.HasFault()) {
        out += "null}\n";
        return out;
    }
    AppendFault(out, r.m_fault);
    // The "faults" array appears only when there is more than one fault. It repeats the first
    // fault at its head and lists every fault in FaultAt order, so its length is FaultCount, at
    // least 2.
    if (!r.m_vMoreFaults.empty()) {
        out += ",\"faults\":[";
        for (int i = 0; i < r.FaultCount(); ++i) {
            if (i > 0)
                out += ',';
            AppendFault(out, r.FaultAt(i));
        }
        out += ']';
    }
    out += "}\n";
    return out;
}

// ---- Reading --------------------------------------------------------------------------------------------

namespace {

// Sets the reason and returns false, so a check can end with `return Fail(why, ...)`.
bool Fail(std::string& why, const std::string& text) {
    why = text;
    return false;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Bounds for fields that may hold any int, such as scores and a refused play's numbers.
constexpr int kIntLow = INT_MIN;
constexpr int kIntHigh = INT_MAX;

// A JSON number that is a whole number from `low` to `high`. A fraction, a number beyond the field's range
// (1e30, 2147483648 where an int is due) and anything that is not a number are none: nothing is rounded or
// taken as 0.
bool ReadWhole(const QJsonValue& value, int low, int high, int& out) {
    // The range is tested on the double before the cast, so the static_cast never overflows.
    // Written as !(a && b), the test would also refuse a NaN. A value of -0 passes and becomes 0.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!(number >= low && number <= high) || number != std::floor(number))
        return false;
    out = static_cast<int>(number);
    return true;
}

// The wording shared by every out-of-range message, such as "a whole number from 0 to 2".
std::string Range(int low, int high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Reads the fields of one record line, each as its shape and range require; the first that does not
// says why.
struct CLineReader {
    // The reader keeps its own copy of the object and a reference to the caller's `why`. That
    // string must outlive the reader, and every failure writes into it.
    CLineReader(QJsonObject object, std::string& why) : m_o(std::move(object)), m_strWhy(why) {}

    // A number of the line's top level.
    bool Whole(const char* key, int low, int high, int& out) {
        // A missing key gives an undefined value, which fails isDouble, so a missing key and a
        // non-number both get the generic Shape message. Only a number outside the range gets the
        // message naming the key.
        const QJsonValue value = m_o.value(QLatin1String(key));
        if (!value.isDouble())
            return Shape();
        if (!ReadWhole(value, low, high, out))
            return Fail(m_strWhy, std::string("\"") + key + "\" is out of range: not " + Range(low, high));
        return true;
    }
    // An array of numbers, each from `low` to `high`; `count` of them unless it is -1. `what` names such
    // a number in the message.
    bool Wholes(const QJsonValue& value, int count, int low, int high, const std::string& what,
                std::vector<int>& out) {
        // A count of -1 takes any length. `out` is cleared first, so ReadLine can reuse one vector
        // for hands, springs and scores. After a failure `out` may hold only part of the items.
        if (!value.isArray() || (count >= 0 && value.toArray().size() != count))
            return Shape();
        out.clear();
        for (const QJsonValue& item : value.toArray()) {
            int number = 0;
            if (!item.isDouble())
                return Shape();
            if (!ReadWhole(item, low, high, number))
                return Fail(m_strWhy, what + " is out of range: not " + Range(low, high));
            out.push_back(number);
        }
        return true;
    }
    // Reads from the object it is given, not from m_o, so the nested fault objects can use it too.
    // The QString comes back as UTF-8.
    bool Text(const QJsonObject& o, const char* key, std::string& out) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (!value.isString())
            return Shape();
        out = value.toString().toStdString();
        return true;
    }
    // A key missing, or of the wrong kind of value.
    bool Shape() { return Fail(m_strWhy, "not a game of a match record"); }

    // A copy, so a reference to it, like ReadLine's `o`, stays valid for as long as the reader
    // lives.
    const QJsonObject m_o;
    std::string& m_strWhy;
};

// A fault object as written; an unknown kind is still a fault, which the checks refuse by name.
bool ReadFault(CLineReader& in, const QJsonValue& value, CRecordFault& rf) {
    // Anything but an object where a fault is due is a shape failure, including a missing "fault"
    // key, since its undefined value is no object.
    if (!value.isObject())
        return in.Shape();
    const QJsonObject f = value.toObject();
    std::string kind;
    if (!in.Text(f, "kind", kind) || !in.Text(f, "engine", rf.m_strEngine) ||
        !in.Text(f, "detail", rf.m_strDetail))
        return false;
    // An unknown or empty kind becomes -1 rather than kNoFault, so the record still counts a fault
    // and CheckRanges refuses it with its own message.
    rf.m_nKind = FaultKindNamed(kind);
    if (rf.m_nKind == kNoFault)
        rf.m_nKind = -1;
    // A missing or non-number seat is a shape failure; a number outside 0 to 2 gets its own
    // message.
    if (!f.value(QLatin1String("seat")).isDouble())
        return in.Shape();
    if (!ReadWhole(f.value(QLatin1String("seat")), 0, kSeats - 1, rf.m_nSeat))
        return Fail(in.m_strWhy, "a fault's seat is not 0..2");
    // Presence is kept apart from the text, so a written "reply":"" reads back as an empty reply
    // that was given, and FormatRecordLine writes it again.
    rf.m_bReply = f.contains(QLatin1String("reply"));
    if (rf.m_bReply && !in.Text(f, "reply", rf.m_strReply))
        return false;
    // The numbers a refused reply gave, which need not be cards, but are numbers an int holds.
    return !f.contains(QLatin1String("cards")) || in.Wholes(f.value(QLatin1String("cards")), -1, kIntLow,
                                                            kIntHigh, "a refused play's number", rf.m_vCards);
}

// The JSON of a record line into `r`, each number a whole one in its field's range; false with why when a
// key is missing, of the wrong shape or out of range.
bool ReadLine(const std::string& line, CGameRecord& r, std::string& why) {
    // Parses a line into fields with shapes and ranges only. Whole-pack, order and game-rule
    // checks come later in CheckRanges and ReplayRecord.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    // The reader is built before the parse result is checked; object() of a failed or non-object
    // document is empty, and the check below then refuses it.
    CLineReader in(document.object(), why);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return in.Shape();
    const QJsonObject& o = in.m_o;
    // Seating is 0 to 5, deal is 1 to kDealsPerSet and set starts at 1. Declarer and bid may be
    // -1, which ReplayRecord requires when the auction ends with no declarer.
    if (!in.Whole("game", 0, kIntHigh, r.m_nGame) || !in.Whole("group", 0, kIntHigh, r.m_nGroup) ||
        !in.Whole("set", 1, kIntHigh, r.m_nSet) || !in.Whole("deal", 1, kDealsPerSet, r.m_nDeal) ||
        !in.Whole("seating", 0, 5, r.m_nSeating) || !in.Whole("declarer", -1, kSeats - 1, r.m_nDeclarer) ||
        !in.Whole("bid", -1, kTopBid, r.m_nBid) || !in.Whole("bombs", 0, kIntHigh, r.m_nBombs) ||
        !in.Whole("rocket", 0, 1, r.m_nRocket))
        return false;

    // Exactly one engine name per seat, each a string.
    const QJsonValue engines = o.value(QLatin1String("engines"));
    if (!engines.isArray() || engines.toArray().size() != kSeats)
        return in.Shape();
    for (int s = 0; s < kSeats; ++s) {
        if (!engines.toArray()[s].isString())
            return in.Shape();
        r.m_aEngines[s] = engines.toArray()[s].toString().toStdString();
    }

    // Four arrays: three of kHandCards cards and one of kLeftoverCards, each card from 0 to
    // kPackSize - 1. Duplicates pass here; IsDealValid catches them. Each array lands at
    // kHandCards times its index in m_aDeal.
    const QJsonValue hands = o.value(QLatin1String("hands"));
    if (!hands.isArray() || hands.toArray().size() != kSeats + 1)
        return in.Shape();
    std::vector<int> cards;
    for (int s = 0; s <= kSeats; ++s) {
        if (!in.Wholes(hands.toArray()[s], s < kSeats ? kHandCards : kLeftoverCards, 0, kPackSize - 1,
                       "a card of the hands", cards))
            return false;
        std::copy(cards.begin(), cards.end(), r.m_aDeal + kHandCards * s);
    }

    const QJsonValue bids = o.value(QLatin1String("bids"));
    if (!bids.isArray())
        return in.Shape();
    for (const QJsonValue& bid : bids.toArray()) {
        // toArray of a non-array gives an empty array, so building `pair` first does no harm; the
        // isArray test refuses it.
        const QJsonArray pair = bid.toArray();
        int seat = 0, value = 0;
        if (!bid.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            return in.Shape();
        if (!ReadWhole(pair[0], 0, kSeats - 1, seat) || !ReadWhole(pair[1], 0, kTopBid, value))
            return Fail(why, "a bid is not [seat, bid] with a seat 0..2 and a bid 0..3");
        r.m_vBids.push_back({seat, value});
    }
    const QJsonValue plays = o.value(QLatin1String("plays"));
    if (!plays.isArray())
        return in.Shape();
    for (const QJsonValue& play : plays.toArray()) {
        const QJsonArray step = play.toArray();
        if (!play.isArray() || step.size() != 2 || !step[0].isDouble() || !step[1].isArray())
            return in.Shape();
        CRecordPlay p;
        // The row is cleared before the cards are copied in, so it ends right after them, where
        // FormatRecordLine and CardsText stop.
        ClearRow(p.m_aCards);
        // More cards than a hand holds are no play.
        if (!ReadWhole(step[0], 0, kSeats - 1, p.m_nSeat) || step[1].toArray().size() > kMaxCards)
            return Fail(why, "a play is not [seat, cards] with a seat 0..2 and at most 20 cards");
        if (!in.Wholes(step[1], -1, 0, kPackSize - 1, "a card of a play", cards))
            return false;
        std::copy(cards.begin(), cards.end(), p.m_aCards);
        r.m_vPlays.push_back(p);
    }
    // Wholes has made sure of exactly two items, so reading cards[0] and cards[1] is in bounds.
    if (!in.Wholes(o.value(QLatin1String("springs")), 2, 0, kIntHigh, "a spring counter", cards))
        return false;
    r.m_nDeclarerSpring = cards[0];
    r.m_nDefenderSpring = cards[1];
    if (!in.Wholes(o.value(QLatin1String("scores")), kSeats, kIntLow, kIntHigh, "a score", cards))
        return false;
    std::copy(cards.begin(), cards.end(), r.m_aScores);

    // Think times come as a pair, or not at all in a record written before the runner kept them.
    r.m_bThinkTimes = o.contains(QLatin1String("bid_ms")) || o.contains(QLatin1String("play_ms"));
    // If either key is present, both must be arrays; a lone bid_ms fails at play_ms with a shape
    // failure.
    if (r.m_bThinkTimes && (!in.Wholes(o.value(QLatin1String("bid_ms")), -1, 0, kIntHigh,
                                       "a think time of bid_ms", r.m_vBidMs) ||
                            !in.Wholes(o.value(QLatin1String("play_ms")), -1, 0, kIntHigh,
                                       "a think time of play_ms", r.m_vPlayMs)))
        return false;

    const QJsonValue fault = o.value(QLatin1String("fault"));
    // No fault means no "faults" key either; a "faults" array beside a null fault is a shape
    // failure.
    if (fault.isNull())
        return !o.contains(QLatin1String("faults")) || in.Shape();
    if (!ReadFault(in, fault, r.m_fault))
        return false;
    if (!o.contains(QLatin1String("faults")))
        return true;
    // Every fault, the first one again at its head.
    const QJsonValue faults = o.value(QLatin1String("faults"));
    // A single fault is never written as an array, so fewer than two entries is a shape failure.
    if (!faults.isArray() || faults.toArray().size() < 2)
        return in.Shape();
    const QJsonArray all = faults.toArray();
    CRecordFault first;
    if (!ReadFault(in, all[0], first))
        return false;
    // Comparing the two faults as AppendFault writes them avoids a field-by-field comparison. Any
    // difference it would write, in seat, engine, kind, detail, reply or a play fault's cards,
    // makes a shape failure.
    std::string written, again;
    AppendFault(written, r.m_fault);
    AppendFault(again, first);
    if (written != again)
        return in.Shape();
    // The entries after the head become m_vMoreFaults in order, so FaultAt(i) matches the array's
    // entry i.
    for (qsizetype i = 1; i < all.size(); ++i)
        if (!ReadFault(in, all[i], r.m_vMoreFaults.emplace_back()))
            return false;
    return true;
}

// What the ranges of single fields cannot say: a whole pack, counters within their rules, a time for
// every step, faults of different seats with a detail of their kind.
bool CheckRanges(CGameRecord& r, std::string& why) {
    // The checks run in this order, so a broken pack is reported before anything else.
    if (!IsDealValid(r.m_aDeal))
        return Fail(why, "the hands are not one whole pack");
    if (!InRange(r.m_nDeclarerSpring, 0, kDeclarerSpringStart) ||
        !InRange(r.m_nDefenderSpring, 0, kDefenderSpringStart))
        return Fail(why, "the springs are out of range: the declarer's 0 to 2, the defenders' 0 to 1");
    // With think times kept, there is one time per bid and one per play, matched by index.
    if (r.m_bThinkTimes && (r.m_vBidMs.size() != r.m_vBids.size() || r.m_vPlayMs.size() != r.m_vPlays.size()))
        return Fail(why, "bid_ms and play_ms do not hold one time for each bid and each play");
    // Fault kinds below kBidFault, including the -1 of an unknown name, are refused. Seats must
    // rise strictly, so there are at most three faults and never two of one seat.
    for (int i = 0; i < r.FaultCount(); ++i) {
        CRecordFault& fault = i == 0 ? r.m_fault : r.m_vMoreFaults[i - 1];
        if (fault.m_nKind < kBidFault)
            return Fail(why, "a fault's kind is not bid, play, timeout, crash or withdrawn");
        if (i > 0 && fault.m_nSeat <= r.FaultAt(i - 1).m_nSeat)
            return Fail(why, "the faults are not of different seats in seat order");
        // Only a refused play carries a code, so other kinds skip the detail check.
        if (fault.m_nKind != kPlayFault)
            continue;
        const std::string& detail = fault.m_strDetail;
        const std::string error = kTextValidationError;
        // The detail must be as long as kTextValidationError, match it in all but its last
        // character, and end in a digit 1 to 6. "Error 4", for example, sets m_nCode to 4. This
        // write is why the record is taken non-const.
        if (detail.size() != error.size() ||
            detail.compare(0, error.size() - 1, error, 0, error.size() - 1) != 0 || detail.back() < '1' ||
            detail.back() > '6')
            return Fail(why, "a refused play's detail is not \"Error N\" with N from 1 to 6");
        fault.m_nCode = detail.back() - '0';
    }
    return true;
}

// One-based for messages: index 0 reads as "bid 1".
std::string Ordinal(std::size_t index) { return std::to_string(index + 1); }

} // namespace

bool ParseRecordLine(const std::string& line, CGameRecord& record, std::string& why) {
    // The record is reset first because ReadLine appends to the bid, play and fault vectors; a
    // reused record would otherwise keep the steps of an earlier line.
    record = CGameRecord{};
    if (!ReadLine(line, record, why) || !CheckRanges(record, why))
        return false;
    // Shape, then ranges, then a replay with no visitor; the line is taken only when its game
    // plays out exactly as written.
    return ReplayRecord(record, nullptr, why);
}

// ---- Replaying
// ---------------------------------------------------------------------------------------------

bool ReplayRecord(const CGameRecord& record, const ReplayVisit& visit, std::string& why) {
    CDeal deal;
    // The deal starts from the recorded cards, with the first bidder worked out from the deal
    // number.
    deal.Deal(record.m_aDeal, FirstBidder(record.m_nDeal));
    // The visitor first sees the starting position, a default step with `before` and `deal` equal.
    CDeal before = deal;
    CReplayStep step;
    if (visit)
        visit(step, before, deal);

    for (std::size_t k = 0; k < record.m_vBids.size(); ++k) {
        const CRecordBid& bid = record.m_vBids[k];
        // A bid must come while the auction runs and from the seat whose turn it is. The visitor
        // then gets the position before and after it.
        if (deal.Phase() != kPhaseAuction)
            return Fail(why, "bid " + Ordinal(k) + " comes after the auction ended");
        if (bid.m_nSeat != deal.Turn())
            return Fail(why, "bid " + Ordinal(k) + " is " + SeatName(bid.m_nSeat) + "'s, but " +
                                 SeatName(deal.Turn()) + " was to bid");
        before = deal;
        deal.Bid(bid.m_nBid);
        step.m_nKind = kReplayBid;
        step.m_nSeat = bid.m_nSeat;
        step.m_nBid = bid.m_nBid;
        if (visit)
            visit(step, before, deal);
    }
    // With no declarer after the bids, both fields must be -1, as ReadLine allows for declarer and
    // bid.
    const bool declared = deal.Phase() == kPhasePlay;
    const int declarer = declared ? deal.Declarer() : -1;
    const int highBid = declared ? deal.HighBid() : -1;
    if (record.m_nDeclarer != declarer || record.m_nBid != highBid)
        return Fail(why, "the declarer and bid (" + std::to_string(record.m_nDeclarer) + ", " +
                             std::to_string(record.m_nBid) + ") are not what the bids make (" +
                             std::to_string(declarer) + ", " + std::to_string(highBid) + ")");

    // Plays need a declarer, so any play after an auction with no declarer is refused.
    if (!record.m_vPlays.empty() && !declared)
        return Fail(why, "there are plays but the auction did not end with a declarer");
    for (std::size_t k = 0; k < record.m_vPlays.size(); ++k) {
        const CRecordPlay& play = record.m_vPlays[k];
        // A play after a hand has run out is refused; `OutSeat` names that seat in the message.
        if (deal.Phase() == kPhaseOver)
            return Fail(why, "play " + Ordinal(k) + " comes after " + SeatName(deal.OutSeat()) +
                                 "'s hand ran out");
        if (play.m_nSeat != deal.Turn())
            return Fail(why, "play " + Ordinal(k) + " is " + SeatName(play.m_nSeat) + "'s, but " +
                                 SeatName(deal.Turn()) + " was to play");
        before = deal;
        // Each play goes through the deal's own rules, and any result but kPlayAccepted is
        // reported with its error text and meaning.
        const int code = deal.Play(play.m_aCards);
        if (code != kPlayAccepted)
            return Fail(
                why, "play " + Ordinal(k) + ", " + SeatName(play.m_nSeat) + "'s " + CardsText(play.m_aCards) +
                         ", breaks the rules: " + ValidationErrorText(code) + ", " + ValidationMeaning(code));
        step.m_nKind = kReplayPlay;
        step.m_nSeat = play.m_nSeat;
        step.m_nBid = -1;
        // Points into the record's own row, which lives as long as the record.
        step.m_pCards = play.m_aCards;
        if (visit)
            visit(step, before, deal);
    }

    if (record.HasFault()) {
        // A fault stops a game before its end, so a recorded fault in a finished game is refused.
        if (deal.IsOver())
            return Fail(why, "a fault is recorded after the game ended");
        for (int i = 0; i < record.FaultCount(); ++i) {
            const CRecordFault& fault = record.FaultAt(i);
            // Each fault must name the engine that sat in its seat in this game.
            if (fault.m_strEngine != record.m_aEngines[fault.m_nSeat])
                return Fail(why, "the fault names the engine \"" + fault.m_strEngine + "\", but " +
                                     SeatName(fault.m_nSeat) + " is \"" + record.m_aEngines[fault.m_nSeat] +
                                     "\"");
            // A refused bid or play is the reply of the seat whose turn it was, alone in its exchange; an
            // engine may time out or end at any line, also one that only informs it, beside others.
            if (fault.m_nKind == kBidFault || fault.m_nKind == kPlayFault) {
                // The refusing seat must hold the turn. A refused play belongs only after a
                // declarer and a refused bid only before one. Neither may stand beside another
                // fault.
                if (fault.m_nSeat != deal.Turn())
                    return Fail(why, std::string("the fault is ") + SeatName(fault.m_nSeat) + "'s, but " +
                                         SeatName(deal.Turn()) + " was to act");
                if ((fault.m_nKind == kPlayFault) != declared)
                    return Fail(why, fault.m_nKind == kPlayFault ? "a refused play during the auction"
                                                                 : "a refused bid after the auction");
                if (record.FaultCount() > 1)
                    return Fail(why, "a refused bid or play beside another seat's fault");
            }
            // A withdrawn engine's game is never begun, and nobody else can fail in it.
            if ((fault.m_nKind == kWithdrawnFault) != (record.FaultAt(0).m_nKind == kWithdrawnFault))
                return Fail(why, "a withdrawn engine beside another kind of fault");
            // A withdrawn engine's game must hold no bids and no plays.
            if (fault.m_nKind == kWithdrawnFault && (!record.m_vBids.empty() || !record.m_vPlays.empty()))
                return Fail(why, "a game with a withdrawn engine holds bids or plays");
        }
        // Only the first fault reaches the visitor. Its numbers, up to kMaxCards, are copied into
        // a local row, so m_pCards is valid only during that call. `before` and `deal` are the
        // same, since a fault changes nothing.
        const CRecordFault& fault = record.m_fault;
        int cards[kRowSlots];
        ClearRow(cards);
        for (std::size_t i = 0; i < fault.m_vCards.size() && i < static_cast<std::size_t>(kMaxCards); ++i)
            cards[i] = fault.m_vCards[i];
        step.m_nKind = kReplayFault;
        step.m_nSeat = fault.m_nSeat;
        step.m_nBid = -1;
        step.m_pCards = cards;
        if (visit)
            visit(step, deal, deal);
    } else if (!deal.IsOver()) {
        return Fail(why, "the game stops before its end, with no fault");
    }

    // The counters and scores the record gives at the end must be the replay's.
    if (record.m_nBombs != deal.ToBeat().m_nBombs || record.m_nRocket != deal.ToBeat().m_nRockets ||
        record.m_nDeclarerSpring != deal.DeclarerSpring() ||
        record.m_nDefenderSpring != deal.DefenderSpring())
        return Fail(why, "the counters (bombs " + std::to_string(record.m_nBombs) + ", rocket " +
                             std::to_string(record.m_nRocket) + ", springs " +
                             std::to_string(record.m_nDeclarerSpring) + " " +
                             std::to_string(record.m_nDefenderSpring) + ") are not the replay's (bombs " +
                             std::to_string(deal.ToBeat().m_nBombs) + ", rocket " +
                             std::to_string(deal.ToBeat().m_nRockets) + ", springs " +
                             std::to_string(deal.DeclarerSpring()) + " " +
                             std::to_string(deal.DefenderSpring()) + ")");
    // A void deal scores nothing.
    for (int s = 0; s < kSeats; ++s) {
        // Worked case: with faults, each seat's expected score is FaultScore over all faults; with
        // none, it is the deal's own score for that seat.
        const int score = record.HasFault() ? FaultScore(record, s) : deal.Score(s);
        if (record.m_aScores[s] != score)
            return Fail(why, std::string("the scores are not what the ") +
                                 (record.HasFault() ? "faults make: " : "deal makes: ") + SeatName(s) + " " +
                                 std::to_string(record.m_aScores[s]) + " instead of " +
                                 std::to_string(score));
    }
    // Everything written matched the replay.
    return true;
}

// ---- Names ------------------------------------------------------------------------------------------------

const char* SeatName(int seat) { return seat >= 0 && seat < kSeats ? kSeatNames[seat] : "nobody"; }

// Jokers are named first, then any code outside 0 to kRedJoker, negative ones included, shows as
// "#code". Others take a face from CardRank and a suit from code % 4, clubs first.
std::string CardName(int code) {
    static const char* const kFaces[] = {"3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2"};
    static const char* const kSuits[] = {"♣", "♦", "♥", "♠"};
    if (code == kBlackJoker)
        return "BJ";
    if (code == kRedJoker)
        return "RJ";
    if (code < 0 || code > kRedJoker)
        return "#" + std::to_string(code);
    return std::string(kFaces[CardRank(code)]) + kSuits[code % 4];
}

// Stops at the first negative slot or at kRowSlots, matching how play rows are written.
std::string CardsText(const int* row) {
    std::vector<int> cards;
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        cards.push_back(row[i]);
    return CardsText(cards);
}

// An empty list reads "pass"; otherwise the card names are joined by single spaces.
std::string CardsText(const std::vector<int>& cards) {
    if (cards.empty())
        return "pass";
    std::string text;
    for (int code : cards)
        text += (text.empty() ? "" : " ") + CardName(code);
    return text;
}

// Any code without its own case, kPlayAccepted among them, reads as "accepted".
const char* ValidationMeaning(int code) {
    switch (code) {
    case kPlayNotAHand:
        return "not a legal hand type";
    case kPlayNotInHand:
        return "a card not in the hand";
    case kPlayWrongType:
        return "the hand type differs from the play to beat";
    case kPlayWrongCount:
        return "the number of cards differs from the play to beat";
    case kPlayTooLow:
        return "does not beat the play to beat";
    case kPlayBadPass:
        return "a pass where none is allowed";
    default:
        return "accepted";
    }
}
