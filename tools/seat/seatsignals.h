// The seat client's signals. INT and TERM end it: the first through its event loop, which ends every
// engine first; a second at once, from the handler, with every engine's process group. The end of a child
// is noticed too. The handler only sets a flag and writes a byte to a pipe the event loop watches.
#pragma once

// Installs the handlers; false when the pipe cannot be made.
bool InstallSeatSignals();
// Readable once a signal has come.
int SeatSignalHandle();
enum SeatSignal : int { kSignalInterrupt = 1, kSignalChild = 2 };
// The signals come since the last look, as a mask of SeatSignal; the pipe is emptied.
int TakeSeatSignals();

// The process groups a second signal ends: every engine process from its start until it is reaped.
void HoldEngineGroup(int pid);
void LetGoEngineGroup(int pid);
