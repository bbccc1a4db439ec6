// The error log's lines, marks and limit, the same on every system.
#include "engine/errorlog.h"

#include <algorithm>
#include <cstring>

CErrorLog::~CErrorLog() {
    if (m_pFile == nullptr)
        return;
    // The note stands beyond the limit: it is what says the limit was reached.
    if (m_nDropped > 0)
        std::fprintf(m_pFile,
                     "%s%s[%lld bytes of standard error dropped after the first %lld bytes of this log]\n",
                     m_bFileLineEnd ? "" : "\n", TimeStamp().c_str(), m_nDropped, m_nLimit);
    std::fclose(m_pFile);
}

// A time stamp goes in whole or not at all.
void CErrorLog::StartLine() {
    const std::string stamp = TimeStamp();
    if (m_nWritten + static_cast<long long>(stamp.size()) <= m_nLimit)
        Write(stamp.data(), stamp.size());
    m_bLineStart = false;
}

// Whatever fits under the limit is written; the programs' bytes beyond it are counted as dropped.
void CErrorLog::Write(const char* bytes, std::size_t length) {
    if (m_pFile == nullptr)
        return;
    const std::size_t room = static_cast<std::size_t>(std::max(0LL, m_nLimit - m_nWritten));
    const std::size_t put = std::min(room, length);
    if (put > 0) {
        std::fwrite(bytes, 1, put, m_pFile);
        m_bFileLineEnd = bytes[put - 1] == '\n';
    }
    m_nWritten += static_cast<long long>(put);
}

void CErrorLog::Append(const char* bytes, std::size_t length) {
    while (length > 0) {
        if (m_bLineStart)
            StartLine();
        const char* end = static_cast<const char*>(std::memchr(bytes, '\n', length));
        const std::size_t piece = end != nullptr ? static_cast<std::size_t>(end - bytes) + 1 : length;
        const long long before = m_nWritten;
        Write(bytes, piece);
        m_nDropped += static_cast<long long>(piece) - (m_nWritten - before);
        m_bLineStart = end != nullptr;
        bytes += piece;
        length -= piece;
    }
    if (m_pFile != nullptr)
        std::fflush(m_pFile);
}

void CErrorLog::WriteMark(const std::string& text) {
    if (!m_bLineStart)
        Write("\n", 1);
    StartLine();
    Write(text.data(), text.size());
    Write("\n", 1);
    m_bLineStart = true;
    if (m_pFile != nullptr)
        std::fflush(m_pFile);
}
