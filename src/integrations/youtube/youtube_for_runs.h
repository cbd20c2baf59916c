// The linked YouTube channels as the YouTube commands reach them: the
// accounts and chat authors to choose from, and the request builders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/commands/youtube_api_for_runs.h"
#include "integrations/youtube/youtube_polling.h"
#include "runtime/value.h"

namespace integrations::youtube {

class YouTubeForRuns final : public engine::RunYouTubeApi {
 public:
  // Read at each use: start-up makes the polling, whose services the
  // requests use, after the runs' services.
  YouTubeForRuns(const std::unique_ptr<YouTubePolling>& polling, const rt::Handle& youtube_connection,
                 const rt::Handle& youtube_users)
      : polling_(polling), youtube_connection_(youtube_connection), youtube_users_(youtube_users) {}

  rt::Handle accounts() const override { return youtube_connection_; }
  rt::Handle chat_users() const override { return youtube_users_; }
  void send_message(const rt::Value& account, const rt::Value& chat_id, const std::string& text) override;
  void change_status(const rt::Value& account, const std::string& title, const std::string& description,
                     const std::string& category) override;
  rt::Handle ban(const rt::Value& account, const std::string& ban_type, double seconds,
                 const std::string& channel_id) override;
  void unban(const rt::Value& account, const std::string& ban_id) override;
  rt::Handle sub_status(const rt::Value& account, const std::string& channel_id) override;

 private:
  // The demand registered under the request id; kNoHandle for -1.
  rt::Handle demand_of(std::int64_t request_id) const;

  const std::unique_ptr<YouTubePolling>& polling_;
  const rt::Handle& youtube_connection_;
  const rt::Handle& youtube_users_;
};

}  // namespace integrations::youtube
