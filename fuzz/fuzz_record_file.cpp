// A whole match record as every reader reads it: its lines through the record's reader and the records'
// one check, the header before the games it checks (with the first byte's lowest bit, records of several
// matches mixed). Whatever is refused says why; whatever is taken, written again line by line in the
// record's own form, is taken again the same.
#include "match/recordcheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Reads `text` line by line as a record; the canonical lines of what was taken go to `written`. Returns
// the games taken.
int ReadAll(const QByteArray& text, bool mixed, std::string* written) {
    CRecordReader reader;
    CRecordCheck check(mixed);
    int games = 0;
    reader.ReadText(text, [&](const CRecordLine& line) {
        if (line.m_bBlank)
            return true;
        if (!line.m_bRead || !line.m_bEnded) {
            if (line.m_bEnded && line.m_strWhy.empty())
                std::abort();
            return false;
        }
        std::string why;
        if (!check.Take(line, why)) {
            if (why.empty())
                std::abort();
            return false;
        }
        if (written != nullptr)
            *written += line.m_bHeader    ? FormatHeaderLine(line.m_header)
                        : line.m_bVerdict ? FormatVerdictLine(line.m_verdict)
                                          : FormatRecordLine(line.m_game);
        games += !line.m_bHeader && !line.m_bVerdict;
        return true;
    });
    return games;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool mixed = (data[0] & 1) != 0;
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    std::string written;
    const int games = ReadAll(text, mixed, &written);
    if (ReadAll(QByteArray::fromStdString(written), mixed, nullptr) != games)
        std::abort();
    return 0;
}
