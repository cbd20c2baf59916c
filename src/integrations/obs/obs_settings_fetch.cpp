/*
 * Sends OBS a request for the current settings of a source, or of one of its filters, and reports
 * whether it went out. The connection is given as box text and is evaluated to a name, which is
 * then looked up for its socket; source and filter are passed on as given. The result says only
 * that the request was sent, as the answer is not awaited here.
 */
#include "integrations/obs/obs_settings_fetch.h"

#include <array>
#include <string>

#include "engine/expressions/value_boxes.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "net/sockets/connections.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

bool empty_text(const rt::Value& value) { return value.to_text().empty(); }

}  // namespace

SettingsFetch obs_fetch_settings(const ObsServices& s, const rt::Value& connection, const rt::Value& source,
                                 const std::optional<rt::Value>& filter) {
  if (empty_text(source)) return SettingsFetch::NoSource;
  // No filter at all means the source's own settings are wanted; a filter that is present must
  // have text.
  if (filter && empty_text(*filter)) return SettingsFetch::NoFilter;
  // The editor has no run of its own: an insert reads the global variables.
  rt::MapStore& maps = s.runtime.maps();
  // A temporary map gives the parser its variables, with "global" as the only entry. It is
  // destroyed right after the parse, ahead of the returns below, so no path leaves it behind.
  const rt::Handle variables = maps.create();
  maps.set(variables, "global", static_cast<double>(s.global_variable));
  const engine::EvalScope scope{s.runtime, s.alerts, s.core, variables, rt::kNoHandle,
                                engine::EvalScope::Walk::NestedOnly, s.global_variable};
  const rt::Value name = engine::scr_parse_box(scope, connection);
  maps.destroy(variables);
  const rt::Handle open = s.state.obs_connection_list;
  const rt::Value socket = maps.exists(open) && name.is_string() ? maps.find(open, name) : rt::Value();
  if (!socket.is_number() || !obs_takes_requests(s, socket.real())) return SettingsFetch::NotConnected;

  const auto kind = static_cast<net::ConnectionKind>(static_cast<int>(s.connections.field(socket.real(), net::slot::kKind).real()));
  std::string text;
  if (kind == net::ConnectionKind::Obs4) {
    const std::array<rt::Value, 4> args{filter ? "GetSourceFilterInfo" : "GetSourceSettings",
                                        filter ? kFilterSettingsId : kSourceSettingsId, source,
                                        filter ? *filter : rt::Value()};
    text = OBSws4_protocol(s, args);
  } else {
    // This builder takes one more leading argument than the protocol 4 one, so the request type,
    // id and values each sit one place later.
    const std::array<rt::Value, 5> args{"", filter ? "GetSourceFilter" : "GetInputSettings",
                                        filter ? kFilterSettingsId : kSourceSettingsId, source,
                                        filter ? *filter : rt::Value()};
    text = OBSws5_protocol(s, args);
  }
  obs_send_text(s, socket.real(), text);
  return SettingsFetch::Sent;
}

}  // namespace integrations::obs
