// The plain deal set as the console reads cards.dat: whatever the file holds, reading stores at most the
// 486 entries in file order and reports how many.
#include "deals/dealset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int deals[kDealsPerSet][kPackSize];
    for (auto& deal : deals)
        for (int& code : deal)
            code = kEmpty;
    const int stored = ReadPlainDeals(in, deals);
    if (stored < 0 || stored > kSetCodes)
        std::abort();
    // Entries after the last one stored keep what they held.
    for (int i = stored; i < kSetCodes; ++i)
        if (deals[i / kPackSize][i % kPackSize] != kEmpty)
            std::abort();
    for (const auto& deal : deals)
        IsDealValid(deal);
    return 0;
}
