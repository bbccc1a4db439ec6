// The search engine's bids and plays.
#include "tools/search-engine/search.h"

#include <algorithm>
#include <chrono>

namespace {

// A bid is made when the mean score of declaring at a bid of 1 reaches its threshold. Declaring at b is
// worth b times that mean, but the estimate is rough, so the margin grows with the stake. The playouts
// play the declarer no better than the defenders, while the search plays it better, so a hand the
// playouts call slightly losing is still worth a bid of 1 (the thresholds were set by matches against
// the sample engine: lower ones won more, up to these).
constexpr int kBidThreshold[kTopBid + 1] = {0, -10, 10, 30};

// Leaves the time to choose and write the answer after the last playout.
constexpr std::int64_t kAnswerMarginUs = 1000;

// Above any play's liking: the pass, where it is allowed, is always a candidate.
constexpr int kPassPreference = 1 << 20;

// One play of the root: its index in the legal plays and its playouts.
struct CCandidate {
    int nIndex = 0;
    long long nSum = 0;
    int nPlayouts = 0;
};

// a's mean above b's; a candidate without playouts has no mean.
bool Better(const CCandidate& a, const CCandidate& b) {
    if (a.nPlayouts == 0 || b.nPlayouts == 0)
        return a.nPlayouts > 0 && b.nPlayouts == 0;
    return a.nSum * b.nPlayouts > b.nSum * a.nPlayouts;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

std::int64_t CBudget::SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CBudget::CBudget(int playouts, int thinkMs, std::int64_t askedUs, ReadClock clock)
    : m_nPlayouts(playouts), m_nDeadlineUs(thinkMs > 0 ? askedUs + thinkMs * 1000LL - kAnswerMarginUs : -1),
      m_pClock(clock) {}

bool CBudget::Spent(int done) const {
    if (m_nPlayouts > 0 && done >= m_nPlayouts)
        return true;
    return m_nDeadlineUs >= 0 && m_pClock() >= m_nDeadlineUs;
}

int CSearch::ChooseBid(const CSeatView& view, std::uint64_t seed, const CBudget& budget) {
    m_nPlayouts = 0;
    m_nDeclarerValue = 0;
    if (view.HighBidHeard() >= kTopBid)
        return 0;
    const int seat = view.Seat();
    CRandom sampler(seed);
    long long sum = 0;
    while (!budget.Spent(m_nPlayouts)) {
        int hands[kSeats][kRowSlots];
        int leftover[kLeftoverCards];
        SampleDeal(view, sampler, hands, leftover);
        CDeal deal;
        deal.SetPosition(hands, seat);
        deal.StartPlay(seat, 1, leftover);
        CRandom random(CRandom::Mix(seed, static_cast<std::uint64_t>(m_nPlayouts)));
        sum += m_playout.Run(deal, seat, random);
        ++m_nPlayouts;
    }
    if (m_nPlayouts == 0)
        return 0;
    m_nDeclarerValue = static_cast<int>(sum / m_nPlayouts);
    int bid = 0;
    for (int b = std::max(view.HighBidHeard() + 1, 1); b <= kTopBid; ++b)
        if (m_nDeclarerValue >= kBidThreshold[b])
            bid = b;
    return bid;
}

void CSearch::ChoosePlay(const CSeatView& view, std::uint64_t seed, const CBudget& budget, int* play) {
    m_nPlayouts = 0;
    ClearRow(play);
    const int seat = view.Seat();
    const int* hand = view.Hand();
    if (view.Deal().Phase() != kPhasePlay) {
        // Asked to play with no hand-over heard: the lowest card is a play on any free lead.
        for (int i = kRowSlots - 1; i >= 0; --i)
            if (hand[i] >= 0) {
                play[0] = hand[i];
                break;
            }
        return;
    }
    CDeal root = view.Deal();
    root.SetPosition(view.Deal().Hands(), seat);
    const int count = root.LegalPlays(m_legal);
    if (count == 0)
        return;
    // Forced: a single legal play (the pass after the rocket among them), or the whole hand at once,
    // which ends the deal and no other play can better.
    const int cards = CountCards(hand);
    for (int i = 0; i < count; ++i)
        if (count == 1 || m_legal.Size(i) == cards) {
            m_legal.Row(i, play);
            return;
        }

    int rankCount[kRanks];
    CountRanks(hand, rankCount);
    // The policy's liking orders the candidates; the pass stands first where it is allowed, so it is
    // always among them.
    for (int i = 0; i < count; ++i) {
        m_aOrder[i] = i;
        m_aPreference[i] = m_legal.Size(i) == 0
                               ? kPassPreference
                               : LeadPreference(rankCount, m_legal.Cards(i), m_legal.Size(i));
    }
    std::stable_sort(m_aOrder, m_aOrder + count,
                     [this](int a, int b) { return m_aPreference[a] > m_aPreference[b]; });
    CCandidate candidates[kMaxCandidates];
    int alive = std::min(count, kMaxCandidates);
    for (int c = 0; c < alive; ++c)
        candidates[c].nIndex = m_aOrder[c];

    CRandom sampler(seed);
    int row[kRowSlots];
    bool spent = false;
    for (int samples = 0; !spent;) {
        int hands[kSeats][kRowSlots];
        SampleHands(view, sampler, hands);
        CDeal sample = root;
        sample.SetPosition(hands, seat);
        const std::uint64_t chance = CRandom::Mix(seed, static_cast<std::uint64_t>(samples));
        for (int c = 0; c < alive; ++c) {
            if (budget.Spent(m_nPlayouts)) {
                spent = true;
                break;
            }
            CDeal deal = sample;
            m_legal.Row(candidates[c].nIndex, row);
            deal.Play(row);
            CRandom random(chance);
            candidates[c].nSum += m_playout.Run(deal, seat, random);
            ++candidates[c].nPlayouts;
            ++m_nPlayouts;
        }
        if (spent)
            break;
        ++samples;
        if (samples >= kFirstCut && IsPowerOfTwo(samples) && alive > 2) {
            std::stable_sort(candidates, candidates + alive, Better);
            alive = (alive + 1) / 2;
        }
    }
    int best = 0;
    for (int c = 1; c < alive; ++c)
        if (Better(candidates[c], candidates[best]))
            best = c;
    m_legal.Row(candidates[best].nIndex, play);
}
