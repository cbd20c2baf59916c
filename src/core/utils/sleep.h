// Short pauses of the frame-loop thread.
#pragma once

namespace core {

// The longest pause: callers wait a moment (after deleting a file, between
// retries), and a longer wait would freeze the window.
constexpr double kMaxSleepMilliseconds = 1000;

// Returns after at least `milliseconds` (held to 0..1000; a negative or
// not-a-number value returns at once). The thread sleeps meanwhile rather
// than spinning, and no frame runs.
void scr_sleep(double milliseconds);

}  // namespace core
