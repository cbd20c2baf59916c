// What a benchmark of command handlers hands them in place of the program's
// alerts, input and programs.
#pragma once

#include <span>
#include <string>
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
  void key_press(int, rt::Side) override {}
  void key_release(int) override {}
  void mouse_move(double, double) override {}
  void mouse_press(int) override {}
  void mouse_release(int) override {}
};

class NoPrograms final : public engine::RunPrograms {
 public:
  void execute_program(const std::string&, const std::string&) override {}
  void command_line(std::span<const engine::BoxPiece>, const std::string&) override {}
  void open_url(const std::string&) override {}
};

}  // namespace bench_support
