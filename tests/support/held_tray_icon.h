// A desktop's tray that holds the program's icon, for tests of what the
// program does where the user can show its window again from the tray.
#pragma once

#include <string>

#include "platform/tray_icon.h"

namespace test_support {

class HeldTrayIcon final : public platform::TrayIcon {
 public:
  void show() override {}
  void remove() override {}
  bool on_desktop() const override { return true; }
  void notify(const std::string&, const std::string&) override {}
  void set_labels(const platform::TrayLabels&) override {}
  void poll() override {}
};

}  // namespace test_support
