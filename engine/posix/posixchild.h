// What the files of the POSIX child process share; included only by the files of this folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>

class CErrorLog;

namespace posixchild {

using Clock = std::chrono::steady_clock;

// ---- Descriptors and pipes (childprocess.cpp) -------------------------------------------------------------

void CloseDescriptor(int& fd);
// A descriptor of this program stays above 0..2, so handing one to the child as its standard input,
// output or error can never overwrite another, even when this program runs with those closed.
int MoveAboveStandard(int fd);
// Both ends closed on exec and above 0..2; false, with nothing left open, when they could not be made.
bool MakePipe(int* ends);
bool SetNonBlocking(int fd);

// ---- Child programs owned here, and their ending (reaper.cpp) ---------------------------------------------

// The child programs started here and not yet reaped. A child is entered in the same hold in which it is
// made, and leaves it in the same hold in which it is reaped, so a sweep of adopted processes never takes
// one of them, nor a new child that got the id of one just reaped.
extern std::mutex g_ownedMutex;
extern std::set<pid_t> g_owned;

enum ChildState : int { kChildRunning, kChildEnded, kChildNotOurs };

// Looks without reaping, so the ended program keeps its process id (and with it its group's id) until
// its group has been ended.
ChildState StateOf(pid_t pid);
void ReapOwned(pid_t pid);
// Ends the program's group and the program, reaps it, and ends whatever it left behind.
void EndGroupAndReap(pid_t pid);

// ---- Starting a child (spawner.cpp) -----------------------------------------------------------------------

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

// Starts the plan's program from the thread every child is started from; the child's id, or -1 with
// `failure` saying why.
pid_t Spawn(const CSpawnPlan& plan, CSpawnFailure& failure);

// ---- Standard error kept in logs (errordrain.cpp) ---------------------------------------------------------

// From now on what arrives on `fd` (non-blocking; the log's now) goes into `log`, until it ends.
void DrainInto(int fd, std::shared_ptr<CErrorLog> log);

} // namespace posixchild
