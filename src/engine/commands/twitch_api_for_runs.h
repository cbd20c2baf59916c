// Twitch's Helix web API as the Twitch commands reach it: one call per
// request, each sent for a linked account (its key, the Twitch user id)
// and registered as an `http_demand`. A call answers with that demand, to
// which the command adds the keys its reply needs, or kNoHandle when
// nothing was sent (a missing scope or an account that must be linked
// again; the user has been told).
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace engine {

// A new poll as "Twitch: Create Poll" asks for it.
struct TwitchPollRequest {
  std::string title;
  // Read up to the first empty one, at most five.
  std::vector<std::string> choices;
  rt::Value duration;
  // Greater than 0: voting with points or bits, that many per vote.
  rt::Value points_per_vote;
  rt::Value bits_per_vote;
};

class RunTwitchApi {
 public:
  virtual ~RunTwitchApi() = default;
  // The key of the first linked account, undefined when none is linked.
  virtual rt::Value first_account() const = 0;
  // `scr_get_twitch_info` (login, 0): the key of the linked account with
  // that login (compared in lower case), undefined when none has it.
  virtual rt::Value account_key(const std::string& login) const = 0;

  // ---- Users, followers and subscriptions ----
  // By login, or by id when the login is empty.
  virtual rt::Handle get_user_info(const rt::Value& account, const std::string& login, const std::string& id) = 0;
  // Of one user, or of the whole channel when `user_id` is empty.
  virtual rt::Handle get_substatus(const rt::Value& account, const std::string& user_id) = 0;
  virtual rt::Handle follower(const rt::Value& account) = 0;

  // ---- Channel: streams, games, status, markers, clips ----
  virtual rt::Handle get_streaminfo(const rt::Value& account, const std::string& login) = 0;
  virtual rt::Handle get_channelinfo(const rt::Value& account, const std::string& broadcaster_id) = 0;
  virtual rt::Handle get_gameid(const rt::Value& account, const std::string& name) = 0;
  // Each empty text is left out, so that setting stays as it is.
  virtual rt::Handle change_status(const rt::Value& account, const std::string& title, const std::string& game_id,
                                   const std::string& language) = 0;
  virtual rt::Handle create_marker(const rt::Value& account, const std::string& description) = 0;
  virtual rt::Handle create_clip(const rt::Value& account) = 0;

  // ---- Polls and predictions ----
  // The latest when the id is empty.
  virtual rt::Handle get_poll_result(const rt::Value& account, const std::string& poll_id) = 0;
  virtual rt::Handle get_prediction_result(const rt::Value& account, const std::string& prediction_id) = 0;
  virtual rt::Handle create_poll(const rt::Value& account, const TwitchPollRequest& poll) = 0;
  virtual rt::Handle end_poll(const rt::Value& account, const std::string& poll_id, const std::string& status) = 0;
  virtual rt::Handle create_prediction(const rt::Value& account, const std::string& title,
                                       const std::vector<std::string>& outcomes, const rt::Value& window) = 0;
  // The winning outcome goes along only with "RESOLVED".
  virtual rt::Handle end_prediction(const rt::Value& account, const std::string& prediction_id,
                                    const std::string& status, const std::string& winning_outcome_id) = 0;

  // ---- Channel-point rewards and redemptions ----
  // `reward` is the JSON object of the reward's fields.
  virtual rt::Handle create_reward(const rt::Value& account, const std::string& reward) = 0;
  virtual rt::Handle edit_reward(const rt::Value& account, const std::string& reward_id, const std::string& reward) = 0;
  virtual void delete_reward(const rt::Value& account, const std::string& reward_id) = 0;
  virtual void update_redemption(const rt::Value& account, const std::string& reward_id,
                                 const std::string& redemption_id, const std::string& status) = 0;
};

}  // namespace engine
