// A file opened to append to, and only a regular file: a FIFO, a device or a folder under its name is
// refused at once, never waited on (opening a FIFO to write waits for a reader) nor written into. The
// portable interface; its implementation is the system's (engine/posix/appendfile.cpp).
#pragma once

#include <cstdio>

// The `error` of a name that is there but is no regular file.
inline constexpr int kNotRegularFile = -1;

// Opens the file at `path` to append to, made when it is not there, never inherited by a child program;
// null with `error` (the system's error number, or kNotRegularFile) when it cannot be.
std::FILE* OpenToAppend(const char* path, int& error);
