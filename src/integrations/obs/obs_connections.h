// The OBS connections the user set up (`obs_connection_data`), finding one
// by name, and connecting to it.
#pragma once

#include <string>
#include <string_view>

#include "integrations/obs/obs_connect.h"
#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// `scr_get_obs_connection_data`: the first OBS connection whose "name" is
// exactly the name, or kNoHandle.
rt::Handle scr_get_obs_connection_data(const ObsServices& s, const rt::Value& name);

// The "OBS Connected" system trigger and the alert that tell a connection
// is ready, under both protocols.
void obs_announce_connected(const ObsServices& s, const rt::Value& name);

// The stage of a protocol 5 connection once OBS has identified it.
inline constexpr double kObsIdentifiedStage = 2;

// Whether the socket's connection takes requests of the program's runs.
// OBS 5 ends a connection that sends one before it has identified it, so a
// protocol 5 connection takes them once identified, and one still detecting
// its protocol not yet; protocol 4 answers an early request with an error.
bool obs_takes_requests(const ObsServices& s, double socket);

// One received message up to its first zero byte, written to the traffic
// log when the log is on.
std::string_view obs_received_text(const ObsServices& s, std::string_view payload);

// What OBS asks for as proof of the password, for both protocols.
std::string obs_authentication_string(std::string_view password, std::string_view salt, std::string_view challenge);

// Connects by name: at once (blocking) or with the result in a later frame
// (non-blocking); a failed blocking connect of a connection that connects by
// itself is tried again later and later, up to every 5 minutes.
class ObsConnections final : public ObsConnector {
 public:
  explicit ObsConnections(const ObsServices& services) : s_(services) {}
  // `scr_connect_obs`.
  void scr_connect_obs(const rt::Value& name) override;

 private:
  void retry_later(rt::Handle connection, const rt::Value& name);

  ObsServices s_;
};

}  // namespace integrations::obs
