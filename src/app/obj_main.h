// `obj_main`: the main controller. The program makes exactly one when it
// starts; it lives for the whole run and owns the program's shared state.
#pragma once

#include <string>

#include "runtime/frame/instances.h"

namespace app {

class ObjMain : public rt::Instance {
 public:
  // User event 3 is the program's Shutdown action.
  static constexpr int kShutdownEvent = 3;

  // The program folder, ending with '/'.
  explicit ObjMain(std::string program_folder);

  const std::string& program_folder() const { return program_folder_; }
  std::string object_name() const override { return "obj_main"; }

  // Ends the program the way the user's quit does (user event 3).
  void request_shutdown();

 protected:
  void on_user_event(int index) override;

 private:
  std::string program_folder_;
};

}  // namespace app
