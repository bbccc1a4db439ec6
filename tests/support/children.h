// The child processes of this test process, alive or zombie, read from /proc.
#pragma once

#include <dirent.h>
#include <unistd.h>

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
