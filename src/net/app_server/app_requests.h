// The requests of authenticated app clients: one table by request name,
// handlers by family in their own files.
#pragma once

#include <span>
#include <string_view>

#include "runtime/value.h"

namespace net {

class AppServer;

struct AppRequest {
  AppServer& server;
  double socket;
  rt::Handle request;
  rt::Handle reply;  // holds rq, id and status 200 on entry
  // Set by a handler that sent its reply itself (and may have closed the
  // connection): no common reply follows.
  bool replied = false;
};

using AppRequestHandler = void (*)(AppRequest&);

struct AppRequestEntry {
  std::string_view name;
  AppRequestHandler handler;
};

// The request table, in dispatch order.
std::span<const AppRequestEntry> app_request_table();

// Families.
void app_get_version(AppRequest& r);
void app_set_stay_informed(AppRequest& r);
void app_pong(AppRequest& r);
void app_close(AppRequest& r);
void app_get_twitch_list(AppRequest& r);
void app_pubsub_message(AppRequest& r);
void app_get_deck_list(AppRequest& r);
void app_get_disabled_decks(AppRequest& r);
void app_get_deck(AppRequest& r);
void app_get_image(AppRequest& r);
void app_get_sum(AppRequest& r);
void app_modify_button(AppRequest& r);
void app_get_modifications(AppRequest& r);
void app_get_ongoing_buttons(AppRequest& r);
void app_send_test_trigger(AppRequest& r);
void app_send_trigger(AppRequest& r);
void app_trigger_button(AppRequest& r);
void app_release_button(AppRequest& r);
void app_popup_message(AppRequest& r);
void app_alert_message(AppRequest& r);
void app_notification_message(AppRequest& r);
void app_send_extension_commands(AppRequest& r);
void app_extension_trigger(AppRequest& r);
void app_get_variable(AppRequest& r);
void app_set_variable(AppRequest& r);
void app_delete_variable(AppRequest& r);
void app_insert_array_value(AppRequest& r);
void app_delete_array_slot(AppRequest& r);

}  // namespace net
