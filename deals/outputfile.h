// Files the programs write where they are told: only a regular file or a name not there yet is written,
// never a device, a FIFO, a socket or a folder under the name given, and a whole file is written beside its
// name under a short temporary name, then renamed over it, so that a failure never leaves half a file
// under the name and a legal name of any length can be written. A symbolic link is followed: the file it
// names is replaced and the link kept. Standard library only.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// What keeps `path` from being written as a file, as the end of a sentence that begins with the path:
// "is a folder", "is a device, not a file", "is a FIFO (a named pipe), not a file", "is a socket, not a
// file", "is a link to nothing"; empty for a regular file, a link to one, or a name not there yet.
std::string OutputProblem(const std::string& path);

// Writes a file through a new file beside it that is renamed over `path` once `write` has written all of
// it and returned true. An empty string on success, else the reason, which names `path`.
std::string WriteFileReplacing(const std::string& path, const std::function<bool(std::ostream&)>& write);
