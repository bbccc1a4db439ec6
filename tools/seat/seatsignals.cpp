// The seat client's signal handlers: flags and a pipe, and the engines' groups a second signal ends.
#include "tools/seat/seatsignals.h"

#include "cli/commandline.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Engines running and engines ending count against the same limit; a few more are held for a moment as
// one is replaced.
constexpr int kGroupPlaces = 2 * 256 + 16;

std::atomic<int> g_aGroups[kGroupPlaces];
std::atomic<int> g_nInterrupts{0};
std::atomic<int> g_nCome{0};
int g_fdRead = -1;
int g_fdWrite = -1;

extern "C" void OnSeatSignal(int signal) {
    const int saved = errno;
    if (signal == SIGCHLD) {
        g_nCome.fetch_or(kSignalChild);
    } else {
        if (g_nInterrupts.fetch_add(1) > 0) {
            // The second: whatever the client was doing, nothing it started outlives it.
            for (std::atomic<int>& group : g_aGroups)
                if (const int pid = group.load(); pid > 0)
                    kill(-pid, SIGKILL);
            _exit(kExitStopped);
        }
        g_nCome.fetch_or(kSignalInterrupt);
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(g_fdWrite, &byte, 1);
    errno = saved;
}

} // namespace

bool InstallSeatSignals() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_fdRead = ends[0];
    g_fdWrite = ends[1];
    struct sigaction action = {};
    action.sa_handler = OnSeatSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    // A runner or an engine gone must not end the client: their writes fail instead.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

int SeatSignalHandle() { return g_fdRead; }

int TakeSeatSignals() {
    char bytes[64];
    while (read(g_fdRead, bytes, sizeof bytes) > 0) {
    }
    return g_nCome.exchange(0);
}

void HoldEngineGroup(int pid) {
    for (std::atomic<int>& group : g_aGroups) {
        int free = 0;
        if (group.compare_exchange_strong(free, pid))
            return;
    }
}

void LetGoEngineGroup(int pid) {
    for (std::atomic<int>& group : g_aGroups) {
        int held = pid;
        if (group.compare_exchange_strong(held, 0))
            return;
    }
}
