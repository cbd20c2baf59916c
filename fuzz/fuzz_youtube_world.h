// The YouTube reply routes over a world of their own: the account, live
// chat, users and sent-message records the replies write, and the router
// the targets hand their demands and replies to.
#pragma once

#include <memory>

#include "core/texts/texts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/youtube/youtube_replies.h"
#include "net/http/http_router.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"

namespace fuzz {

struct YouTubeRepliesWorld {
  YouTubeRepliesWorld() {
    scope.core.kv_lan_default = core::src_lan_default();
    rt::MapStore& maps = scope.runtime.maps();
    demands = maps.create();
    global_variable = maps.create();
    maps.set(global_variable, "since_2020", 1000);
    youtube_connection = maps.create();
    live_chat = scope.runtime.lists().create();
    youtube_users = maps.create();
    youtube_message_sent = maps.create();
    router = std::make_unique<net::HttpReplyRouter>(net::HttpRouterServices{
        scope.runtime, alerts, scope.core, demands, record_http, global_variable, error_type});
    integrations::youtube::route_youtube_replies(
        *router, {scope.runtime, alerts, scope.core, triggers, youtube_connection, live_chat, youtube_users,
                  youtube_message_sent, global_variable, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  }

  Scope scope;
  SilentAlerts alerts;
  CheckedTriggering triggers{scope.runtime};
  rt::Handle demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle youtube_connection = rt::kNoHandle;
  rt::Handle live_chat = rt::kNoHandle;
  rt::Handle youtube_users = rt::kNoHandle;
  rt::Handle youtube_message_sent = rt::kNoHandle;
  bool record_http = false;
  double error_type = -1;
  std::unique_ptr<net::HttpReplyRouter> router;
};

}  // namespace fuzz
