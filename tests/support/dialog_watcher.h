// An instance that records every Dialog event it is handed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace test_support {

// The contents of one delivered Dialog event.
using EventContents = std::map<std::string, rt::Value>;

class DialogWatcher : public rt::Instance {
 public:
  std::vector<EventContents> events;

 protected:
  void on_async_dialog(rt::Handle event_map) override {
    auto& maps = runtime().maps();
    EventContents contents;
    for (rt::Value key = maps.first(event_map); !key.is_undefined(); key = maps.next(event_map, key))
      contents[key.string()] = maps.find(event_map, key);
    events.push_back(contents);
  }
};

}  // namespace test_support
