// The child program and its pipes on POSIX: posix_spawn into a process group of its own, pipes read and
// written without blocking, and a background thread that gives ended conversations their grace period.
#include "engine/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReapStepMs = 10;    // how often the background looks at programs in their grace period
constexpr int kExitSettleMs = 100; // at most between the end of a program's output and its end

void CloseDescriptor(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Pipe ends of the console stay above 0..2, so handing them to the child as its standard input and
// output can never overwrite one with the other, even when the console runs with those closed.
bool MakePipe(int* ends) {
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        if (ends[i] > STDERR_FILENO)
            continue;
        const int moved = fcntl(ends[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(ends[i]);
        ends[i] = moved;
    }
    if (ends[0] >= 0 && ends[1] >= 0)
        return true;
    CloseDescriptor(ends[0]);
    CloseDescriptor(ends[1]);
    return false;
}

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// poll on one descriptor for at most `ms`, carried on through interruptions; the events seen, 0 for none.
short PollOne(int fd, short events, int ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd entry = {fd, events, 0};
        const int left = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        const int n = poll(&entry, 1, left);
        if (n > 0)
            return entry.revents;
        if (n == 0 || errno != EINTR)
            return 0;
    }
}

int BytesWaiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// A write into a pipe whose reader is gone raises SIGPIPE, which would end the console: it is held back
// in this thread for the write, and taken away again when the write raised it.
class CPipeSignalHeld {
public:
    CPipeSignalHeld() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_bWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~CPipeSignalHeld() {
        if (m_bRaised && !m_bWasPending) {
            const timespec none = {0, 0};
            while (sigtimedwait(&m_set, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    CPipeSignalHeld(const CPipeSignalHeld&) = delete;
    CPipeSignalHeld& operator=(const CPipeSignalHeld&) = delete;

    void Raised() { m_bRaised = true; }

private:
    sigset_t m_set;
    sigset_t m_old;
    bool m_bWasPending = false;
    bool m_bRaised = false;
};

enum ChildState : int { kChildRunning, kChildEnded, kChildNotOurs };

// Looks without reaping, so the ended program keeps its process id (and with it its group's id) until
// its group has been ended.
ChildState StateOf(pid_t pid) {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == EINTR ? kChildRunning : kChildNotOurs;
    return info.si_pid == pid ? kChildEnded : kChildRunning;
}

// The group first, while the program (alive or not yet reaped) still holds the group's id; then the
// program itself, in case it left its group.
void EndGroupAndReap(pid_t pid) {
    if (StateOf(pid) == kChildNotOurs)
        return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Programs in their grace period, shared by every link of every thread.
class CReaper {
public:
    static CReaper& Instance() {
        static CReaper reaper;
        return reaper;
    }

    void Add(pid_t pid, int graceMs) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_endings.push_back({pid, Clock::now() + std::chrono::milliseconds(graceMs)});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_changed.notify_all();
    }

    void WaitUntilDone() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_endings.empty(); });
    }

    // At the program's exit nothing is left behind: whatever is still in its grace period is ended.
    ~CReaper() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct CEnding {
        pid_t nPid;
        Clock::time_point deadline;
    };

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_endings.empty()) {
                if (m_bStopping)
                    return;
                m_changed.wait(lock);
                continue;
            }
            const Clock::time_point now = Clock::now();
            for (std::size_t i = 0; i < m_endings.size();) {
                const CEnding& ending = m_endings[i];
                if (m_bStopping || now >= ending.deadline || StateOf(ending.nPid) != kChildRunning) {
                    EndGroupAndReap(ending.nPid);
                    m_endings.erase(m_endings.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            m_changed.notify_all();
            if (!m_endings.empty())
                m_changed.wait_for(lock, std::chrono::milliseconds(kReapStepMs));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CEnding> m_endings;
    std::thread m_thread;
    bool m_bStopping = false;
};

} // namespace

CChildProcess::~CChildProcess() {
    CloseInput();
    CloseOutput();
    Kill();
}

CChildProcess::StartResult CChildProcess::Start(const std::string& path,
                                                const std::vector<std::string>& arguments) {
    // Checked first: a folder, a device or a file without execute permission is no program, and asking
    // the system to start one would only make pipes to throw away.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
        return kNoProgram;
    int input[2];
    int output[2];
    if (!MakePipe(input))
        return kNoPipes;
    if (!MakePipe(output)) {
        CloseDescriptor(input[0]);
        CloseDescriptor(input[1]);
        return kNoPipes;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors that others opened without close-on-exec stay with the console too.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0); // a group of its own, named by its process id
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);

    std::vector<std::string> words = {path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    CloseDescriptor(input[0]);
    CloseDescriptor(output[1]);
    if (failed != 0) {
        CloseDescriptor(input[1]);
        CloseDescriptor(output[0]);
        return kNotStarted;
    }
    m_nPid = pid;
    m_fdInput = input[1];
    m_fdOutput = output[0];
    m_bOutputEnded = false;
    m_bExitSettled = false;
    // The console's ends never block: every wait is a poll with its own limit.
    SetNonBlocking(m_fdInput);
    SetNonBlocking(m_fdOutput);
    return kStarted;
}

bool CChildProcess::Write(const char* bytes, int length, int timeoutMs) {
    if (m_fdInput < 0)
        return false;
    CPipeSignalHeld held;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int done = 0;
    while (done < length) {
        const ssize_t n = write(m_fdInput, bytes + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE)
            held.Raised();
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || (PollOne(m_fdInput, POLLOUT, static_cast<int>(left)) & POLLOUT) == 0)
            return false;
    }
    return true;
}

bool CChildProcess::WaitReadable(int ms) {
    if (m_fdOutput < 0 || m_bOutputEnded)
        return false;
    const short events = PollOne(m_fdOutput, POLLIN, ms);
    return (events & POLLIN) != 0 && BytesWaiting(m_fdOutput) > 0;
}

int CChildProcess::Read(char* buffer, int size) {
    if (m_fdOutput < 0 || m_bOutputEnded)
        return -1;
    for (;;) {
        const ssize_t n = read(m_fdOutput, buffer, static_cast<size_t>(size));
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        m_bOutputEnded = true;
        return -1;
    }
}

bool CChildProcess::OutputEnded() const {
    if (m_fdOutput < 0 || m_bOutputEnded)
        return true;
    // Every writer has closed its end, and nothing is left to read.
    return (PollOne(m_fdOutput, POLLIN, 0) & POLLHUP) != 0 && BytesWaiting(m_fdOutput) == 0;
}

// A program's output ends while it exits, a moment before the system reports it ended: once its output
// has ended, that moment is waited for (once), so a program that ended is not taken for one that only
// closed its output.
bool CChildProcess::IsRunning() const {
    if (m_nPid <= 0)
        return false;
    if (!m_bExitSettled && OutputEnded()) {
        m_bExitSettled = true;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kExitSettleMs);
        while (StateOf(m_nPid) == kChildRunning && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return StateOf(m_nPid) == kChildRunning;
}

CChildProcess::EndKind CChildProcess::HowEnded(int* value) const {
    if (m_nPid <= 0)
        return kNotEnded;
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(m_nPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != m_nPid)
        return kNotEnded;
    *value = info.si_status;
    return info.si_code == CLD_EXITED ? kExited : kSignalled;
}

void CChildProcess::CloseInput() { CloseDescriptor(m_fdInput); }

void CChildProcess::CloseOutput() { CloseDescriptor(m_fdOutput); }

void CChildProcess::Kill() {
    if (m_nPid <= 0)
        return;
    EndGroupAndReap(m_nPid);
    m_nPid = -1;
}

void CChildProcess::EndInBackground(int graceMs) {
    if (m_nPid <= 0)
        return;
    CReaper::Instance().Add(m_nPid, graceMs);
    m_nPid = -1;
}

void CChildProcess::WaitForBackgroundEnds() { CReaper::Instance().WaitUntilDone(); }
