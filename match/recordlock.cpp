// The lock of a record, held by the run that writes it.
#include "match/recordlock.h"

#include "match/recordwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

namespace {

// An empty holder text still yields a readable message.
std::string Holder(const std::string& heldBy) {
    return heldBy.empty() ? "another run" : "another run (" + heldBy + ")";
}

// Encodes the lock file's path into the file system's bytes for CFileLock.
std::string LockFile(const QString& path) { return QFile::encodeName(RecordLockPath(path)).toStdString(); }

} // namespace

QString RecordLockPath(const QString& path) { return path + QStringLiteral(".lock"); }

bool CRecordLock::Take(const QString& path, std::string& error, std::string& warning) {
    const QFileInfo info(path);
    // An existing path that is not a regular file, such as a device, is left unlocked.
    if (info.exists() && !info.isFile())
        return true;
    // Names this run by process id and host for a second run's message, ending with a line end.
    const std::string holder = "process " + std::to_string(QCoreApplication::applicationPid()) + " on " +
                               QSysInfo::machineHostName().toStdString() + "\n";
    std::string heldBy;
    int problem = 0;
    switch (m_lock.Take(LockFile(path), holder, heldBy, problem)) {
    case CFileLock::kLockTaken:
        return true;
    case CFileLock::kLockHeld:
        error = path.toStdString() + " is being written by " + Holder(heldBy) +
                ": wait for it to end, or name another --out";
        return false;
    case CFileLock::kLockUnsupported:
        warning = path.toStdString() + " cannot be locked on this file system (" + std::strerror(problem) +
                  "): make sure no other run writes it";
        return true;
    default:
        // In a folder that is not there, no record is to be kept from harm: its writing fails, and says why.
        if (problem == ENOENT)
            return true;
        error = path.toStdString() + ": the record cannot be locked: " + LockFile(path) + ": " +
                WriteProblem(problem);
        return false;
    }
}

std::string RecordBeingWritten(const QString& path) {
    std::string heldBy;
    // When no lock is held, the result is empty and the standings carry no note.
    if (!CFileLock::IsHeld(LockFile(path), heldBy))
        return {};
    return path.toStdString() + " is being written by " + Holder(heldBy) +
           ": these standings are of the games it holds so far";
}
