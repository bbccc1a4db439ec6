// The search engine's lines: what it notes and what it answers.
#include "tools/search-engine/searchengine.h"

#include "protocol/lines.h"

namespace {

// FNV-1a.
std::uint64_t HashOf(const std::string& line) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : line)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

} // namespace

// Every line is noted in the seat view, and only a bid or play question is answered by a search.
// The question's chance comes from the engine's seed and the hash of every line of the deal up to
// and including the question.
bool CSearchEngine::Answer(const std::string& line, std::string& reply, std::int64_t askedUs) {
    reply = kLineAck;
    const CRefereeLine heard = ReadRefereeLine(line);
    if (heard.m_nKind == kHeardExit)
        return false;
    // A new deal restarts the hash, so a deal's answers depend on its own lines and the seed, not
    // on earlier games.
    if (heard.m_nKind == kHeardDeal)
        m_nHeard = 0;
    m_nHeard = CRandom::Mix(m_nHeard, HashOf(line));
    // HearLine runs first for every line, questions included, so the view has heard the question
    // before the search reads it.
    if (HearLine(m_view, heard) == kHeardBidWhat || heard.m_nKind == kHeardPlayWhat) {
        const std::uint64_t seed = CRandom::Mix(m_options.nSeed, m_nHeard);
        const CBudget budget(m_options.nPlayouts, m_options.nThinkMs, askedUs, m_options.pClock);
        reply = heard.m_nKind == kHeardBidWhat ? ChooseBidReply(seed, budget) : ChoosePlayReply(seed, budget);
    }
    return true;
}

std::string CSearchEngine::ChooseBidReply(std::uint64_t seed, const CBudget& budget) {
    const int bid = m_search.ChooseBid(m_view, seed, budget);
    m_view.OwnBid(bid);
    return FormatBidReply(m_view.Seat(), bid);
}

std::string CSearchEngine::ChoosePlayReply(std::uint64_t seed, const CBudget& budget) {
    int play[kRowSlots];
    m_search.ChoosePlay(m_view, seed, budget, play);
    // CountCards gives the play's length, 0 for a pass.
    m_view.PlayedOwn(play);
    return FormatPlayReply(m_view.Seat(), play, CountCards(play));
}
