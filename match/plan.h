// The games of a match in their fixed order: every deal set, every deal, every triple of engines (a round
// robin of triples, or a gauntlet's groups), every seating. A deal is played by every group before the
// next deal begins, and a group plays a deal's seatings one after another, so a run stopped early, or
// standings read while it runs, hold a balanced sample of the groups and whole duplicate deals. The order
// never changes for the same engines and options, so a game's index names it in the record, for resuming
// and for shards. A game's index maps to its group, set, deal and seating by arithmetic alone.
#pragma once

#include "engine/childprocess.h"
#include "record/header.h"
#include "rules/rules.h"

#include <array>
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

// The groups of a match by arithmetic alone, so that no field costs memory: group g's engines, ascending,
// are unranked from g, never looked up in a list. A round robin of triples takes every three engines in
// lexicographic order: (0,1,2), (0,1,3), ... (n-3,n-2,n-1). A gauntlet's engines 0..candidates-1 are
// candidates and the rest the pool they meet: each group holds exactly one candidate and two engines of
// the pool, so every game measures a candidate, and candidates never meet each other; candidate by
// candidate, each with the pool's pairs in lexicographic order: (0,k,k+1), (0,k,k+2), ... (k-1,n-2,n-1).
// A gauntlet has no group when there is no candidate or the pool has fewer than two.
class CEngineGroups {
public:
    // A round robin of triples of `engines`.
    explicit CEngineGroups(int engines) : m_nEngines(engines) {}
    // A gauntlet's groups; `candidates` 0 is the round robin.
    CEngineGroups(int engines, int candidates) : m_nEngines(engines), m_nCandidates(candidates) {}

    // How many; the largest long long when they are more than it holds.
    long long Count() const;
    // The engines of group `group` (0 to Count() - 1), ascending.
    std::array<int, kSeats> Group(long long group) const;
    // How many groups hold both engines `a` and `b` (two engines).
    long long Holding(int a, int b) const;

private:
    int m_nEngines;
    int m_nCandidates = 0;
};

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
    // How many games of shard `shard` of `shards` have an index below `game`: a game's place among the
    // shard's games, and at the match's game count how many games the shard holds.
    long long GamesBefore(long long game, int shard, int shards) const;
    // The shard's game at place `slot` (from 0) among its games in index order.
    long long GameAt(long long slot, int shard, int shards) const;

private:
    // The blocks (a group's deal, its seatings together) of the shard among the first `deals` deals, in
    // the order by deal.
    long long BlocksBefore(long long deals, int shard, int shards) const;
};

struct CGameId {
    int m_nGroup;
    int m_nSet;  // from 1
    int m_nDeal; // 1..9
    int m_nSeating;
};

class CMatchPlan {
public:
    CMatchPlan(const CEngineGroups& groups, int sets, SeatingMode mode);
    // A round robin of triples.
    CMatchPlan(int engines, int sets, SeatingMode mode) : CMatchPlan(CEngineGroups(engines), sets, mode) {}

    // The largest long long when the games are more than it holds.
    long long GameCount() const;
    long long GroupCount() const { return m_nGroups; }
    // Index order: set, then deal, then group, then seating.
    CGameId Game(long long index) const;
    long long Index(const CGameId& id) const;
    // The match's engine index at each seat of game `id`.
    void EnginesAtSeats(const CGameId& id, int* engineAtSeat) const;
    // The engines of group `group`, ascending.
    std::array<int, kSeats> Group(long long group) const { return m_groups.Group(group); }
    int Seatings() const { return m_nSeatings; }
    int Sets() const { return m_nSets; }
    // How many groups hold both engines `a` and `b`.
    long long GroupsHolding(int a, int b) const { return m_groups.Holding(a, b); }

    CShardRule ShardRule() const;
    bool InShard(long long game, int shard, int shards) const {
        return ShardRule().ShardOf(game, shards) == shard;
    }
    // The games of shard `shard` of `shards`, counted, and each found from its place among them and back,
    // by arithmetic: a shard's list of games costs no memory either.
    long long ShardGameCount(int shard, int shards) const {
        return ShardRule().GamesBefore(GameCount(), shard, shards);
    }
    long long ShardGame(long long slot, int shard, int shards) const {
        return ShardRule().GameAt(slot, shard, shards);
    }
    long long ShardSlot(long long game, int shard, int shards) const {
        return ShardRule().GamesBefore(game, shard, shards);
    }

private:
    CEngineGroups m_groups;
    long long m_nGroups;
    int m_nSets;
    int m_nSeatings;
};
