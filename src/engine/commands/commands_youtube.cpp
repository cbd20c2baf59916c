// The YouTube commands: a chat message, the broadcast's title, description
// and category, bans and their lifting, a user's subscription, and the
// channel's figures that the polling keeps. Each request goes out at once and
// the run goes on; a command that asks for a value names the variable the
// reply is written to when it comes.
#include <cmath>
#include <string>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/result_target.h"
#include "engine/commands/youtube_api_for_runs.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;
namespace keys = command_keys;

// The first linked channel whose title is the expanded "b0" (exact); with
// `live_only`, the first such channel that is live. Undefined when none is.
rt::Value youtube_account(CommandCall& call, const RunYouTubeApi& api, bool live_only) {
  const rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle accounts = api.accounts();
  if (!maps.exists(accounts)) return {};
  const std::string name = call.args.text(keys::b0);
  for (const rt::MapStore::Item item : maps.items(accounts)) {
    if (item.mark != rt::Mark::Map) continue;
    const rt::Handle account = item.value.handle();
    const rt::Value title = maps.find(account, "display_name");
    if (!title.is_string() || title.string() != name) continue;
    if (live_only && !maps.find(account, "online").truthy()) continue;
    return item.key;
  }
  return {};
}

// A chatter's channel: the one most recently seen under that display name
// in the chat, else the text itself taken as a channel id.
std::string chatter_channel(CommandCall& call, const RunYouTubeApi& api, const std::string& user) {
  const rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle users = api.chat_users();
  if (!maps.exists(users) || !maps.is_map(users, user)) return user;
  std::string channel = user;
  double latest = -INFINITY;
  for (const rt::MapStore::Item item : maps.items(maps.find(users, user).handle())) {
    if (!item.key.is_string() || !item.value.is_number() || !(item.value.real() > latest)) continue;
    latest = item.value.real();
    channel = item.key.string();
  }
  return channel;
}

rt::Value account_field(CommandCall& call, RunYouTubeApi& api, const rt::Value& account, const char* key) {
  const rt::MapStore& maps = call.services.runtime.maps();
  return maps.find(maps.find(api.accounts(), account).handle(), key);
}

CommandResult send_chat_message(CommandCall& call) {
  RunYouTubeApi* api = call.services.youtube_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = youtube_account(call, *api, true);
  if (!account.is_undefined())
    api->send_message(account, account_field(call, *api, account, "chat_ID"), call.args.text(keys::b1));
  return CommandResult::go_on();
}

CommandResult change_status(CommandCall& call) {
  RunYouTubeApi* api = call.services.youtube_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = youtube_account(call, *api, true);
  if (!account.is_undefined())
    api->change_status(account, call.args.text(keys::b1), call.args.text(keys::b3), call.args.text(keys::b2));
  return CommandResult::go_on();
}

CommandResult ban_user(CommandCall& call) {
  RunYouTubeApi* api = call.services.youtube_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = youtube_account(call, *api, true);
  if (account.is_undefined()) return CommandResult::go_on();
  const std::string user = call.args.text(keys::b1);
  if (user.empty()) return CommandResult::go_on();
  // The ban's kind is the stored choice, never expanded.
  const rt::Value ban_type = call.args.raw(keys::b2);
  const rt::Handle demand = api->ban(account, ban_type.is_string() ? ban_type.string() : ban_type.to_text(),
                                     call.args.number(keys::b3), chatter_channel(call, *api, user));
  if (demand != rt::kNoHandle) add_result_target(call, demand, keys::b4);
  return CommandResult::go_on();
}

CommandResult unban_user(CommandCall& call) {
  RunYouTubeApi* api = call.services.youtube_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = youtube_account(call, *api, true);
  if (!account.is_undefined()) api->unban(account, call.args.text(keys::b1));
  return CommandResult::go_on();
}

CommandResult user_subscription_status(CommandCall& call) {
  RunYouTubeApi* api = call.services.youtube_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = youtube_account(call, *api, false);
  if (account.is_undefined()) return CommandResult::go_on();
  const std::string user = call.args.text(keys::b1);
  if (user.empty()) return CommandResult::go_on();
  const rt::Handle demand = api->sub_status(account, chatter_channel(call, *api, user));
  if (demand != rt::kNoHandle) add_result_target(call, demand, keys::b2);
  return CommandResult::go_on();
}

// The figure "Get Stats" writes for each "Type". "Channel Video Count" (5)
// gives the view count and "Channel Views" (7) the video count: decks made
// with other installations rely on that pairing, so it stays.
rt::Value youtube_stat(CommandCall& call, RunYouTubeApi& api, const rt::Value& account, const rt::Value& type) {
  static constexpr const char* kFields[] = {"live_viewers",     "live_totalviews", "live_likes",
                                            "live_dislikes",    nullptr,           "view_count",
                                            "subscriber_count", "video_count",     "picture_url"};
  if (!type.is_number()) return {};
  const double choice = type.real();
  const double whole = std::round(choice);
  if (std::fabs(choice - whole) > 0.00001 || whole < 0 || whole > 8) return {};
  const auto index = static_cast<std::size_t>(whole);
  if (kFields[index] == nullptr) return account;
  return account_field(call, api, account, kFields[index]);
}

CommandResult get_stats(CommandCall& call) {
  rt::Value result;
  if (RunYouTubeApi* api = call.services.youtube_api) {
    const rt::Value account = youtube_account(call, *api, false);
    if (!account.is_undefined()) result = youtube_stat(call, *api, account, call.args.raw(keys::v0));
  }
  (void)scr_set_variable(call_scope(call), call.args.text(keys::b1), result);
  return CommandResult::go_on();
}

}  // namespace

void register_youtube_commands(CommandRegistry& registry) {
  constexpr std::string_view kFamily = "YouTube";
  registry.add(CommandType::YouTubeSendChatMessage, send_chat_message, kFamily);
  registry.add(CommandType::YouTubeChangeStatus, change_status, kFamily);
  registry.add(CommandType::YouTubeBanUser, ban_user, kFamily);
  registry.add(CommandType::YouTubeUnbanUser, unban_user, kFamily);
  registry.add(CommandType::YouTubeUserSubscriptionStatus, user_subscription_status, kFamily);
  registry.add(CommandType::YouTubeGetStats, get_stats, kFamily);
}

}  // namespace engine
