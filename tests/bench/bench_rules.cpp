// ClassifyHand over a realistic mix of plays of 1 to 20 cards, beside a copy plus std::sort of the same
// rows as the yardstick; and the listing of legal plays at the positions of random deals, beside a copy
// plus std::sort of the same hands.
//
//   build/tests/bench/bench_rules
#include "rules/deal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

using Row = std::array<int, kRowSlots>;

// Plays as they come up in deals: many singles and pairs, fewer triples with wings, straights and runs,
// some bombs, and now and then an unplayable set; all from one shuffled pack.
std::vector<Row> MakePlays() {
    std::mt19937 rng(42);
    std::vector<Row> plays;
    std::uniform_int_distribution<int> pct(0, 99);
    while (plays.size() < 4096) {
        Row row;
        row.fill(kEmpty);
        std::array<int, kPackSize> pack;
        for (int i = 0; i < kPackSize; ++i)
            pack[i] = i;
        std::shuffle(pack.begin(), pack.end(), rng);
        int n = 0;
        int kind = pct(rng);
        int rank = pct(rng) % 8;
        auto take = [&](int r, int count) {
            for (int s = 0; s < count && n < kMaxCards; ++s)
                row[n++] = 4 * r + s;
        };
        if (kind < 30) {
            row[n++] = pack[0];
        } else if (kind < 45) {
            take(rank, 2);
        } else if (kind < 55) {
            take(rank, 3);
            row[n++] = 4 * (rank + 2);
        } else if (kind < 62) {
            take(rank, 3);
            take(rank + 1, 2);
        } else if (kind < 75) {
            int len = 5 + pct(rng) % 6;
            for (int k = 0; k < len && rank + k < 12; ++k)
                take(rank + k, 1);
        } else if (kind < 82) {
            for (int k = 0; k < 3 + pct(rng) % 4; ++k)
                take(rank + k, 2);
        } else if (kind < 88) {
            take(rank, 3);
            take(rank + 1, 3);
            row[n++] = 4 * (rank + 3);
            row[n++] = 4 * (rank + 4);
        } else if (kind < 92) {
            take(rank, 4);
        } else if (kind < 94) {
            row[n++] = kBlackJoker;
            row[n++] = kRedJoker;
        } else {
            int len = 1 + pct(rng) % kMaxCards; // any hand-sized set, mostly no play
            for (int k = 0; k < len; ++k)
                row[n++] = pack[k];
        }
        std::shuffle(row.begin(), row.begin() + n, rng);
        plays.push_back(row);
    }
    return plays;
}

const std::vector<Row>& Plays() {
    static const std::vector<Row> plays = MakePlays();
    return plays;
}

void BM_ClassifyHand(benchmark::State& state) {
    const auto& plays = Plays();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClassifyHand(plays[i].data()));
        i = (i + 1) & (plays.size() - 1);
    }
}
BENCHMARK(BM_ClassifyHand);

void BM_CopyAndSort(benchmark::State& state) {
    const auto& plays = Plays();
    size_t i = 0;
    for (auto _ : state) {
        Row copy = plays[i];
        int n = 0;
        while (n < kRowSlots && copy[n] >= 0)
            ++n;
        std::sort(copy.begin(), copy.begin() + n);
        benchmark::DoNotOptimize(copy);
        i = (i + 1) & (plays.size() - 1);
    }
}
BENCHMARK(BM_CopyAndSort);

// Where seats stood in deals played out with random legal plays: a free lead now and then, mostly a play
// to follow.
struct Position {
    Row hand;
    CPlayToBeat toBeat;
    int openingFlag;
};

const std::vector<Position>& Positions() {
    static const std::vector<Position> positions = [] {
        std::vector<Position> out;
        std::mt19937 rng(7);
        auto list = std::make_unique<CPlayList>();
        while (out.size() < 4096) {
            int cards[kPackSize];
            for (int i = 0; i < kPackSize; ++i)
                cards[i] = i;
            std::shuffle(cards, cards + kPackSize, rng);
            CDeal deal;
            deal.Deal(cards, 0);
            deal.Bid(3);
            while (deal.Phase() == kPhasePlay && out.size() < 4096) {
                Position p;
                std::copy(deal.Hand(deal.Turn()), deal.Hand(deal.Turn()) + kRowSlots, p.hand.begin());
                p.toBeat = deal.ToBeat();
                p.openingFlag = deal.OpeningFlag();
                out.push_back(p);
                const int count = deal.LegalPlays(*list);
                Row chosen;
                list->Row(static_cast<int>(rng() % count), chosen.data());
                deal.Play(chosen.data());
            }
        }
        return out;
    }();
    return positions;
}

void BM_LegalPlays(benchmark::State& state) {
    const auto& positions = Positions();
    auto list = std::make_unique<CPlayList>();
    size_t i = 0;
    long long plays = 0;
    for (auto _ : state) {
        const Position& p = positions[i];
        plays += ListLegalPlays(p.hand.data(), p.toBeat, p.openingFlag, *list);
        i = (i + 1) & (positions.size() - 1);
    }
    state.counters["plays_per_list"] = static_cast<double>(plays) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LegalPlays);

void BM_CopyAndSortHands(benchmark::State& state) {
    const auto& positions = Positions();
    size_t i = 0;
    for (auto _ : state) {
        Row copy = positions[i].hand;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy);
        i = (i + 1) & (positions.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyAndSortHands);

} // namespace

BENCHMARK_MAIN();
