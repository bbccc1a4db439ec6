// The keyed deal set as the console reads cards.keys, with the decoding of each value under the operator's
// key; and the keyed-file maker's encoding, which every key that takes it must decode back.
//
// Input: 4 bytes the key, 4 bytes a single value, 4 and 4 bytes the random parts of an encoding, then the
// text of the file.
#include "deals/dealset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kHeaderBytes = 16;

std::uint32_t Word(const std::uint8_t* bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes)
        return 0;
    const auto key = static_cast<std::int32_t>(Word(data));
    const auto value = static_cast<std::int32_t>(Word(data + 4));

    int card = -1;
    if (DecodeKeyedValue(value, key, &card) && (card < kKeyWindowLow || card > kKeyWindowHigh))
        std::abort();
    const int wanted = static_cast<int>(Word(data + 4) % kPackSize);
    std::int32_t encoded = 0;
    if (EncodeKeyedValue(wanted, key, Word(data + 8), Word(data + 12), &encoded)) {
        int decoded = -1;
        if (!DecodeKeyedValue(encoded, key, &decoded) || decoded != wanted)
            std::abort();
    }

    std::istringstream in(std::string(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes));
    int deals[kDealsPerSet][kPackSize] = {};
    const CKeyedLoad load = ReadKeyedDeals(in, key, deals);
    if (load.m_nStored < 0 || load.m_nStored > kSetCodes || load.m_bDecoded != (load.m_nStored == kSetCodes))
        std::abort();
    for (int i = 0; i < load.m_nStored; ++i) {
        const int code = deals[i / kPackSize][i % kPackSize];
        if (code < kKeyWindowLow || code > kKeyWindowHigh)
            std::abort();
    }
    return 0;
}
