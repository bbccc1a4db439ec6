// A file of several deal sets: whatever it holds, the reader keeps only whole sets of whole packs, says
// what stopped it and where, and what it kept is written and read back unchanged.
#include "deals/dealset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<DealSetCodes> sets;
    const CDealSetsRead read = ReadPlainDealSets(in, sets);
    if ((read.m_nFault == kSetsRead) != DealSetsFaultText(read).empty())
        std::abort();
    if (read.m_nFault == kSetsRead && (sets.empty() || read.m_nSet != static_cast<int>(sets.size())))
        std::abort();
    if (static_cast<long long>(sets.size()) * kSetCodes > read.m_nCodes)
        std::abort();
    std::string text;
    for (const DealSetCodes& set : sets) {
        int deals[kDealsPerSet][kPackSize];
        for (int i = 0; i < kSetCodes; ++i)
            deals[i / kPackSize][i % kPackSize] = set[i];
        for (const auto& deal : deals)
            if (!IsDealValid(deal))
                std::abort();
        text += FormatDealSet(deals);
    }
    if (sets.empty())
        return 0;
    std::istringstream again(text);
    std::vector<DealSetCodes> back;
    if (ReadPlainDealSets(again, back).m_nFault != kSetsRead || back != sets)
        std::abort();
    return 0;
}
