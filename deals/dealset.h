// Deal sets: the card generator, the plain file cards.dat and the keyed file cards.keys.
//
// A deal is 54 codes: positions 0..16 West's hand, 17..33 South's, 34..50 East's, 51..53 the three
// leftover cards. A deal set is nine deals, int[9][54]. Standard library only, so the console, the
// keyed-file maker and the tests share one implementation of every file format.
#pragma once

#include "rules/rules.h"

#include <cstdint>
#include <iosfwd>
#include <string>

inline constexpr int kDealsPerSet = 9;
inline constexpr int kSetCodes = kDealsPerSet * kPackSize; // 486 codes in a deal set

// Fixed constants of the keyed format: a decoded value minus the offset must land in the window.
inline constexpr int kKeyOffset = 1000;
inline constexpr int kKeyWindowLow = 0;
inline constexpr int kKeyWindowHigh = kPackSize - 1;

// The classic C-library linear congruential generator, written out so a seed gives the same deal set
// on every platform and with every compiler.
class CDealRandom {
public:
    explicit CDealRandom(std::uint32_t seed = 1) : m_nState(seed) {}

    void Seed(std::uint32_t seed) { m_nState = seed; }
    // Advances the state and returns its bits 16..30: 0..32767.
    int Next();

private:
    std::uint32_t m_nState;
};

// One deal: the identity pack, then for every position i in order a swap with position Next() % 54.
void ShuffleDeal(CDealRandom& random, int* deal);
// Nine deals in a row from one generator, which is not reseeded between deals.
void ShuffleDealSet(CDealRandom& random, int (*deals)[kPackSize]);

// The cards.dat text of one deal: four lines of 17, 17, 17 and 3 codes, each code followed by one
// space, each line ended by CR LF.
std::string FormatDealBlock(const int* deal);
// The whole cards.dat text: the nine blocks with nothing between or after them.
std::string FormatDealSet(const int (*deals)[kPackSize]);
// Writes FormatDealSet to `path` byte for byte, replacing the file; false when it could not be written.
bool WriteDealSet(const std::string& path, const int (*deals)[kPackSize]);

// Opens `path` for reading into `file` only when it names a regular file (or a link to one); false
// otherwise. A folder, a FIFO or a device counts as a file that cannot be opened, so reading a deal set
// never blocks on one.
bool OpenDealFile(const std::string& path, std::ifstream& file);

// Reads up to 486 integers separated by any white space into the nine deals in file order and returns
// how many entries were stored. At the first integer that cannot be read (end of file, not a number,
// out of int range) reading stops and that entry and every later one keep their previous contents.
// Integers after the 486th are not read. The values are not checked.
int ReadPlainDeals(std::istream& in, int (*deals)[kPackSize]);

// True when the 54 codes are one whole pack: each of 0..53 exactly once.
bool IsDealValid(const int* deal);

// A key packs a shift (its low five bits, 0..31) and a divisor (key >> 5, sign-extending, so a negative
// key gives a negative divisor).
struct CKeyParts {
    int m_nShift;
    std::int32_t m_nDivisor;
};
CKeyParts SplitKey(std::int32_t key);

// Decodes one keyed value: ((value >> shift) / divisor) - 1000, the division truncating toward zero.
// Stores the card and returns true when it lies in the window 0..53; returns false, storing nothing,
// when it does not, when the divisor is 0, or when the quotient does not fit in 32 bits.
bool DecodeKeyedValue(std::int32_t value, std::int32_t key, int* card);

struct CKeyedLoad {
    bool m_bDecoded; // all 486 values decoded; false means a wrong key (or a damaged file)
    int m_nStored;   // entries stored, in file order; the rest keep their previous contents
};

// Decodes a cards.keys text into the nine deals value by value, stopping at the first value that cannot
// be read or whose card falls outside the window. A key whose divisor is 0 is refused before anything
// is read. Values after the 486th are not read.
CKeyedLoad ReadKeyedDeals(std::istream& in, std::int32_t key, int (*deals)[kPackSize]);

// Encodes one card under `key` so that DecodeKeyedValue gives it back. The random parts are what the
// decoding throws away, so equal cards do not look equal in the file: `randomRemainder` is taken modulo
// |divisor| and `randomLow` modulo 2^shift. False when the card is outside the window, the divisor is 0,
// or the value would not fit in 32 bits.
bool EncodeKeyedValue(int card, std::int32_t key, std::uint32_t randomRemainder, std::uint32_t randomLow,
                      std::int32_t* out);

// True when the key has a non-zero divisor and every card 0..53, with any random parts, encodes to a
// value that fits in 32 bits.
bool KeyFitsAllCards(std::int32_t key);
