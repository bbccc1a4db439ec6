// The sample engine's side of the protocol: every informational line is acknowledged, the questions are
// answered from what the lines told it, and nothing is ever written unasked.
#include "tools/sample-engine/sampleengine.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kAck[] = "OK\n";

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The seat of a letter A, B or C at `at`; -1 for anything else.
int SeatAt(const std::string& line, std::size_t at) {
    if (at >= line.size() || line[at] < 'A' || line[at] > 'C')
        return -1;
    return line[at] - 'A';
}

char SeatLetter(int seat) { return static_cast<char>('A' + seat); }

bool Holds(const int* row, int code) { return std::find(row, row + kRowSlots, code) != row + kRowSlots; }

// Adds the codes joined by commas to the cards of `row`, up to 20 cards, -1 after them. Anything that is
// not a card code is left out, and so is a code the row already holds: a pack has each card once, and the
// rest of the engine counts on that.
void AddCodes(const std::string& text, int* row) {
    int n = CountCards(row);
    std::size_t at = 0;
    while (at <= text.size() && n < kMaxCards) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string field = text.substr(at, comma - at);
        char* end = nullptr;
        const long code = std::strtol(field.c_str(), &end, 10);
        if (end != field.c_str() && code >= 0 && code < kPackSize && !Holds(row, static_cast<int>(code)))
            row[n++] = static_cast<int>(code);
        at = comma + 1;
    }
}

void ParseCodes(const std::string& text, int* row) {
    std::fill(row, row + kRowSlots, kEmpty);
    AddCodes(text, row);
}

} // namespace

CSampleEngine::CSampleEngine() { std::fill(m_aHand, m_aHand + kRowSlots, kEmpty); }

bool CSampleEngine::Answer(const std::string& line, std::string& reply) {
    reply = kAck;
    if (line == "Exit")
        return false;
    if (line == "BID WHAT") {
        reply = ChooseBidReply();
    } else if (line == "PLAY WHAT") {
        reply = ChoosePlayReply();
    } else if (StartsWith(line, "DEAL ")) {
        const int seat = SeatAt(line, 5);
        if (seat >= 0)
            StartDeal(seat, line.substr(6));
    } else if (StartsWith(line, "BID ")) {
        NoteBid(line.substr(4));
    } else if (StartsWith(line, "LEFTOVER ")) {
        const int seat = SeatAt(line, 9);
        if (seat >= 0)
            TakeLeftover(seat, line.substr(10));
    } else if (StartsWith(line, "PLAY ")) {
        // The console never relays the engine's own plays; a line that claims to is not counted twice.
        const int seat = SeatAt(line, 5);
        if (seat >= 0 && seat != m_nSeat) {
            int play[kRowSlots];
            ParseCodes(line.substr(6), play);
            NotePlay(seat, play);
        }
    }
    // Everything else (the handshake, INFO, GAME OVER, a line of a later protocol) is only acknowledged.
    return true;
}

void CSampleEngine::StartDeal(int seat, const std::string& codes) {
    m_nSeat = seat;
    ParseCodes(codes, m_aHand);
    SortHandOrder(m_aHand);
    m_nHighBid = -1;
    m_nDeclarer = -1;
    std::fill(m_aCardsLeft, m_aCardsLeft + kSeats, kHandCards);
    m_last = CLastPlay{};
    m_nLastPlayer = -1;
    m_nPasses = 0;
}

void CSampleEngine::TakeLeftover(int declarer, const std::string& codes) {
    m_nDeclarer = declarer;
    m_aCardsLeft[declarer] = std::min(kMaxCards, m_aCardsLeft[declarer] + kLeftoverCards);
    if (declarer == m_nSeat) {
        AddCodes(codes, m_aHand);
        SortHandOrder(m_aHand);
    }
    // The declarer leads freely.
    m_last = CLastPlay{};
    m_nLastPlayer = -1;
    m_nPasses = 0;
}

// "X2": a bid counts only when it tops the highest so far.
void CSampleEngine::NoteBid(const std::string& bid) {
    if (bid.size() < 2 || bid[1] < '0' || bid[1] > '3')
        return;
    m_nHighBid = std::max(m_nHighBid, bid[1] - '0');
}

void CSampleEngine::NotePlay(int seat, const int* play) {
    if (play[0] < 0) {
        // Two passes in a row: the seat that played last leads freely.
        if (++m_nPasses >= 2)
            m_last = CLastPlay{};
        return;
    }
    m_last = PlayToBeatOf(play);
    m_nLastPlayer = seat;
    m_nPasses = 0;
    m_aCardsLeft[seat] = std::max(0, m_aCardsLeft[seat] - CountCards(play));
}

std::string CSampleEngine::ChooseBidReply() {
    const int bid = ChooseBid(m_aHand, m_nHighBid);
    m_nHighBid = std::max(m_nHighBid, bid);
    return std::string("BID ") + SeatLetter(m_nSeat) + static_cast<char>('0' + bid) + "\n";
}

std::string CSampleEngine::ChoosePlayReply() {
    CPlayContext context;
    context.last = m_last;
    const bool declares = m_nDeclarer == m_nSeat;
    context.bLastByPartner = m_nDeclarer >= 0 && !declares && m_nLastPlayer >= 0 &&
                             m_nLastPlayer != m_nSeat && m_nLastPlayer != m_nDeclarer;
    context.nOpponentFewest = kMaxCards;
    for (int s = 0; s < kSeats; ++s) {
        if (s == m_nSeat)
            continue;
        // Without a declarer every other seat counts as an opponent.
        const bool opponent = declares || m_nDeclarer < 0 || s == m_nDeclarer;
        if (opponent)
            context.nOpponentFewest = std::min(context.nOpponentFewest, m_aCardsLeft[s]);
        else
            context.nPartnerCards = m_aCardsLeft[s];
    }

    int play[kRowSlots];
    ChoosePlay(m_aHand, context, play);
    std::string reply = std::string("PLAY ") + SeatLetter(m_nSeat);
    if (play[0] < 0) {
        reply += "-1";
    } else {
        for (int i = 0; i < kRowSlots && play[i] >= 0; ++i) {
            reply += (i > 0 ? "," : "") + std::to_string(play[i]);
            std::replace(m_aHand, m_aHand + kRowSlots, play[i], kEmpty);
        }
        SortHandOrder(m_aHand);
    }
    NotePlay(m_nSeat, play);
    return reply + "\n";
}
