/*
 * Passes the text to the alerts first, then prints it to stderr with a newline.
 */
#include "app/startup_messages.h"

#include <cstdio>

#include "core/utils/alerts.h"

namespace app {

void report_startup_problem(core::Alerts& alerts, const std::string& text) {
  alerts.scr_alert(text);
  std::fprintf(stderr, "druvo: %s\n", text.c_str());
}

}  // namespace app
