// Whole deals between built-in players, on the deal model and the runner's generated deal sets.
#include "python/src/simulate.h"

#include "deals/dealset.h"
#include "rules/texts.h"
#include "tools/sample-engine/strategy.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Indexed by PlayerKind, so the order must stay kRandomPlayer, kSamplePlayer.
constexpr const char* kPlayerNames[] = {"random", "sample"};

// The cards each seat holds, as the sample engine counts them from the lines it hears.
void CountCardsLeft(const CDeal& deal, int* cardsLeft) {
    // The counts come from the full hands the deal model holds, so each is exact.
    for (int s = 0; s < kSeats; ++s)
        cardsLeft[s] = CountCards(deal.Hand(s));
}

// The sample player decides from the hand to act and the highest bid made so far; the random
// player draws uniformly from the deal's own list of legal bids.
int ChooseBidOf(int player, const CDeal& deal, CPlayerRandom& random) {
    if (player == kSamplePlayer)
        return ChooseBid(deal.Hand(deal.Turn()), deal.HighestBidMade());
    int bids[kTopBid + 1];
    const int count = deal.LegalBids(bids);
    return bids[random.Below(count)];
}

// The sample strategy gets the hand to act and a play context with every seat's card count; the
// random player has the deal fill `list` with its legal plays and copies one, drawn uniformly,
// into `row`.
void ChoosePlayOf(int player, const CDeal& deal, CPlayerRandom& random, CPlayList& list, int* row) {
    if (player == kSamplePlayer) {
        int cardsLeft[kSeats];
        CountCardsLeft(deal, cardsLeft);
        ChoosePlay(deal.Hand(deal.Turn()), PlayContextOf(deal, deal.Turn(), cardsLeft), row);
        return;
    }
    const int count = deal.LegalPlays(list);
    list.Row(random.Below(count), row);
}

// Resets the record, then numbers it as the runner does: game k is deal k % kDealsPerSet + 1 of
// set k / kDealsPerSet + 1, so with nine deals a set, k = 10 is set 2, deal 2.
void StartRecord(int k, const CSimulation& simulation, const int* cards, CGameRecord& record) {
    record = CGameRecord{};
    record.m_nGame = k;
    record.m_nSet = k / kDealsPerSet + 1;
    record.m_nDeal = k % kDealsPerSet + 1;
    for (int s = 0; s < kSeats; ++s)
        record.m_aEngines[s] = PlayerName(simulation.m_aPlayers[s]);
    std::copy(cards, cards + kPackSize, record.m_aDeal);
}

// Declarer and bid are kept only when the deal ended in kPhaseOver, and are -1 otherwise; the
// bombs, rockets, springs and scores are copied whatever phase it ended in.
void EndRecord(const CDeal& deal, CGameRecord& record) {
    const bool declared = deal.Phase() == kPhaseOver;
    record.m_nDeclarer = declared ? deal.Declarer() : -1;
    record.m_nBid = declared ? deal.HighBid() : -1;
    record.m_nBombs = deal.ToBeat().m_nBombs;
    record.m_nRocket = deal.ToBeat().m_nRockets;
    record.m_nDeclarerSpring = deal.DeclarerSpring();
    record.m_nDefenderSpring = deal.DefenderSpring();
    for (int s = 0; s < kSeats; ++s)
        record.m_aScores[s] = deal.Score(s);
}

} // namespace

// Searches the kinds in order, comparing names exactly; any other name, a different case included,
// gives -1.
int PlayerNamed(const std::string& name) {
    for (int kind = kRandomPlayer; kind <= kSamplePlayer; ++kind)
        if (name == kPlayerNames[kind])
            return kind;
    return -1;
}

// `kind` must be a PlayerKind: it indexes kPlayerNames directly.
const char* PlayerName(int kind) { return kPlayerNames[kind]; }

// The splitmix64 step: the state advances by a fixed increment and the sum is scrambled by shifts,
// xors and multiplications, so each seed yields one fixed sequence whatever the platform.
std::uint64_t CPlayerRandom::Next() {
    std::uint64_t z = (m_nState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Every output is cleared first, so a reused CSimulation keeps nothing of an earlier run. One
// generator serves all seats and deals, so each choice depends on the seed and on every random
// choice made before it.
void SimulateDeals(int deals, CSimulation& simulation) {
    simulation.m_vScores.clear();
    simulation.m_vRecords.clear();
    simulation.m_nSteps = 0;
    simulation.m_bStopped = false;
    // A long run may be stopped: its room is not taken all at once.
    simulation.m_vScores.reserve(static_cast<std::size_t>(std::min(deals, 1 << 20)));
    CPlayerRandom random(simulation.m_nSeed);
    // One play list is kept on the heap and refilled for every random play.
    auto list = std::make_unique<CPlayList>();
    int set[kDealsPerSet][kPackSize];
    CDeal deal;
    int row[kRowSlots];
    for (int k = 0; k < deals; ++k) {
        // The first check comes after kDealsBetweenChecks deals, never before deal 0. Stopping
        // returns before this deal's record is begun, so scores and records hold only the finished
        // deals.
        if (k % kDealsBetweenChecks == 0 && k > 0 && simulation.m_fnGoOn && !simulation.m_fnGoOn()) {
            simulation.m_bStopped = true;
            return;
        }
        // A new set is shuffled at the first deal of each set, and its deals are then dealt in
        // order from it.
        const int number = k % kDealsPerSet;
        if (number == 0) {
            // The runner's set n is seeded S + n - 1, in the runner's unsigned arithmetic.
            CDealRandom sets(simulation.m_nSeed + static_cast<std::uint32_t>(k / kDealsPerSet));
            ShuffleDealSet(sets, set);
        }
        // FirstBidder takes the deal's number within its set counted from 1.
        deal.Deal(set[number], FirstBidder(number + 1));
        CGameRecord* record = nullptr;
        if (simulation.m_bRecords) {
            // The pointer is used only within this deal, before the next emplace_back can move the
            // records.
            record = &simulation.m_vRecords.emplace_back();
            StartRecord(k, simulation, set[number], *record);
        }
        while (!deal.IsOver()) {
            const int seat = deal.Turn();
            const int player = simulation.m_aPlayers[seat];
            if (deal.Phase() == kPhaseAuction) {
                const int bid = ChooseBidOf(player, deal, random);
                // A refused step changes nothing, so the loop would go on forever; it is thrown as
                // a logic error instead.
                if (deal.Bid(bid) == kStepRefused)
                    throw std::logic_error("a bid of the " + std::string(PlayerName(player)) +
                                           " player was refused");
                if (record != nullptr)
                    record->m_vBids.push_back({seat, bid});
            } else {
                ChoosePlayOf(player, deal, random, *list, row);
                const int code = deal.Play(row);
                if (code != kPlayAccepted)
                    throw std::logic_error("a play of the " + std::string(PlayerName(player)) +
                                           " player was refused: " + ValidationErrorText(code));
                if (record != nullptr) {
                    CRecordPlay& play = record->m_vPlays.emplace_back();
                    play.m_nSeat = seat;
                    std::copy(row, row + kRowSlots, play.m_aCards);
                    // The slots after the played cards are cleared, as a record's plays hold them.
                    ClearAfterCards(play.m_aCards);
                }
            }
            // Counts each accepted step, passes and bids included.
            ++simulation.m_nSteps;
        }
        if (record != nullptr)
            EndRecord(deal, *record);
        // One score row per finished deal, so row k is deal k.
        simulation.m_vScores.push_back({deal.Score(0), deal.Score(1), deal.Score(2)});
    }
}
