// A line of a match record as the runner's resume, the standings and the viewer read it: whatever the
// reader takes for a game, for the record's header or for a verdict, must write back to a line that reads
// as the same.
#include "record/header.h"
#include "record/record.h"
#include "record/verdict.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (IsHeaderLine(line)) {
        CMatchHeader header;
        if (!ParseHeaderLine(line, header, why)) {
            if (why.empty())
                std::abort();
            return 0;
        }
        const std::string written = FormatHeaderLine(header);
        CMatchHeader again;
        if (!ParseHeaderLine(written, again, why) || FormatHeaderLine(again) != written ||
            !HeaderDifferences(header, again, true).empty())
            std::abort();
        return 0;
    }
    if (IsVerdictLine(line)) {
        CRecordVerdict verdict;
        if (!ParseVerdictLine(line, verdict, why)) {
            if (why.empty())
                std::abort();
            return 0;
        }
        const std::string written = FormatVerdictLine(verdict);
        CRecordVerdict again;
        if (!ParseVerdictLine(written, again, why) || FormatVerdictLine(again) != written)
            std::abort();
        return 0;
    }
    CGameRecord record;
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
