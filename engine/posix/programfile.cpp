// The program file a child command names, on POSIX: the PATH search and the checks made before a start.
#include "engine/programfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Uses stat, which follows a symbolic link to what it points at. The checks run from nothing
// there, to a folder, to something that is not a regular file, and only then to the run
// permission, so the result names the first reason the path cannot be started.
CChildProcess::StartResult CheckProgramFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return CChildProcess::kNoProgram;
    if (S_ISDIR(info.st_mode))
        return CChildProcess::kIsFolder;
    if (!S_ISREG(info.st_mode))
        return CChildProcess::kNotAFile;
    return access(path.c_str(), X_OK) == 0 ? CChildProcess::kStarted : CChildProcess::kNotExecutable;
}

namespace {

// The buffer below is one byte longer and starts zeroed, so the scan of a "#!" line always stops
// within it, even when all 256 bytes are read.
constexpr int kFormatBytes = 256; // the first bytes of a program that tell a program from a text

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A relative path is joined to this program's current folder. When getcwd fails, for instance
// because the folder's name does not fit in 4096 bytes, the path comes back unchanged.
std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr)
        return path;
    return std::string(here) + "/" + path;
}

// A compiled program, or a script whose "#!" line names an interpreter that can be run.
CChildProcess::StartResult CheckFormat(const std::string& file, const std::string& dir,
                                       std::string& interpreter) {
    char head[kFormatBytes + 1] = {};
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CChildProcess::kStarted; // a program that may be run but not read: the system decides
    ssize_t n;
    while ((n = read(fd, head, kFormatBytes)) < 0 && errno == EINTR) {
    }
    close(fd);
    if (n >= 4 && std::memcmp(head,
                              "\x7f"
                              "ELF",
                              4) == 0)
        return CChildProcess::kStarted;
    if (n < 2 || head[0] != '#' || head[1] != '!')
        return CChildProcess::kBadFormat;
    // For the head "#!/bin/sh -e\n", spaces after "#!" are skipped and the name ends at the first
    // space, tab or line end, so the interpreter is "/bin/sh".
    const char* at = head + 2;
    while (*at == ' ' || *at == '\t')
        ++at;
    const char* end = at;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r')
        ++end;
    interpreter.assign(at, end);
    if (interpreter.empty())
        return CChildProcess::kBadFormat;
    // A relative interpreter name is looked for in the command's folder, not in PATH. With
    // "#!python" and the folder "/w", "/w/python" is checked.
    const std::string path = interpreter[0] == '/' || dir.empty() ? interpreter : dir + "/" + interpreter;
    return CheckProgramFile(path) == CChildProcess::kStarted ? CChildProcess::kStarted
                                                             : CChildProcess::kNoInterpreter;
}

} // namespace

CChildProcess::CProgramFile FindProgramFile(const CChildCommand& command, bool checkFormat) {
    CChildProcess::CProgramFile found;
    const std::string& program = command.m_strProgram;
    found.m_strFile = program;
    // The working folder is checked before the program, so a missing folder is reported even when
    // the program is missing too.
    if (!command.m_strDir.empty() && !IsFolder(command.m_strDir)) {
        found.m_nResult = CChildProcess::kNoWorkingDir;
        return found;
    }
    if (program.empty())
        return found;
    if (program.find('/') == std::string::npos) {
        // Each folder of PATH in turn, as a shell looks; an empty entry is no folder (the current folder is
        // never searched unless PATH names it).
        const char* path = std::getenv("PATH");
        const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
        CChildProcess::StartResult seen = CChildProcess::kNoProgram;
        // Going on while at equals the size lets the last entry be read. "/a::/b" yields "/a",
        // then an empty entry that is skipped, then "/b", after which at is 7 and the loop ends.
        for (std::size_t at = 0; at <= folders.size();) {
            std::size_t end = folders.find(':', at);
            if (end == std::string::npos)
                end = folders.size();
            if (end > at) {
                const std::string candidate = Absolute(folders.substr(at, end - at) + "/" + program);
                const CChildProcess::StartResult result = CheckProgramFile(candidate);
                if (result == CChildProcess::kStarted) {
                    found.m_nResult = CChildProcess::kStarted;
                    found.m_strFile = candidate;
                    break;
                }
                // The first folder holding something by that name that cannot be run decides the
                // report and its path. A runnable file in any later folder still wins.
                if (result != CChildProcess::kNoProgram && seen == CChildProcess::kNoProgram) {
                    seen = result;
                    found.m_strFile = candidate;
                }
            }
            at = end + 1;
        }
        if (found.m_nResult != CChildProcess::kStarted) {
            found.m_nResult = seen;
            return found;
        }
    } else {
        // For "bin/x" with the folder "w", this gives the current folder + "/w/bin/x". A name
        // starting with "/" is taken as it is.
        found.m_strFile = Absolute(
            program[0] == '/' || command.m_strDir.empty() ? program : command.m_strDir + "/" + program);
        found.m_nResult = CheckProgramFile(found.m_strFile);
        if (found.m_nResult != CChildProcess::kStarted)
            return found;
    }
    // Runs only after a runnable file was found. It can still turn kStarted into kBadFormat or
    // kNoInterpreter.
    if (checkFormat)
        found.m_nResult = CheckFormat(found.m_strFile, command.m_strDir, found.m_strInterpreter);
    return found;
}
