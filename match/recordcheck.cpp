// Checking the games of match records against their match.
#include "match/recordcheck.h"

#include "record/textformat.h"

#include <algorithm>
#include <climits>

namespace {

// A header whose seatings are "all" plays each deal in 6 seatings; any other header plays kSeats
// of them. Unlike and BeginMatch both take the count from here.
int Seatings(const CMatchHeader& header) { return header.m_strSeatings == "all" ? 6 : kSeats; }

// Joins three names with commas, so the array must hold at least three. Unlike compares a game's
// engines with the plan's engines through this text.
std::string Names(const std::string* names) { return names[0] + ", " + names[1] + ", " + names[2]; }

// What makes a match another: the header without the date, the runner's version, the command line and
// the shard.
std::string Identity(const CMatchHeader& header) {
    // Clears the date, version, arguments and shard of a copy, so the shards and the resumed runs
    // of one match format to the same line. That line is the key of m_byName.
    CMatchHeader h = header;
    h.m_strDate.clear();
    h.m_strVersion.clear();
    h.m_vArguments.clear();
    h.m_nShard = h.m_nShards = 1;
    return FormatHeaderLine(h);
}

} // namespace

// The path's index in m_vPaths becomes the file half of every place kept in m_seen. A m_nMatch of
// -1 sends the lines before this file's header to a headerless match.
void CRecordCheck::BeginFile(const QString& path) {
    m_vPaths.push_back(path);
    m_bHeader = false;
    m_nMatch = -1;
}

void CRecordCheck::BeginMatch(CMatch& match, const CMatchHeader& header) {
    match.m_bHeader = true;
    // With a given plan, each match begun here takes it instead of one worked out from its header.
    if (m_pGivenPlan != nullptr) {
        // Held by the reader, not by the check.
        match.m_pPlan = std::shared_ptr<const CMatchPlan>(std::shared_ptr<const CMatchPlan>(), m_pGivenPlan);
        return;
    }
    const long long engines = static_cast<long long>(header.m_vEngines.size());
    const long long groups = header.m_nGroups;
    // A header of a gauntlet begun before headers named its candidates says none: its groups are not
    // those of a round robin, and its games are checked without them.
    const CEngineGroups planned(static_cast<int>(std::min<long long>(engines, INT_MAX)),
                                static_cast<int>(std::clamp<long long>(header.m_nGauntlet, 0, INT_MAX)));
    // Without the order by deal, or when the header's group count is not the count its engines and
    // gauntlet give, no plan is made. Unlike then skips its plan checks.
    if (header.m_nOrder != kOrderByDeal || groups != planned.Count())
        return;
    const SeatingMode mode = Seatings(header) == 6 ? kSeatingsAll : kSeatingsRotate;
    // Games divided by groups, deals per set and seatings, rounded down and at least 1. For
    // example, 1200 games over 10 groups with 6 seatings give 20 / kDealsPerSet sets.
    const long long sets = std::clamp(header.m_nGames / (groups * kDealsPerSet * Seatings(header)), 1LL,
                                      static_cast<long long>(INT_MAX));
    match.m_pPlan = std::make_shared<const CMatchPlan>(planned, static_cast<int>(sets), mode);
}

// The place is a file index into m_vPaths and a line counted from 1.
std::string CRecordCheck::Where(const std::pair<int, int>& at) const {
    return m_vPaths[static_cast<std::size_t>(at.first)].toStdString() + ", line " + std::to_string(at.second);
}

// The checks run from the index's range and shard to the engines, the plan and the cards; the
// first that fails gives the reason.
std::string CRecordCheck::Unlike(CMatch& match, const CGameRecord& r, bool keep) {
    const CMatchHeader& h = m_header;
    const long long game = r.m_nGame;
    if (game >= h.m_nGames)
        return "the match has " + std::to_string(h.m_nGames) + " games";
    // A group count below 1 is taken as 1, so the shard rule always has a group.
    const CShardRule rule{h.m_nOrder, std::max(1LL, h.m_nGroups), Seatings(h)};
    if (rule.ShardOf(game, h.m_nShards) != h.m_nShard)
        return "it is not in shard " + std::to_string(h.m_nShard) + "/" + std::to_string(h.m_nShards);

    const std::string were = Names(r.m_aEngines);
    // Each seat's engine must be one the header names, and no engine may fill two seats.
    for (int s = 0; s < kSeats; ++s) {
        if (std::none_of(h.m_vEngines.begin(), h.m_vEngines.end(),
                         [&](const CHeaderEngine& e) { return e.m_strName == r.m_aEngines[s]; }))
            return "its engines are " + were + ": " + r.m_aEngines[s] + " is not an engine of the match";
        if (std::count(r.m_aEngines, r.m_aEngines + kSeats, r.m_aEngines[s]) > 1)
            return "its engines are " + were + ": " + r.m_aEngines[s] + " sits in two seats";
    }

    if (match.m_pPlan != nullptr) {
        const CGameId id = match.m_pPlan->Game(game);
        if (id.m_nGroup != r.m_nGroup || id.m_nSet != r.m_nSet || id.m_nDeal != r.m_nDeal ||
            id.m_nSeating != r.m_nSeating)
            return Printf("its group, set, deal and seating are %d, %d, %d, %d, but game %lld is "
                          "group %d, set %d, deal %d, seating %d",
                          r.m_nGroup, r.m_nSet, r.m_nDeal, r.m_nSeating, game, id.m_nGroup, id.m_nSet,
                          id.m_nDeal, id.m_nSeating);
        int seats[kSeats];
        match.m_pPlan->EnginesAtSeats(id, seats);
        std::string are[kSeats];
        for (int s = 0; s < kSeats; ++s)
            are[s] = h.m_vEngines[static_cast<std::size_t>(seats[s])].m_strName;
        if (were != Names(are))
            return "its engines are " + were + ", not " + Names(are);
    }

    // The same cards as the match dealt: the runner's own deals, a seed's dealt again, or those of the
    // other games of the set and deal.
    const std::string otherCards = "its cards are not set " + std::to_string(r.m_nSet) + ", deal " +
                                   std::to_string(r.m_nDeal) + " of this match's deals";
    // The cards come from the reader's deals if it gave them, else from the header's seed, else
    // from the first game kept for the same set and deal.
    const int* cards = nullptr;
    if (m_dealOf) {
        cards = m_dealOf(game);
    } else if (h.m_strDeals == "seed") {
        if (r.m_nSet > h.m_nSets)
            return otherCards;
        // The seed is offset by the set, which counts from 1, and wrapped into 32 bits. Seed
        // 4294967295 with set 2 gives 0.
        const long long set = (h.m_nSeed + r.m_nSet - 1) % (1LL << 32);
        // Only the set dealt last is cached, so the games of one set, read in a row, shuffle once.
        if (set != m_nDealtSet) {
            CDealRandom random(static_cast<std::uint32_t>(set));
            ShuffleDealSet(random, m_aDealt);
            m_nDealtSet = set;
        }
        cards = m_aDealt[r.m_nDeal - 1];
    } else {
        const auto at = match.m_cards.find({r.m_nSet, r.m_nDeal});
        // The first game of a set and deal is taken as it is. Its cards are stored only when its
        // line has ended, so a half-written line sets nothing.
        if (at == match.m_cards.end()) {
            if (keep)
                std::copy(r.m_aDeal, r.m_aDeal + kPackSize, match.m_cards[{r.m_nSet, r.m_nDeal}].begin());
            return {};
        }
        cards = at->second.data();
    }
    return std::equal(r.m_aDeal, r.m_aDeal + kPackSize, cards) ? std::string() : otherCards;
}

bool CRecordCheck::Take(const CRecordLine& line, std::string& why) {
    m_bOtherMatch = false;
    // Take without ReadFile still needs a path entry, so that Where can name the place.
    if (m_vPaths.empty())
        BeginFile(QString());
    const bool keep = line.m_bEnded;
    if (line.m_bHeader) {
        const CMatchHeader& header = line.m_header;
        // The first header is taken again until an ended one is kept as the match.
        if (!m_bFirst) {
            m_first = header;
            m_bFirst = keep;
        }
        const std::vector<std::string> differences = HeaderDifferences(m_first, header, false);
        // With `mixed`, a differing header is allowed and gets a match of its own.
        if (!differences.empty() && !m_bMixed) {
            m_bOtherMatch = true;
            why = "a record of another match than the first (" + Joined(differences, "; ") + ")";
            return false;
        }
        // An unended header is checked but does not become current; its line is read again once it
        // ends.
        if (!keep)
            return true;
        int index = 0;
        if (m_bMixed) {
            // Shards and files of one match share one entry by identity, so a game index twice
            // across them is refused.
            const auto [at, added] = m_byName.emplace(Identity(header), static_cast<int>(m_matches.size()));
            index = at->second;
            if (added)
                m_matches.emplace_back();
        } else if (m_matches.empty()) {
            m_matches.emplace_back();
        }
        // Only a match's first header begins its state; later headers of the same match keep its
        // plan, seen games and cards.
        if (!m_matches[static_cast<std::size_t>(index)].m_bHeader)
            BeginMatch(m_matches[static_cast<std::size_t>(index)], header);
        m_nMatch = index;
        m_bHeader = true;
        m_header = header;
        return true;
    }
    // Verdict lines take no checks.
    if (line.m_bVerdict)
        return true;

    // Lines before any header are of a record begun before headers existed: one match of their own.
    if (m_nMatch < 0) {
        if (m_bMixed) {
            // With `mixed`, every headerless record shares the entry keyed by an empty name.
            const auto [at, added] = m_byName.emplace(std::string(), static_cast<int>(m_matches.size()));
            if (added)
                m_matches.emplace_back();
            m_nMatch = at->second;
        } else {
            if (m_matches.empty())
                m_matches.emplace_back();
            m_nMatch = 0;
        }
    }
    CMatch& match = m_matches[static_cast<std::size_t>(m_nMatch)];
    const CGameRecord& game = line.m_game;
    // Lines with no header of their own in this file are checked only for repeats.
    const std::string unlike = m_bHeader ? Unlike(match, game, keep) : std::string();
    if (!unlike.empty()) {
        why = "game " + std::to_string(game.m_nGame) + " is not a game of this match: " + unlike;
        return false;
    }
    const std::pair<int, int> here{static_cast<int>(m_vPaths.size()) - 1, line.m_nLine};
    const auto seen = match.m_seen.find(game.m_nGame);
    if (seen != match.m_seen.end()) {
        why = "game " + std::to_string(game.m_nGame) + " is there already, at " + Where(seen->second);
        return false;
    }
    // Only ended lines are remembered, so a line read again once it ends is not taken for a
    // repeat.
    if (keep)
        match.m_seen.emplace(game.m_nGame, here);
    return true;
}

bool CRecordCheck::ReadFile(const QString& path, const RecordVisit& visit, std::string& error,
                            CRecordFileRead* read) {
    // Runs before the first line is read, so a header from an earlier file does not carry over.
    BeginFile(path);
    return ReadRecordFile(
        path,
        [&](const CRecordLine& line, std::string& why) {
            // Lines that Take refuses never reach `visit`, and only Take's reason gets the path
            // and line prefix.
            if (Take(line, why))
                return visit(line, why);
            why = path.toStdString() + ", line " + std::to_string(line.m_nLine) + ": " + why;
            return false;
        },
        error, read);
}
