// Deal sets: the generator, the plain and keyed file formats and the check of a whole pack.
#include "deals/dealset.h"
#include "deals/outputfile.h"
#include "deals/texts.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <istream>
#include <limits>
#include <system_error>
#include <utility>

namespace {

constexpr std::uint32_t kRandomMultiplier = 214013u;
constexpr std::uint32_t kRandomIncrement = 2531011u;
constexpr int kLineBreaks[] = {kHandCards, 2 * kHandCards, kLeftoverFirst, kPackSize};

constexpr std::int64_t kValueMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kValueMax = std::numeric_limits<std::int32_t>::max();

int& EntryAt(int (*deals)[kPackSize], int index) { return deals[index / kPackSize][index % kPackSize]; }

// Longer than any int written in decimal with a sign and a few leading zeros.
constexpr int kTokenWidth = 24;

// The whole token is one integer in int range, with an optional sign, as the console's reader takes it.
bool ReadCode(const std::string& token, int& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+' && ++first != last && *first == '-')
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

} // namespace

int CDealRandom::Next() {
    // Unsigned arithmetic wraps modulo 2^32, which is exactly the generator's modulus.
    m_nState = m_nState * kRandomMultiplier + kRandomIncrement;
    return static_cast<int>((m_nState >> 16) & 0x7fffu);
}

void ShuffleDeal(CDealRandom& random, int* deal) {
    for (int i = 0; i < kPackSize; ++i)
        deal[i] = i;
    // Every swap draws from all 54 positions, not only the unshuffled ones: deal sets already handed out
    // depend on this exact sequence.
    for (int i = 0; i < kPackSize; ++i) {
        const int j = random.Next() % kPackSize;
        std::swap(deal[i], deal[j]);
    }
}

void ShuffleDealSet(CDealRandom& random, int (*deals)[kPackSize]) {
    for (int d = 0; d < kDealsPerSet; ++d)
        ShuffleDeal(random, deals[d]);
}

std::string FormatDealBlock(const int* deal) {
    std::string text;
    int position = 0;
    for (int lineEnd : kLineBreaks) {
        for (; position < lineEnd; ++position) {
            text += std::to_string(deal[position]);
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

std::string FormatDealSet(const int (*deals)[kPackSize]) {
    std::string text;
    for (int d = 0; d < kDealsPerSet; ++d)
        text += FormatDealBlock(deals[d]);
    return text;
}

bool WriteDealSet(const std::string& path, const int (*deals)[kPackSize]) {
    const std::string text = FormatDealSet(deals);
    return WriteFileReplacing(path,
                              [&](std::ostream& out) {
                                  return static_cast<bool>(
                                      out.write(text.data(), static_cast<std::streamsize>(text.size())));
                              })
        .empty();
}

bool OpenDealFile(const std::string& path, std::ifstream& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    file.open(path);
    return file.is_open();
}

int ReadPlainDeals(std::istream& in, int (*deals)[kPackSize]) {
    for (int i = 0; i < kSetCodes; ++i) {
        // Read into a local: a failed extraction sets its target to 0 or the int limit, but a failed
        // entry must keep its previous contents.
        int value = 0;
        if (!(in >> value))
            return i;
        EntryAt(deals, i) = value;
    }
    return kSetCodes;
}

bool IsDealValid(const int* deal) {
    bool seen[kPackSize] = {};
    for (int i = 0; i < kPackSize; ++i) {
        const int code = deal[i];
        if (code < 0 || code >= kPackSize || seen[code])
            return false;
        seen[code] = true;
    }
    return true;
}

CDealSetsRead ReadPlainDealSets(std::istream& in, std::vector<DealSetCodes>& sets) {
    sets.clear();
    CDealSetsRead read;
    DealSetCodes set;
    // Whole tokens, so "12abc" is no code rather than 12; the width keeps a huge token from filling memory
    // (its pieces are no codes either).
    std::string token;
    while (in >> std::setw(kTokenWidth) >> token) {
        int value = 0;
        if (!ReadCode(token, value)) {
            read.m_nFault = kSetsNotACode;
            read.m_nSet = read.m_nCodes / kSetCodes + 1;
            return read;
        }
        if (read.m_nCodes == kMaxDealSets * kSetCodes) {
            read.m_nFault = kSetsTooMany;
            return read;
        }
        const int at = read.m_nCodes++ % kSetCodes;
        set[at] = value;
        if (at < kSetCodes - 1)
            continue;
        for (int d = 0; d < kDealsPerSet; ++d)
            if (!IsDealValid(&set[d * kPackSize])) {
                read.m_nFault = kSetsBadDeal;
                read.m_nSet = static_cast<int>(sets.size()) + 1;
                read.m_nDeal = d + 1;
                return read;
            }
        sets.push_back(set);
    }
    read.m_nSet = static_cast<int>(sets.size());
    if (read.m_nCodes == 0) {
        read.m_nFault = kSetsEmpty;
    } else if (read.m_nCodes % kSetCodes != 0) {
        read.m_nFault = kSetsCutShort;
        read.m_nSet = read.m_nCodes / kSetCodes + 1;
    }
    return read;
}

std::string DealSetsFaultText(const CDealSetsRead& read) {
    const std::string code = std::to_string(read.m_nCodes + 1);
    const std::string set = std::to_string(read.m_nSet);
    switch (read.m_nFault) {
    case kSetsRead:
        return {};
    case kSetsEmpty:
        return "no deal set: the file holds no card code";
    case kSetsNotACode:
        return "code " + code + " (set " + set + ") is not a whole number";
    case kSetsCutShort:
        return "set " + set + " is cut short: " + std::to_string(read.m_nCodes % kSetCodes) + " of its " +
               std::to_string(kSetCodes) + " codes";
    case kSetsTooMany:
        return "more than " + std::to_string(kMaxDealSets) + " deal sets";
    default:
        return std::string(kTextBadDeal) + " (set " + set + ", deal " + std::to_string(read.m_nDeal) + ")";
    }
}

CKeyParts SplitKey(std::int32_t key) {
    // The shift is the low five bits as unsigned, for negative keys too; the divisor keeps the key's sign.
    return {static_cast<int>(static_cast<std::uint32_t>(key) & 31u), key >> 5};
}

bool DecodeKeyedValue(std::int32_t value, std::int32_t key, int* card) {
    const CKeyParts parts = SplitKey(key);
    if (parts.m_nDivisor == 0)
        return false;
    const std::int32_t shifted = value >> parts.m_nShift;
    // The one quotient that does not fit in 32 bits.
    if (shifted == std::numeric_limits<std::int32_t>::min() && parts.m_nDivisor == -1)
        return false;
    // In 64 bits, since a quotient near the int limits minus the offset would overflow.
    const std::int64_t decoded = static_cast<std::int64_t>(shifted / parts.m_nDivisor) - kKeyOffset;
    if (decoded < kKeyWindowLow || decoded > kKeyWindowHigh)
        return false;
    *card = static_cast<int>(decoded);
    return true;
}

CKeyedLoad ReadKeyedDeals(std::istream& in, std::int32_t key, int (*deals)[kPackSize]) {
    if (SplitKey(key).m_nDivisor == 0)
        return {false, 0};
    for (int i = 0; i < kSetCodes; ++i) {
        std::int32_t value = 0;
        int card = 0;
        if (!(in >> value) || !DecodeKeyedValue(value, key, &card))
            return {false, i};
        EntryAt(deals, i) = card;
    }
    return {true, kSetCodes};
}

bool EncodeKeyedValue(int card, std::int32_t key, std::uint32_t randomRemainder, std::uint32_t randomLow,
                      std::int32_t* out) {
    if (card < kKeyWindowLow || card > kKeyWindowHigh)
        return false;
    const CKeyParts parts = SplitKey(key);
    if (parts.m_nDivisor == 0)
        return false;
    const std::int64_t divisor = parts.m_nDivisor;
    const std::int64_t magnitude = divisor < 0 ? -divisor : divisor;
    const std::int64_t remainder = static_cast<std::int64_t>(randomRemainder) % magnitude;
    const std::int64_t quotient = card + kKeyOffset;
    // The remainder moves the product away from zero, so the truncating division drops it again.
    const std::int64_t product =
        divisor > 0 ? quotient * divisor + remainder : quotient * divisor - remainder;
    // Checked before scaling: a product outside 32 bits can never scale into them, and checking first
    // keeps the scaled value within 64 bits.
    if (product < kValueMin || product > kValueMax)
        return false;
    const std::int64_t scale = std::int64_t{1} << parts.m_nShift;
    const std::int64_t low = static_cast<std::int64_t>(randomLow) & (scale - 1);
    // Adding bits below the shift keeps the arithmetic shift's floor at the product, also when negative.
    const std::int64_t value = product * scale + low;
    if (value < kValueMin || value > kValueMax)
        return false;
    *out = static_cast<std::int32_t>(value);
    return true;
}

bool KeyFitsAllCards(std::int32_t key) {
    const CKeyParts parts = SplitKey(key);
    if (parts.m_nDivisor == 0)
        return false;
    // The value is linear in the card, the remainder and the low bits, so its extremes lie at the corners.
    const std::uint32_t magnitude = parts.m_nDivisor < 0 ? 0u - static_cast<std::uint32_t>(parts.m_nDivisor)
                                                         : static_cast<std::uint32_t>(parts.m_nDivisor);
    const std::uint32_t lowMax = static_cast<std::uint32_t>((std::uint64_t{1} << parts.m_nShift) - 1);
    for (int card : {kKeyWindowLow, kKeyWindowHigh})
        for (std::uint32_t remainder : {0u, magnitude - 1})
            for (std::uint32_t low : {0u, lowMax}) {
                std::int32_t value = 0;
                if (!EncodeKeyedValue(card, key, remainder, low, &value))
                    return false;
            }
    return true;
}
