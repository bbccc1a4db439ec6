// A regular file opened to append to without ever waiting on what its name holds.
#include "engine/appendfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenToAppend(const char* path, int& error) {
    // Without waiting: a FIFO with no reader fails at once (ENXIO), one with a reader opens and is then
    // refused by its kind, as a device is.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == ENXIO ? kNotRegularFile : errno;
        return nullptr;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISREG(status.st_mode) ? errno : kNotRegularFile;
        ::close(fd);
        return nullptr;
    }
    // A regular file's writes never wait anyway; the flag goes so that the stream sees a plain file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
    }
    return file;
}
