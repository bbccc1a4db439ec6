// The one check of match records beyond what each line says of itself: every game against the header
// before it (an index of the match and of the header's shard, engines of the match each in a seat of its
// own, the group, set, deal and seating its index names with the engines that group seats there, and the
// cards of its set and deal), no game twice, and the records of one match unless they are to be mixed.
// Standings, --resume, the viewer and the Python binding read records through it, so they take and refuse
// the same lines with the same words.
#pragma once

#include "deals/dealset.h"
#include "match/plan.h"
#include "record/recordfile.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CRecordCheck {
public:
    // With `mixed`, records of different matches are taken, each game checked against its own header, and
    // a game is told from another match's game of the same index.
    explicit CRecordCheck(bool mixed = false) : m_bMixed(mixed) {}

    // The cards of each game of the match, for a reader that holds the match's deals (the runner going on
    // with its record). Without them the cards of a seed are dealt again, and the games of one set and
    // deal of a deal file must hold the same cards.
    using DealOf = std::function<const int*(long long game)>;
    void SetDeals(DealOf deals) { m_dealOf = std::move(deals); }
    // The match's plan, for a reader that holds it (the runner): used for the match of the first header
    // in place of one worked out from it. It must outlive the check.
    void SetPlan(const CMatchPlan& plan) { m_pGivenPlan = &plan; }

    // A file begins at `path`: its lines belong to no header until its own.
    void BeginFile(const QString& path);
    // Takes the next line that was read whole (a header, a verdict or a game); false with why, without the
    // place, when the records cannot hold it. A line without its line end is checked but not kept: it is
    // read again once it has its end.
    bool Take(const CRecordLine& line, std::string& why);
    // Whether the line refused last was a header of another match than the first.
    bool OtherMatch() const { return m_bOtherMatch; }

    // The first header taken, which stands for the match; null before one.
    const CMatchHeader* Match() const { return m_bFirst ? &m_first : nullptr; }
    // The header of the current file's lines so far; null before one.
    const CMatchHeader* Header() const { return m_bHeader ? &m_header : nullptr; }

    // Reads the record at `path` with the record's reader (ReadRecordFile), each line through Take, then,
    // when it holds, through `visit`.
    bool ReadFile(const QString& path, const RecordVisit& visit, std::string& error,
                  CRecordFileRead* read = nullptr);

private:
    // What one match's records hold so far.
    struct CMatch {
        bool m_bHeader = false;
        // The games' group, set, deal, seating and seats by their index, when the header says which
        // groups the match has; none for the order by group, or a header that does not say.
        std::shared_ptr<const CMatchPlan> m_pPlan;
        std::map<long long, std::pair<int, int>> m_seen; // by game: the file (of m_vPaths) and line
        // A deal file's cards by set and deal, as the first game of each holds them.
        std::map<std::pair<int, int>, std::array<int, kPackSize>> m_cards;
    };
    // The header of a match begins its state.
    void BeginMatch(CMatch& match, const CMatchHeader& header);
    // Why the game is not one of the match's, as the current header has it; empty when it is one.
    std::string Unlike(CMatch& match, const CGameRecord& game, bool keep);
    std::string Where(const std::pair<int, int>& at) const;

    bool m_bMixed;
    DealOf m_dealOf;
    const CMatchPlan* m_pGivenPlan = nullptr;
    bool m_bOtherMatch = false;
    bool m_bFirst = false;
    CMatchHeader m_first;
    std::vector<CMatch> m_matches;       // one without `mixed`
    std::map<std::string, int> m_byName; // with `mixed`: by what makes a match another, its index
    int m_nMatch = -1;                   // of the current file's lines
    bool m_bHeader = false;
    CMatchHeader m_header;
    std::vector<QString> m_vPaths;
    // The deal set of a seed dealt last.
    long long m_nDealtSet = -1;
    int m_aDealt[kDealsPerSet][kPackSize] = {};
};
