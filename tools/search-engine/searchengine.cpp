// The search engine's lines: what it notes and what it answers.
#include "tools/search-engine/searchengine.h"

#include "engine/lines.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kAck[] = "OK\n";

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// `line` without its line end is the protocol line `text`.
bool Is(const std::string& line, const char* text) {
    return line.size() + 1 == std::strlen(text) && std::strncmp(line.c_str(), text, line.size()) == 0;
}

// The seat of a letter A, B or C at `at`; -1 for anything else.
int SeatAt(const std::string& line, std::size_t at) {
    if (at >= line.size() || line[at] < 'A' || line[at] > 'C')
        return -1;
    return line[at] - 'A';
}

// FNV-1a.
std::uint64_t HashOf(const std::string& line) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : line)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

// The codes of a DEAL or PLAY line: both stand from index 6 on, as in a play reply.
void ReadCodes(const std::string& line, int* row) {
    ClearRow(row);
    ParsePlayReply(line.c_str(), row);
}

} // namespace

bool CSearchEngine::Answer(const std::string& line, std::string& reply, std::int64_t askedUs) {
    reply = kAck;
    if (Is(line, kLineExit))
        return false;
    if (StartsWith(line, "DEAL "))
        m_nHeard = 0;
    m_nHeard = CRandom::Mix(m_nHeard, HashOf(line));
    if (Is(line, kLineBidWhat) || Is(line, kLinePlayWhat)) {
        const std::uint64_t seed = CRandom::Mix(m_options.nSeed, m_nHeard);
        const CBudget budget(m_options.nPlayouts, m_options.nThinkMs, askedUs, m_options.pClock);
        reply = Is(line, kLineBidWhat) ? ChooseBidReply(seed, budget) : ChoosePlayReply(seed, budget);
        return true;
    }
    char letter = 0;
    int values[kLeftoverCards] = {};
    if (StartsWith(line, "DEAL ")) {
        const int seat = SeatAt(line, 5);
        int hand[kRowSlots];
        ReadCodes(line, hand);
        if (seat >= 0)
            m_books.StartDeal(seat, hand);
    } else if (StartsWith(line, "LEFTOVER ")) {
        if (std::sscanf(line.c_str(), kFormatLeftover, &letter, &values[0], &values[1], &values[2]) == 4 &&
            SeatAt(std::string(1, letter), 0) >= 0)
            m_books.StartPlay(letter - 'A', values);
    } else if (StartsWith(line, "BID ")) {
        if (std::sscanf(line.c_str(), kFormatBid, &letter, &values[0]) == 2 &&
            SeatAt(std::string(1, letter), 0) >= 0)
            m_books.NoteBid(letter - 'A', values[0]);
    } else if (StartsWith(line, "PLAY ")) {
        // Own plays are never relayed; a line that claims to be one is not counted twice.
        const int seat = SeatAt(line, 5);
        if (seat >= 0 && seat != m_books.Seat()) {
            int play[kRowSlots];
            ReadCodes(line, play);
            m_books.NotePlay(seat, play);
        }
    }
    // Everything else (the handshake, INFO, GAME OVER, a line of a later protocol) is only acknowledged.
    return true;
}

std::string CSearchEngine::ChooseBidReply(std::uint64_t seed, const CBudget& budget) {
    const int bid = m_search.ChooseBid(m_books, seed, budget);
    m_books.NoteBid(m_books.Seat(), bid);
    char line[kBidLineBytes];
    FormatBidLine(line, sizeof line, m_books.Seat(), bid);
    return line;
}

std::string CSearchEngine::ChoosePlayReply(std::uint64_t seed, const CBudget& budget) {
    int play[kRowSlots];
    m_search.ChoosePlay(m_books, seed, budget, play);
    m_books.NotePlay(m_books.Seat(), play);
    char line[kPlayLineBytes];
    FormatPlayLine(line, sizeof line, play, CountCards(play), m_books.Seat());
    return line;
}
