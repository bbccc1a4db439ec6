// karvelon-sample-engine: a sample bot for the referee console. It reads the console's lines from its
// standard input and writes each answer to its standard output in one write, which the console takes
// with one read. It ends on "Exit" or at the end of its input.
#include "tools/sample-engine/sampleengine.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// One write for the whole answer: the console reads each answer with a single read, so an answer in
// two pieces would arrive as two answers. A pipe takes a short answer whole; only a signal can cut in.
bool WriteReply(const std::string& reply) {
    for (;;) {
        const ssize_t n = write(STDOUT_FILENO, reply.data(), reply.size());
        if (n == static_cast<ssize_t>(reply.size()))
            return true;
        if (n >= 0 || errno != EINTR)
            return false;
    }
}

} // namespace

int main() {
    CSampleEngine engine;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        pending.append(buffer, static_cast<std::size_t>(n));
        // Lines may arrive split or several at once; each whole line is answered in order.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::string reply;
            if (!engine.Answer(line, reply))
                return 0;
            if (!WriteReply(reply))
                return 1;
        }
    }
}
