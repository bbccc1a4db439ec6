// The process side every bot here shares: the console's lines read from standard input as they come, and
// each answer written to standard output in one write, which the console takes with one read.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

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
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        arrived();
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::string reply;
            if (!answer(line, reply))
                return 0;
            if (!WriteReply(reply))
                return 1;
        }
    }
}
