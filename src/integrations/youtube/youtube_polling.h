// The YouTube polling step of one linked account, in its least form until
// the YouTube API lands: the steps asked for are kept in order.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace integrations::youtube {

class YouTubePolling {
 public:
  // `youtubeapi_main_loop`: one polling step for the account key.
  void youtubeapi_main_loop(const rt::Value& account_key) { steps_.push_back(account_key.to_text()); }
  const std::vector<std::string>& steps() const { return steps_; }

 private:
  std::vector<std::string> steps_;
};

}  // namespace integrations::youtube
