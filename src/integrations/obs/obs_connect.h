// Connecting to OBS Studio by the name of an OBS connection, in its least
// form until the OBS connections land: the requests are kept in order.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace integrations::obs {

class ObsConnector {
 public:
  // `scr_connect_obs`: asks to connect to the named OBS connection.
  void scr_connect_obs(const rt::Value& name) { requests_.push_back(name.to_text()); }
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  std::vector<std::string> requests_;
};

}  // namespace integrations::obs
