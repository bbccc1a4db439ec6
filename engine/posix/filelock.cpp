// The lock file on POSIX: a lock of its open file description (F_OFD_SETLK), which only the closing of that
// description lets go of, whatever else the process opens and closes, and which the system lets go of when
// the process ends; where the system has none, the process's own lock (F_SETLK), which this program then
// takes on no other descriptor of the file.
#include "engine/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

// How often a lock file is opened again that its holder removed between our opening and our locking it.
constexpr int kTakeTries = 8;
constexpr std::size_t kHolderBytes = 512;

struct flock WholeFile(short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

std::string ReadHolder(int fd) {
    char text[kHolderBytes];
    const ssize_t n = pread(fd, text, sizeof text, 0);
    std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
        holder.pop_back();
    return holder;
}

// A file system without locks says so in one of these; an older system without F_OFD_SETLK says EINVAL.
bool Unsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

} // namespace

CFileLock::~CFileLock() { Release(); }

CFileLock::TakeResult CFileLock::Take(const std::string& path, const std::string& holder, std::string& heldBy,
                                      int& error) {
    Release();
    heldBy.clear();
    error = 0;
    for (int tries = 0; tries < kTakeTries; ++tries) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = errno;
            return kLockFailed;
        }
        struct flock lock = WholeFile(F_WRLCK);
        if (fcntl(fd, kSetLock, &lock) != 0) {
            const int why = errno;
            if (why == EAGAIN || why == EACCES)
                heldBy = ReadHolder(fd);
            close(fd);
            if (why == EAGAIN || why == EACCES)
                return kLockHeld;
            error = why;
            return Unsupported(why) ? kLockUnsupported : kLockFailed;
        }
        // The lock is of the file the path names only while the path still names it: a holder lets go by
        // removing the file, then closing it.
        struct stat opened = {}, named = {};
        if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            close(fd);
            continue;
        }
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
            error = errno != 0 ? errno : EIO;
            unlink(path.c_str());
            close(fd);
            return kLockFailed;
        }
        m_fd = fd;
        m_strPath = path;
        return kLockTaken;
    }
    error = EAGAIN;
    return kLockFailed;
}

void CFileLock::Release() {
    if (m_fd < 0)
        return;
    unlink(m_strPath.c_str());
    close(m_fd);
    m_fd = -1;
    m_strPath.clear();
}

bool CFileLock::IsHeld(const std::string& path, std::string& heldBy) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = WholeFile(F_RDLCK);
    const bool held = fcntl(fd, kGetLock, &lock) == 0 && lock.l_type != F_UNLCK;
    if (held)
        heldBy = ReadHolder(fd);
    close(fd);
    return held;
}
