// The program's part in an update, for a forked child of the kill tests.
#pragma once

#include <string>

namespace update_tests {

// Start-up's repair, an update check on the host and the update of DRUVO
// Deck in the program folder; 0 when the update went through, else 1.
int run_update_child(const std::string& folder, const std::string& address);

}  // namespace update_tests
