// The replies about channel-point rewards: the two lists, a created, edited
// or deleted reward, the id a "Twitch: Create Reward" command asked for, and
// a redemption's new status. The open channel points windows of the
// broadcaster get their own copies; where a reward goes in their list is
// theirs to decide, by its id.
#include <cstddef>

#include "integrations/twitch/helix_names.h"
#include "integrations/twitch/helix_replies.h"
#include "integrations/twitch/helix_reply_reading.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

// What the reply is about, for each open window of its broadcaster: a copy
// of `record` of its own (kNoHandle stays kNoHandle).
template <class Tell>
void tell_windows(const HelixReplyServices& services, const net::HttpReply& reply, rt::Handle record, Tell tell) {
  rt::MapStore& maps = services.runtime.maps();
  for (RewardWindow* window : services.reward_windows.showing(demand_text(services, reply.demand, "user_id")))
    tell(*window, record == rt::kNoHandle ? rt::kNoHandle : maps.deep_copy(record));
}

void list_reply(const HelixReplyServices& services, const net::HttpReply& reply, RewardListKind kind) {
  const DecodedReply body(services.runtime, reply);
  if (body.decoded()) clean_reward_titles(services.runtime, body.map());
  tell_windows(services, reply, body.decoded() ? body.map() : rt::kNoHandle,
               [kind](RewardWindow& window, rt::Handle list) { window.list_arrived(kind, list); });
}

}  // namespace

void channel_point_list_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsGetFailed");
  list_reply(services, reply, RewardListKind::All);

  rt::MapStore& maps = services.runtime.maps();
  const rt::Handle connection = services.twitch_connection;
  if (!maps.exists(connection)) return;
  const std::string user_id = demand_text(services, reply.demand, "user_id");
  if (!maps.is_map(connection, user_id)) return;
  const rt::Handle account = maps.find(connection, user_id).handle();
  maps.remove(account, "channel_points");
  DecodedReply body(services.runtime, reply);
  if (!body.decoded()) return;
  clean_reward_titles(services.runtime, body.map());
  maps.set_map(account, "channel_points", body.release());
}

void own_channel_point_list_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsGetFailedYours");
  list_reply(services, reply, RewardListKind::Manageable);
}

void create_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsCreateFailed");
  const DecodedReply body(services.runtime, reply);
  if (body.first_record() == rt::kNoHandle) return;
  clean_reward_titles(services.runtime, body.map());
  tell_windows(services, reply, body.first_record(),
               [](RewardWindow& window, rt::Handle reward) { window.reward_created(reward); });
}

void edit_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "channelPointsEditFailed");
  const DecodedReply body(services.runtime, reply);
  const rt::Handle edited = body.first_record();
  if (edited == rt::kNoHandle || plain_field(services, edited, "id").is_undefined()) return;
  clean_reward_titles(services.runtime, body.map());
  tell_windows(services, reply, edited, [](RewardWindow& window, rt::Handle reward) { window.reward_edited(reward); });
}

void delete_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  // Twitch answers a deletion with 204 and no body; anything else left the
  // reward where it was.
  if (!status_is(services, reply, 204)) return alert(services, "channelPointsDeleteFailed");
  const std::string id = demand_text(services, reply.demand, "redeem_id");
  for (RewardWindow* window : services.reward_windows.showing(demand_text(services, reply.demand, "user_id")))
    window->reward_deleted(id);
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
