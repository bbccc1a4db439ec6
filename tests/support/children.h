// The child processes and open files of this test process, read from /proc.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> ChildProcesses() {
    std::vector<std::string> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return children;
    const std::string self = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...; comm may hold spaces, so read after the last ')'.
        auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self)
            children.push_back(pid + " " + line.substr(0, close + 1) + " " + state);
    }
    closedir(proc);
    return children;
}

// True when the process has ended: gone, or a zombie that nothing runs in any more.
inline bool ProcessEnded(int pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

// The descriptors this process holds open, its own listing of /proc/self/fd included.
inline int OpenFileDescriptors() {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int n = 0;
    while (readdir(fds) != nullptr)
        ++n;
    closedir(fds);
    return n;
}
