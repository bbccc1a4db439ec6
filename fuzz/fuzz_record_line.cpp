// A line of a match record as the runner's resume, the standings and the viewer read it: whatever the
// reader takes for a game must write back to a line that reads as the same game.
#include "match/record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    CGameRecord record;
    std::string why;
    if (!ParseRecordLine(line, record, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    const std::string written = FormatRecordLine(record);
    CGameRecord again;
    if (!ParseRecordLine(written, again, why) || FormatRecordLine(again) != written)
        std::abort();
    return 0;
}
