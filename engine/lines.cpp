// Building the referee's lines and reading the engine's replies.
#include "engine/lines.h"
#include "rules/rules.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWorkBytes = 100; // the codes of a DEAL or PLAY line are joined here first

// Joins `count` codes, each followed by ",", into `work`; returns the length.
int JoinCodes(char* work, int size, const int* cards, int count) {
    int length = 0;
    for (int i = 0; i < count && length < size; ++i)
        length += std::snprintf(work + length, size - length, "%d,", cards[i]);
    return std::min(length, size - 1);
}

// One field of a play reply: leading white space skipped, an optional sign and the digits up to the
// first other character; no digits give 0, and values beyond 32 bits stop at its limits.
int ParseField(const char* at, const char* end) {
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-'))
        negative = *at++ == '-';
    long long value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        value = std::min(value * 10 + (*at - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min(value, static_cast<long long>(INT_MAX));
    return static_cast<int>(value);
}

} // namespace

void FormatInfoLine(char* line, int size, int round, int totalRounds, int game, int totalGames, int advance,
                    int topScore) {
    std::memset(line, 0, size);
    std::snprintf(line, size, kFormatInfo, round, totalRounds, game, totalGames, advance, topScore);
}

void FormatDealLine(char* line, int size, const int* cards, int seat) {
    std::memset(line, 0, size);
    char work[kWorkBytes] = {};
    const int length = JoinCodes(work, sizeof work, cards, kHandCards);
    work[length - 1] = '\n';
    std::snprintf(line, size, kFormatDeal, SeatLetter(seat), work);
}

void FormatPlayLine(char* line, int size, const int* cards, int count, int seat) {
    std::memset(line, 0, size);
    if (count <= 0) {
        std::snprintf(line, size, kFormatPlayNone, SeatLetter(seat));
        return;
    }
    char work[kWorkBytes] = {};
    const int length = JoinCodes(work, sizeof work, cards, count);
    work[length - 1] = '\n';
    std::snprintf(line, size, kFormatPlay, SeatLetter(seat), work);
}

void FormatLeftoverLine(char* line, int size, int seat, const int* cards) {
    std::memset(line, 0, size);
    std::snprintf(line, size, kFormatLeftover, SeatLetter(seat), cards[0], cards[1], cards[2]);
}

void FormatBidLine(char* line, int size, int seat, int bid) {
    std::memset(line, 0, size);
    std::snprintf(line, size, kFormatBid, SeatLetter(seat), bid);
}

void FormatPassLine(int seat, char* line) {
    std::memcpy(line, kLinePass, sizeof kLinePass);
    line[kPassLetterAt] = SeatLetter(seat);
}

bool ParsePlayReply(const char* text, int* row) {
    if (text == nullptr || row == nullptr)
        return false;
    const char* end = text + std::strlen(text);
    if (end > text && end[-1] == '\n')
        --end;
    const char* field = text + std::min<std::ptrdiff_t>(kPlayCodesAt, end - text);
    for (int stored = 0;; ++stored) {
        const char* comma = std::find(field, end, ',');
        if (stored < kRowSlots)
            row[stored] = ParseField(field, comma);
        if (comma == end)
            break;
        field = comma + 1;
    }
    if (row[0] == -1)
        std::fill(row, row + kRowSlots, -1);
    return true;
}

int ParseBidReply(const char* text) { return static_cast<unsigned char>(text[kBidDigitAt]) - '0'; }
