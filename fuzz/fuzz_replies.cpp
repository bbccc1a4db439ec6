// The engine's replies as the console reads them: a play reply in the 128-byte reply buffer and a bid
// reply in the 10-byte one, each cut and ended as one read leaves it.
#include "protocol/lines.h"
#include "rules/rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char play[kPlayReplyBytes + 1] = {};
    std::memcpy(play, data, std::min<std::size_t>(size, kPlayReplyBytes));
    int row[kRowSlots];
    ClearRow(row);
    if (!ParsePlayReply(play, row))
        std::abort();
    // A pass is a wholly empty row, whatever else the reply held.
    if (row[0] == kEmpty && CountCards(row) != 0)
        std::abort();

    char bid[kBidReplyBytes + 1] = {};
    std::memcpy(bid, data, std::min<std::size_t>(size, kBidReplyBytes));
    const int value = ParseBidReply(bid);
    if (value < -'0' || value > 255 - '0')
        std::abort();
    return 0;
}
