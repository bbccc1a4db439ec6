// Child programs' standard error kept in a file, with the time each line began and marks of our own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Child programs' standard error kept in a file: each line with the time it began, marks written between
// them (where each game starts), at most `limit` bytes in all, and then, when the log closes, a line
// saying how much was dropped. Several programs one after another (an engine started afresh) may share
// one log; it closes when the last of them has closed its standard error and the log's owner lets go.
// The lines, marks and limit are the same everywhere (errorlog.cpp); opening the file, the time of day and
// reading the programs' standard error are the system's (engine/posix/errordrain.cpp).
class CErrorLog {
public:
    CErrorLog(const std::string& path, long long limit);
    ~CErrorLog();

    CErrorLog(const CErrorLog&) = delete;
    CErrorLog& operator=(const CErrorLog&) = delete;

    // A line of our own, after everything the programs wrote before it.
    void Mark(const std::string& text);

private:
    friend class CErrorDrain;

    // The programs' bytes, as they come.
    void Append(const char* bytes, std::size_t length);
    void WriteMark(const std::string& text);
    void Write(const char* bytes, std::size_t length);
    void StartLine();
    // The time a line began, to the millisecond, and the space after it.
    static std::string TimeStamp();

    std::FILE* m_pFile = nullptr;
    long long m_nLimit;
    long long m_nWritten = 0;
    long long m_nDropped = 0;
    bool m_bLineStart = true;   // the programs' next byte begins a line
    bool m_bFileLineEnd = true; // the file ends with a whole line
};
