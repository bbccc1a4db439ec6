// The process side every bot here shares: the console's lines read from standard input as they come, and
// each answer written to standard output in one write, which the console takes with one read.
#pragma once

#include "protocol/lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

// What is kept of one line: far more than the longest line the referee sends, so a line cut to it is no
// protocol line either, and it is answered as one the protocol does not know. An endless line costs no
// memory beyond it.
inline constexpr std::size_t kLineKeptBytes = 1024;
static_assert(kLineKeptBytes > kDealLineBytes && kLineKeptBytes > kPlayLineBytes);

// Cuts bytes as they arrive into lines at each line feed, a carriage return before it dropped. Each byte
// is looked at once, however the bytes arrive, so a line costs time in its length alone.
class CLineSplitter {
public:
    // Takes `size` bytes and calls `line(text)` for each line they end, in order, until it returns false;
    // then returns false too.
    template <class Line> bool Take(const char* data, std::size_t size, Line line) {
        const char* const end = data + size;
        while (data < end) {
            const char* feed = static_cast<const char*>(std::memchr(data, '\n', end - data));
            const char* const stop = feed != nullptr ? feed : end;
            if (m_strLine.size() < kLineKeptBytes)
                m_strLine.append(data, std::min<std::size_t>(stop - data, kLineKeptBytes - m_strLine.size()));
            if (feed == nullptr)
                return true;
            data = feed + 1;
            if (!m_strLine.empty() && m_strLine.back() == '\r')
                m_strLine.pop_back();
            const bool more = line(m_strLine);
            m_strLine.clear();
            if (!more)
                return false;
        }
        return true;
    }

private:
    std::string m_strLine; // the line so far, at most kLineKeptBytes of it
};

// One write for the whole answer: an answer in two pieces would arrive as two answers. A pipe takes a
// short answer whole; only a signal can cut in.
inline bool WriteReply(const std::string& reply) {
    for (;;) {
        const ssize_t n = write(STDOUT_FILENO, reply.data(), reply.size());
        if (n == static_cast<ssize_t>(reply.size()))
            return true;
        if (n >= 0 || errno != EINTR)
            return false;
    }
}

// Answers standard input line by line until it ends or `answer(line, reply)` returns false: 0 then, 1
// when an answer cannot be written. Lines may arrive split or several at once; each whole line, without
// its line break, is answered in order. `arrived()` is called after every read, before its lines.
template <class Arrived, class Answer> int ServeLines(Arrived arrived, Answer answer) {
    CLineSplitter splitter;
    char buffer[4096];
    int result = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        arrived();
        const bool more = splitter.Take(buffer, static_cast<std::size_t>(n), [&](const std::string& line) {
            std::string reply;
            if (!answer(line, reply))
                return false;
            if (WriteReply(reply))
                return true;
            result = 1;
            return false;
        });
        if (!more)
            return result;
    }
}
