// A tiny engine for the match benchmark: it answers every line at once and plays legally with the least
// thought possible. It bids 1, leads its lowest card, follows a single with its lowest higher single and
// passes anything else.
#include "protocol/lines.h"
#include "rules/rules.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_aHand[kRowSlots];
char g_seat = 'A';
int g_lastType = -1; // the play to beat: type and key, -1 when the next player leads freely
int g_lastKey = -1;
int g_passes = 0;

void Reply(const std::string& text) {
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0)
        std::exit(1);
}

// The codes after the seat letter, "A1,2,3" from index 1 on.
void ReadCodes(const char* text, int* row) {
    ClearRow(row);
    for (int n = 0; *text != '\0' && n < kMaxCards; ++n) {
        row[n] = std::atoi(text);
        text = std::strchr(text, ',');
        if (text == nullptr)
            break;
        ++text;
    }
}

void Played(const int* play) {
    if (play[0] < 0) {
        if (++g_passes == 2)
            g_lastType = g_lastKey = -1;
        return;
    }
    g_passes = 0;
    g_lastType = ClassifyHand(play);
    g_lastKey = KeyRank(play);
}

std::string Play() {
    int play[kRowSlots];
    ClearRow(play);
    SortHandOrder(g_aHand);
    for (int i = CountCards(g_aHand) - 1; i >= 0; --i) {
        play[0] = g_aHand[i];
        if (g_lastType < 0 || (g_lastType == kSingle && KeyRank(play) > g_lastKey)) {
            g_aHand[i] = kEmpty;
            Played(play);
            return "PLAY " + std::string(1, g_seat) + std::to_string(play[0]) + "\n";
        }
    }
    play[0] = kEmpty;
    Played(play);
    return "PLAY " + std::string(1, g_seat) + "-1\n";
}

} // namespace

int main() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "Exit")
                return 0;
            if (line == "BID WHAT") {
                Reply("BID " + std::string(1, g_seat) + "1\n");
            } else if (line == "PLAY WHAT") {
                Reply(Play());
            } else {
                if (line.rfind("DEAL ", 0) == 0) {
                    g_seat = line[5];
                    ReadCodes(line.c_str() + 6, g_aHand);
                    g_lastType = g_lastKey = -1;
                    g_passes = 0;
                } else if (line.rfind("LEFTOVER ", 0) == 0 && line[9] == g_seat) {
                    int leftover[kRowSlots];
                    ReadCodes(line.c_str() + 10, leftover);
                    for (int i = 0, j = 0; i < 3; ++i) {
                        while (g_aHand[j] >= 0)
                            ++j;
                        g_aHand[j] = leftover[i];
                    }
                } else if (line.rfind("PLAY ", 0) == 0) {
                    int play[kRowSlots];
                    ReadCodes(line.c_str() + 6, play);
                    if (play[0] < 0)
                        ClearRow(play);
                    Played(play);
                }
                Reply("OK\n");
            }
        }
    }
}
