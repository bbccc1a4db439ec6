// The card rules against whatever an engine answers: a hand as the console deals it, then play replies,
// one a line, each parsed, classified and validated, and applied as the console applies an engine's play
// (a refused play too). The hand must stay a hand, an accepted play must be made of its cards, and the
// list of legal plays must hold every play the validation accepts.
//
// Input: 7 bytes choose the hand (a bit per card code, the first 20 set), 1 byte the form of the turn
// (bit 0: an opening lead; bit 1: an unplayable answer leaves the hand all the same, as after an engine's
// own bid of 3), then the replies.
#include "protocol/lines.h"
#include "rules/deal.h"
#include "rules/rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 8;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Every copy of a code in the play has a card of its own in the hand.
bool HandHolds(const int* hand, const int* play) {
    int left[kRowSlots];
    std::copy(hand, hand + kRowSlots, left);
    for (int i = 0; i < kRowSlots && play[i] >= 0; ++i) {
        int* card = std::find(left, left + kRowSlots, play[i]);
        if (card == left + kRowSlots)
            return false;
        *card = kEmpty;
    }
    return true;
}

// At most 20 cards, each a code of the pack and none twice.
void CheckHand(const int* hand) {
    bool seen[kPackSize] = {};
    Require(CountCards(hand) <= kMaxCards);
    for (int i = 0; i < kRowSlots; ++i) {
        if (hand[i] == kEmpty)
            continue;
        Require(hand[i] >= 0 && hand[i] < kPackSize && !seen[hand[i]]);
        seen[hand[i]] = true;
    }
}

// The play's cards per rank.
void RanksOf(const int* row, int* ranks) {
    std::fill(ranks, ranks + 14, 0);
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        ++ranks[CardRank(row[i])];
}

// A play the validation accepted is in the list by its ranks.
void CheckListed(const CPlayList& list, const int* play) {
    int want[14], have[14];
    RanksOf(play, want);
    int row[kRowSlots];
    for (int i = 0; i < list.Count(); ++i) {
        list.Row(i, row);
        RanksOf(row, have);
        if (std::equal(want, want + 14, have))
            return;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes)
        return 0;
    int hand[kRowSlots];
    ClearRow(hand);
    for (int code = 0, n = 0; code < kPackSize && n < kMaxCards; ++code)
        if (data[code / 8] & (1u << (code % 8)))
            hand[n++] = code;
    int openingFlag = (data[7] & 1) != 0 ? 0 : 1;
    const bool unplayableLeavesHand = (data[7] & 2) != 0;

    CPlayToBeat state;
    const char* text = reinterpret_cast<const char*>(data + kHeaderBytes);
    const char* end = reinterpret_cast<const char*>(data + size);
    while (text < end) {
        const char* newline = std::find(text, end, '\n');
        char reply[kPlayReplyBytes + 1] = {};
        std::memcpy(reply, text,
                    std::min<std::size_t>(static_cast<std::size_t>(newline - text), kPlayReplyBytes));
        text = newline == end ? end : newline + 1;

        SortHandOrder(hand);
        int play[kRowSlots];
        ClearRow(play);
        ParsePlayReply(reply, play);
        const int type = ClassifyHand(play);
        Require(type >= kNoRow && type <= kFourWithTwoPairs);
        KeyRank(play);
        if (type == kIllegal) {
            if (unplayableLeavesHand)
                RemovePlayedCards(play, hand);
            CheckHand(hand);
            continue;
        }
        static CPlayList legal;
        ListLegalPlays(hand, state, openingFlag, legal);
        const int check = ValidatePlay(play, hand, openingFlag, state);
        Require(check >= kPlayAccepted && check <= kPlayBadPass);
        if (check == kPlayAccepted && play[0] >= 0)
            Require(type > kPass && HandHolds(hand, play));
        if (check == kPlayAccepted)
            CheckListed(legal, play);
        openingFlag = 1;
        if (play[0] >= 0) {
            RecordPlayToBeat(play, state);
            RemovePlayedCards(play, hand);
        }
        CheckHand(hand);
    }
    return 0;
}
