// The child program and its pipes on POSIX: its start, writes and reads that never block, waits, kill.
#include "engine/childprocess.h"
#include "engine/posix/posixchild.h"
#include "engine/programfile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace posixchild {

void CloseDescriptor(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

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

} // namespace posixchild

using namespace posixchild;

namespace {

constexpr int kExitSettleMs = 100; // at most between the end of a program's output and its end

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

CChildProcess::~CChildProcess() {
    CloseInput();
    CloseOutput();
    Kill();
}

CChildProcess::CProgramFile CChildProcess::FindProgram(const CChildCommand& command, bool checkFormat) {
    return FindProgramFile(command, checkFormat);
}

CChildProcess::StartResult CChildProcess::Start(const std::string& path) {
    // Checked first: a folder, a device or a file without execute permission is no program, and asking
    // the system to start one would only make pipes to throw away.
    const StartResult checked = CheckProgramFile(path);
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
    const pid_t pid = Spawn(plan, failure);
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
        DrainInto(errors[0], command.m_pErrorLog);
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

int CChildProcess::WriteSome(const char* bytes, int length) {
    if (m_fdInput < 0)
        return -1;
    CPipeSignalHeld held;
    for (;;) {
        const ssize_t n = write(m_fdInput, bytes, static_cast<size_t>(length));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno == EPIPE)
            held.Raised();
        return -1;
    }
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
