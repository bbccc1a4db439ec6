// A minimal engine for the benchmarks: answers every line at once, a bid with "BID B1", a play with a
// pass and anything else with "OK".
#include <cstring>
#include <string>
#include <unistd.h>

int main() {
    char buffer[4096];
    std::string line;
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        for (ssize_t i = 0; i < n; ++i) {
            line += buffer[i];
            if (buffer[i] != '\n')
                continue;
            const char* reply = line == "BID WHAT\n"    ? "BID B1\n"
                                : line == "PLAY WHAT\n" ? "PLAY B-1\n"
                                                        : "OK\n";
            if (line == "Exit\n")
                return 0;
            if (write(1, reply, std::strlen(reply)) < 0)
                return 1;
            line.clear();
        }
    }
}
