// Whole deals played in C++ between built-in players: baselines and data for engines trained in Python.
#pragma once

#include "record/record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum PlayerKind : int {
    kRandomPlayer, // a legal bid or play, each listed one as likely
    kSamplePlayer, // the sample engine's strategy
};
// The player of a name, "random" or "sample"; -1 for none.
int PlayerNamed(const std::string& name);
const char* PlayerName(int kind);

// The random player's generator (splitmix64): the same choices for the same seed on every platform.
class CPlayerRandom {
public:
    explicit CPlayerRandom(std::uint64_t seed) : m_nState(seed) {}
    std::uint64_t Next();
    // 0..n-1, n > 0.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_nState;
};

// How often a long simulation asks whether to go on: a few times in a second's deals.
inline constexpr int kDealsBetweenChecks = 256;

struct CSimulation {
    int m_aPlayers[kSeats] = {kRandomPlayer, kRandomPlayer, kRandomPlayer};
    std::uint32_t m_nSeed = 1;
    bool m_bRecords = false;
    // Asked before every kDealsBetweenChecks deals, when set: false stops the simulation there.
    std::function<bool()> m_fnGoOn;
    // Filled by SimulateDeals:
    std::vector<std::array<int, kSeats>> m_vScores;
    std::vector<CGameRecord> m_vRecords; // with m_bRecords only
    long long m_nSteps = 0;              // bids, plays and passes made
    bool m_bStopped = false;             // m_fnGoOn said to stop; the deals before are kept
};

// Plays `deals` whole deals. Deal k is deal k mod 9 + 1 of the set seeded m_nSeed + k / 9, the sets the
// match runner plays with --seed, and its first bidder is the runner's for that deal. Throws
// std::logic_error should a player's step be refused, which the rules' own lists rule out.
void SimulateDeals(int deals, CSimulation& simulation);
