// What the program hands the engine's runs: the desktop's keys and mouse,
// the notices to app clients, and the error context of obj_main.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/runs/run_services.h"

namespace platform {
class KeyState;
}
namespace rt {
class Runtime;
}

namespace app {

struct Subsystems;

class DesktopRunInput final : public engine::RunInput {
 public:
  // `keys`: the program's desktop keys, opened here when nothing has yet.
  DesktopRunInput(rt::Runtime& runtime, std::unique_ptr<platform::KeyState>& keys);
  ~DesktopRunInput() override;
  bool key_down(int virtual_key) const override;
  void key_press(int virtual_key, rt::Side side) override;
  void key_release(int virtual_key) override;
  void mouse_move(double x, double y) override;
  void mouse_press(int button) override;
  void mouse_release(int button) override;

 private:
  rt::Runtime& runtime_;
  std::unique_ptr<platform::KeyState>& keys_;
};

// Programs, command lines and addresses through the desktop layer.
class DesktopRunPrograms final : public engine::RunPrograms {
 public:
  explicit DesktopRunPrograms(rt::Runtime& runtime) : runtime_(runtime) {}
  void execute_program(const std::string& path, const std::string& folder) override;
  void command_line(std::span<const engine::BoxPiece> command, const std::string& folder) override;
  void open_url(const std::string& url) override;

 private:
  rt::Runtime& runtime_;
};

// The services of runs over the program's subsystems; the adapters they
// need are made in `subsystems` on first use.
engine::RunServices run_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);

}  // namespace app
