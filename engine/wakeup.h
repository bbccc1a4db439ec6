// The one thing a table's thread blocks on while it awaits answers: the output of its engines' child
// programs (their descriptors), and a signal other threads raise (a remote engine's answer has come, the
// run is to stop). The thread sleeps until one of them, or its deadline, comes: nothing is looked at in a
// loop.
#pragma once

class CWakeup {
public:
    CWakeup();
    ~CWakeup();

    CWakeup(const CWakeup&) = delete;
    CWakeup& operator=(const CWakeup&) = delete;

    // Any thread: the thread waiting on this wakes, now or at its next wait. Safe in a signal handler.
    void Raise();
    // Waits at most `ms` (0: looks without waiting; -1: no limit) until this wakeup is raised or one of
    // the `count` descriptors (-1 entries skipped) has output or has ended. Returns the mask of those
    // descriptors (bit i for handles[i]); a raise is taken down by the wait that sees it.
    unsigned Wait(const int* handles, int count, int ms);
    // A descriptor readable while this wakeup is raised: another wait may hold it among its descriptors
    // (a run's stop, raised once and never taken down, wakes every table).
    int Handle() const { return m_fd; }

private:
    int m_fd = -1;
};
