// Terminals on POSIX.
#include "engine/terminal.h"

#include <unistd.h>

bool IsTerminal(std::FILE* file) { return file != nullptr && isatty(fileno(file)) != 0; }
