// Requests that show a text to the user: a dialog, a toast or a tray
// balloon titled with the client's name.
#include "core/utils/alerts.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "platform/desktop.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"

namespace net {
namespace {

// The text as it arrived; a number or other value in its text form, nothing
// for a missing one.
std::string message_of(AppRequest& r) {
  const rt::Value message = r.server.services().runtime.maps().find(r.request, "Message");
  return message.is_undefined() ? std::string() : message.to_text();
}

}  // namespace

// A companion app speaks for the streamer who connected it.
void app_popup_message(AppRequest& r) {
  r.server.services().runtime.dialogs().show_message_async(message_of(r), rt::Side::Streamer);
}

void app_alert_message(AppRequest& r) { r.server.services().alerts.scr_alert(message_of(r)); }

void app_notification_message(AppRequest& r) {
  rt::Runtime& runtime = r.server.services().runtime;
  const rt::MapStore& maps = runtime.maps();
  const rt::Handle entry = maps.find(r.server.clients(), r.socket).handle();
  const std::string name = maps.exists(entry) ? maps.find(entry, "name").to_text() : std::string();
  runtime.desktop().ShowBubbleInfo(name, message_of(r));
}

}  // namespace net
