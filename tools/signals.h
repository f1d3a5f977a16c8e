// SIGINT, SIGTERM, SIGHUP and SIGPIPE end the command without leaving
// temporary files behind: exit status 128 + the signal.
#pragma once

namespace tool {

// Blocks the four signals in the calling thread, and so in every thread it
// starts later, and takes them on a thread of its own, which removes the
// temporary files and exits. Call before any other thread starts. With
// SIGPIPE blocked, a write to a closed pipe fails with EPIPE instead, which
// the command turns into the same exit (BrokenPipe).
void HandleSignals();

// The exit for a write that found its pipe closed.
[[noreturn]] void ExitOnBrokenPipe();

}  // namespace tool
