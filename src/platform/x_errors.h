// X protocol errors as this process meets them. Xlib's own handler ends the
// process on any error, and SDL's chains to whatever handler it found at
// its start; an error for a window another program has already destroyed
// (a clipboard request it gave up on) would end the program.
#pragma once

namespace platform {

// Makes every X protocol error of this process a line on stderr: the
// request that failed goes without effect and the program goes on. One
// handler serves every connection of the process; the first call installs
// it, later calls leave whatever handler is in place (SDL's chains to it).
// Call it before anything opens a display, SDL's video above all.
void keep_going_on_x_errors();

// The X protocol errors met so far in this process.
int x_errors_seen();

}  // namespace platform
