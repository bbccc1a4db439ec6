// The ending of child programs on POSIX: at once or after a grace period, and what they leave behind.
#include "engine/childprocess.h"
#include "engine/posix/posixchild.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace posixchild {

std::mutex g_ownedMutex;
std::set<pid_t> g_owned;

namespace {

constexpr int kReapStepMs = 10;  // how often the background looks at programs in their grace period
constexpr int kAdoptRounds = 64; // sweeps of adopted processes, each taking what the last one left

std::atomic<bool> g_bAdopting{false}; // set once, before any child is started
std::mutex g_sweepMutex;              // one sweep at a time: only a sweep reaps an adopted process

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

} // namespace posixchild

using namespace posixchild;

void CChildProcess::EndInBackground(int graceMs) {
    if (m_nPid <= 0)
        return;
    CReaper::Instance().Add(m_nPid, graceMs);
    m_nPid = -1;
}

void CChildProcess::WaitForBackgroundEnds() { CReaper::Instance().WaitUntilDone(); }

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
