// The requests about the connection itself: version, notices, keep-alive
// and an orderly close.
#include "net/app_server/app_requests.h"
#include "core/version.h"
#include "net/app_server/app_server.h"
#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {

void app_get_version(AppRequest& r) {
  rt::MapStore& maps = r.server.services().runtime.maps();
  maps.set(r.reply, "Version", core::kProgramVersion);
  maps.set(r.reply, "AuthRequired", !r.server.services().settings.password.empty());
}

void app_set_stay_informed(AppRequest& r) {
  const rt::Value enabled = r.server.services().runtime.maps().find(r.request, "Enabled");
  // Only a true boolean or a number above one half asks for the notices.
  r.server.services().stay_informed.set_informed(r.socket, enabled.is_number() && enabled.real() > 0.5);
}

void app_pong(AppRequest& r) { r.server.services().connections.set_alive(r.socket, true); }

void app_close(AppRequest& r) {
  r.server.services().runtime.maps().set(r.reply, "message", "Sure, be that way!");
  r.server.send_json(r.socket, r.reply);
  r.replied = true;
  r.server.services().connections.scr_close_socket(r.socket, false);
}

}  // namespace net
