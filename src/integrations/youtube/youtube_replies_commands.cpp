// The replies to the requests of the YouTube commands and of the YouTube
// window's chat menu: a ban's id and a subscription's existence go to the
// variable the command named, a posted message's id is remembered so that
// the chat does not fire for it, and a change of status is told.
#include "integrations/youtube/youtube_reply_reading.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

void ban_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return youtube_alert(services, "failedToBan");
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  // The ban's id is what "YouTube: Unban User" takes.
  const rt::Value ban_id = plain(services.runtime.maps(), body.map(), "id");
  if (ban_id.is_undefined()) return;
  (void)net::scr_deliver_result(services.runtime, demand_target(services, reply.demand), ban_id,
                                net::DeliverMode::Plain);
}

void sub_status_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  bool subscribed = false;
  if (status_is(services, reply, 200)) {
    const DecodedBody body(services.runtime, reply);
    if (!body.decoded()) return;
    const rt::MapStore& maps = services.runtime.maps();
    const rt::Handle page_info = object_at(maps, body.map(), "pageInfo");
    double total = 0;
    subscribed = page_info != rt::kNoHandle && reply_number(plain(maps, page_info, "totalResults"), total) && total >= 1;
  }
  (void)net::scr_deliver_result(services.runtime, demand_target(services, reply.demand), rt::Value(subscribed),
                                net::DeliverMode::Plain);
}

void send_message_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final || !status_is(services, reply, 200)) return;
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  rt::MapStore& maps = services.runtime.maps();
  const std::string message_id = reply_text(plain(maps, body.map(), "id"));
  if (!message_id.empty() && maps.exists(services.youtube_message_sent))
    maps.set(services.youtube_message_sent, message_id, 1);
}

void change_status_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  youtube_alert(services, status_is(services, reply, 200) ? "statusChanged" : "statusNotChanged");
}

}  // namespace integrations::youtube
