#include "app/globals.h"

#include "app/scheduler.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/twitch/chat_connect.h"
#include "integrations/youtube/youtube_polling.h"
#include "net/http/http_requests.h"
#include "net/sockets/connections.h"
#include "platform/probes.h"

namespace app {

Globals::Globals() = default;

// The services go before the runtime does (Program holds the runtime
// longer), each freeing its own containers.
Globals::~Globals() {
  scheduler.reset();
  http.reset();
  triggers.reset();
  youtube.reset();
  obs.reset();
  twitch_chat.reset();
  connections.reset();
}

}  // namespace app
