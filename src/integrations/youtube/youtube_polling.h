// The YouTube polling step of one linked account.
#pragma once

#include "runtime/value.h"

namespace integrations::youtube {

class YouTubePolling {
 public:
  virtual ~YouTubePolling() = default;
  // `youtubeapi_main_loop`: one polling step for the account key.
  virtual void youtubeapi_main_loop(const rt::Value& account_key) = 0;
};

// The least form until the YouTube API lands: a step does nothing.
class IdleYouTubePolling : public YouTubePolling {
 public:
  void youtubeapi_main_loop(const rt::Value& /*account_key*/) override {}
};

}  // namespace integrations::youtube
