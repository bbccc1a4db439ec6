// The child program and its pipes on POSIX: a child started from one long-lived thread into a process
// group of its own (on Linux told to end with this program), pipes read and written without blocking, a
// background thread that gives ended conversations their grace period, one that keeps children's
// standard error in their logs, and the ending of whatever child programs leave behind.
#include "engine/childprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReapStepMs = 10;    // how often the background looks at programs in their grace period
constexpr int kExitSettleMs = 100; // at most between the end of a program's output and its end
constexpr int kAdoptRounds = 64;   // sweeps of adopted processes, each taking what the last one left
constexpr int kErrorReadBytes = 65536;
constexpr int kFormatBytes = 256; // the first bytes of a program that tell a program from a text

void CloseDescriptor(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// A descriptor of this program stays above 0..2, so handing one to the child as its standard input,
// output or error can never overwrite another, even when this program runs with those closed.
int MoveAboveStandard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

bool MakePipe(int* ends) {
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = MoveAboveStandard(ends[0]);
    ends[1] = MoveAboveStandard(ends[1]);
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

int MillisecondsUntil(Clock::time_point deadline) {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// poll for at most `ms`, carried on through interruptions; the count of descriptors with events.
int PollSome(pollfd* entries, int count, int ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int n = poll(entries, static_cast<nfds_t>(count), MillisecondsUntil(deadline));
        if (n >= 0 || errno != EINTR)
            return std::max(n, 0);
    }
}

// poll on one descriptor; the events seen, 0 for none.
short PollOne(int fd, short events, int ms) {
    pollfd entry = {fd, events, 0};
    return PollSome(&entry, 1, ms) > 0 ? entry.revents : 0;
}

int BytesWaiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// The time a line began, to the millisecond.
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local = {};
    localtime_r(&seconds, &local);
    char stamp[48];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d ", ms);
    return stamp;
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

// ---- Child programs owned here, and what they leave behind ----------------------------------------------

// The child programs started here and not yet reaped. A child is entered in the same hold in which it is
// made, and leaves it in the same hold in which it is reaped, so a sweep of adopted processes never takes
// one of them, nor a new child that got the id of one just reaped.
std::mutex g_ownedMutex;
std::set<pid_t> g_owned;
std::atomic<bool> g_bAdopting{false}; // set once, before any child is started
std::mutex g_sweepMutex;              // one sweep at a time: only a sweep reaps an adopted process

enum ChildState : int { kChildRunning, kChildEnded, kChildNotOurs };

// Looks without reaping, so the ended program keeps its process id (and with it its group's id) until
// its group has been ended.
ChildState StateOf(pid_t pid) {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == EINTR ? kChildRunning : kChildNotOurs;
    return info.si_pid == pid ? kChildEnded : kChildRunning;
}

void ReapOwned(pid_t pid) {
    std::lock_guard<std::mutex> lock(g_ownedMutex);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_owned.erase(pid);
}

// The processes whose parent is this program and that are no child program owned here: helpers the
// engines started, which came to this program when their parent ended.
std::vector<pid_t> AdoptedProcesses() {
    std::vector<pid_t> adopted;
#ifdef __linux__
    const std::string self = std::to_string(getpid());
    std::lock_guard<std::mutex> lock(g_ownedMutex);
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return adopted;
    while (const dirent* entry = readdir(proc)) {
        const char* name = entry->d_name;
        if (name[0] < '0' || name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (name) state ppid ...; the name may hold anything, so the fields are read after its last ')'.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size())
            continue;
        const std::size_t ppid = close + 4;
        const std::size_t end = line.find(' ', ppid);
        if (line.compare(ppid, end - ppid, self) != 0)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name));
        if (g_owned.count(pid) == 0)
            adopted.push_back(pid);
    }
    closedir(proc);
#endif
    return adopted;
}

void SweepAdopted() {
    std::lock_guard<std::mutex> lock(g_sweepMutex);
    for (int round = 0; round < kAdoptRounds; ++round) {
        const std::vector<pid_t> adopted = AdoptedProcesses();
        if (adopted.empty())
            return;
        for (pid_t pid : adopted) {
            // Its group too, when it leads one (a helper that made a session of its own); the id of a
            // group it leads cannot be another's while it is not reaped.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
        }
        for (pid_t pid : adopted)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
}

// The group first, while the program (alive or not yet reaped) still holds the group's id; then the
// program itself, in case it left its group; then whatever it left behind and came to this program.
void EndGroupAndReap(pid_t pid) {
    if (StateOf(pid) != kChildNotOurs) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        ReapOwned(pid);
    }
    if (g_bAdopting)
        SweepAdopted();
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

// ---- Starting a child ------------------------------------------------------------------------------------

// Everything the child needs between fork and exec, made beforehand: after fork only calls that are safe
// in a copy of a program with many threads are made.
struct CSpawnPlan {
    const char* m_szFile;
    char* const* m_argv;
    char* const* m_envp;
    const char* m_szDir; // null: stay
    int m_fdInput;
    int m_fdOutput;
    int m_fdErrors; // -1: keep this program's
    pid_t m_nParent;
};

// Why a child did not get as far as its program, written back over a pipe that closes at exec.
struct CSpawnFailure {
    int m_nStage; // 1 entering the folder, 2 the exec
    int m_nError;
};

[[noreturn]] void FailInChild(int report, int stage) {
    const CSpawnFailure failure = {stage, errno};
    if (write(report, &failure, sizeof failure) < 0) {
    }
    _exit(127);
}

[[noreturn]] void RunChild(const CSpawnPlan& plan, int report) {
    setpgid(0, 0); // a group of its own, named by its process id
#ifdef __linux__
    // Ended with this program, even when this program is killed; a parent gone before this line leaves
    // the child with another parent.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != plan.m_nParent)
        _exit(127);
#endif
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(plan.m_fdInput, STDIN_FILENO);
    dup2(plan.m_fdOutput, STDOUT_FILENO);
    if (plan.m_fdErrors >= 0)
        dup2(plan.m_fdErrors, STDERR_FILENO);
        // Descriptors that others opened without close-on-exec stay here too.
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 4 /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
    {
        const long last = std::min(sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = STDERR_FILENO + 1; fd < last; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (plan.m_szDir != nullptr && chdir(plan.m_szDir) != 0)
        FailInChild(report, 1);
    execve(plan.m_szFile, plan.m_argv, plan.m_envp);
    FailInChild(report, 2);
}

// Forks and starts the plan's program; the child's id, or -1 with `failure` saying why.
pid_t SpawnChild(const CSpawnPlan& plan, CSpawnFailure& failure) {
    int report[2];
    if (!MakePipe(report)) {
        failure = {2, errno};
        return -1;
    }
    pid_t pid;
    {
        std::lock_guard<std::mutex> lock(g_ownedMutex);
        pid = fork();
        if (pid == 0)
            RunChild(plan, report[1]);
        if (pid > 0) {
            g_owned.insert(pid);
            setpgid(pid, pid); // also here, so the group exists before anything is sent to it
        }
    }
    failure = {2, errno};
    CloseDescriptor(report[1]);
    if (pid < 0) {
        CloseDescriptor(report[0]);
        return -1;
    }
    ssize_t n;
    while ((n = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    CloseDescriptor(report[0]);
    if (n == 0)
        return pid;
    ReapOwned(pid);
    return -1;
}

// The thread every child is started from. A child told to end with its parent ends with the thread that
// made it, so that is a thread that lives as long as this program, not the table or window that asked.
class CSpawner {
public:
    static CSpawner& Instance() {
        static CSpawner spawner;
        return spawner;
    }

    pid_t Spawn(const CSpawnPlan& plan, CSpawnFailure& failure) {
        std::lock_guard<std::mutex> caller(m_callerMutex);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pPlan = &plan;
        m_pFailure = &failure;
        m_bDone = false;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bDone; });
        return m_nPid;
    }

    ~CSpawner() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

private:
    CSpawner() : m_thread([this] { Run(); }) {}

    void Run() {
        // Signals go to the other threads, never to this one.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_bStopping || m_pPlan != nullptr; });
            if (m_pPlan == nullptr)
                return;
            m_nPid = SpawnChild(*m_pPlan, *m_pFailure);
            m_pPlan = nullptr;
            m_bDone = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_callerMutex; // one start at a time
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const CSpawnPlan* m_pPlan = nullptr;
    CSpawnFailure* m_pFailure = nullptr;
    pid_t m_nPid = -1;
    bool m_bDone = false;
    bool m_bStopping = false;
    std::thread m_thread;
};

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What a path names, as a program to run.
CChildProcess::StartResult CheckFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return CChildProcess::kNoProgram;
    if (S_ISDIR(info.st_mode))
        return CChildProcess::kIsFolder;
    if (!S_ISREG(info.st_mode))
        return CChildProcess::kNotAFile;
    return access(path.c_str(), X_OK) == 0 ? CChildProcess::kStarted : CChildProcess::kNotExecutable;
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr)
        return path;
    return std::string(here) + "/" + path;
}

// A compiled program, or a script whose "#!" line names an interpreter that can be run.
CChildProcess::StartResult CheckFormat(const std::string& file, const std::string& dir,
                                       std::string& interpreter) {
    char head[kFormatBytes + 1] = {};
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CChildProcess::kStarted; // a program that may be run but not read: the system decides
    ssize_t n;
    while ((n = read(fd, head, kFormatBytes)) < 0 && errno == EINTR) {
    }
    close(fd);
    if (n >= 4 && std::memcmp(head,
                              "\x7f"
                              "ELF",
                              4) == 0)
        return CChildProcess::kStarted;
    if (n < 2 || head[0] != '#' || head[1] != '!')
        return CChildProcess::kBadFormat;
    const char* at = head + 2;
    while (*at == ' ' || *at == '\t')
        ++at;
    const char* end = at;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r')
        ++end;
    interpreter.assign(at, end);
    if (interpreter.empty())
        return CChildProcess::kBadFormat;
    const std::string path = interpreter[0] == '/' || dir.empty() ? interpreter : dir + "/" + interpreter;
    return CheckFile(path) == CChildProcess::kStarted ? CChildProcess::kStarted
                                                      : CChildProcess::kNoInterpreter;
}

// The environment a command's program gets: this program's, with the command's additions.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& additions) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry)
        env.emplace_back(*entry);
    for (const std::string& added : additions) {
        const std::string key = added.substr(0, added.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.compare(0, key.size(), key) == 0; }),
                  env.end());
        env.push_back(added);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// ---- Standard error kept in logs ---------------------------------------------------------------------

// The thread that reads every logged child's standard error as it comes, so no child waits on a full
// pipe, and writes it into the child's log.
class CErrorDrain {
public:
    static CErrorDrain& Instance() {
        static CErrorDrain drain;
        return drain;
    }

    void Add(int fd, std::shared_ptr<CErrorLog> log) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({fd, std::move(log)});
        if (!m_thread.joinable() && MakePipe(m_aWake)) {
            SetNonBlocking(m_aWake[0]);
            SetNonBlocking(m_aWake[1]);
            m_thread = std::thread([this] { Run(); });
        }
        Wake();
    }

    // What the log's children wrote so far goes in first.
    void Mark(CErrorLog* log, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_entries.size();) {
            if (m_entries[i].m_pLog.get() == log && !Drain(m_entries[i]))
                Drop(i);
            else
                ++i;
        }
        log->WriteMark(text);
    }

    ~CErrorDrain() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
            Wake();
        }
        if (m_thread.joinable())
            m_thread.join();
        while (!m_entries.empty())
            Drop(m_entries.size() - 1);
        CloseDescriptor(m_aWake[0]);
        CloseDescriptor(m_aWake[1]);
    }

private:
    struct CEntry {
        int m_fd;
        std::shared_ptr<CErrorLog> m_pLog;
    };

    void Wake() {
        if (m_aWake[1] >= 0 && write(m_aWake[1], "", 1) < 0) {
        }
    }

    // Takes everything waiting; false once the child's standard error has ended.
    bool Drain(CEntry& entry) {
        char buffer[kErrorReadBytes];
        for (;;) {
            const ssize_t n = read(entry.m_fd, buffer, sizeof buffer);
            if (n > 0) {
                entry.m_pLog->Append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    void Drop(std::size_t i) {
        CloseDescriptor(m_entries[i].m_fd);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void Run() {
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_bStopping)
                    return;
                polled.assign(1, {m_aWake[0], POLLIN, 0});
                for (const CEntry& entry : m_entries)
                    polled.push_back({entry.m_fd, POLLIN, 0});
            }
            if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            char wake[64];
            while (read(m_aWake[0], wake, sizeof wake) > 0) {
            }
            for (std::size_t p = 1; p < polled.size(); ++p) {
                if (polled[p].revents == 0)
                    continue;
                for (std::size_t i = 0; i < m_entries.size(); ++i)
                    if (m_entries[i].m_fd == polled[p].fd) {
                        if (!Drain(m_entries[i]))
                            Drop(i);
                        break;
                    }
            }
        }
    }

    std::mutex m_mutex;
    std::vector<CEntry> m_entries;
    int m_aWake[2] = {-1, -1};
    std::thread m_thread;
    bool m_bStopping = false;
};

CErrorLog::CErrorLog(const std::string& path, long long limit) : m_nLimit(limit) {
    m_pFile = std::fopen(path.c_str(), "ae");
}

CErrorLog::~CErrorLog() {
    if (m_pFile == nullptr)
        return;
    // The note stands beyond the limit: it is what says the limit was reached.
    if (m_nDropped > 0)
        std::fprintf(m_pFile,
                     "%s%s[%lld bytes of standard error dropped after the first %lld bytes of this log]\n",
                     m_bFileLineEnd ? "" : "\n", TimeStamp().c_str(), m_nDropped, m_nLimit);
    std::fclose(m_pFile);
}

void CErrorLog::Mark(const std::string& text) { CErrorDrain::Instance().Mark(this, text); }

// A time stamp goes in whole or not at all.
void CErrorLog::StartLine() {
    const std::string stamp = TimeStamp();
    if (m_nWritten + static_cast<long long>(stamp.size()) <= m_nLimit)
        Write(stamp.data(), stamp.size());
    m_bLineStart = false;
}

// Whatever fits under the limit is written; the programs' bytes beyond it are counted as dropped.
void CErrorLog::Write(const char* bytes, std::size_t length) {
    if (m_pFile == nullptr)
        return;
    const std::size_t room = static_cast<std::size_t>(std::max(0LL, m_nLimit - m_nWritten));
    const std::size_t put = std::min(room, length);
    if (put > 0) {
        std::fwrite(bytes, 1, put, m_pFile);
        m_bFileLineEnd = bytes[put - 1] == '\n';
    }
    m_nWritten += static_cast<long long>(put);
}

void CErrorLog::Append(const char* bytes, std::size_t length) {
    while (length > 0) {
        if (m_bLineStart)
            StartLine();
        const char* end = static_cast<const char*>(std::memchr(bytes, '\n', length));
        const std::size_t piece = end != nullptr ? static_cast<std::size_t>(end - bytes) + 1 : length;
        const long long before = m_nWritten;
        Write(bytes, piece);
        m_nDropped += static_cast<long long>(piece) - (m_nWritten - before);
        m_bLineStart = end != nullptr;
        bytes += piece;
        length -= piece;
    }
    if (m_pFile != nullptr)
        std::fflush(m_pFile);
}

void CErrorLog::WriteMark(const std::string& text) {
    if (!m_bLineStart)
        Write("\n", 1);
    StartLine();
    Write(text.data(), text.size());
    Write("\n", 1);
    m_bLineStart = true;
    if (m_pFile != nullptr)
        std::fflush(m_pFile);
}

// ---- The child process --------------------------------------------------------------------------------

CChildProcess::~CChildProcess() {
    CloseInput();
    CloseOutput();
    Kill();
}

CChildProcess::CProgramFile CChildProcess::FindProgram(const CChildCommand& command, bool checkFormat) {
    CProgramFile found;
    const std::string& program = command.m_strProgram;
    found.m_strFile = program;
    if (!command.m_strDir.empty() && !IsFolder(command.m_strDir)) {
        found.m_nResult = kNoWorkingDir;
        return found;
    }
    if (program.empty())
        return found;
    if (program.find('/') == std::string::npos) {
        // Each folder of PATH in turn, as a shell looks; an empty entry is no folder (the current folder is
        // never searched unless PATH names it).
        const char* path = std::getenv("PATH");
        const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
        StartResult seen = kNoProgram;
        for (std::size_t at = 0; at <= folders.size();) {
            std::size_t end = folders.find(':', at);
            if (end == std::string::npos)
                end = folders.size();
            if (end > at) {
                const std::string candidate = Absolute(folders.substr(at, end - at) + "/" + program);
                const StartResult result = CheckFile(candidate);
                if (result == kStarted) {
                    found.m_nResult = kStarted;
                    found.m_strFile = candidate;
                    break;
                }
                if (result != kNoProgram && seen == kNoProgram) {
                    seen = result;
                    found.m_strFile = candidate;
                }
            }
            at = end + 1;
        }
        if (found.m_nResult != kStarted) {
            found.m_nResult = seen;
            return found;
        }
    } else {
        found.m_strFile = Absolute(
            program[0] == '/' || command.m_strDir.empty() ? program : command.m_strDir + "/" + program);
        found.m_nResult = CheckFile(found.m_strFile);
        if (found.m_nResult != kStarted)
            return found;
    }
    if (checkFormat)
        found.m_nResult = CheckFormat(found.m_strFile, command.m_strDir, found.m_strInterpreter);
    return found;
}

CChildProcess::StartResult CChildProcess::Start(const std::string& path) {
    // Checked first: a folder, a device or a file without execute permission is no program, and asking
    // the system to start one would only make pipes to throw away.
    const StartResult checked = CheckFile(path);
    if (checked != kStarted)
        return checked;
    CChildCommand command;
    command.m_strProgram = path;
    return Launch(command, path);
}

CChildProcess::StartResult CChildProcess::Start(const CChildCommand& command) {
    const CProgramFile program = FindProgram(command, false);
    if (program.m_nResult != kStarted)
        return program.m_nResult;
    return Launch(command, program.m_strFile);
}

CChildProcess::StartResult CChildProcess::Launch(const CChildCommand& command, const std::string& file) {
    int input[2];
    int output[2];
    int errors[2] = {-1, -1}; // [0] this program's end of a logged standard error, [1] the child's
    if (!MakePipe(input))
        return kNoPipes;
    if (!MakePipe(output)) {
        CloseDescriptor(input[0]);
        CloseDescriptor(input[1]);
        return kNoPipes;
    }
    const bool logged = command.m_nErrors == CChildCommand::kErrorsLogged && command.m_pErrorLog != nullptr;
    if (logged) {
        if (!MakePipe(errors))
            errors[0] = errors[1] = -1;
    } else if (command.m_nErrors != CChildCommand::kErrorsShared) {
        errors[1] = MoveAboveStandard(open("/dev/null", O_WRONLY | O_CLOEXEC));
    }
    auto closeAll = [&] {
        for (int* fd : {&input[0], &input[1], &output[0], &output[1], &errors[0], &errors[1]})
            CloseDescriptor(*fd);
    };
    if (command.m_nErrors != CChildCommand::kErrorsShared && errors[1] < 0) {
        closeAll();
        return kNoPipes;
    }

    std::vector<std::string> args;
    args.push_back(command.m_strProgram);
    args.insert(args.end(), command.m_vArgs.begin(), command.m_vArgs.end());
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (!command.m_vEnv.empty()) {
        env = ChildEnvironment(command.m_vEnv);
        envp = Pointers(env);
    }
    const CSpawnPlan plan = {file.c_str(),
                             argv.data(),
                             envp.empty() ? environ : envp.data(),
                             command.m_strDir.empty() ? nullptr : command.m_strDir.c_str(),
                             input[0],
                             output[1],
                             errors[1],
                             getpid()};
    CSpawnFailure failure = {0, 0};
    const pid_t pid = CSpawner::Instance().Spawn(plan, failure);
    CloseDescriptor(input[0]);
    CloseDescriptor(output[1]);
    CloseDescriptor(errors[1]);
    if (pid < 0) {
        closeAll();
        if (failure.m_nStage == 1)
            return kNoWorkingDir;
        switch (failure.m_nError) {
        case ENOEXEC:
            return kBadFormat;
        case ENOENT: // the file was there: what is missing is the interpreter it names
            return kNoInterpreter;
        case EACCES:
            return kNotExecutable;
        default:
            return kNotStarted;
        }
    }
    m_nPid = pid;
    m_fdInput = input[1];
    m_fdOutput = output[0];
    m_bOutputEnded = false;
    m_bExitSettled = false;
    // This program's ends never block: every wait is a poll with its own limit.
    SetNonBlocking(m_fdInput);
    SetNonBlocking(m_fdOutput);
    if (errors[0] >= 0) {
        SetNonBlocking(errors[0]);
        CErrorDrain::Instance().Add(errors[0], command.m_pErrorLog);
    }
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
        const int left = MillisecondsUntil(deadline);
        if (left <= 0 || (PollOne(m_fdInput, POLLOUT, left) & POLLOUT) == 0)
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

unsigned CChildProcess::WaitForAnyOutput(const int* handles, int count, int ms) {
    pollfd entries[8 * sizeof(unsigned)];
    count = std::min<int>(count, static_cast<int>(std::size(entries)));
    for (int i = 0; i < count; ++i)
        entries[i] = {handles[i], POLLIN, 0};
    if (PollSome(entries, count, ms) == 0)
        return 0;
    unsigned ready = 0;
    for (int i = 0; i < count; ++i)
        if ((entries[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0)
            ready |= 1u << i;
    return ready;
}

bool CChildProcess::AdoptOrphans() {
#ifdef __linux__
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) == 0) {
        g_bAdopting = true;
        return true;
    }
#endif
    return false;
}

void CChildProcess::EndAdopted() {
    if (g_bAdopting)
        SweepAdopted();
}
