// The replies of Twitch's Helix web API, one handler per demand type, set
// in the program's HTTP reply router. Each reads the reply's status and
// body and the keys its requester left in the demand, and writes the
// variable a command named, the channel's cached reward list, the channel
// points window's lists, or a toast. Bodies come from the network: every
// field is looked for, never assumed, and a plain number in the body is
// never taken for a container.
//
// Families: rewards ("Channel Point List", "MY Channel Point List", "Create
// Channel Points", "Edit Channel Points", "Delete Channel Points", "Create Reward Command", "Update
// Redemption"); polls and predictions ("get poll id", "get prediction id",
// "get prediction outcome", "End Poll", "End Prediction"); channel ("Create
// Clip", "Marker Check", "get game id for status", "Change Status"); users
// ("Get User Info", "Get Sub Count", "Twitch Follower"). "Change Status" and
// "Twitch Follower" do nothing beyond the router's own steps.
#pragma once

#include <functional>
#include <string>

#include "integrations/twitch/helix.h"
#include "integrations/twitch/reward_windows.h"
#include "net/http/http_router.h"
#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}  // namespace core
namespace rt {
class Runtime;
}

namespace integrations::twitch {

struct HelixReplyServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  core::CoreState& core;
  // `twitch_connection`: broadcaster id -> twitch_account.
  const rt::Handle& twitch_connection;
  // The open channel points windows, told of their broadcaster's rewards.
  RewardWindows& reward_windows;
  // Asks again for both reward lists of the broadcaster (all, and those the
  // program may manage).
  std::function<void(const std::string& user_id)> refresh_rewards;
  // Changes the broadcaster's title, game and language; an empty text is
  // left as it is.
  std::function<void(const std::string& user_id, const std::string& title, const std::string& game_id,
                     const std::string& language)>
      change_status;
};

// Each handler of the four families; final replies only.
void channel_point_list_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void own_channel_point_list_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void create_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void edit_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void delete_channel_points_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void create_reward_command_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void update_redemption_reply(const HelixReplyServices& services, const net::HttpReply& reply);

void latest_id_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void prediction_outcome_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void end_poll_reply(const HelixReplyServices& services, const net::HttpReply& reply);

void create_clip_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void marker_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void game_for_status_reply(const HelixReplyServices& services, const net::HttpReply& reply);

void user_info_reply(const HelixReplyServices& services, const net::HttpReply& reply);
void sub_count_reply(const HelixReplyServices& services, const net::HttpReply& reply);

// Sets every handler above in the router, through the Helix frame, whose
// rule for a refused token comes first.
void route_helix_replies(net::HttpReplyRouter& router, Helix& helix, HelixReplyServices services);

}  // namespace integrations::twitch
