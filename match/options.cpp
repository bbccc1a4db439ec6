// The match runner's options and the loading of its deal sets.
#include "match/options.h"

#include "deals/dealset.h"
#include "deals/texts.h"
#include "engine/lines.h"

#include <QFileInfo>

#include <fstream>
#include <limits>
#include <set>

namespace {

bool ReadInt(const QString& text, qint64 low, qint64 high, qint64& value) {
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

// The options that set the values of the INFO line; null for any other.
int CTableSettings::*InfoOption(const QString& arg) {
    static const struct {
        const char* m_szName;
        int CTableSettings::*m_pField;
    } kInfoOptions[] = {{"--round", &CTableSettings::m_nRound},
                        {"--total-rounds", &CTableSettings::m_nTotalRounds},
                        {"--total-games", &CTableSettings::m_nTotalGames},
                        {"--advance", &CTableSettings::m_nAdvance},
                        {"--top-score", &CTableSettings::m_nTopScore}};
    for (const auto& option : kInfoOptions)
        if (arg == QLatin1String(option.m_szName))
            return option.m_pField;
    return nullptr;
}

} // namespace

std::string UsageText() {
    const std::string info = std::to_string(kDefaultRound) + ", " + std::to_string(kDefaultTotalRounds) + ", " +
                             std::to_string(kDefaultTotalGames) + ", " + std::to_string(kDefaultAdvance) + ", " +
                             std::to_string(kDefaultTopScore);
    return "usage: karvelon-match [options] ENGINE ENGINE ENGINE [ENGINE...]\n"
           "       karvelon-match standings RECORD...\n"
           "An ENGINE is PATH or NAME=PATH. With more than three engines every three of them play.\n"
           "Deals (one of):\n"
           "  --deals FILE          a plain deal set (cards.dat format)\n"
           "  --keys FILE --key K   a keyed deal set and its key\n"
           "  --seed S [--sets N]   N generated sets of nine deals, seeded S, S+1, ... (N: 1)\n"
           "Options:\n"
           "  --seatings rotate|all three seatings a deal (rotate) or all six orders (all)\n"
           "  --timeout SECONDS     time for every answer (" +
           std::to_string(kAnswerTimeoutMs / 1000) +
           ")\n"
           "  --concurrency N       tables playing at once (1)\n"
           "  --out FILE            the record, JSON Lines (match.jsonl)\n"
           "  --resume              play only the games the record does not hold yet\n"
           "  --shard K/N           play only the K-th of every N games\n"
           "  --logs DIR            each engine's conversation per table\n"
           "  --quiet               no progress lines\n"
           "  --round N --total-rounds N --total-games N --advance N --top-score N\n"
           "                        the values of the INFO line (" +
           info + ")\n";
}

bool ParseRunOptions(const QStringList& args, CRunOptions& o, bool& help, std::string& error) {
    help = false;
    std::set<std::string> names;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            // An engine: NAME=PATH, or PATH named after its file.
            CEngineEntry engine;
            const int equals = arg.indexOf(QLatin1Char('='));
            engine.m_strPath = equals > 0 ? arg.mid(equals + 1) : arg;
            engine.m_strName = (equals > 0 ? arg.left(equals) : QFileInfo(arg).fileName()).toStdString();
            if (engine.m_strPath.isEmpty() || engine.m_strName.empty()) {
                error = "engine " + Quoted(arg) + " has no path or no name";
                return false;
            }
            if (!names.insert(engine.m_strName).second) {
                error = "two engines are named " + Quoted(QString::fromStdString(engine.m_strName)) +
                        ": give them names, as NAME=PATH";
                return false;
            }
            const QFileInfo file(engine.m_strPath);
            if (!file.isFile() || !file.isExecutable()) {
                error = "engine " + engine.m_strName + ": " + Quoted(engine.m_strPath) +
                        " is not a program that can be run";
                return false;
            }
            o.m_engines.push_back(engine);
            continue;
        }
        QString value;
        const int equals = arg.indexOf(QLatin1Char('='));
        bool inlineValue = equals > 0;
        if (inlineValue) {
            value = arg.mid(equals + 1);
            arg = arg.left(equals);
        }
        auto flag = [&](bool& target) {
            if (inlineValue) {
                error = arg.toStdString() + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        auto next = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                error = arg.toStdString() + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto number = [&](qint64 low, qint64 high, qint64& target) {
            if (!next())
                return false;
            if (!ReadInt(value, low, high, target)) {
                error = arg.toStdString() + ": " + Quoted(value) + " is not a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high);
                return false;
            }
            return true;
        };
        qint64 n = 0;
        const qint64 kIntMax = std::numeric_limits<int>::max();
        const qint64 kIntMin = std::numeric_limits<int>::min();
        if (arg == QLatin1String("--help")) {
            help = true;
            return true;
        } else if (arg == QLatin1String("--deals")) {
            if (!next())
                return false;
            o.m_strDeals = value;
        } else if (arg == QLatin1String("--keys")) {
            if (!next())
                return false;
            o.m_strKeys = value;
        } else if (arg == QLatin1String("--key")) {
            if (!number(kIntMin, kIntMax, o.m_nKey))
                return false;
            o.m_bHasKey = true;
        } else if (arg == QLatin1String("--seed")) {
            if (!number(0, std::numeric_limits<quint32>::max(), n))
                return false;
            o.m_nSeed = static_cast<quint32>(n);
            o.m_bHasSeed = true;
        } else if (arg == QLatin1String("--sets")) {
            if (!number(1, 1000000, n))
                return false;
            o.m_nSets = static_cast<int>(n);
        } else if (arg == QLatin1String("--seatings")) {
            if (!next())
                return false;
            if (value == QLatin1String("rotate"))
                o.m_nSeatings = kSeatingsRotate;
            else if (value == QLatin1String("all"))
                o.m_nSeatings = kSeatingsAll;
            else {
                error = "--seatings: " + Quoted(value) + " is neither rotate nor all";
                return false;
            }
        } else if (arg == QLatin1String("--timeout")) {
            if (!next())
                return false;
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || !(seconds > 0) || seconds > 86400) {
                error = "--timeout: " + Quoted(value) + " is not a number of seconds above 0";
                return false;
            }
            o.m_table.m_nTimeoutMs = std::max(1, static_cast<int>(seconds * 1000 + 0.5));
        } else if (arg == QLatin1String("--concurrency")) {
            if (!number(1, 256, n))
                return false;
            o.m_nConcurrency = static_cast<int>(n);
        } else if (arg == QLatin1String("--out")) {
            if (!next())
                return false;
            o.m_strOut = value;
        } else if (arg == QLatin1String("--resume")) {
            if (!flag(o.m_bResume))
                return false;
        } else if (arg == QLatin1String("--shard")) {
            if (!next())
                return false;
            const QStringList parts = value.split(QLatin1Char('/'));
            qint64 k = 0, count = 0;
            if (parts.size() != 2 || !ReadInt(parts[1], 1, 1000000, count) ||
                !ReadInt(parts[0], 1, count, k)) {
                error = "--shard: " + Quoted(value) + " is not K/N with 1 <= K <= N";
                return false;
            }
            o.m_nShard = static_cast<int>(k);
            o.m_nShards = static_cast<int>(count);
        } else if (arg == QLatin1String("--logs")) {
            if (!next())
                return false;
            o.m_table.m_strLogDir = value;
        } else if (arg == QLatin1String("--quiet")) {
            if (!flag(o.m_bQuiet))
                return false;
        } else if (int CTableSettings::*field = InfoOption(arg)) {
            if (!number(kIntMin, kIntMax, n))
                return false;
            o.m_table.*field = static_cast<int>(n);
        } else {
            error = "unknown option " + arg.toStdString();
            return false;
        }
    }

    if (o.m_engines.size() < 3) {
        error = "give at least three engines";
        return false;
    }
    const int sources = !o.m_strDeals.isEmpty() + !o.m_strKeys.isEmpty() + o.m_bHasSeed;
    if (sources != 1) {
        error = "name the deals once: --deals FILE, --keys FILE --key K, or --seed S --sets N";
        return false;
    }
    if (!o.m_strKeys.isEmpty() && !o.m_bHasKey) {
        error = "--keys needs --key";
        return false;
    }
    if (o.m_strKeys.isEmpty() && o.m_bHasKey) {
        error = "--key goes with --keys";
        return false;
    }
    if (!o.m_bHasSeed && o.m_nSets != 1) {
        error = "--sets goes with --seed";
        return false;
    }
    if (!o.m_table.m_strLogDir.isEmpty() && !QFileInfo(o.m_table.m_strLogDir).isDir()) {
        error = "--logs: " + Quoted(o.m_table.m_strLogDir) + " is not a folder";
        return false;
    }
    return true;
}

bool LoadDealSets(const CRunOptions& o, std::vector<CDealSet>& sets, std::string& error) {
    sets.clear();
    int deals[kDealsPerSet][kPackSize];
    if (o.m_bHasSeed) {
        for (int n = 0; n < o.m_nSets; ++n) {
            CDealRandom random(o.m_nSeed + static_cast<quint32>(n));
            ShuffleDealSet(random, deals);
            CDealSet& set = sets.emplace_back();
            std::copy(&deals[0][0], &deals[0][0] + set.size(), set.begin());
        }
        return true;
    }

    // Entries that no value filled stay -1, so a short file is refused like a damaged deal.
    std::fill(&deals[0][0], &deals[0][0] + kSetCodes, -1);
    const QString path = o.m_strDeals.isEmpty() ? o.m_strKeys : o.m_strDeals;
    const std::string where = path.toStdString();
    std::ifstream file;
    if (QFileInfo(path).isFile())
        file.open(QFile::encodeName(path).toStdString());
    if (!o.m_strKeys.isEmpty()) {
        if (o.m_nKey == 0) {
            error = std::string(kTextKeyZero) + " (--key)";
            return false;
        }
        if (!file.is_open()) {
            error = std::string(kTextKeysOpenFailed) + " (" + where + ")";
            return false;
        }
        if (!ReadKeyedDeals(file, static_cast<std::int32_t>(o.m_nKey), deals).m_bDecoded) {
            error = std::string(kTextWrongKey) + " (" + where + ")";
            return false;
        }
    } else {
        if (!file.is_open()) {
            error = where + ": the deal set cannot be opened";
            return false;
        }
        ReadPlainDeals(file, deals);
    }
    for (int d = 0; d < kDealsPerSet; ++d)
        if (!IsDealValid(deals[d])) {
            error = std::string(kTextBadDeal) + " (" + where + ", deal " + std::to_string(d + 1) + ")";
            return false;
        }
    CDealSet& set = sets.emplace_back();
    std::copy(&deals[0][0], &deals[0][0] + set.size(), set.begin());
    return true;
}
