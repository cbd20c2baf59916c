// Connecting to OBS Studio by the name of an OBS connection.
#pragma once

#include "runtime/value.h"

namespace integrations::obs {

class ObsConnector {
 public:
  virtual ~ObsConnector() = default;
  // `scr_connect_obs`: asks to connect to the named OBS connection.
  virtual void scr_connect_obs(const rt::Value& name) = 0;
};

}  // namespace integrations::obs
