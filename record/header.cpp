// Writing, reading and comparing the record's header.
#include "record/header.h"
#include "record/record.h"
#include "record/textformat.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Every header line this writes begins with this text.
constexpr char kHeaderStart[] = "{\"match\":";
// Indexed like m_aInfo: the option whose value each slot holds, used to name a difference.
const char* const kInfoOptions[CMatchHeader::kInfoValues] = {"--round", "--total-rounds", "--total-games",
                                                             "--advance", "--top-score"};

// A JSON string literal of `text`, escaped by JsonEscape.
std::string Quoted(const std::string& text) { return "\"" + JsonEscape(text) + "\""; }

// A JSON array of quoted strings; an empty vector gives "[]".
std::string Strings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i > 0 ? "," : "") + Quoted(texts[i]);
    return out + "]";
}

// Fails on a value that is not an array or on any item that is not a string. `out` is cleared only
// once the value is an array, so a failure partway leaves the items read before it.
bool ReadStrings(const QJsonValue& value, std::vector<std::string>& out) {
    if (!value.isArray())
        return false;
    out.clear();
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return false;
        out.push_back(item.toString().toStdString());
    }
    return true;
}

// `out` is set even on failure: a missing or non-string value gives an empty string, and false.
bool ReadString(const QJsonObject& o, const char* key, std::string& out) {
    const QJsonValue value = o.value(QLatin1String(key));
    out = value.toString().toStdString();
    return value.isString();
}

// The largest whole number a JSON number holds exactly.
constexpr long long kExactWhole = 9007199254740992LL;

// A whole number from `low` to `high`: a fraction, a number beyond the range or another kind of value is
// none.
bool ReadWhole(const QJsonValue& value, long long low, long long high, long long& out) {
    // The negated range test also refuses NaN, and comparing with the floor refuses fractions: 3.0
    // reads as 3, 2.5 as none. The range is checked before the cast, so the cast cannot overflow.
    const double number = value.toDouble();
    if (!value.isDouble() || !(number >= static_cast<double>(low) && number <= static_cast<double>(high)) ||
        number != std::floor(number))
        return false;
    out = static_cast<long long>(number);
    return true;
}

// By default a whole number from 0 up to kExactWhole.
bool ReadNumber(const QJsonObject& o, const char* key, long long& out, long long low = 0,
                long long high = kExactWhole) {
    return ReadWhole(o.value(QLatin1String(key)), low, high, out);
}

// The range is that of int by default, so narrowing the value read cannot overflow.
bool ReadInt(const QJsonObject& o, const char* key, int& out, int low = 0, int high = INT_MAX) {
    long long value = 0;
    if (!ReadNumber(o, key, value, low, high))
        return false;
    out = static_cast<int>(value);
    return true;
}

// Milliseconds shown as seconds with %g: 1500 gives "1.5", 30000 gives "30"; zero or less gives
// "none".
std::string Seconds(int ms) {
    if (ms <= 0)
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

// An empty list, or one that joins to nothing, shows as "none".
std::string WordsText(const std::vector<std::string>& words) {
    const std::string out = Joined(words, " ");
    return out.empty() ? "none" : out;
}

// An engine's files and their fingerprints, named only when it has any, so the header of an engine without
// is as it ever was.
std::string FilesText(const CHeaderEngine& e) {
    // "files" is written only when there are files and "fingerprints" only when there are
    // fingerprints; "folder":true is added only for a folder.
    std::string out;
    if (!e.m_vFiles.empty())
        out += ",\"files\":" + Strings(e.m_vFiles);
    if (e.m_vFingerprints.empty())
        return out;
    out += ",\"fingerprints\":[";
    for (std::size_t i = 0; i < e.m_vFingerprints.size(); ++i) {
        const CHeaderFile& file = e.m_vFingerprints[i];
        out += (i > 0 ? ",{\"path\":" : "{\"path\":") + Quoted(file.m_strPath) +
               ",\"sha256\":" + Quoted(file.m_strSha256) + (file.m_bFolder ? ",\"folder\":true}" : "}");
    }
    return out + "]";
}

// Either key may be absent, but one that is present must be well formed. A fingerprint that is not
// an object reads as an empty one and fails for its missing path; "folder" defaults to false.
bool ReadFiles(const QJsonObject& e, CHeaderEngine& engine) {
    if (e.contains(QLatin1String("files")) && !ReadStrings(e.value(QLatin1String("files")), engine.m_vFiles))
        return false;
    if (!e.contains(QLatin1String("fingerprints")))
        return true;
    if (!e.value(QLatin1String("fingerprints")).isArray())
        return false;
    for (const QJsonValue& value : e.value(QLatin1String("fingerprints")).toArray()) {
        CHeaderFile& file = engine.m_vFingerprints.emplace_back();
        const QJsonObject f = value.toObject();
        if (!ReadString(f, "path", file.m_strPath) || !ReadString(f, "sha256", file.m_strSha256))
            return false;
        file.m_bFolder = f.value(QLatin1String("folder")).toBool();
    }
    return true;
}

// Shows the deal source as runner options: seed 7 with 3 sets gives "--seed 7 --sets 3"; otherwise
// "--keys" or "--deals" with the file.
std::string DealsText(const CMatchHeader& h) {
    if (h.m_strDeals == "seed")
        return "--seed " + std::to_string(h.m_nSeed) + " --sets " + std::to_string(h.m_nSets);
    return "--" + h.m_strDeals + " " + h.m_strDealFile;
}

} // namespace

// Any order other than 1, zero included, reads as deal by deal.
const char* OrderText(int order) { return order == 1 ? "group by group" : "deal by deal"; }

// Whatever its spacing: an object with "match" and no "game". Only a line that names "match" near its
// start is worth parsing, since game lines open with "game".
bool IsHeaderLine(const std::string& line) {
    // Only the first 32 characters are searched for "match", so a line naming it later is never
    // parsed. A line that passes must then parse as an object with "match" and without "game".
    if (line.substr(0, 32).find("\"match\"") == std::string::npos)
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    return json.isObject() && json.object().contains(QLatin1String("match")) &&
           !json.object().contains(QLatin1String("game"));
}

// The keys go out in one fixed order on a single line ending with a newline. A remote engine is
// written with its name, the remote flag and its address only.
std::string FormatHeaderLine(const CMatchHeader& h) {
    std::string out = std::string(kHeaderStart) + "{\"version\":" + Quoted(h.m_strVersion) +
                      ",\"date\":" + Quoted(h.m_strDate) + ",\"arguments\":" + Strings(h.m_vArguments) +
                      ",\"engines\":[";
    for (std::size_t i = 0; i < h.m_vEngines.size(); ++i) {
        const CHeaderEngine& e = h.m_vEngines[i];
        if (e.m_bRemote) {
            out += (i > 0 ? "," : "") + std::string("{\"name\":") + Quoted(e.m_strName) +
                   ",\"remote\":true,\"address\":" + Quoted(e.m_strAddress) + "}";
            continue;
        }
        out += (i > 0 ? "," : "") + std::string("{\"name\":") + Quoted(e.m_strName) +
               ",\"cmd\":" + Quoted(e.m_strCmd) + ",\"args\":" + Strings(e.m_vArgs) +
               ",\"dir\":" + Quoted(e.m_strDir) + ",\"env\":" + Strings(e.m_vEnv) +
               ",\"sha256\":" + Quoted(e.m_strSha256) + FilesText(e) + "}";
    }
    out += "],\"deals\":{";
    // Deals that are not "seed" are written under "keys" when they are keys and under "file"
    // otherwise, the only two keys ParseHeaderLine reads there; only keys carry the "key" flag.
    if (h.m_strDeals == "seed")
        out += "\"seed\":" + std::to_string(h.m_nSeed) + ",\"sets\":" + std::to_string(h.m_nSets);
    else
        out += Quoted(h.m_strDeals == "keys" ? "keys" : "file") + ":" + Quoted(h.m_strDealFile) +
               ",\"sha256\":" + Quoted(h.m_strDealSha256) +
               (h.m_strDeals == "keys" ? std::string(",\"key\":") + (h.m_bKey ? "true" : "false") : "");
    out += "},\"seatings\":" + Quoted(h.m_strSeatings) + ",\"timeout_ms\":" + std::to_string(h.m_nTimeoutMs) +
           ",\"game_time_ms\":" + std::to_string(h.m_nGameTimeMs) +
           // Only a match with an increment names it, so a header of a match without one is as it ever was.
           (h.m_nIncrementMs > 0 ? ",\"increment_ms\":" + std::to_string(h.m_nIncrementMs) : std::string()) +
           ",\"start_timeout_ms\":" + std::to_string(h.m_nStartTimeoutMs) +
           ",\"max_faults\":" + std::to_string(h.m_nMaxFaults) + ",\"info\":[";
    for (int i = 0; i < CMatchHeader::kInfoValues; ++i)
        out += (i > 0 ? "," : "") + std::to_string(h.m_aInfo[i]);
    out += "],\"shard\":[" + std::to_string(h.m_nShard) + "," + std::to_string(h.m_nShards) +
           "],\"games\":" + std::to_string(h.m_nGames) +
           // Only a gauntlet names its candidates, so a round robin's header is as it ever was.
           (h.m_nGauntlet > 0 ? ",\"gauntlet\":" + std::to_string(h.m_nGauntlet) : std::string()) +
           // A header of the order by group, read from an older record, is written back without one.
           (h.m_nOrder > 1
                ? ",\"order\":" + std::to_string(h.m_nOrder) + ",\"groups\":" + std::to_string(h.m_nGroups)
                : std::string()) +
           "}}\n";
    return out;
}

// `h` is reset and `why` set to one general reason first; every failure returns false with that
// reason, and only a header that passes every check clears it.
bool ParseHeaderLine(const std::string& line, CMatchHeader& h, std::string& why) {
    h = CMatchHeader{};
    why = "not a whole match header";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QLatin1String("match")).isObject())
        return false;
    const QJsonObject o = document.object().value(QLatin1String("match")).toObject();
    // The optional keys, increment_ms, gauntlet (1 or more) and order (1 or 2, then with groups),
    // are read only when present, and must then be valid.
    if (!ReadString(o, "version", h.m_strVersion) || !ReadString(o, "date", h.m_strDate) ||
        !ReadStrings(o.value(QLatin1String("arguments")), h.m_vArguments) ||
        !o.value(QLatin1String("engines")).isArray() || !o.value(QLatin1String("deals")).isObject() ||
        !ReadString(o, "seatings", h.m_strSeatings) || !ReadInt(o, "timeout_ms", h.m_nTimeoutMs) ||
        !ReadInt(o, "game_time_ms", h.m_nGameTimeMs) ||
        // Records begun before the increment existed have none.
        (o.contains(QLatin1String("increment_ms")) && !ReadInt(o, "increment_ms", h.m_nIncrementMs)) ||
        !ReadInt(o, "start_timeout_ms", h.m_nStartTimeoutMs) || !ReadInt(o, "max_faults", h.m_nMaxFaults) ||
        !ReadNumber(o, "games", h.m_nGames) ||
        (o.contains(QLatin1String("gauntlet")) && !ReadInt(o, "gauntlet", h.m_nGauntlet, 1)) ||
        // Records begun before the games were numbered deal by deal have no order: it was group by group.
        (o.contains(QLatin1String("order")) &&
         (!ReadInt(o, "order", h.m_nOrder, 1, 2) || !ReadNumber(o, "groups", h.m_nGroups))))
        return false;
    // An engine entry that is not an object reads as an empty one and fails for its missing name.
    // A remote engine needs only a name and an address.
    for (const QJsonValue& value : o.value(QLatin1String("engines")).toArray()) {
        const QJsonObject e = value.toObject();
        CHeaderEngine& engine = h.m_vEngines.emplace_back();
        if (e.value(QLatin1String("remote")).toBool()) {
            engine.m_bRemote = true;
            if (!ReadString(e, "name", engine.m_strName) || !ReadString(e, "address", engine.m_strAddress))
                return false;
            continue;
        }
        if (!ReadString(e, "name", engine.m_strName) || !ReadString(e, "cmd", engine.m_strCmd) ||
            !ReadStrings(e.value(QLatin1String("args")), engine.m_vArgs) ||
            !ReadString(e, "dir", engine.m_strDir) ||
            !ReadStrings(e.value(QLatin1String("env")), engine.m_vEnv) ||
            !ReadString(e, "sha256", engine.m_strSha256) ||
            // Records begun before files were fingerprinted have none.
            !ReadFiles(e, engine))
            return false;
    }
    const QJsonObject deals = o.value(QLatin1String("deals")).toObject();
    // A "seed" key decides the source: the seed must fit in 32 unsigned bits and sets be 1 or
    // more. Otherwise the source is keys when "keys" is present and a deal file else; the key flag
    // defaults to false.
    if (deals.contains(QLatin1String("seed"))) {
        h.m_strDeals = "seed";
        if (!ReadNumber(deals, "seed", h.m_nSeed, 0, 4294967295LL) || !ReadInt(deals, "sets", h.m_nSets, 1))
            return false;
    } else {
        h.m_strDeals = deals.contains(QLatin1String("keys")) ? "keys" : "deals";
        if (!ReadString(deals, h.m_strDeals == "keys" ? "keys" : "file", h.m_strDealFile) ||
            !ReadString(deals, "sha256", h.m_strDealSha256))
            return false;
        h.m_bKey = deals.value(QLatin1String("key")).toBool();
    }
    // A missing "info" or "shard" reads as an empty array and fails the size test.
    const QJsonArray info = o.value(QLatin1String("info")).toArray();
    const QJsonArray shard = o.value(QLatin1String("shard")).toArray();
    long long number = 0;
    if (info.size() != CMatchHeader::kInfoValues || shard.size() != 2)
        return false;
    for (int i = 0; i < CMatchHeader::kInfoValues; ++i) {
        if (!ReadWhole(info[i], INT_MIN, INT_MAX, number))
            return false;
        h.m_aInfo[i] = static_cast<int>(number);
    }
    // The shard count is read first so that the shard can be bounded by it: [3,2] is refused,
    // [2,3] kept.
    if (!ReadWhole(shard[1], 1, INT_MAX, number))
        return false;
    h.m_nShards = static_cast<int>(number);
    if (!ReadWhole(shard[0], 1, h.m_nShards, number))
        return false;
    h.m_nShard = static_cast<int>(number);
    // Every engine of the match once, by a name of its own; a gauntlet's candidates leave a pool of two.
    std::set<std::string> names;
    // An empty or repeated name refuses the header. With 5 engines a gauntlet of 3 leaves 2 and
    // passes; a gauntlet of 4 fails.
    for (const CHeaderEngine& engine : h.m_vEngines)
        if (engine.m_strName.empty() || !names.insert(engine.m_strName).second)
            return false;
    if (h.m_nGauntlet > 0 && static_cast<long long>(h.m_vEngines.size()) - h.m_nGauntlet < 2)
        return false;
    // A group or more when the games are numbered deal by deal.
    if (h.m_nOrder == 2 && h.m_nGroups < 1)
        return false;
    // Under order 1 the group count is set to 0, so a count read alongside it never shows up as a
    // difference.
    if (h.m_nOrder == 1)
        h.m_nGroups = 0;
    why.clear();
    return true;
}

// One readable line for each difference; none when the compared fields agree. The version, date,
// arguments and game count are never compared, and the shard only with `withShard`.
std::vector<std::string> HeaderDifferences(const CMatchHeader& was, const CMatchHeader& now, bool withShard) {
    std::vector<std::string> out;
    auto differs = [&](const std::string& what, const std::string& before, const std::string& after) {
        if (before != after)
            out.push_back(what + " was " + before + ", now " + after);
    };

    std::vector<std::string> namesWas, namesNow;
    for (const CHeaderEngine& e : was.m_vEngines)
        namesWas.push_back(e.m_strName);
    for (const CHeaderEngine& e : now.m_vEngines)
        namesNow.push_back(e.m_strName);
    // When the names or their order differ, that single line stands in for the engine by engine
    // comparison.
    if (namesWas != namesNow) {
        out.push_back("the engines were " + WordsText(namesWas) + ", now " + WordsText(namesNow));
    } else {
        for (std::size_t i = 0; i < was.m_vEngines.size(); ++i) {
            const CHeaderEngine& a = was.m_vEngines[i];
            const CHeaderEngine& b = now.m_vEngines[i];
            const std::string engine = "engine " + a.m_strName + "'s ";
            // A remote engine on either side is compared only by being remote or local.
            if (a.m_bRemote || b.m_bRemote) {
                if (a.m_bRemote != b.m_bRemote)
                    out.push_back("engine " + a.m_strName + " was " + (a.m_bRemote ? "remote" : "local") +
                                  ", now " + (b.m_bRemote ? "remote" : "local"));
                continue;
            }
            differs(engine + "program", "\"" + a.m_strCmd + "\"", "\"" + b.m_strCmd + "\"");
            // A changed program fingerprint is named only when the command is the same; a changed
            // command is already reported above.
            if (a.m_strCmd == b.m_strCmd && a.m_strSha256 != b.m_strSha256)
                out.push_back(engine + "program has changed");
            if (a.m_vArgs != b.m_vArgs)
                out.push_back(engine + "arguments were " + Strings(a.m_vArgs) + ", now " +
                              Strings(b.m_vArgs));
            differs(engine + "folder", "\"" + a.m_strDir + "\"", "\"" + b.m_strDir + "\"");
            if (a.m_vEnv != b.m_vEnv)
                out.push_back(engine + "environment was " + WordsText(a.m_vEnv) + ", now " +
                              WordsText(b.m_vEnv));
            if (a.m_vFiles != b.m_vFiles)
                out.push_back(engine + "files were " + Strings(a.m_vFiles) + ", now " + Strings(b.m_vFiles));
            // A file is compared where both name it: an argument may name a file only once the engine has
            // written it (its log), and a record begun before files were fingerprinted names none.
            for (const CHeaderFile& file : a.m_vFingerprints)
                for (const CHeaderFile& other : b.m_vFingerprints)
                    if (other.m_strPath == file.m_strPath) {
                        // The first fingerprint of the same path is compared and the search for
                        // that file stops there.
                        if (other.m_strSha256 != file.m_strSha256 || other.m_bFolder != file.m_bFolder)
                            out.push_back(engine + (file.m_bFolder ? "folder " : "file ") + file.m_strPath +
                                          " has changed");
                        break;
                    }
        }
    }

    // A change of source kind is one line; within one kind the seed and sets, or the file and its
    // fingerprint, are compared.
    if (was.m_strDeals != now.m_strDeals) {
        out.push_back("the deals were " + DealsText(was) + ", now " + DealsText(now));
    } else if (was.m_strDeals == "seed") {
        differs("--seed", std::to_string(was.m_nSeed), std::to_string(now.m_nSeed));
        differs("--sets", std::to_string(was.m_nSets), std::to_string(now.m_nSets));
    } else {
        differs("--" + was.m_strDeals, was.m_strDealFile, now.m_strDealFile);
        if (was.m_strDealFile == now.m_strDealFile && was.m_strDealSha256 != now.m_strDealSha256)
            out.push_back("the deal set " + was.m_strDealFile + " has changed");
    }
    differs("--seatings", was.m_strSeatings, now.m_strSeatings);
    // Through Seconds, zero and negative limits both show as "none" and never differ from each
    // other.
    differs("--timeout", Seconds(was.m_nTimeoutMs), Seconds(now.m_nTimeoutMs));
    differs("--game-time", Seconds(was.m_nGameTimeMs), Seconds(now.m_nGameTimeMs));
    differs("--increment", Seconds(was.m_nIncrementMs), Seconds(now.m_nIncrementMs));
    differs("--start-timeout", Seconds(was.m_nStartTimeoutMs), Seconds(now.m_nStartTimeoutMs));
    // A limit of zero or less shows as "none".
    differs("--max-faults", was.m_nMaxFaults > 0 ? std::to_string(was.m_nMaxFaults) : "none",
            now.m_nMaxFaults > 0 ? std::to_string(now.m_nMaxFaults) : "none");
    for (int i = 0; i < CMatchHeader::kInfoValues; ++i)
        differs(kInfoOptions[i], std::to_string(was.m_aInfo[i]), std::to_string(now.m_aInfo[i]));
    // A record begun before headers named a gauntlet's candidates says none.
    if (was.m_nGauntlet > 0 && now.m_nGauntlet > 0)
        differs("--gauntlet", std::to_string(was.m_nGauntlet), std::to_string(now.m_nGauntlet));
    // A change of numbering is reported alone; the group counts are compared only under the same
    // order.
    if (was.m_nOrder != now.m_nOrder)
        out.push_back(std::string("the games were numbered ") + OrderText(was.m_nOrder) + ", now " +
                      OrderText(now.m_nOrder));
    else if (was.m_nGroups != now.m_nGroups)
        out.push_back("the groups of three engines were " + std::to_string(was.m_nGroups) + ", now " +
                      std::to_string(now.m_nGroups));
    if (withShard)
        differs("--shard", std::to_string(was.m_nShard) + "/" + std::to_string(was.m_nShards),
                std::to_string(now.m_nShard) + "/" + std::to_string(now.m_nShards));
    return out;
}
