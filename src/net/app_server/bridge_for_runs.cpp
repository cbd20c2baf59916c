/*
 * Finds the connected Bridge among the app server's clients, then hands out its command map or
 * sends it a notice. Both calls look the entry up afresh and keep no handle, so a Bridge that has
 * left or come back is noticed at the next call.
 */
#include "net/app_server/bridge_for_runs.h"

#include "net/network.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {
namespace {

constexpr const char* kBridgeName = "DRUVO Bridge";

// The Bridge's entry of `tuvimpanel_connection`, or kNoHandle.
rt::Handle bridge_entry(const Network& network) {
  if (!network.app_server) return rt::kNoHandle;
  const AppServer& server = *network.app_server;
  const rt::MapStore& maps = server.services().runtime.maps();
  // The kind is checked before the handle is read, so a plain value under this name counts as no
  // Bridge.
  if (!maps.exists(server.clients()) || !maps.is_map(server.clients(), kBridgeName)) return rt::kNoHandle;
  return maps.find(server.clients(), kBridgeName).handle();
}

}  // namespace

rt::Handle BridgeForRuns::extension_commands() const {
  const rt::Handle entry = bridge_entry(network_);
  if (entry == rt::kNoHandle) return rt::kNoHandle;
  const rt::MapStore& maps = network_.app_server->services().runtime.maps();
  return maps.is_map(entry, "commands") ? maps.find(entry, "commands").handle() : rt::kNoHandle;
}

void BridgeForRuns::send_to_bridge(rt::Handle notice) {
  const rt::Handle entry = bridge_entry(network_);
  if (entry == rt::kNoHandle) return;
  const rt::MapStore& maps = network_.app_server->services().runtime.maps();
  network_.app_server->send_json(maps.find(entry, "socket").real(), notice);
}

}  // namespace net
