// D-Bus messages as a tray host on the session bus could send them to the
// tray icon. At most one choice comes of a message, except a group of menu
// events, which acts on a bounded number.
#include "fuzz_support.h"
#include "platform/tray_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<platform::TrayChoice> chosen = platform::tray_choices_for_message(data, size);
  fuzz::check(chosen.size() <= 16);
  for (const platform::TrayChoice choice : chosen) {
    const int type = static_cast<int>(choice);
    fuzz::check(type == 2 || (type >= 6 && type <= 10));
  }
  return 0;
}
