// The search engine's side of the protocol: every informational line is acknowledged and noted in its
// seat view, each question is answered by a search within the budget, measured from the question, and
// nothing is ever written unasked.
#pragma once

#include "tools/search-engine/search.h"

#include <cstdint>
#include <string>

struct CSearchOptions {
    int nThinkMs = 1000; // time for an answer from its question; 0: no time bound
    int nPlayouts = 0;   // playouts for an answer; 0: no count
    std::uint64_t nSeed = 1;
    CBudget::ReadClock pClock = CBudget::SteadyMicroseconds;
};

class CSearchEngine {
public:
    explicit CSearchEngine(const CSearchOptions& options) : m_options(options) {}

    // The answer to one line, given without its line end and asked at `askedUs` on the options' clock;
    // false when the line gets none ("Exit"), after which the conversation is over.
    bool Answer(const std::string& line, std::string& reply, std::int64_t askedUs);
    bool Answer(const std::string& line, std::string& reply) {
        return Answer(line, reply, m_options.pClock());
    }

    // What the engine's seat has heard of the deal.
    const CSeatView& View() const { return m_view; }
    // The search behind the last answer: its playouts and its estimate of a bid.
    const CSearch& Search() const { return m_search; }

private:
    std::string ChooseBidReply(std::uint64_t seed, const CBudget& budget);
    std::string ChoosePlayReply(std::uint64_t seed, const CBudget& budget);

    CSearchOptions m_options;
    CSeatView m_view;
    CSearch m_search;
    // Every line of the deal so far, hashed: with the seed it makes each question's own chance, so a
    // seed and a playout budget give the same answers however the engine's games are ordered.
    std::uint64_t m_nHeard = 0;
};
