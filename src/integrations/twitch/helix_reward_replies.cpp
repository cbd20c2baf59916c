// The replies about channel-point rewards: the two lists, a created or
// edited reward, the id a "Twitch: Create Reward" command asked for, and a
// redemption's new status. A reward is found by its id, never by where it
// stands in a list.
#include <cstddef>

#include "integrations/twitch/helix_replies.h"
#include "integrations/twitch/helix_reply_reading.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

bool window_shows(const HelixReplyServices& services, const net::HttpReply& reply) {
  const ChannelPointsWindowState& window = services.channel_points_window;
  return window.open && window.user_id == demand_text(services, reply.demand, "user_id");
}

// A later list takes the place of the one the window had: that one is
// freed, the window holds only one list per slot.
void replace_window_list(const HelixReplyServices& services, double& slot, const net::HttpReply& reply) {
  rt::MapStore& maps = services.runtime.maps();
  if (slot >= 0 && maps.exists(static_cast<rt::Handle>(slot))) maps.destroy(static_cast<rt::Handle>(slot));
  DecodedReply body(services.runtime, reply);
  slot = body.decoded() ? static_cast<double>(body.release()) : ChannelPointsWindowState::kNoList;
}

// The "data" list of the window's loaded list of all rewards, or kNoHandle.
rt::Handle window_rewards(const HelixReplyServices& services) {
  const ChannelPointsWindowState& window = services.channel_points_window;
  rt::MapStore& maps = services.runtime.maps();
  if (!window.open || window.whole_map < 0) return rt::kNoHandle;
  const auto whole = static_cast<rt::Handle>(window.whole_map);
  if (!maps.exists(whole) || !maps.is_list(whole, "data")) return rt::kNoHandle;
  return maps.find(whole, "data").handle();
}

}  // namespace

void channel_point_list_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsGetFailed");
  if (window_shows(services, reply)) replace_window_list(services, services.channel_points_window.whole_map, reply);

  rt::MapStore& maps = services.runtime.maps();
  const rt::Handle connection = services.twitch_connection;
  if (!maps.exists(connection)) return;
  const std::string user_id = demand_text(services, reply.demand, "user_id");
  if (!maps.is_map(connection, user_id)) return;
  const rt::Handle account = maps.find(connection, user_id).handle();
  maps.remove(account, "channel_points");
  DecodedReply body(services.runtime, reply);
  if (body.decoded()) maps.set_map(account, "channel_points", body.release());
}

void own_channel_point_list_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsGetFailedYours");
  if (window_shows(services, reply))
    replace_window_list(services, services.channel_points_window.own_whole_map, reply);
}

void create_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsCreateFailed");
  const DecodedReply body(services.runtime, reply);
  if (body.first_record() == rt::kNoHandle) return;
  const rt::Handle rewards = window_rewards(services);
  if (rewards == rt::kNoHandle) return;
  rt::ListStore& lists = services.runtime.lists();
  const rt::Handle created = lists.take(body.data_list(), 0);
  services.runtime.maps().set(created, "owned", rt::Value::boolean(1));
  lists.insert(rewards, 0, rt::Value(static_cast<double>(created)));
  lists.mark_map(rewards, 0);
}

void edit_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsEditFailed");
  const DecodedReply body(services.runtime, reply);
  const rt::Handle edited = body.first_record();
  if (edited == rt::kNoHandle) return;
  const rt::Handle rewards = window_rewards(services);
  if (rewards == rt::kNoHandle) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();
  const rt::Value id = plain_field(services, edited, "id");
  if (id.is_undefined()) return;
  const std::size_t count = lists.size(rewards);
  for (std::size_t at = 0; at < count; ++at) {
    const auto position = static_cast<std::ptrdiff_t>(at);
    if (!lists.is_map(rewards, position)) continue;
    const rt::Handle old = lists.get(rewards, position).handle();
    if (!(plain_field(services, old, "id") == id)) continue;
    if (maps.has(old, "owned")) maps.set(edited, "owned", maps.find(old, "owned"));
    lists.remove(rewards, position);  // frees the old reward
    lists.insert(rewards, position, rt::Value(static_cast<double>(lists.take(body.data_list(), 0))));
    lists.mark_map(rewards, position);
    return;
  }
}

void create_reward_command_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  const net::ResultTarget target = demand_target(services, reply.demand);
  if (!services.runtime.maps().exists(target.object)) return;
  // Whatever came back, the lists are asked for again, so they show the
  // new reward or what is really there.
  if (services.refresh_rewards) services.refresh_rewards(demand_text(services, reply.demand, "user_id"));
  rt::Value id{std::string()};
  if (status_is(services, reply, 200)) {
    const DecodedReply body(services.runtime, reply);
    if (!body.decoded()) return;
    if (const rt::Handle created = body.first_record(); created != rt::kNoHandle)
      id = plain_field(services, created, "id");
  }
  (void)net::scr_deliver_result(services.runtime, target, id, net::DeliverMode::Plain);
}

void update_redemption_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (reply.final && !status_is(services, reply, 200)) alert(services, "redeemFailed");
}

}  // namespace integrations::twitch
