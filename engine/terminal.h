// Whether an output stream is a terminal, where a line can be renewed in place.
#pragma once

#include <cstdio>

bool IsTerminal(std::FILE* file);
