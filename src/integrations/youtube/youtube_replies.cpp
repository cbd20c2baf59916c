/*
 * Connects each YouTube reply type to its handler and gives the handlers tolerant readers for
 * network data. The readers return an empty value, `kNoHandle` or false when a field is absent or
 * of the wrong kind, so lookups can be chained without checks between them. `AccountReply` does
 * the common opening work: it accepts a final 200 reply, decodes the body and finds the account
 * the demand was made for.
 */
#include "integrations/youtube/youtube_replies.h"

#include <cmath>
#include <memory>
#include <utility>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

bool status_is(const YouTubeReplyServices& services, const net::HttpReply& reply, double code) {
  const rt::Value status = services.runtime.maps().find(reply.reply, rt::http_key::kHttpStatus);
  return status.is_number() && std::fabs(status.real() - code) <= 0.00001;
}

// A nested map or list carries a mark, and its value is a handle; returning an undefined value
// keeps that handle from being read as a plain number.
rt::Value plain(const rt::MapStore& maps, rt::Handle map, rt::KeyView key) {
  return maps.mark(map, key) == rt::Mark::None ? maps.find(map, key) : rt::Value();
}

rt::Handle object_at(const rt::MapStore& maps, rt::Handle map, rt::KeyView key) {
  return maps.is_map(map, key) ? maps.find(map, key).handle() : rt::kNoHandle;
}

rt::Handle array_at(const rt::MapStore& maps, rt::Handle map, rt::KeyView key) {
  return maps.is_list(map, key) ? maps.find(map, key).handle() : rt::kNoHandle;
}

// Stops at the first key that does not hold a map. An empty path returns the starting map.
rt::Handle object_path(const rt::MapStore& maps, rt::Handle map, std::initializer_list<std::string_view> path) {
  for (std::string_view key : path) {
    if (map == rt::kNoHandle) return rt::kNoHandle;
    map = object_at(maps, map, key);
  }
  return map;
}

std::string reply_text(const rt::Value& value) {
  if (value.is_string()) return value.string();
  if (value.is_number()) return value.to_text();
  return {};
}

// Accepts a number or a string of 1 to 20 digits; signs, points and blanks are refused and leave
// `number` untouched. "125" builds up as 1, 12, 125. Values above 2^53 may be rounded, as the
// result is a double.
bool reply_number(const rt::Value& value, double& number) {
  if (value.is_number()) {
    number = value.real();
    return true;
  }
  if (!value.is_string()) return false;
  const std::string& text = value.string();
  if (text.empty() || text.size() > 20) return false;
  double whole = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    whole = whole * 10 + (c - '0');
  }
  number = whole;
  return true;
}

rt::Handle demand_account(const YouTubeReplyServices& services, rt::Handle demand) {
  const rt::MapStore& maps = services.runtime.maps();
  const rt::Value key = maps.find(demand, "id");
  // The key type is tested first because a demand need not carry an id.
  if (!(key.is_string() || key.is_number()) || !maps.exists(services.youtube_connection)) return rt::kNoHandle;
  return object_at(maps, services.youtube_connection, key);
}

AccountReply::AccountReply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final || !status_is(services, reply, 200)) return;
  body_.emplace(services.runtime, reply);
  // The account is looked up only for a decoded body, so an account found here implies a readable
  // body.
  if (body_->decoded()) account_ = demand_account(services, reply.demand);
}

double since_2020(const YouTubeReplyServices& services) {
  const rt::MapStore& maps = services.runtime.maps();
  if (!maps.exists(services.global_variable)) return 0;
  return maps.find(services.global_variable, "since_2020").real();
}

void youtube_alert(const YouTubeReplyServices& services, std::string_view key) {
  services.alerts.scr_alert(core::src_lan_message(services.core, "Youtube", key));
}

net::ResultTarget demand_target(const YouTubeReplyServices& services, rt::Handle demand) {
  return net::result_target_of(services.runtime.maps(), demand);
}

void route_youtube_replies(net::HttpReplyRouter& router, YouTubeReplyServices services) {
  // This route sets handlers directly, without the polling's quota and removed-account rules.
  // Capturing `router` by reference is enough, since the route is used only during this call.
  route_youtube_replies([&router](std::string_view type, net::HttpReplyHandler handler) {
    router.set_handler(type, std::move(handler));
  }, std::move(services));
}

void route_youtube_replies(const YouTubeRoute& route, YouTubeReplyServices services) {
  using Handler = void (*)(const YouTubeReplyServices&, const net::HttpReply&);
  // A new reply type needs an entry here and in `kYouTubeDataReplyTypes`, which gives it the
  // polling rules.
  static constexpr std::pair<std::string_view, Handler> kHandlers[] = {
      {"youtube get chat", get_chat_reply},
      {"youtube ban", ban_reply},
      {"youtube sub status", sub_status_reply},
      {"youtube send message", send_message_reply},
      {"youtube change status", change_status_reply},
      {"youtube channel info", channel_info_reply},
      {"youtube category", category_reply},
      {"youtube broadcast list", broadcast_list_reply},
      {"youtube live stats", live_stats_reply},
      {"youtube new subs", new_subs_reply},
  };
  // One copy of the services for every handler, kept by the router.
  const auto shared = std::make_shared<const YouTubeReplyServices>(std::move(services));
  for (const auto& entry : kHandlers) {
    const auto handler = entry.second;
    route(entry.first, [shared, handler](const net::HttpReply& reply) { handler(*shared, reply); });
  }
}

}  // namespace integrations::youtube
