// An OBS connection's status as a deck reads it: the global variable that
// bears the connection's name.
#pragma once

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace obs_test {

inline rt::Handle global_status_map(rt::Runtime& runtime, rt::Handle global_variable, const rt::Value& name) {
  const rt::MapStore& maps = runtime.maps();
  return maps.exists(global_variable) && maps.is_map(global_variable, name) ? maps.find(global_variable, name).handle()
                                                                            : rt::kNoHandle;
}

}  // namespace obs_test
