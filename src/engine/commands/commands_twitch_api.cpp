// The Twitch web API commands: users, followers and subscriptions; the
// channel's status, markers and clips; polls and predictions; channel-point
// rewards and redemptions. Each sends one call and goes on at once; a
// command that asks for a value names the variable the reply is written to
// when it comes, in a later frame, if that variable still exists then.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_body.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/result_target.h"
#include "engine/commands/twitch_api_for_runs.h"
#include "engine/executor/conditions.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;
namespace keys = command_keys;

// The account named in "b0"; undefined, after telling the user (unless the
// name is empty), when no linked account has that login.
rt::Value named_account(CommandCall& call, RunTwitchApi& api) {
  // The login is looked up as typed; only the copy made for the alert is put in lower case.
  const std::string login = call.args.text(keys::b0);
  rt::Value account = api.account_key(login);
  // An empty name also yields undefined but raises no alert, so callers cannot tell the two cases
  // apart and simply end.
  if (account.is_undefined() && !login.empty()) {
    std::string lower = login;
    // Only A to Z are changed; bytes of other UTF-8 characters stay as they are.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    call.services.alerts.scr_alert("Account " + lower + " not found.");
  }
  // May be undefined, so each caller has to test it before making a call with it.
  return account;
}

// The run and command a "Get User Info" toast names.
void add_run_position(CommandCall& call, rt::Handle demand) {
  // Needs a real demand handle; finish_demand has ruled out kNoHandle before it comes here.
  rt::MapStore& maps = call.services.runtime.maps();
  maps.set(demand, "id", call.run.button_id);
  maps.set(demand, "pos", call.args.raw("pos"));
}

// A demand the command finishes: its reply type (empty: the call's own),
// the run's position when the reply may name it, and the result target.
void finish_demand(CommandCall& call, rt::Handle demand, std::string_view type, bool with_position,
                   std::string_view target) {
  // No handle means there is no demand to fill in, so callers can pass the result of an API call
  // straight in without testing it.
  if (demand == rt::kNoHandle) return;
  // The type is what marks which kind of reply this demand waits for. Passing an empty one keeps
  // what the API call set itself.
  if (!type.empty()) call.services.runtime.maps().set(demand, "type", std::string(type));
  if (with_position) add_run_position(call, demand);
  // Ties the demand to the variable named in the `target` box, so that the reply has somewhere to
  // go.
  add_result_target(call, demand, target);
}

// ---- Users, followers and subscriptions; stream, channel and game ----

CommandResult get_user_info(CommandCall& call) {
  // The API service is optional. Every handler here tests the pointer first and lets the run go on
  // when it is null.
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  // This command has no box for an account, so the first linked one makes the call; with none
  // linked it ends without an alert.
  const rt::Value account = api->first_account();
  if (account.is_undefined()) return CommandResult::go_on();
  // The empty type leaves the demand's own in place, and the position is added for a toast about
  // this command.
  finish_demand(call, api->get_user_info(account, call.args.text(keys::b0), call.args.text(keys::b1)), "", true,
                keys::b2);
  return CommandResult::go_on();
}

// Game, channel and stream info go through the first linked account.
CommandResult get_lookup_info(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = api->first_account();
  if (account.is_undefined()) return CommandResult::go_on();
  const std::string value = call.args.text(keys::b0);
  // One handler is registered for three command types, so it reads its own type back from the
  // command's "cmd" field to choose the call.
  const auto type = static_cast<CommandType>(call.args.raw("cmd").real());
  // Game and channel are tested by name and everything else means stream info; a further type
  // registered for this handler would land there too.
  const rt::Handle demand = type == CommandType::TwitchGetGameInfo      ? api->get_gameid(account, value)
                            : type == CommandType::TwitchGetChannelInfo ? api->get_channelinfo(account, value)
                                                                        : api->get_streaminfo(account, value);
  // All three lookups get the same reply type, so their replies are handled alike whichever call
  // was made.
  finish_demand(call, demand, "Get User Info", true, keys::b1);
  return CommandResult::go_on();
}

CommandResult get_subscription_status(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  // Box order differs from call order: b2 goes into the request, while b1 names the variable for
  // the result.
  finish_demand(call, api->get_substatus(account, call.args.text(keys::b2)), "Get User Info", true, keys::b1);
  return CommandResult::go_on();
}

CommandResult get_count(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  // Serves both the follower and the subscriber count, told apart by the command's own type as in
  // get_lookup_info.
  const bool followers = static_cast<CommandType>(call.args.raw("cmd").real()) == CommandType::TwitchGetFollowerCount;
  // The subscriber count reuses the subscription call with an empty user. Both replies carry the
  // type "Get Sub Count", and no position is added.
  finish_demand(call, followers ? api->follower(account) : api->get_substatus(account, ""), "Get Sub Count", false,
                keys::b1);
  return CommandResult::go_on();
}

// ---- Channel status, markers and clips ----

CommandResult change_stream_status(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  // Looks the account up directly instead of through named_account, so a failure shows this
  // command's own message, and an empty name is reported too.
  const rt::Value account = api->account_key(call.args.text(keys::b0));
  if (account.is_undefined()) {
    call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "Twitch", "changeStatusFailed"));
    return CommandResult::go_on();
  }
  // The texts are evaluated now. On the path with a game they are used only when a later reply
  // arrives, and by then variables may have changed.
  const std::string title = call.args.text(keys::b1);
  const std::string game = call.args.text(keys::b2);
  const std::string language = call.args.text(keys::b3);
  // Without a game there is no id to find, so the change goes out at once with an empty game.
  if (game.empty()) {
    (void)api->change_status(account, title, "", language);
    return CommandResult::go_on();
  }
  // The game is looked up by name first; its reply sends the change.
  const rt::Handle demand = api->get_gameid(account, game);
  // No lookup was started, so there will be no reply to send the change, and the command ends
  // here.
  if (demand == rt::kNoHandle) return CommandResult::go_on();
  rt::MapStore& maps = call.services.runtime.maps();
  // The demand carries everything the second step needs: this type marks the reply as the first
  // half of a status change, and the entries below hold its content. No result variable is
  // attached.
  maps.set(demand, "type", "get game id for status");
  maps.set(demand, "user_id", account.to_text());
  maps.set(demand, "title", title);
  maps.set(demand, "game", game);
  maps.set(demand, "language", language);
  return CommandResult::go_on();
}

CommandResult create_marker(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // The returned handle is discarded, as this command has no variable to fill.
  if (!account.is_undefined()) (void)api->create_marker(account, call.args.text(keys::b1));
  return CommandResult::go_on();
}

CommandResult create_clip(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // The clip call keeps its own reply type; only the variable named in b1 is added to its demand.
  if (!account.is_undefined()) finish_demand(call, api->create_clip(account), "", false, keys::b1);
  return CommandResult::go_on();
}

// ---- Polls and predictions ----

CommandResult latest_poll_or_prediction_id(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  // Option 0 asks for the latest poll's id, 1 for the latest prediction's id, and 2 upward for one
  // outcome of the latest prediction.
  const double choice = call.args.option(keys::v0);
  if (choice == 0) {
    // The empty id stands for the latest one here, where poll_or_prediction_result passes the id
    // from its box.
    finish_demand(call, api->get_poll_result(account, ""), "get poll id", false, keys::b1);
    return CommandResult::go_on();
  }
  const rt::Handle demand = api->get_prediction_result(account, "");
  // finish_demand makes this test as well, but the outcome is written into the demand before that,
  // so it has to be checked here first.
  if (demand == rt::kNoHandle) return CommandResult::go_on();
  if (choice == 1) {
    finish_demand(call, demand, "get prediction id", false, keys::b1);
  } else {
    // Turns the option into an outcome index counted from 0: option 2 gives 0, option 3 gives 1.
    call.services.runtime.maps().set(demand, "outcome", choice - 2);
    finish_demand(call, demand, "get prediction outcome", false, keys::b1);
  }
  return CommandResult::go_on();
}

CommandResult poll_or_prediction_result(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  const std::string id = call.args.text(keys::b1);
  // A true v0 selects the prediction and a false one the poll; the same id box serves both.
  const rt::Handle demand = value_truth(call.args.raw(keys::v0)) ? api->get_prediction_result(account, id)
                                                                 : api->get_poll_result(account, id);
  // The result shares the reply type of the user lookups, and the position goes along with it.
  finish_demand(call, demand, "Get User Info", true, keys::b2);
  return CommandResult::go_on();
}

CommandResult create_poll(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  TwitchPollRequest poll;
  // All five boxes are added, empty ones included, so the request always holds five choices in box
  // order.
  for (std::string_view key : {keys::b2, keys::b3, keys::b4, keys::b5, keys::b6})
    poll.choices.push_back(call.args.text(key));
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  poll.title = call.args.text(keys::b1);
  // Duration and the two vote prices are passed as values, not texts, so the API call can still
  // tell a number from an empty box.
  poll.duration = call.args.value(keys::b7);
  poll.points_per_vote = call.args.value(keys::b8);
  poll.bits_per_vote = call.args.value(keys::b9);
  (void)api->create_poll(account, poll);
  return CommandResult::go_on();
}

CommandResult end_poll(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // b1 is taken as stored, without the evaluation that text() gives b2, and the call takes b2
  // before b1.
  if (!account.is_undefined())
    (void)api->end_poll(account, call.args.text(keys::b2), call.args.raw(keys::b1).to_text());
  return CommandResult::go_on();
}

CommandResult create_prediction_two_outcomes(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // Exactly two outcomes are passed, in box order and without a check for empty ones; the last
  // argument is the value of b4.
  if (!account.is_undefined())
    (void)api->create_prediction(account, call.args.text(keys::b1),
                                 {call.args.text(keys::b2), call.args.text(keys::b3)}, call.args.value(keys::b4));
  return CommandResult::go_on();
}

// Twitch takes at most ten outcomes.
constexpr std::size_t kMaxOutcomes = 10;

CommandResult create_prediction(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  rt::Runtime& runtime = call.services.runtime;
  // The name as written in the box, kept for the alerts; the lookup on the next line uses the
  // evaluated text.
  const std::string array_name = call.args.raw(keys::b2).to_text();
  const VariableTarget target = scr_prepare_variable(call_scope(call), call.args.text(keys::b2));
  // The container has to exist before it can be asked whether the key holds a list, hence the
  // order of the two tests.
  const bool holds_list = runtime.maps().exists(target.container) && runtime.maps().is_list(target.container, target.key);
  if (!holds_list) {
    // The order fills the placeholders of the message: array name, button, command name and
    // position.
    const rt::Value arguments[] = {rt::Value(array_name), call.run.button_id, rt::Value("Create Prediction"),
                                   call.args.raw("pos")};
    call.services.alerts.scr_alert(core::fill_placeholders(
        core::src_lan_message(call.services.core, "CommandsAlerts", "arrayInvalid"), arguments));
    return CommandResult::go_on();
  }
  // Only reached once the entry is known to hold a list, so its value can be read as a handle.
  const rt::Handle list = runtime.maps().find(target.container, target.key).handle();
  rt::ListStore& lists = runtime.lists();
  // Fewer than two elements cannot form a prediction. The user is told which array was too short,
  // and no call is made.
  if (lists.size(list) < 2) {
    call.services.alerts.scr_alert(
        core::src_lan_message(call.services.core, "Twitch", "oneOutcome", rt::Value(array_name)));
    return CommandResult::go_on();
  }
  std::vector<std::string> outcomes;
  // Takes elements from the front and stops at the limit: of a list of 12, elements 0 to 9 are
  // sent and the last two are left out without an alert.
  for (std::size_t i = 0; i < lists.size(list) && i < kMaxOutcomes; ++i)
    outcomes.push_back(lists.get(list, static_cast<std::ptrdiff_t>(i)).to_text());
  (void)api->create_prediction(account, call.args.text(keys::b1), outcomes, call.args.value(keys::b3));
  return CommandResult::go_on();
}

CommandResult end_prediction(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // As in end_poll, b1 is taken as stored while b2 and b3 are evaluated.
  if (!account.is_undefined())
    (void)api->end_prediction(account, call.args.text(keys::b2), call.args.raw(keys::b1).to_text(),
                              call.args.text(keys::b3));
  return CommandResult::go_on();
}

// ---- Channel-point rewards and redemptions ----

// "#rrggbb" of a colour number that holds red in its lowest byte.
std::string colour_text(const rt::Value& colour) {
  // Anything that is not a finite number counts as 0 and so gives "#000000"; this also keeps the
  // cast below from meeting NaN or infinity.
  const double number = colour.is_number() && std::isfinite(colour.real()) ? colour.real() : 0;
  const auto bits = static_cast<long long>(number);
  // Exactly enough for the hash sign, six digits and the terminator. Masking each part to 255
  // keeps it at two digits.
  char text[8];
  // Red is taken from the lowest byte and written first: 255 gives "#ff0000", and 0x336699 gives
  // "#996633". Bits above the third byte are ignored.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(bits & 255),
                static_cast<unsigned>((bits >> 8) & 255), static_cast<unsigned>((bits >> 16) & 255));
  return text;
}

CommandResult create_reward(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  core::JsonBody reward;
  // The body holds every field, unlike the edits below. Skipping the request queue is fixed to
  // false at creation; extra_edit_reward is the command that can switch it on.
  reward.text("title", call.args.text(keys::b1))
      .text("prompt", call.args.text(keys::b3))
      .value("cost", call.args.value(keys::b2))
      .text("background_color", colour_text(call.args.raw(keys::v0)))
      .boolean("is_user_input_required", value_truth(call.args.raw(keys::v1)))
      .boolean("should_redemptions_skip_request_queue", false)
      .boolean("is_enabled", value_truth(call.args.raw(keys::v2)));
  // The reply type is set to this command's own, and b4 names the variable for the result.
  finish_demand(call, api->create_reward(account, reward.object()), "Create Reward Command", false, keys::b4);
  return CommandResult::go_on();
}

CommandResult edit_reward(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  // Starts empty and gains only the fields the user wants changed; a field left out is not part of
  // the request. The call is made even if nothing was added.
  core::JsonBody reward;
  // An empty title box means the title is not to change, so it is left out instead of being sent
  // empty.
  if (const std::string title = call.args.text(keys::b2); !title.empty()) reward.text("title", title);
  // Only a number above 0 is sent; an empty box, a text or 0 leaves the cost out.
  if (const rt::Value cost = call.args.value(keys::b3); cost.is_number() && cost.real() > 0) reward.value("cost", cost);
  // Option 2 of both is "No Change".
  if (const double enabled = call.args.option(keys::v0); enabled != 2) reward.boolean("is_enabled", enabled > 0.5);
  // Option 0 sends false and 1 sends true. The test for 2 has to come first, since 2 would also
  // pass as above 0.5.
  if (const double paused = call.args.option(keys::v1); paused != 2) reward.boolean("is_paused", paused > 0.5);
  (void)api->edit_reward(account, call.args.text(keys::b1), reward.object());
  return CommandResult::go_on();
}

CommandResult extra_edit_reward(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  if (account.is_undefined()) return CommandResult::go_on();
  core::JsonBody reward;
  // Tests the box as written, not its evaluated text. A box that holds only a variable is
  // therefore sent even when that variable is empty, while a blank box leaves the prompt out.
  if (!call.args.raw(keys::b2).to_text().empty()) reward.text("prompt", call.args.text(keys::b2));
  // The colour and the two switches have no "leave as it is" choice, so each run of this command
  // sends all three.
  reward.text("background_color", colour_text(call.args.raw(keys::v0)))
      .boolean("is_user_input_required", value_truth(call.args.raw(keys::v1)))
      .boolean("should_redemptions_skip_request_queue", value_truth(call.args.raw(keys::v2)));
  // An empty box leaves the limit as it is; 0 switches it off.
  const struct {
    // `box` is where the limit is read from; `enabled` and `amount` are the two JSON fields it is
    // turned into.
    std::string_view box, enabled, amount;
  } limits[] = {{keys::b3, "is_global_cooldown_enabled", "global_cooldown_seconds"},
                {keys::b4, "is_max_per_user_per_stream_enabled", "max_per_user_per_stream"},
                {keys::b5, "is_max_per_stream_enabled", "max_per_stream"}};
  for (const auto& limit : limits) {
    const rt::Value amount = call.args.value(limit.box);
    // Undefined is the empty box; it must be told apart from 0, which goes on to switch the limit
    // off.
    if (amount.is_undefined()) continue;
    const bool on = value_truth(amount);
    reward.boolean(limit.enabled, on);
    // The amount is sent only with a limit that is on. 60 in b3 sends is_global_cooldown_enabled
    // as true and global_cooldown_seconds as 60; 0 sends just the first, as false.
    if (on) reward.value(limit.amount, amount);
  }
  (void)api->edit_reward(account, call.args.text(keys::b1), reward.object());
  return CommandResult::go_on();
}

CommandResult delete_reward(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // Nothing is kept from this call and no variable is attached, so the run learns nothing of its
  // outcome.
  if (!account.is_undefined()) api->delete_reward(account, call.args.text(keys::b1));
  return CommandResult::go_on();
}

CommandResult update_redemption_status(CommandCall& call) {
  RunTwitchApi* api = call.services.twitch_api;
  if (!api) return CommandResult::go_on();
  const rt::Value account = named_account(call, *api);
  // b1 and b2 are evaluated and b3 is taken as stored; as with the deletion, no result variable is
  // involved.
  if (!account.is_undefined())
    api->update_redemption(account, call.args.text(keys::b1), call.args.text(keys::b2),
                           call.args.raw(keys::b3).to_text());
  return CommandResult::go_on();
}

}  // namespace

// Several types share a handler: three lookups use get_lookup_info and two counts use get_count.
// Those handlers read the type from the command itself, so adding a type to them here also needs a
// branch there.
void register_twitch_api_commands(CommandRegistry& registry) {
  constexpr std::string_view kFamily = "Twitch API";
  registry.add(CommandType::TwitchGetUserInfo, get_user_info, kFamily);
  registry.add(CommandType::TwitchChangeStreamStatus, change_stream_status, kFamily);
  registry.add(CommandType::TwitchGetGameInfo, get_lookup_info, kFamily);
  registry.add(CommandType::TwitchGetChannelInfo, get_lookup_info, kFamily);
  registry.add(CommandType::TwitchGetStreamInfo, get_lookup_info, kFamily);
  registry.add(CommandType::TwitchGetSubscriptionStatus, get_subscription_status, kFamily);
  registry.add(CommandType::TwitchGetSubscriberCount, get_count, kFamily);
  registry.add(CommandType::TwitchGetFollowerCount, get_count, kFamily);
  registry.add(CommandType::TwitchCreateMarker, create_marker, kFamily);
  registry.add(CommandType::GetLatestPollPredictionId, latest_poll_or_prediction_id, kFamily);
  registry.add(CommandType::TwitchGetPollPredictionResult, poll_or_prediction_result, kFamily);
  registry.add(CommandType::TwitchCreateClip, create_clip, kFamily);
  registry.add(CommandType::TwitchCreatePoll, create_poll, kFamily);
  registry.add(CommandType::TwitchEndPoll, end_poll, kFamily);
  registry.add(CommandType::TwitchCreatePrediction2Outcomes, create_prediction_two_outcomes, kFamily);
  registry.add(CommandType::TwitchCreatePrediction, create_prediction, kFamily);
  registry.add(CommandType::TwitchEndPrediction, end_prediction, kFamily);
  registry.add(CommandType::TwitchCreateReward, create_reward, kFamily);
  registry.add(CommandType::TwitchEditReward, edit_reward, kFamily);
  registry.add(CommandType::TwitchExtraEditReward, extra_edit_reward, kFamily);
  registry.add(CommandType::TwitchDeleteReward, delete_reward, kFamily);
  registry.add(CommandType::TwitchUpdateRedemptionStatus, update_redemption_status, kFamily);
}

}  // namespace engine
