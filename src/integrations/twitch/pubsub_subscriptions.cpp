// Subscriptions and gifts, and the PubSub half of mass gifts: each gift
// event of a mass gift announced in chat spends one unit of the count noted
// under its gifter and is marked as a community gift.
#include <string>

#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_fields.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

constexpr const char* kAnonymousSubGifter = "Anonymous User";
// Far beyond any real subscription; a larger month count is not one.
constexpr double kMostMonths = 100000;

// Spends one announced gift under the gifter, when one is left.
bool spend_community_gift(const TwitchEventServices& s, const rt::Value& gifter) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle list = s.communitygift_sub_list;
  if (!gifter.is_string() || !maps.exists(list)) return false;
  const rt::Value left = plain_value(maps, list, gifter);
  if (!left.is_number() || !left.truthy()) return false;
  maps.set(list, gifter, left.real() - 1);
  return true;
}

struct SubPlan {
  double bit;
  std::string text;
};

SubPlan sub_plan_of(const rt::Value& sub_plan) {
  const std::string text = sub_plan.is_string() ? sub_plan.string() : std::string();
  if (text.starts_with('1')) return {1, "Tier 1"};
  if (text.starts_with('2')) return {2, "Tier 2"};
  if (text.starts_with('3')) return {4, "Tier 3"};
  return {8, text};
}

}  // namespace

void pubsub_subscription(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle message = pubsub_message(s.runtime, envelope);
  if (message == rt::kNoHandle) return;

  const TriggerMaps t = make_trigger_maps(s.runtime);
  const rt::Value context = plain_value(maps, message, "context");
  const bool anonymous = context.is_string() && context.string() == "anonsubgift";
  const bool named_gift = context.is_string() && context.string() == "subgift";
  maps.set(t.data, "context", context);
  maps.set(t.data, "community_gift", false);

  bool community_gift = false;
  if (!anonymous) {
    community_gift = spend_community_gift(s, plain_value(maps, message, "user_name"));
    maps.set(t.data, "user_name", plain_value(maps, message, "user_name"));
    maps.set(t.data, "display_name", plain_value(maps, message, "display_name"));
    maps.set(t.data, "user_id", plain_value(maps, message, "user_id"));
  } else {
    maps.set(t.data, "user_name", kAnonymousSubGifter);
    maps.set(t.data, "display_name", kAnonymousSubGifter);
    maps.set(t.data, "user_id", 0);
    community_gift = spend_community_gift(s, kAnonymousSubGifter);
  }
  maps.set(t.data, "community_gift", community_gift);

  double subtype = 1;
  if (named_gift || anonymous) {
    subtype = named_gift ? 2 : 4;
    maps.set(t.data, "gifted_user_name", plain_value(maps, message, "recipient_user_name"));
    maps.set(t.data, "gifted_display_name", plain_value(maps, message, "recipient_display_name"));
    maps.set(t.data, "gifted_user_id", plain_value(maps, message, "recipient_id"));
  } else {
    maps.set(t.data, "gifted_user_name", "");
    maps.set(t.data, "gifted_display_name", "");
    maps.set(t.data, "gifted_user_id", 0);
  }

  // A present key wins even when its value is no month count; that value
  // then counts as 0 rather than reaching the month range test.
  rt::Value month = 0;
  if (maps.has(message, "cumulative_months"))
    month = checked_count(plain_value(maps, message, "cumulative_months"), kMostMonths).value_or(0);
  else if (maps.has(message, "months"))
    month = checked_count(plain_value(maps, message, "months"), kMostMonths).value_or(0);

  const rt::Value written = plain_value(maps, child_map(maps, message, "sub_message"), "message");
  const SubPlan plan = sub_plan_of(plain_value(maps, message, "sub_plan"));

  maps.set(t.data, "tier", plan.text);
  maps.set(t.data, "month", month);
  maps.set(t.data, "message", written.is_string() ? written : rt::Value(""));
  maps.set(t.event, "tier", plan.bit);
  maps.set(t.event, "month", month);
  maps.set(t.event, "subtype", subtype);
  maps.set(t.event, "communitygift", community_gift);

  const std::string plan_text = toast_piece(rt::Value(plan.text));
  if (subtype == 1)
    s.alerts.scr_alert("Received a " + plan_text + " sub from " + toast_piece(maps.find(t.data, "display_name")) + ".");
  else
    s.alerts.scr_alert(toast_piece(maps.find(t.data, "display_name")) + " gifted a " + plan_text + " sub to " +
                       toast_piece(maps.find(t.data, "gifted_display_name")) + ".");
  s.triggers.scr_trigger_system(model::TriggerType::TwitchSub, t.event, channel_id);
}

}  // namespace integrations::twitch
