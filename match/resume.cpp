// The games a record holds already, for a run that goes on with it.
#include "match/resume.h"

#include "match/table.h"
#include "record/recordfile.h"
#include "record/textformat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A record whose games are numbered otherwise than this runner numbers them cannot be gone on with: its
// game indices name other games here.
std::string OtherOrder(const std::string& here, int order) {
    return here + ": the record's games are numbered " + OrderText(order) + " (it was begun by an older " +
           "runner), and this runner numbers them " + OrderText(kGameOrder) +
           ": it cannot go on with it; begin a new record with another --out (standings still reads this "
           "one)";
}

} // namespace

bool ReadHeldGames(const QString& path, const CMatchHeader& header, const CMatchPlan& plan, int shard,
                   int shards, const std::function<CGameSetup(long long)>& setupOf, bool keepGames,
                   CHeldGames& held, std::string& error) {
    const std::string where = path.toStdString();
    // A name mistyped would otherwise begin the whole match afresh beside the record meant.
    if (!QFileInfo::exists(path)) {
        error = where + ": there is no such record to go on with: check the name given to --out, or leave " +
                "out --resume to begin the match";
        return false;
    }
    bool headed = false;
    std::map<long long, int> lineOf;
    qint64 whole = 0;
    const bool read = ReadRecordFile(
        path,
        [&](const CRecordLine& line, std::string& why) {
            held.m_bHasLines = true;
            const std::string here = where + ", line " + std::to_string(line.m_nLine);
            if (line.m_bHeader) {
                headed = true;
                if (line.m_header.m_nOrder != kGameOrder) {
                    why = OtherOrder(here, line.m_header.m_nOrder);
                    return false;
                }
                const std::vector<std::string> differences = HeaderDifferences(line.m_header, header, true);
                if (differences.empty())
                    return true;
                why = here + ": the record is of another match: " + Joined(differences, "; ");
                return false;
            }
            if (line.m_bVerdict) {
                held.m_strVerdict = line.m_strText;
                return true;
            }
            // Records begun before the header existed numbered their games group by group.
            if (!headed) {
                why = OtherOrder(here, kOrderByGroup);
                return false;
            }
            const CGameRecord& record = line.m_game;
            const long long game = record.m_nGame;
            std::string unlike;
            if (game >= plan.GameCount()) {
                unlike = "the match has " + std::to_string(plan.GameCount()) + " games";
            } else if (!plan.InShard(game, shard, shards)) {
                unlike = "it is not in shard " + std::to_string(shard) + "/" + std::to_string(shards);
            } else {
                const CGameSetup setup = setupOf(game);
                std::string were, are;
                for (int s = 0; s < kSeats; ++s) {
                    were += (s > 0 ? ", " : "") + record.m_aEngines[s];
                    are += (s > 0 ? ", " : "") + setup.m_aSeats[s].m_strName;
                }
                if (setup.m_nGroup != record.m_nGroup || setup.m_nSet != record.m_nSet ||
                    setup.m_nDeal != record.m_nDeal || setup.m_nSeating != record.m_nSeating)
                    unlike =
                        "its group, set, deal or seating is not this match's game " + std::to_string(game);
                else if (were != are)
                    unlike = "its engines are " + were + ", not " + are;
                // The same cards too: a record of another deal file or seed is not gone on with.
                else if (!std::equal(setup.m_pDeal, setup.m_pDeal + kPackSize, record.m_aDeal))
                    unlike = "its cards are not set " + std::to_string(setup.m_nSet) + ", deal " +
                             std::to_string(setup.m_nDeal) + " of this match's deals";
            }
            if (!unlike.empty()) {
                why = here + ": game " + std::to_string(game) + " is not a game of this match: " + unlike;
                return false;
            }
            const auto [at, added] = lineOf.emplace(game, line.m_nLine);
            if (!added) {
                why = here + ": game " + std::to_string(game) + " is there twice, at lines " +
                      std::to_string(at->second) + " and " + std::to_string(line.m_nLine);
                return false;
            }
            held.m_vSlots.push_back(static_cast<std::size_t>(plan.ShardSlot(game, shard, shards)));
            int seats[kSeats];
            plan.EnginesAtSeats(plan.Game(game), seats);
            held.m_standings.Add(record);
            if (keepGames)
                held.m_games[game] = record;
            std::vector<int>& faulty = held.m_faults[game];
            for (int i = 0; i < record.FaultCount(); ++i)
                if (record.FaultAt(i).m_nKind != kWithdrawnFault)
                    faulty.push_back(seats[record.FaultAt(i).m_nSeat]);
            return true;
        },
        error, &whole);
    if (!read)
        return false;
    QFile file(path);
    if (whole < file.size() && !file.resize(whole)) {
        error =
            where + ": the line cut short at its end cannot be dropped: " + file.errorString().toStdString();
        return false;
    }
    return true;
}
