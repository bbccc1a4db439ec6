// The file a child command would start, found and checked before the system is asked to start it.
#pragma once

#include "engine/childprocess.h"

#include <string>

// What `path` names, as a program to run: kStarted for a file that may be run; else a folder, something
// that is no file, a file without permission to be run, or nothing at all.
CChildProcess::StartResult CheckProgramFile(const std::string& path);

// The file `command` would start and whether it can be: the PATH search and the checks a start makes
// first, and (with `checkFormat`) the file's first bytes too. CChildProcess::FindProgram.
CChildProcess::CProgramFile FindProgramFile(const CChildCommand& command, bool checkFormat);
