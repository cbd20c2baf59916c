// What a benchmark of command handlers hands them in place of the program's
// alerts and input.
#pragma once

#include <string_view>

#include "core/utils/alerts.h"
#include "engine/commands/command_services.h"

namespace bench_support {

class CountingAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override { ++count; }
  int count = 0;
};

class NoInput final : public engine::RunInput {
 public:
  bool key_down(int) const override { return false; }
  void key_release(int) override {}
  void mouse_release(int) override {}
};

}  // namespace bench_support
