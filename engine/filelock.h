// An exclusive lock on a lock file, held by one process at a time, and let go by the system when that
// process ends, however it ends: the portable interface; its implementation is the system's
// (engine/posix/filelock.cpp).
#pragma once

#include <string>

class CFileLock {
public:
    CFileLock() = default;
    // Lets go of the lock, if it is held.
    ~CFileLock();

    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    enum TakeResult : int {
        kLockTaken,
        kLockHeld,        // another process holds it
        kLockUnsupported, // the file system keeps no locks (some network file systems)
        kLockFailed,      // the lock file cannot be made or opened
    };
    // Takes the lock of the file at `path`, made when it is not there, and writes `holder` into it, so
    // that whoever finds it held can tell by whom. kLockHeld: `heldBy` is what the holder wrote (empty
    // when it is still being written); kLockUnsupported and kLockFailed: `error` is the system's error.
    TakeResult Take(const std::string& path, const std::string& holder, std::string& heldBy, int& error);
    // Lets go of the lock and removes the lock file, which no one else holds then.
    void Release();

    // Whether another process holds the lock of the file at `path` now, without taking it; `heldBy` is
    // what the holder wrote.
    static bool IsHeld(const std::string& path, std::string& heldBy);

private:
    int m_fd = -1;
    std::string m_strPath;
};
