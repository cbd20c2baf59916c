#include "app/crash/crash_handler.h"

#include <cstdio>

#include "app/subsystems.h"
#include "app/settings.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace app {

void scr_error_message(rt::Runtime& runtime, ObjMainVars& obj_main) {
  ObjMainVars* main = &obj_main;
  runtime.instances().set_unhandled_error_handler([&runtime, main](const rt::ErrorRecord& error) {
    std::fprintf(stderr, "druvo: unhandled error: %s\n", error.long_message.c_str());
    rt::IniStore& ini = runtime.ini();
    const rt::Handle file = ini.open(kSettingsFile);
    ini.write_real(file, kSettingsSection, "already_running", 3);
    ini.close(file);
    // The end of the program must not mark this run clean.
    main->already_running = 3;
    return 1;
  });
}

}  // namespace app
