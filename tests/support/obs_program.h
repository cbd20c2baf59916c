// The whole program pointed at an OBS on loopback.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/subsystems.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace test_support {

// The record of the first OBS connection ("Main" in a fresh program folder).
inline rt::Handle first_obs_connection(ProgramHarness& harness) {
  return harness.runtime().lists().get(harness.subsystems().integrations.obs_connection_data, 0).handle();
}

// Points the first connection at 127.0.0.1:port with this password and
// protocol type ("OBSws4", "OBSws5", "Auto") and connects it; the record.
inline rt::Handle connect_obs(ProgramHarness& harness, int port, const std::string& password,
                              const std::string& protocol) {
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle record = first_obs_connection(harness);
  maps.set(record, "port", port);
  maps.set(record, "password", password);
  maps.set(record, "protocol_type", protocol);
  harness.subsystems().integrations.obs->scr_connect_obs(maps.find(record, "name"));
  return record;
}

// Steps frames, with short pauses for the peer, until the condition holds.
// It gives up only once both `frames` frames and half a minute of real time
// have passed: a peer on a busy machine (a real OBS above all) may take far
// longer than the frames' pauses add up to.
inline bool step_until(ProgramHarness& harness, const std::function<bool()>& done, int frames = 400) {
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0; i < frames || std::chrono::steady_clock::now() < patience; ++i) {
    if (done()) return true;
    harness.step_frames(1);
    usleep(5000);
  }
  return done();
}

}  // namespace test_support
