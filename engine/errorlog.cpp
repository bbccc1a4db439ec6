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

// Trimmed once it holds twice what it keeps, so a program that writes much costs a copy now and then.
void CErrorLog::Keep(const char* bytes, std::size_t length) {
    m_strTail.append(bytes, length);
    if (m_strTail.size() > 2 * kTailBytes) {
        m_strTail.erase(0, m_strTail.size() - kTailBytes);
        m_bTailCut = true;
    }
}

std::vector<std::string> CErrorLog::TailLines(int count) const {
    std::vector<std::string> lines;
    std::size_t end = m_strTail.size();
    while (end > 0 && (m_strTail[end - 1] == '\n' || m_strTail[end - 1] == '\r'))
        --end;
    while (end > 0 && static_cast<int>(lines.size()) < count) {
        const std::size_t start = m_strTail.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = m_strTail.substr(from, std::min(end - from, kTailLineBytes));
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (char& c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                c = '?';
        // Blank lines say nothing; a line cut at the start of what memory keeps is left out.
        if (!line.empty() && (from > 0 || !m_bTailCut))
            lines.insert(lines.begin(), line);
        if (start == std::string::npos)
            break;
        end = start;
    }
    return lines;
}

void CErrorLog::Append(const char* bytes, std::size_t length) {
    Keep(bytes, length);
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
