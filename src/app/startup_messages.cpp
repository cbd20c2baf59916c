#include "app/startup_messages.h"

#include <cstdio>

#include "ui/widgets/alert.h"

namespace app {

void report_startup_problem(const std::string& text) {
  ui::scr_alert(text);
  std::fprintf(stderr, "druvo: %s\n", text.c_str());
}

}  // namespace app
