// Child programs' standard error kept in a file, with the time each line began and marks of our own, and
// its last lines in memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Child programs' standard error kept in a file: each line with the time it began, marks written between
// them (where each game starts), at most `limit` bytes in all, and then, when the log closes, a line
// saying how much was dropped. The last bytes of the program started last are kept in memory too, file or
// not, so that why a program failed can be told where it failed. Several programs one after another (an
// engine started afresh) may share one log; it closes when the last of them has closed its standard error and
// the log's owner lets go. The lines, marks and limit are the same everywhere (errorlog.cpp); opening the
// file, the time of day and reading the programs' standard error are the system's
// (engine/posix/errordrain.cpp).
class CErrorLog {
public:
    // `path` empty: no file, only the last lines in memory.
    CErrorLog(const std::string& path, long long limit);
    ~CErrorLog();

    CErrorLog(const CErrorLog&) = delete;
    CErrorLog& operator=(const CErrorLog&) = delete;

    // A line of our own, after everything the programs wrote before it.
    void Mark(const std::string& text);
    // The last `count` lines at most of the program started last, everything written so far taken in
    // first; without their line ends, control characters shown as '?', each cut at kTailLineBytes.
    std::vector<std::string> LastLines(int count);

    // What memory keeps of the programs' bytes, and of one line.
    static constexpr std::size_t kTailBytes = 4096;
    static constexpr std::size_t kTailLineBytes = 240;

private:
    friend class CErrorDrain;

    // The programs' bytes, as they come.
    void Append(const char* bytes, std::size_t length);
    void WriteMark(const std::string& text);
    void Write(const char* bytes, std::size_t length);
    void StartLine();
    void Keep(const char* bytes, std::size_t length);
    void ForgetTail() {
        m_strTail.clear();
        m_bTailCut = false;
    }
    std::vector<std::string> TailLines(int count) const;
    // The time a line began, to the millisecond, and the space after it.
    static std::string TimeStamp();

    std::FILE* m_pFile = nullptr;
    long long m_nLimit;
    long long m_nWritten = 0;
    long long m_nDropped = 0;
    bool m_bLineStart = true;   // the programs' next byte begins a line
    bool m_bFileLineEnd = true; // the file ends with a whole line
    std::string m_strTail;      // the programs' last bytes, kTailBytes at least once there are as many
    bool m_bTailCut = false;    // bytes before the tail were let go
};
