// The wakeup on POSIX: an event counter beside the child programs' pipes in one poll.
#include "engine/wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iterator>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxHandles = 8 * sizeof(unsigned);

} // namespace

CWakeup::CWakeup() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWakeup::~CWakeup() {
    if (m_fd >= 0)
        close(m_fd);
}

void CWakeup::Raise() {
    const std::uint64_t one = 1;
    // The counter cannot overflow in practice; a write that fails leaves the wakeup raised all the same.
    [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

unsigned CWakeup::Wait(const int* handles, int count, int ms) {
    pollfd entries[kMaxHandles + 1];
    count = std::min(count, kMaxHandles);
    for (int i = 0; i < count; ++i)
        entries[i] = {handles[i], POLLIN, 0};
    entries[count] = {m_fd, POLLIN, 0};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        int left = ms;
        if (ms > 0)
            left = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        const int n = poll(entries, static_cast<nfds_t>(count + 1), left);
        if (n >= 0 || errno != EINTR)
            break;
    }
    if ((entries[count].revents & POLLIN) != 0) {
        std::uint64_t raised = 0;
        [[maybe_unused]] const ssize_t n = read(m_fd, &raised, sizeof raised);
    }
    unsigned ready = 0;
    for (int i = 0; i < count; ++i)
        if (entries[i].fd >= 0 && (entries[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0)
            ready |= 1u << i;
    return ready;
}
