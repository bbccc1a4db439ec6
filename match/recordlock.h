// One writer per record: a run holds the lock of its record while it writes, through a lock file beside
// it (RECORD.lock) that names the run's process and machine, so a second run on the same record refuses at
// once and the record is left as it was. The record itself is not what is locked, since a resumed run
// puts it in game order through a new file that takes its place. The system lets go of the lock when the
// run ends, however it ends: a killed run leaves at most the file, which the next run takes over.
#pragma once

#include "engine/filelock.h"

#include <QString>

#include <string>

class CRecordLock {
public:
    // Takes the lock of the record at `path`; false with `error` when another run holds it or the lock
    // file cannot be made. Where the file system keeps no locks, `warning` says so and the run goes on
    // without one. A record that is no file (a device), or in a folder that is not there, is not locked.
    bool Take(const QString& path, std::string& error, std::string& warning);

private:
    CFileLock m_lock;
};

// The lock file of the record at `path`.
QString RecordLockPath(const QString& path);
// One line saying that another run is writing the record at `path`, and which; empty when none is.
std::string RecordBeingWritten(const QString& path);
