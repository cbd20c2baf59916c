// Connecting to OBS Studio by the name of an OBS connection, in its least
// form until the OBS connections land: the requests are kept in order.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace integrations::obs {

class ObsConnector {
 public:
  // `scr_connect_obs`: asks to connect to the named OBS connection.
  void scr_connect_obs(const rt::Value& name) {
    requests_.push_back(name.to_text());
    if (on_request_) on_request_(requests_.back());
  }
  const std::vector<std::string>& requests() const { return requests_; }
  // Told of every request as it is made (a connection attempt's own
  // scheduling, or a test's).
  void set_request_observer(std::function<void(const std::string&)> observer) { on_request_ = std::move(observer); }

 private:
  std::vector<std::string> requests_;
  std::function<void(const std::string&)> on_request_;
};

}  // namespace integrations::obs
