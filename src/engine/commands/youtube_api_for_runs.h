// The linked YouTube channels as the YouTube commands reach them: the
// accounts and the chat's authors to choose from, and one request per
// command, each sent for an account (its key, the channel id), spending its
// quota and registered as an `http_demand`.
#pragma once

#include <string>

#include "runtime/value.h"

namespace engine {

class RunYouTubeApi {
 public:
  virtual ~RunYouTubeApi() = default;
  // `youtube_connection`: channel id -> youtube_account.
  virtual rt::Handle accounts() const = 0;
  // `youtube_users`: display name -> (channel id -> when last seen).
  virtual rt::Handle chat_users() const = 0;

  virtual void send_message(const rt::Value& account, const rt::Value& chat_id, const std::string& text) = 0;
  virtual void change_status(const rt::Value& account, const std::string& title, const std::string& description,
                             const std::string& category) = 0;
  // The demand, to which the command adds its result target; kNoHandle when
  // nothing was sent.
  virtual rt::Handle ban(const rt::Value& account, const std::string& ban_type, double seconds,
                         const std::string& channel_id) = 0;
  virtual void unban(const rt::Value& account, const std::string& ban_id) = 0;
  virtual rt::Handle sub_status(const rt::Value& account, const std::string& channel_id) = 0;
};

}  // namespace engine
