// The search engine's speed on one core: playouts per second from the positions of deals played out by
// the playout policy, beside the deal model's listing of legal plays at the same positions, measured in
// the same run as the yardstick; whole searches of a play, whose time per playout against a bare playout
// shows what the search spends beside its playouts (samples, candidates, bookkeeping); and the time of
// one answer, a play or a bid, at the budget of 7000 playouts.
//
//   build/tests/bench/bench_search
#include "tools/search-engine/search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kPositions = 512;

// A seat to act in a deal: the whole deal as it stands, and that seat's view of it.
struct CPosition {
    CDeal deal;
    CSeatView books;
};

// A step the table made, heard by `view`: its own seat's with its own step, another's relayed.
void Hear(CSeatView& view, int seat, int bid, const int* row) {
    if (seat != view.Seat()) {
        if (row == nullptr)
            view.HearBid(seat, bid);
        else
            view.HearPlay(seat, row);
        return;
    }
    view.TakeTurn();
    if (row == nullptr)
        view.OwnBid(bid);
    else
        view.OwnPlay(row);
}

const std::vector<CPosition>& Positions() {
    static const std::vector<CPosition> positions = [] {
        std::vector<CPosition> out;
        std::mt19937 rng(11);
        CRandom random(11);
        auto list = std::make_unique<CPlayList>();
        while (out.size() < kPositions) {
            int cards[kPackSize];
            for (int i = 0; i < kPackSize; ++i)
                cards[i] = i;
            std::shuffle(cards, cards + kPackSize, rng);
            CDeal deal;
            deal.Deal(cards, static_cast<int>(rng() % kSeats));
            auto books = std::make_unique<CSeatView[]>(kSeats);
            for (int s = 0; s < kSeats; ++s) {
                int hand[kRowSlots];
                std::fill(hand, hand + kRowSlots, kEmpty);
                std::copy(cards + kHandCards * s, cards + kHandCards * (s + 1), hand);
                books[s].Start(s, hand);
            }
            const int declarer = deal.Turn();
            deal.Bid(kTopBid);
            for (int s = 0; s < kSeats; ++s) {
                Hear(books[s], declarer, kTopBid, nullptr);
                books[s].HearLeftover(declarer, cards + kLeftoverFirst);
            }
            while (deal.Phase() == kPhasePlay && out.size() < kPositions) {
                out.push_back({deal, books[deal.Turn()]});
                deal.LegalPlays(*list);
                int row[kRowSlots];
                list->Row(CPlayout::Choose(deal, *list, random), row);
                const int seat = deal.Turn();
                deal.Play(row);
                for (int s = 0; s < kSeats; ++s)
                    Hear(books[s], seat, -1, row);
            }
        }
        return out;
    }();
    return positions;
}

void BM_Playout(benchmark::State& state) {
    const auto& positions = Positions();
    auto playout = std::make_unique<CPlayout>();
    CRandom random(3);
    std::size_t i = 0;
    long long sum = 0;
    for (auto _ : state) {
        CDeal deal = positions[i].deal;
        sum += playout->Run(deal, 0, random);
        i = (i + 1) % positions.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Playout);

void BM_LegalPlays(benchmark::State& state) {
    const auto& positions = Positions();
    auto list = std::make_unique<CPlayList>();
    std::size_t i = 0;
    long long plays = 0;
    for (auto _ : state) {
        plays += positions[i].deal.LegalPlays(*list);
        i = (i + 1) % positions.size();
    }
    state.counters["plays_per_list"] = static_cast<double>(plays) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LegalPlays);

// The positions where a search is not forced: more than one legal play, none of them the whole hand.
const std::vector<std::size_t>& SearchedPositions() {
    static const std::vector<std::size_t> searched = [] {
        std::vector<std::size_t> out;
        auto list = std::make_unique<CPlayList>();
        const auto& positions = Positions();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const CDeal& deal = positions[i].deal;
            const int count = deal.LegalPlays(*list);
            bool forced = count == 1;
            for (int k = 0; k < count; ++k)
                forced = forced || list->Size(k) == CountCards(deal.Hand(deal.Turn()));
            if (!forced)
                out.push_back(i);
        }
        return out;
    }();
    return searched;
}

// A search of a play with the budget of the argument at each searched position in turn; items are its
// playouts, and the time a search is the time of one answer at that budget.
void BM_SearchPlay(benchmark::State& state) {
    const auto& positions = Positions();
    const auto& searched = SearchedPositions();
    auto search = std::make_unique<CSearch>();
    std::size_t i = 0;
    long long playouts = 0;
    int play[kRowSlots];
    for (auto _ : state) {
        search->ChoosePlay(positions[searched[i]].books, i, CBudget(static_cast<int>(state.range(0)), 0, 0),
                           play);
        playouts += search->Playouts();
        i = (i + 1) % searched.size();
    }
    state.SetItemsProcessed(playouts);
}
BENCHMARK(BM_SearchPlay)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPlay)->Arg(7000)->MinTime(3)->Unit(benchmark::kMillisecond);

// A bid with the budget of the argument for each seat of the deals in turn: whole deals played out.
void BM_SearchBid(benchmark::State& state) {
    std::vector<CSeatView> seats;
    std::mt19937 rng(12);
    for (int n = 0; n < 64; ++n) {
        int cards[kPackSize];
        for (int i = 0; i < kPackSize; ++i)
            cards[i] = i;
        std::shuffle(cards, cards + kPackSize, rng);
        int hand[kRowSlots];
        std::fill(hand, hand + kRowSlots, kEmpty);
        std::copy(cards, cards + kHandCards, hand);
        seats.emplace_back();
        seats.back().Start(n % kSeats, hand);
    }
    auto search = std::make_unique<CSearch>();
    std::size_t i = 0;
    long long playouts = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            search->ChooseBid(seats[i], i, CBudget(static_cast<int>(state.range(0)), 0, 0)));
        playouts += search->Playouts();
        i = (i + 1) % seats.size();
    }
    state.SetItemsProcessed(playouts);
}
BENCHMARK(BM_SearchBid)->Arg(7000)->MinTime(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
