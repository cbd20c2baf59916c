#include "app/obj_main.h"

#include <utility>

namespace app {

ObjMain::ObjMain(std::string program_folder) : program_folder_(std::move(program_folder)) {}

void ObjMain::request_shutdown() { user_event(kShutdownEvent); }

void ObjMain::on_user_event(int index) {
  if (index == kShutdownEvent) instances().end_program();
}

}  // namespace app
