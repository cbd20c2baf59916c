/*
 * Builds the request of each Helix call from its table row and sends it for a linked account. The
 * free builders only assemble text: the row gives method, path, scope and reply type, and the
 * builder adds the query and, where needed, a JSON body. The HelixCalls methods turn the account
 * value into key text, call the matching builder and pass the result to the Helix frame, which
 * does the scope check and the sending. A few of them test the link first or add a key to the
 * returned demand.
 */
#include "integrations/twitch/helix_calls.h"

#include "core/json/json_body.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "model/connections/twitch_account_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

// Copies the row's views into owned strings. The body stays unset, so a call without one needs
// nothing more; the others wrap the result in with_body.
HelixRequest request_of(const HelixCallRow& row, std::vector<std::pair<std::string, std::string>> query = {}) {
  HelixRequest request;
  request.method = row.method;
  request.path = row.path;
  request.scope = row.scope;
  request.reply_type = row.reply_type;
  request.query = std::move(query);
  return request;
}

// Takes both arguments by value and moves them on, so a freshly built request passes through
// without copying its strings.
HelixRequest with_body(HelixRequest request, std::string body) {
  request.body = std::move(body);
  return request;
}

// A JSON array of objects whose only member "title" holds each text.
std::string titles_array(const std::vector<std::string>& titles) {
  // The opening bracket alone has size 1, so the first object gets no comma before it. Titles "A"
  // and "B" give [{"title":"A"},{"title":"B"}], and an empty list gives [].
  std::string array = "[";
  for (const std::string& title : titles) {
    if (array.size() > 1) array += ',';
    array += core::JsonBody().text("title", title).object();
  }
  return array + "]";
}

}  // namespace

// ---- Users, followers and subscriptions ----

HelixRequest get_user_info_request(const std::string& login, const std::string& id) {
  // The login wins when both are given, and just one of the two parameters is sent. With an empty
  // login the id is sent even if it is empty too.
  return request_of(helix_calls::kGetUserInfo, {login.empty() ? std::pair{"id", id} : std::pair{"login", login}});
}

HelixRequest get_substatus_request(const std::string& key, const std::string& user_id) {
  HelixRequest request = request_of(helix_calls::kGetSubStatus, {{"broadcaster_id", key}});
  // Without a user id the parameter is left out altogether rather than sent empty, so the call is
  // not narrowed to one user.
  if (!user_id.empty()) request.query.emplace_back("user_id", user_id);
  return request;
}

HelixRequest follower_request(const std::string& key) { return request_of(helix_calls::kFollower, {{"to_id", key}}); }

// ---- Channel ----

HelixRequest get_streaminfo_request(const std::string& login) {
  return request_of(helix_calls::kGetStreamInfo, {{"user_login", login}});
}

HelixRequest get_channelinfo_request(const std::string& broadcaster_id) {
  return request_of(helix_calls::kGetChannelInfo, {{"broadcaster_id", broadcaster_id}});
}

HelixRequest get_gameid_request(const std::string& name) {
  return request_of(helix_calls::kGetGameId, {{"name", name}});
}

HelixRequest change_status_request(const std::string& key, const std::string& title, const std::string& game_id,
                                   const std::string& language) {
  // An empty text means "leave this as it is": its member is omitted, so the PATCH does not touch
  // that property. With only the title "Hi" given, the body holds just "title".
  core::JsonBody body;
  if (!game_id.empty()) body.text("game_id", game_id);
  if (!title.empty()) body.text("title", title);
  if (!language.empty()) body.text("broadcaster_language", language);
  return with_body(request_of(helix_calls::kChangeStatus, {{"broadcaster_id", key}}), body.object());
}

HelixRequest create_marker_request(const std::string& key, const std::string& description) {
  core::JsonBody body;
  // This call names the broadcaster in the body, as "user_id", and has no query.
  body.text("user_id", key);
  if (!description.empty()) body.text("description", description);
  return with_body(request_of(helix_calls::kCreateMarker), body.object());
}

HelixRequest create_clip_request(const std::string& key) {
  return request_of(helix_calls::kCreateClip, {{"broadcaster_id", key}});
}

// ---- Polls and predictions ----

HelixRequest poll_result_request(const HelixCallRow& row, const std::string& key, const std::string& id) {
  // Asks for the poll or prediction with this id, or with an empty id for a single entry through
  // "first=1". One builder serves both families because their rows differ only in path, scope and
  // name, not in the query.
  return request_of(row, {{"broadcaster_id", key}, id.empty() ? std::pair{"first", "1"} : std::pair{"id", id}});
}

HelixRequest create_poll_request(const std::string& key, const engine::TwitchPollRequest& poll) {
  core::JsonBody body;
  body.text("broadcaster_id", key).text("title", poll.title).value("duration", poll.duration);
  std::vector<std::string> choices;
  for (const std::string& choice : poll.choices) {
    // The list ends at the first empty choice, not just skipping it: "A", "", "C" sends only "A".
    // At most five choices are taken.
    if (choice.empty() || choices.size() == 5) break;
    choices.push_back(choice);
  }
  // With no usable choice the member is left out instead of being sent as an empty array.
  if (!choices.empty()) body.raw("choices", titles_array(choices));
  // Paid voting is switched on only by a number above 0. For 0, an unset value or a text, both
  // members are omitted, so the flag never goes out without its price.
  if (poll.points_per_vote.is_number() && poll.points_per_vote.real() > 0)
    body.boolean("channel_points_voting_enabled", true).value("channel_points_per_vote", poll.points_per_vote);
  if (poll.bits_per_vote.is_number() && poll.bits_per_vote.real() > 0)
    body.boolean("bits_voting_enabled", true).value("bits_per_vote", poll.bits_per_vote);
  return with_body(request_of(helix_calls::kCreatePoll), body.object());
}

HelixRequest end_poll_request(const std::string& key, const std::string& poll_id, const std::string& status) {
  return with_body(request_of(helix_calls::kEndPoll),
                   core::JsonBody().text("broadcaster_id", key).text("id", poll_id).text("status", status).object());
}

HelixRequest create_prediction_request(const std::string& key, const std::string& title,
                                       const std::vector<std::string>& outcomes, const rt::Value& window) {
  core::JsonBody body;
  body.text("broadcaster_id", key).text("title", title);
  // A number above 0.5 is sent as given; 0, an unset value or a text falls back to 120.
  if (window.is_number() && window.real() > 0.5)
    body.value("prediction_window", window);
  else
    body.number("prediction_window", 120);
  // The outcomes go out as they come: unlike the poll's choices, they are neither cut at an empty
  // text nor limited in number here.
  body.raw("outcomes", titles_array(outcomes));
  return with_body(request_of(helix_calls::kCreatePrediction), body.object());
}

HelixRequest end_prediction_request(const std::string& key, const std::string& prediction_id,
                                    const std::string& status, const std::string& winning_outcome_id) {
  core::JsonBody body;
  body.text("broadcaster_id", key).text("id", prediction_id).text("status", status);
  // Only the exact status "RESOLVED" carries a winner. For any other status the id passed in is
  // ignored, so a caller may leave it empty.
  if (status == "RESOLVED") body.text("winning_outcome_id", winning_outcome_id);
  return with_body(request_of(helix_calls::kEndPrediction), body.object());
}

// ---- Rewards and redemptions ----

HelixRequest rewards_request(const HelixCallRow& row, const std::string& key) {
  HelixRequest request = request_of(row, {{"broadcaster_id", key}});
  // Compares addresses, not contents, so the caller must pass the table's own kGetOwnRewards and
  // not a copy of it. The row is an inline constant, which has one address in the whole program.
  if (&row == &helix_calls::kGetOwnRewards) request.query.emplace_back("only_manageable_rewards", "true");
  return request;
}

HelixRequest create_reward_request(const std::string& key, const std::string& reward) {
  // The reward is already JSON text and becomes the body unchanged; nothing here checks or escapes
  // it.
  return with_body(request_of(helix_calls::kCreateReward, {{"broadcaster_id", key}}), reward);
}

HelixRequest edit_reward_request(const std::string& key, const std::string& reward_id, const std::string& reward) {
  return with_body(request_of(helix_calls::kEditReward, {{"broadcaster_id", key}, {"id", reward_id}}), reward);
}

HelixRequest delete_reward_request(const std::string& key, const std::string& reward_id) {
  return request_of(helix_calls::kDeleteReward, {{"broadcaster_id", key}, {"id", reward_id}});
}

HelixRequest update_redemption_request(const std::string& key, const std::string& reward_id,
                                       const std::string& redemption_id, const std::string& status) {
  // Three ids pick the redemption in the query, and the body carries nothing but its new status.
  return with_body(request_of(helix_calls::kUpdateRedemption,
                              {{"broadcaster_id", key}, {"reward_id", reward_id}, {"id", redemption_id}}),
                   core::JsonBody().text("status", status).object());
}

// ---- The face of the commands ----

bool HelixCalls::linked(const rt::Value& account) const {
  // The same test that Helix::send makes, so an account that passes here is not turned down there
  // for lack of a link.
  const rt::MapStore& maps = runtime_.maps();
  return maps.exists(twitch_connection_) && maps.is_map(twitch_connection_, account_key_text(account));
}

rt::Handle HelixCalls::send(const rt::Value& account, const HelixRequest& request) {
  // Before the frame exists this returns kNoHandle without an alert, so callers can treat it like
  // any call that was not sent.
  return helix_ ? helix_->send(account, request) : rt::kNoHandle;
}

rt::Value HelixCalls::first_account() const {
  if (!runtime_.maps().exists(twitch_connection_)) return {};
  return runtime_.maps().first(twitch_connection_);
}

rt::Value HelixCalls::account_key(const std::string& login) const {
  const rt::MapStore& maps = runtime_.maps();
  // An empty login ends the search at once, so it can never match an account whose stored login is
  // empty.
  if (login.empty() || !maps.exists(twitch_connection_)) return {};
  // Folds only A to Z, independent of the locale; other bytes are compared as they stand.
  // "SomeName" and "somename" become equal.
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  const std::string wanted = lower(login);
  for (const auto& item : maps.items(twitch_connection_)) {
    // Entries that are not maps are passed over, because the handle read below is used as an
    // account map.
    if (!maps.is_map(twitch_connection_, item.key)) continue;
    const rt::Value account_login = maps.find(item.value.handle(), model::twitch_account_keys::login);
    // The first match in map order wins. The key is returned in the form the map holds it.
    if (account_login.is_string() && lower(account_login.string()) == wanted) return item.key;
  }
  return {};
}

rt::Handle HelixCalls::get_user_info(const rt::Value& account, const std::string& login, const std::string& id) {
  // The account only lends its token here; the user asked about comes from the login or id and may
  // be someone else.
  return send(account, get_user_info_request(login, id));
}
rt::Handle HelixCalls::get_substatus(const rt::Value& account, const std::string& user_id) {
  // The key text is used twice, as the broadcaster in the request and, inside send, to find the
  // token, so both name the same account.
  return send(account, get_substatus_request(account_key_text(account), user_id));
}
rt::Handle HelixCalls::follower(const rt::Value& account) {
  return send(account, follower_request(account_key_text(account)));
}
rt::Handle HelixCalls::get_streaminfo(const rt::Value& account, const std::string& login) {
  return send(account, get_streaminfo_request(login));
}
rt::Handle HelixCalls::get_channelinfo(const rt::Value& account, const std::string& broadcaster_id) {
  return send(account, get_channelinfo_request(broadcaster_id));
}
rt::Handle HelixCalls::get_gameid(const rt::Value& account, const std::string& name) {
  return send(account, get_gameid_request(name));
}
rt::Handle HelixCalls::change_status(const rt::Value& account, const std::string& title, const std::string& game_id,
                                     const std::string& language) {
  return send(account, change_status_request(account_key_text(account), title, game_id, language));
}
rt::Handle HelixCalls::create_marker(const rt::Value& account, const std::string& description) {
  return send(account, create_marker_request(account_key_text(account), description));
}
rt::Handle HelixCalls::create_clip(const rt::Value& account) {
  return send(account, create_clip_request(account_key_text(account)));
}
rt::Handle HelixCalls::get_poll_result(const rt::Value& account, const std::string& poll_id) {
  return send(account, poll_result_request(helix_calls::kGetPollResult, account_key_text(account), poll_id));
}
rt::Handle HelixCalls::get_prediction_result(const rt::Value& account, const std::string& prediction_id) {
  return send(account,
                     poll_result_request(helix_calls::kGetPredictionResult, account_key_text(account), prediction_id));
}
rt::Handle HelixCalls::create_poll(const rt::Value& account, const engine::TwitchPollRequest& poll) {
  // Checked before sending so that the user sees the poll's own message. Returning here also keeps
  // send from raising its general alert on top of it.
  if (!linked(account)) {
    alerts_.scr_alert(core::src_lan_message(core_, "Twitch", "pollBroadcasterFail"));
    return rt::kNoHandle;
  }
  return send(account, create_poll_request(account_key_text(account), poll));
}
rt::Handle HelixCalls::end_poll(const rt::Value& account, const std::string& poll_id, const std::string& status) {
  // Ends quietly for an unlinked account, where send would have alerted the user.
  if (!linked(account)) return rt::kNoHandle;
  return send(account, end_poll_request(account_key_text(account), poll_id, status));
}
rt::Handle HelixCalls::create_prediction(const rt::Value& account, const std::string& title,
                                         const std::vector<std::string>& outcomes, const rt::Value& window) {
  if (!linked(account)) {
    alerts_.scr_alert(core::src_lan_message(core_, "Twitch", "predictionBroadcasterFail"));
    return rt::kNoHandle;
  }
  return send(account, create_prediction_request(account_key_text(account), title, outcomes, window));
}
rt::Handle HelixCalls::end_prediction(const rt::Value& account, const std::string& prediction_id,
                                      const std::string& status, const std::string& winning_outcome_id) {
  // No link test of its own: for an unlinked account the alert comes from send.
  return send(account,
                     end_prediction_request(account_key_text(account), prediction_id, status, winning_outcome_id));
}
rt::Handle HelixCalls::create_reward(const rt::Value& account, const std::string& reward) {
  return send(account, create_reward_request(account_key_text(account), reward));
}
rt::Handle HelixCalls::edit_reward(const rt::Value& account, const std::string& reward_id, const std::string& reward) {
  const rt::Handle demand = send(account, edit_reward_request(account_key_text(account), reward_id, reward));
  // The request does not leave its reward id in the demand, so it is added here for whoever
  // handles the reply. It must be set before the reply can arrive, hence directly after send.
  if (demand != rt::kNoHandle) runtime_.maps().set(demand, "redeem_id", reward_id);
  return demand;
}
void HelixCalls::delete_reward(const rt::Value& account, const std::string& reward_id) {
  const rt::Handle demand = send(account, delete_reward_request(account_key_text(account), reward_id));
  // The demand is not handed back to the caller, so the reward id has to be stored here.
  if (demand != rt::kNoHandle) runtime_.maps().set(demand, "redeem_id", reward_id);
}
void HelixCalls::update_redemption(const rt::Value& account, const std::string& reward_id,
                                   const std::string& redemption_id, const std::string& status) {
  (void)send(account, update_redemption_request(account_key_text(account), reward_id, redemption_id, status));
}
bool HelixCalls::get_rewards(const rt::Value& account, bool also_own) {
  const std::string key = account_key_text(account);
  // Both lists need the same scope and account, so when the first call is refused the second is
  // not tried and the user is not alerted twice.
  if (send(account, rewards_request(helix_calls::kGetRewards, key)) == rt::kNoHandle) return false;
  // A failure of this second call is not reported; the result speaks only for the full list.
  if (also_own) (void)send(account, rewards_request(helix_calls::kGetOwnRewards, key));
  return true;
}

}  // namespace integrations::twitch
