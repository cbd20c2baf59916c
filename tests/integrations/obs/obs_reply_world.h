// The protocol 4 connection of ObsV4World with what the replies read
// besides: the configured connection "Main", the pending fetches, and
// dialogs that are recorded instead of shown. Replies go in through
// obs_v4_reply as the receive branch hands them on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/texts/texts.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "net/router/connect_results.h"
#include "obs_v4_world.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"

namespace obs_test {

// The settings checks' texts for an input or filter without settings.
inline const std::string kNoSourceSettings =
    "This source has no current settings\nPlease note that default values do not show up in the existing "
    "variables list.";
inline const std::string kNoFilterSettings =
    "This filter has no current settings\nPlease note that default values do not show up in the existing "
    "variables list.";

class ObsReplyWorld : public ObsV4World {
 protected:
  ObsReplyWorld() {
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    core.kv_lan_default = core::src_lan_default();
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = scripted.get();
    runtime.dialogs().set_backend(std::move(scripted));
    state.obs_connection_data = lists.create();
    state.fetch_obs_data = maps.create();
    const rt::Handle connection = maps.create();
    maps.set(connection, "name", "Main");
    maps.set(connection, "get_source_data", true);
    maps.set(connection, "auto_connect", true);
    lists.add(state.obs_connection_data, static_cast<double>(connection));
    lists.mark_map(state.obs_connection_data, 0);
  }
  ~ObsReplyWorld() override {
    lists.destroy(state.obs_connection_data);
    maps.destroy(state.fetch_obs_data);
  }

  rt::Handle main_connection() { return lists.get(state.obs_connection_data, 0).handle(); }

  // The reply decoded as the receive branch decodes it and routed; the map
  // is destroyed afterwards unless a handler took it over.
  bool reply(const std::string& text) {
    const rt::Handle message = rt::json::decode(runtime, text);
    EXPECT_NE(message, rt::kNoHandle) << text;
    const bool taken = integrations::obs::obs_v4_reply(s, kSocket, record(), message, text);
    if (!taken && maps.exists(message)) maps.destroy(message);
    return taken;
  }

  std::vector<std::string> sent_texts() const {
    std::vector<std::string> texts;
    for (const test_support::SentMessage& sent : connections.sent()) texts.push_back(sent.bytes);
    return texts;
  }
  // Each request sent as its request type and message-id.
  std::vector<std::string> sent_requests() {
    std::vector<std::string> requests;
    for (const test_support::SentMessage& sent : connections.sent()) {
      const rt::Handle request = rt::json::decode(runtime, sent.bytes);
      requests.push_back(maps.find(request, "request-type").string() + " " + maps.find(request, "message-id").string());
      maps.destroy(request);
    }
    return requests;
  }
  std::vector<std::string> dialog_texts() const {
    std::vector<std::string> texts;
    for (const rt::DialogRequest& request : dialogs->asked()) texts.push_back(request.text);
    return texts;
  }
  std::string json_of(rt::Handle map) { return maps.exists(map) ? rt::json::encode_map(runtime, map) : "(no map)"; }
  rt::Handle status_map() { return global_status_map(runtime, world.runs.global_variable, "Main"); }
  // A cache of the record, made empty when missing.
  rt::Handle made_cache(int slot) {
    if (cache(slot) == rt::kNoHandle) {
      lists.set(record(), slot, static_cast<double>(maps.create()));
      lists.mark_map(record(), slot);
    }
    return cache(slot);
  }

  rt::ScriptedDialogBackend* dialogs = nullptr;
};

}  // namespace obs_test
