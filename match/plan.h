// The games of a match in their fixed order: every deal set, every deal, every triple of engines (a round
// robin of triples, or a gauntlet's groups), every seating. A deal is played by every group before the
// next deal begins, and a group plays a deal's seatings one after another, so a run stopped early, or
// standings read while it runs, hold a balanced sample of the groups and whole duplicate deals. The order
// never changes for the same engines and options, so a game's index names it in the record, for resuming
// and for shards. A game's index maps to its group, set, deal and seating by arithmetic alone.
#pragma once

#include "engine/childprocess.h"
#include "record/header.h"

#include <string>
#include <vector>

// An engine of the match: its name, and how it is reached.
struct CEngineEntry {
    std::string m_strName;
    std::string m_strCmd; // the program as given: NAME=PATH's path, cmd=, or an engines file's "cmd"
    std::string m_strDir; // the working folder as given
    // What is started: the program found (an absolute path), its arguments, folder and environment.
    CChildCommand m_command;
    std::string m_strSha256;           // of the program file
    std::vector<std::string> m_vFiles; // files= as given: further files or folders it reads
    // The files its arguments name and its files=, fingerprinted before the match begins.
    std::vector<CHeaderFile> m_vFingerprints;
    // A remote engine's seat token: it runs under a seat client on an entrant's machine, and has no
    // command here. Empty for an engine the runner starts.
    std::string m_strToken;

    bool IsRemote() const { return !m_strToken.empty(); }
};

enum SeatingMode : int {
    kSeatingsRotate, // three seatings: each engine holds each of the deal's hands once
    kSeatingsAll,    // all six orders of the three engines
};

int SeatingCount(SeatingMode mode);

// The group's engine (0..2) at each seat (West, South, East) in seating k. Seatings 0..2 rotate: the
// group's engine i sits at seat (i + k) mod 3. Seatings 3..5 are the mirrored orders: engine i sits at
// seat (k - i) mod 3.
void SeatingOrder(int seating, int* engineAtSeat);

// The triples of engine indices, in lexicographic order: (0,1,2), (0,1,3), ... (n-3,n-2,n-1).
std::vector<std::vector<int>> EngineGroups(int engines);

// A gauntlet: engines 0..candidates-1 are candidates, the rest the pool they meet. Each group holds
// exactly one candidate and two engines of the pool, so every game measures a candidate; candidates
// never meet each other. Candidate by candidate, each with the pool's pairs in lexicographic order:
// (0,k,k+1), (0,k,k+2), ... (k-1,n-2,n-1). None when there is no candidate or the pool has fewer than two.
std::vector<std::vector<int>> GauntletGroups(int engines, int candidates);

// The orders games were numbered in; a record's header says which (a header without it, or no header,
// is the first). Records of the first order are read, but a run does not go on with them.
enum GameOrder : int {
    kOrderByGroup = 1, // group, set, deal, seating: the groups one after another
    kOrderByDeal = 2,  // set, deal, group, seating: every group plays a deal before the next
};
inline constexpr int kGameOrder = kOrderByDeal;

// Which shard of a split holds a game. A group's deal goes to one shard with all its seatings, so its
// duplicate games are played together and every shard plays every seating alike. In the order by deal,
// the match's deal d (counted from 0 over the sets: 9 * (set - 1) + deal - 1) played by group g goes to
// shard ((d + g) mod N) + 1: each deal's groups are dealt round the shards, starting one shard on at the
// next deal, so every shard meets every group and deal alike. A game of shard K/N is in shard K/2N or
// (K + N)/2N, so a shard can be split again. In the order by group, game i was in shard (i mod N) + 1.
struct CShardRule {
    int m_nOrder = kGameOrder;
    long long m_nGroups = 1;
    int m_nSeatings = 3;

    // The shard (from 1) of a split into `shards` that holds game `game`.
    int ShardOf(long long game, int shards) const;
};

struct CGameId {
    int m_nGroup;
    int m_nSet;  // from 1
    int m_nDeal; // 1..9
    int m_nSeating;
};

class CMatchPlan {
public:
    CMatchPlan(int engines, int sets, SeatingMode mode);
    // A plan of the given groups (GauntletGroups, for one), in their order.
    CMatchPlan(std::vector<std::vector<int>> groups, int sets, SeatingMode mode);

    long long GameCount() const;
    // Index order: set, then deal, then group, then seating.
    CGameId Game(long long index) const;
    long long Index(const CGameId& id) const;
    // The match's engine index at each seat of game `id`.
    void EnginesAtSeats(const CGameId& id, int* engineAtSeat) const;
    const std::vector<std::vector<int>>& Groups() const { return m_aGroups; }
    int Seatings() const { return m_nSeatings; }
    // How many groups hold both engines `a` and `b`.
    int GroupsHolding(int a, int b) const;

    CShardRule ShardRule() const;
    bool InShard(long long game, int shard, int shards) const {
        return ShardRule().ShardOf(game, shards) == shard;
    }
    // The games of shard `shard` of `shards`, in index order.
    std::vector<long long> ShardGames(int shard, int shards) const;

private:
    std::vector<std::vector<int>> m_aGroups;
    int m_nSets;
    int m_nSeatings;
};
