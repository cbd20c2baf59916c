// Channel-point redemptions: the reward's name and the viewer's input, which
// the channel-points triggers match.
#include <string>

#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_fields.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {
constexpr const char* kDefaultRewardImage = "https://static-cdn.jtvnw.net/custom-reward-images/default-4.png";
// Twitch caps a reward's cost far below this.
constexpr double kMostRewardCost = 2147483647;
}  // namespace

void pubsub_redemption(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle redemption = child_map(maps, child_map(maps, pubsub_message(s.runtime, envelope), "data"), "redemption");
  // Without its reward there is no name to match: nothing to fire.
  const rt::Handle reward = child_map(maps, redemption, "reward");
  if (reward == rt::kNoHandle) return;
  const rt::Handle user = child_map(maps, redemption, "user");

  const TriggerMaps t = make_trigger_maps(s.runtime);
  maps.set(t.data, "redeem_id", plain_value(maps, redemption, "id"));
  maps.set(t.data, "user_id", plain_value(maps, user, "id"));
  maps.set(t.data, "user_name", plain_value(maps, user, "login"));
  maps.set(t.data, "display_name", plain_value(maps, user, "display_name"));
  maps.set(t.data, "channel_id", plain_value(maps, redemption, "channel_id"));

  // Only text is input a pattern can match; null, a number or a nested
  // value count as none.
  const rt::Value input = plain_value(maps, redemption, "user_input");
  const rt::Value message = input.is_string() ? input : rt::Value("");
  maps.set(t.event, "message", message);
  maps.set(t.data, "message", message);

  const rt::Value title = plain_value(maps, reward, "title");
  maps.set(t.event, "redeemname", title);
  const std::optional<double> cost = checked_count(plain_value(maps, reward, "cost"), kMostRewardCost);
  maps.set(t.data, "cost", cost ? rt::Value(*cost) : rt::Value());
  maps.set(t.data, "reward_id", plain_value(maps, reward, "id"));
  maps.set(t.data, "redeem_name", title);

  const rt::Value image = plain_value(maps, child_map(maps, reward, "image"), "url_4x");
  maps.set(t.data, "image", image.is_string() ? image : rt::Value(kDefaultRewardImage));

  s.alerts.scr_alert(toast_piece(maps.find(t.data, "display_name")) + " redeemed [" + toast_piece(title) + "].");
  s.triggers.scr_trigger_system(model::TriggerType::TwitchRedeem, t.event, channel_id);
}

}  // namespace integrations::twitch
