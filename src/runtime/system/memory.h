// How the process's heap treats freed memory.
#pragma once

namespace rt {

// Keeps freed heap memory for reuse instead of handing it back to the
// system at once. The program rebuilds large trees again and again (deck
// reloads, every save's text); giving the pages back only to fault them in
// again on the next rebuild costs more than the work itself.
void keep_freed_memory();

}  // namespace rt
