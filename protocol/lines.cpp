// The protocol's lines, built and read in both directions.
#include "protocol/lines.h"
#include "rules/seatview.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kWorkBytes = 100; // the codes of a DEAL or PLAY line are joined here first

// The beginnings of the referee's lines that carry values, as their formats write them; a seat letter
// follows each but INFO's, then the values.
constexpr std::string_view kStartInfo = "INFO ";
constexpr std::string_view kStartDeal = "DEAL ";
constexpr std::string_view kStartBid = "BID ";
constexpr std::string_view kStartLeftover = "LEFTOVER ";
constexpr std::string_view kStartPlay = "PLAY ";
static_assert(std::string_view(kFormatInfo).starts_with(kStartInfo));
static_assert(std::string_view(kFormatDeal).starts_with(kStartDeal));
static_assert(std::string_view(kFormatBid).starts_with(kStartBid));
static_assert(std::string_view(kFormatLeftover).starts_with(kStartLeftover));
static_assert(std::string_view(kFormatPlay).starts_with(kStartPlay));
static_assert(kStartBid.size() + 1 == std::size_t(kBidDigitAt) &&
              kStartPlay.size() + 1 == std::size_t(kPlayCodesAt));

// Joins `count` codes, each followed by ",", into `work`; returns the length.
int JoinCodes(char* work, int size, const int* cards, int count) {
    int length = 0;
    for (int i = 0; i < count && length < size; ++i) {
        // As a printf of "%d," would write it, cut short where the room ends, a NUL after it.
        char field[16];
        char* end = std::to_chars(field, field + sizeof field - 1, cards[i]).ptr;
        *end++ = ',';
        const int n = static_cast<int>(end - field);
        const int written = std::min(n, size - length - 1);
        std::memcpy(work + length, field, static_cast<std::size_t>(written));
        work[length + written] = '\0';
        length += n;
    }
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

// The codes joined by commas in `text`, into `row` (-1 after them): each field a decimal number after
// white space; a field that is no card code, or a code already there, is left out. A first field of -1 is
// the pass, all -1.
void ReadCodes(std::string_view text, int* row) {
    ClearRow(row);
    int count = 0;
    for (std::size_t at = 0; at <= text.size() && count < kMaxCards;) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos)
            comma = text.size();
        const char* field = text.data() + at;
        const char* end = text.data() + comma;
        const char* digits = field;
        while (digits < end && (*digits == ' ' || *digits == '\t'))
            ++digits;
        if (digits < end && (*digits == '+' || *digits == '-'))
            ++digits;
        if (digits < end && *digits >= '0' && *digits <= '9') {
            const int code = ParseField(field, end);
            if (code == -1 && at == 0)
                return; // a pass
            if (code >= 0 && code < kPackSize && std::find(row, row + count, code) == row + count)
                row[count++] = code;
        }
        at = comma + 1;
    }
}

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// `line` without its line end is the protocol line `text`.
bool Is(std::string_view line, std::string_view text) {
    return line.size() + 1 == text.size() && text.back() == '\n' && text.substr(0, line.size()) == line;
}

// The seat of the letter at `at`; -1 for anything else.
int SeatAt(std::string_view line, std::size_t at) { return at < line.size() ? SeatOfLetter(line[at]) : -1; }

// The fields after the prefix of `skip` bytes.
std::string_view After(std::string_view line, std::size_t skip) {
    return line.substr(std::min(line.size(), skip));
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

CRefereeLine ReadRefereeLine(const std::string& text) {
    CRefereeLine heard;
    ClearRow(heard.m_aCards);
    std::string_view line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (Is(line, kLineHandshake)) {
        heard.m_nKind = kHeardHandshake;
    } else if (Is(line, kLineBidWhat)) {
        heard.m_nKind = kHeardBidWhat;
    } else if (Is(line, kLinePlayWhat)) {
        heard.m_nKind = kHeardPlayWhat;
    } else if (Is(line, kLineGameOver)) {
        heard.m_nKind = kHeardGameOver;
    } else if (Is(line, kLineExit)) {
        heard.m_nKind = kHeardExit;
    } else if (StartsWith(line, kStartInfo)) {
        heard.m_nKind = kHeardInfo;
        int* v = heard.m_aInfo;
        std::sscanf(text.c_str(), kFormatInfo, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    } else if (StartsWith(line, kStartDeal)) {
        heard.m_nKind = kHeardDeal;
        heard.m_nSeat = SeatAt(line, kStartDeal.size());
        ReadCodes(After(line, kStartDeal.size() + 1), heard.m_aCards);
    } else if (StartsWith(line, kStartBid)) {
        heard.m_nKind = kHeardBid;
        heard.m_nSeat = SeatAt(line, kStartBid.size());
        const std::size_t at = kBidDigitAt;
        const int digit = line.size() > at ? line[at] - '0' : -1;
        heard.m_nBid = digit >= 0 && digit <= kTopBid &&
                               (line.size() == at + 1 || line[at + 1] < '0' || line[at + 1] > '9')
                           ? digit
                           : -1;
    } else if (StartsWith(line, kStartLeftover)) {
        heard.m_nKind = kHeardLeftover;
        heard.m_nSeat = SeatAt(line, kStartLeftover.size());
        ReadCodes(After(line, kStartLeftover.size() + 1), heard.m_aCards);
    } else if (StartsWith(line, kStartPlay)) {
        heard.m_nKind = kHeardPlay;
        heard.m_nSeat = SeatAt(line, kStartPlay.size());
        ReadCodes(After(line, kPlayCodesAt), heard.m_aCards);
    }
    return heard;
}

std::string FormatBidReply(int seat, int bid) {
    char line[kBidLineBytes];
    FormatBidLine(line, sizeof line, seat, bid);
    return line;
}

std::string FormatPlayReply(int seat, const int* cards, int count) {
    if (count <= 0) {
        std::string line = kLinePass;
        line[kPassLetterAt] = SeatLetter(seat);
        return line;
    }
    // As FormatPlayLine writes it, without its buffer: an engine answers a play at every question.
    std::string line = std::string(kStartPlay) + SeatLetter(seat);
    for (int i = 0; i < count; ++i)
        line += (i > 0 ? "," : "") + std::to_string(cards[i]);
    return line + "\n";
}

int HearLine(CSeatView& view, const CRefereeLine& heard) {
    switch (heard.m_nKind) {
    case kHeardBidWhat:
    case kHeardPlayWhat:
        view.TakeTurn();
        break;
    case kHeardDeal:
        if (heard.m_nSeat >= 0)
            view.Start(heard.m_nSeat, heard.m_aCards);
        break;
    case kHeardBid:
        view.HearBid(heard.m_nSeat, heard.m_nBid);
        break;
    case kHeardLeftover:
        view.HearLeftover(heard.m_nSeat, heard.m_aCards);
        break;
    case kHeardPlay:
        // Own plays are never relayed; a line that claims to be one is not counted twice.
        view.HearPlay(heard.m_nSeat, heard.m_aCards);
        break;
    default:
        // Everything else (the handshake, INFO, GAME OVER, a line of a later protocol) only gets an
        // acknowledgement.
        break;
    }
    return heard.m_nKind;
}
