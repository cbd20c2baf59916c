/*
 * Passes the run commands on to the YouTube request builders, using the services held by the
 * polling object. Commands without a result discard the request id, while `ban` and `sub_status`
 * turn it into the demand map through `demand_of`. Until the polling exists, commands do nothing
 * and those two return `kNoHandle`.
 */
#include "integrations/youtube/youtube_for_runs.h"

#include "integrations/youtube/youtube_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

// Request ids are integers but the demand map is keyed by doubles, hence the cast before the
// lookup. An id whose entry is no longer a map also gives `kNoHandle`, so callers must test the
// result.
rt::Handle YouTubeForRuns::demand_of(std::int64_t request_id) const {
  if (request_id < 0 || !polling_) return rt::kNoHandle;
  const YouTubeServices& s = polling_->services();
  const rt::MapStore& maps = s.runtime.maps();
  const double id = static_cast<double>(request_id);
  return maps.is_map(s.http_demands, id) ? maps.find(s.http_demands, id).handle() : rt::kNoHandle;
}

void YouTubeForRuns::send_message(const rt::Value& account, const rt::Value& chat_id, const std::string& text) {
  if (polling_) (void)youtubeapi_send_message(polling_->services(), account, chat_id, rt::Value(text));
}

void YouTubeForRuns::change_status(const rt::Value& account, const std::string& title, const std::string& description,
                                   const std::string& category) {
  if (polling_)
    (void)youtubeapi_change_status(polling_->services(), account, rt::Value(title), rt::Value(description),
                                   rt::Value(category));
}

rt::Handle YouTubeForRuns::ban(const rt::Value& account, const std::string& ban_type, double seconds,
                               const std::string& channel_id) {
  if (!polling_) return rt::kNoHandle;
  // A negative id from the builder becomes `kNoHandle` in `demand_of`.
  return demand_of(youtubeapi_ban(polling_->services(), account, rt::Value(ban_type), seconds, rt::Value(channel_id)));
}

void YouTubeForRuns::unban(const rt::Value& account, const std::string& ban_id) {
  if (polling_) (void)youtubeapi_unban(polling_->services(), account, rt::Value(ban_id));
}

rt::Handle YouTubeForRuns::sub_status(const rt::Value& account, const std::string& channel_id) {
  if (!polling_) return rt::kNoHandle;
  return demand_of(youtubeapi_sub_status(polling_->services(), account, rt::Value(channel_id)));
}

}  // namespace integrations::youtube
