// Deal sets: the card generator, the plain file cards.dat and the keyed file cards.keys.
//
// A deal is 54 codes: positions 0..16 West's hand, 17..33 South's, 34..50 East's, 51..53 the three
// leftover cards. A deal set is nine deals, int[9][54]. Standard library only, so the console, the
// keyed-file maker and the tests share one implementation of every file format.
#pragma once

#include "rules/rules.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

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
// Writes FormatDealSet to `path` byte for byte, replacing the file as WriteFileReplacing does (never a
// device, a FIFO or a folder); false when it could not be written.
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

// A file may hold several deal sets one after another, as the sets seeded S, S+1, ... are generated.
// At most this many are read: a million sets are more deals than any match plays.
inline constexpr int kMaxDealSets = 1000000;

// One deal set as its 486 codes in file order: deal d is codes 54 * d .. 54 * d + 53.
using DealSetCodes = std::array<int, kSetCodes>;

enum DealSetsFault : int {
    kSetsRead,     // every set read, each deal one whole pack
    kSetsEmpty,    // no code at all
    kSetsNotACode, // text that is not an integer in int range
    kSetsCutShort, // the codes end inside a set
    kSetsTooMany,  // more than kMaxDealSets sets
    kSetsBadDeal,  // a deal that is not one whole pack
};

struct CDealSetsRead {
    int m_nFault = kSetsRead;
    int m_nCodes = 0; // integers read before the end or the fault
    int m_nSet = 0;   // the set (from 1) where the fault lies; the number of sets when all were read
    int m_nDeal = 0;  // the deal (1..9) that is not a whole pack
};

// Reads one or more deal sets from a text laid out as cards.dat (integers separated by any white space,
// lines meaning nothing), nine deals of 54 codes a set, one set after another. Unlike the console's
// reader of one set, it takes a file only when the whole of it is whole sets: every integer read, their
// count a multiple of 486, each deal one whole pack. `sets` receives the sets read before any fault.
CDealSetsRead ReadPlainDealSets(std::istream& in, std::vector<DealSetCodes>& sets);
// What a read that found a fault says, naming the set, the deal or the code: the console's text for a
// deal that is not a whole pack, plain words for the rest.
std::string DealSetsFaultText(const CDealSetsRead& read);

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
