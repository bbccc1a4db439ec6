// The games a record holds already, for a run that goes on with it.
#include "match/resume.h"

#include "match/recordcheck.h"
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
    // The record's games are checked as every reader checks them, against the cards this run deals.
    CRecordCheck check;
    check.SetPlan(plan);
    check.SetDeals([&](long long game) { return setupOf(game).m_pDeal; });
    CRecordFileRead read;
    read.m_bLeaveCut = true;
    const bool whole = check.ReadFile(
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
        error, &read);
    if (!whole)
        return false;
    QFile file(path);
    if (read.m_nWhole < file.size() && !file.resize(read.m_nWhole)) {
        error =
            where + ": the line cut short at its end cannot be dropped: " + file.errorString().toStdString();
        return false;
    }
    return true;
}
