// Every child program's start on POSIX: fork and exec from one thread that lasts as long as this program.
#include "engine/posix/posixchild.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <thread>

namespace posixchild {

namespace {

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

} // namespace

pid_t Spawn(const CSpawnPlan& plan, CSpawnFailure& failure) {
    return CSpawner::Instance().Spawn(plan, failure);
}

} // namespace posixchild
