// `obj_main`: the main controller. The program makes exactly one when it
// starts; it lives for the whole run. Its create handler is start-up; the
// program's shared state it works on is the Globals it is given.
#pragma once

#include <memory>
#include <string>

#include "runtime/frame/instances.h"

namespace app {

struct Globals;
struct BeginStepKeep;

class ObjMain : public rt::Instance {
 public:
  // User event 2 is the Reset action, user event 3 the Shutdown action.
  static constexpr int kResetEvent = 2;
  static constexpr int kShutdownEvent = 3;

  // The program folder, ending with '/'; the state outlives the instance.
  ObjMain(std::string program_folder, Globals& globals);
  ~ObjMain() override;

  const std::string& program_folder() const { return program_folder_; }
  Globals& globals() const { return globals_; }
  std::string object_name() const override { return "obj_main"; }

  // Ends the program the way the user's quit does (user event 3).
  void request_shutdown();

 protected:
  void on_create() override;
  void on_begin_step() override;
  void on_alarm(int index) override;
  void on_user_event(int index) override;
  void on_game_end() override;

 private:
  std::string program_folder_;
  Globals& globals_;
  std::unique_ptr<BeginStepKeep> begin_step_keep_;
};

}  // namespace app
