// Every Helix call the program makes, one table row each (method, path,
// scope, reply type), grouped by family, and the builders that add a
// call's query and body to its row. The Helix frame (helix.h) sends what a
// builder returns: it percent-encodes every query value and checks the
// scope first. HelixCalls is the face the Twitch commands and the reply
// handlers call.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/twitch_api_for_runs.h"
#include "integrations/twitch/helix.h"

namespace integrations::twitch {

// One fixed call description. The views point at string literals, so the table needs no set-up at
// run time; request_of makes the owned copies.
struct HelixCallRow {
  std::string_view method;
  // Starts with '/' and has no "/helix" in front, since Helix::url adds that.
  std::string_view path;
  std::string_view scope;  // empty: none is checked
  // The demand type; empty where the calling command sets it.
  std::string_view reply_type;
};

namespace helix_calls {
// ---- Users, followers and subscriptions ----
inline constexpr HelixCallRow kGetUserInfo{"GET", "/users", "user:read:email", "Get User Info"};
// With the reply type empty, send registers the demand with an empty "type". The caller has to set
// it on the returned demand before the reply arrives, or the reply cannot be told apart by type.
inline constexpr HelixCallRow kGetSubStatus{"GET", "/subscriptions", "channel:read:subscriptions", ""};
// The empty scope makes Helix::send skip the scope check, so only the link of the account is
// tested before the call goes out.
inline constexpr HelixCallRow kFollower{"GET", "/users/follows", "", ""};
// ---- Channel: streams, games, status, markers, clips ----
inline constexpr HelixCallRow kGetStreamInfo{"GET", "/streams", "", ""};
inline constexpr HelixCallRow kGetChannelInfo{"GET", "/channels", "", ""};
inline constexpr HelixCallRow kGetGameId{"GET", "/games", "", ""};
// Same path as kGetChannelInfo; the method alone turns the read into a change.
inline constexpr HelixCallRow kChangeStatus{"PATCH", "/channels", "", "Change Status"};
inline constexpr HelixCallRow kCreateMarker{"POST", "/streams/markers", "channel:manage:broadcast", "Marker Check"};
inline constexpr HelixCallRow kCreateClip{"POST", "/clips", "clips:edit", "Create Clip"};
// ---- Polls and predictions ----
inline constexpr HelixCallRow kGetPollResult{"GET", "/polls", "channel:read:polls", "Get Poll Result"};
// Shares its reply type with kGetPollResult, so unless the caller sets another type on the demand,
// poll and prediction results reach the same handler.
inline constexpr HelixCallRow kGetPredictionResult{"GET", "/predictions", "channel:read:predictions",
                                                   "Get Poll Result"};
inline constexpr HelixCallRow kCreatePoll{"POST", "/polls", "channel:manage:polls", "Create Poll"};
// Creating and ending a poll use one path and one scope and differ by method; the predictions
// below follow the same pattern.
inline constexpr HelixCallRow kEndPoll{"PATCH", "/polls", "channel:manage:polls", "End Poll"};
inline constexpr HelixCallRow kCreatePrediction{"POST", "/predictions", "channel:manage:predictions",
                                                "Create Prediction"};
inline constexpr HelixCallRow kEndPrediction{"PATCH", "/predictions", "channel:manage:predictions", "End Prediction"};
// ---- Channel-point rewards and redemptions ----
inline constexpr HelixCallRow kGetRewards{"GET", "/channel_points/custom_rewards", "channel:read:redemptions",
                                          "Channel Point List"};
// Equal to kGetRewards in method, path and scope. Its own reply type keeps the two lists apart
// when they return, and rewards_request recognises this row by its address to add the filter.
inline constexpr HelixCallRow kGetOwnRewards{"GET", "/channel_points/custom_rewards", "channel:read:redemptions",
                                             "MY Channel Point List"};
inline constexpr HelixCallRow kCreateReward{"POST", "/channel_points/custom_rewards", "channel:manage:redemptions",
                                            "Create Channel Points"};
inline constexpr HelixCallRow kEditReward{"PATCH", "/channel_points/custom_rewards", "channel:manage:redemptions",
                                          "Edit Channel Points"};
inline constexpr HelixCallRow kDeleteReward{"DELETE", "/channel_points/custom_rewards", "channel:manage:redemptions",
                                            "Delete Channel Points"};
// Works on the redemptions below a reward, so its path is longer than that of the reward rows,
// while the scope is the one those use for changes.
inline constexpr HelixCallRow kUpdateRedemption{"PATCH", "/channel_points/custom_rewards/redemptions",
                                                "channel:manage:redemptions", "Update Redemption"};
}  // namespace helix_calls

// The builders: the request of each call for the account `key`.
HelixRequest get_user_info_request(const std::string& login, const std::string& id);
// An empty `user_id` asks without naming a user.
HelixRequest get_substatus_request(const std::string& key, const std::string& user_id);
HelixRequest follower_request(const std::string& key);
HelixRequest get_streaminfo_request(const std::string& login);
// Takes the id of the channel asked about, which need not be the sending account's key.
HelixRequest get_channelinfo_request(const std::string& broadcaster_id);
HelixRequest get_gameid_request(const std::string& name);
// An empty title, game id or language is left out of the change. The game is given by id, so a
// name has to be looked up through get_gameid_request first.
HelixRequest change_status_request(const std::string& key, const std::string& title, const std::string& game_id,
                                   const std::string& language);
HelixRequest create_marker_request(const std::string& key, const std::string& description);
HelixRequest create_clip_request(const std::string& key);
// `row` is kGetPollResult or kGetPredictionResult; an empty `id` asks for one entry without naming
// it.
HelixRequest poll_result_request(const HelixCallRow& row, const std::string& key, const std::string& id);
HelixRequest create_poll_request(const std::string& key, const engine::TwitchPollRequest& poll);
HelixRequest end_poll_request(const std::string& key, const std::string& poll_id, const std::string& status);
// `window` may be unset, in which case a default length is sent.
HelixRequest create_prediction_request(const std::string& key, const std::string& title,
                                       const std::vector<std::string>& outcomes, const rt::Value& window);
HelixRequest end_prediction_request(const std::string& key, const std::string& prediction_id,
                                    const std::string& status, const std::string& winning_outcome_id);
// `row` must be kGetRewards or kGetOwnRewards itself, passed by reference from the table.
HelixRequest rewards_request(const HelixCallRow& row, const std::string& key);
// `reward` is a complete JSON object, here and in edit_reward_request.
HelixRequest create_reward_request(const std::string& key, const std::string& reward);
HelixRequest edit_reward_request(const std::string& key, const std::string& reward_id, const std::string& reward);
HelixRequest delete_reward_request(const std::string& key, const std::string& reward_id);
HelixRequest update_redemption_request(const std::string& key, const std::string& reward_id,
                                       const std::string& redemption_id, const std::string& status);

// Sends through the program's Helix frame, read at each call: before
// start-up has made it, nothing is sent.
class HelixCalls final : public engine::RunTwitchApi {
 public:
  // Keeps references only, so everything passed in must outlive this object. The frame and the
  // connection map may still be missing at this point, as both are looked at when a call is made.
  HelixCalls(const std::unique_ptr<Helix>& helix, rt::Runtime& runtime, core::CoreState& core, core::Alerts& alerts,
             const rt::Handle& twitch_connection)
      : helix_(helix), runtime_(runtime), core_(core), alerts_(alerts), twitch_connection_(twitch_connection) {}

  rt::Value first_account() const override;
  // The key of the linked account with this login, ignoring ASCII case; an empty value when there
  // is none.
  rt::Value account_key(const std::string& login) const override;
  // The calls that return a handle give the registered demand, or kNoHandle when nothing was sent.
  // A caller with keys of its own adds them to the demand right away, before the reply can come.
  rt::Handle get_user_info(const rt::Value& account, const std::string& login, const std::string& id) override;
  rt::Handle get_substatus(const rt::Value& account, const std::string& user_id) override;
  rt::Handle follower(const rt::Value& account) override;
  rt::Handle get_streaminfo(const rt::Value& account, const std::string& login) override;
  rt::Handle get_channelinfo(const rt::Value& account, const std::string& broadcaster_id) override;
  rt::Handle get_gameid(const rt::Value& account, const std::string& name) override;
  rt::Handle change_status(const rt::Value& account, const std::string& title, const std::string& game_id,
                           const std::string& language) override;
  rt::Handle create_marker(const rt::Value& account, const std::string& description) override;
  rt::Handle create_clip(const rt::Value& account) override;
  rt::Handle get_poll_result(const rt::Value& account, const std::string& poll_id) override;
  rt::Handle get_prediction_result(const rt::Value& account, const std::string& prediction_id) override;
  rt::Handle create_poll(const rt::Value& account, const engine::TwitchPollRequest& poll) override;
  rt::Handle end_poll(const rt::Value& account, const std::string& poll_id, const std::string& status) override;
  rt::Handle create_prediction(const rt::Value& account, const std::string& title,
                               const std::vector<std::string>& outcomes, const rt::Value& window) override;
  rt::Handle end_prediction(const rt::Value& account, const std::string& prediction_id, const std::string& status,
                            const std::string& winning_outcome_id) override;
  rt::Handle create_reward(const rt::Value& account, const std::string& reward) override;
  rt::Handle edit_reward(const rt::Value& account, const std::string& reward_id, const std::string& reward) override;
  // Returns nothing, so the caller does not learn whether the call went out; the same holds for
  // update_redemption.
  void delete_reward(const rt::Value& account, const std::string& reward_id) override;
  void update_redemption(const rt::Value& account, const std::string& reward_id, const std::string& redemption_id,
                         const std::string& status) override;
  // Both lists of the account's rewards: all, and when `also_own` those
  // the program may manage. True when the list of all went out.
  bool get_rewards(const rt::Value& account, bool also_own);

 private:
  // Lets a command show its own message, or none, before send would raise the general alert.
  bool linked(const rt::Value& account) const;
  rt::Handle send(const rt::Value& account, const HelixRequest& request);

  // A reference to the owning pointer, not to the Helix object: it is empty until start-up fills
  // it, and later calls then see the frame without this object being told.
  const std::unique_ptr<Helix>& helix_;
  rt::Runtime& runtime_;
  core::CoreState& core_;
  core::Alerts& alerts_;
  // Also read at each use, so a map made after construction is found.
  const rt::Handle& twitch_connection_;
};

}  // namespace integrations::twitch
