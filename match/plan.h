// The games of a match in their fixed order: every triple of engines (a round robin of triples), every
// deal set, every deal, every seating. The order never changes for the same engines and options, so a
// game's index names it in the record, for resuming and for shards.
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
    // Index order: group, then set, then deal, then seating.
    CGameId Game(long long index) const;
    long long Index(const CGameId& id) const;
    // The match's engine index at each seat of game `id`.
    void EnginesAtSeats(const CGameId& id, int* engineAtSeat) const;
    const std::vector<std::vector<int>>& Groups() const { return m_aGroups; }
    int Seatings() const { return m_nSeatings; }

private:
    std::vector<std::vector<int>> m_aGroups;
    int m_nSets;
    int m_nSeatings;
};

// A shard K of N (K from 1) holds the games whose index is K - 1 modulo N.
inline bool InShard(long long game, int shard, int shards) { return game % shards == shard - 1; }
