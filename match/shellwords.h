// A command line split into words as a POSIX shell splits it, for an engine's args=.
#pragma once

#include <string>
#include <vector>

// A text split into words as a POSIX shell splits a command line: at blanks, with '...' and "..." quoting
// and backslashes escaping, and nothing expanded. False, with `error` set, for an unclosed quote.
bool SplitShellWords(const std::string& text, std::vector<std::string>& words, std::string& error);
