// Moderation actions: a ban, timeout, chat clear, chat mode, raid or host,
// as the number the moderation triggers choose and a readable text.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_fields.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"
#include "model/decks/trigger_event_kinds.h"
#include "runtime/containers/lists.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

struct ModerationAction {
  std::string_view name;
  bool reads_target;
};

// The position of a row is the action's number; its text is the kind's name.
constexpr std::array<ModerationAction, 17> kModerationActions = {{
    {"ban", true},
    {"unban", true},
    {"timeout", true},
    {"untimeout", true},
    {"clear", false},
    {"raid", true},
    {"unraid", false},
    {"host", true},
    {"unhost", false},
    {"emoteonly", false},
    {"emoteonlyoff", false},
    {"followers", false},
    {"followersoff", false},
    {"subscribers", false},
    {"subscribersoff", false},
    {"slow", false},
    {"slowoff", false},
}};
static_assert(kModerationActions.size() == model::kModerationKinds.size());
constexpr std::size_t kTimeoutRow = 2;

// Twitch sends a timeout's seconds as text; a longer timeout than two weeks
// does not exist, so anything but a short run of digits (or such a number)
// keeps the default.
constexpr double kLongestTimeout = 1209600;
rt::Value timeout_duration(const rt::Value& arg) {
  if (arg.is_undefined()) return arg;
  if (arg.is_string()) {
    const std::string& text = arg.string();
    const bool digits = !text.empty() && text.size() <= 7 && text.find_first_not_of("0123456789") == std::string::npos;
    return digits && std::stod(text) <= kLongestTimeout ? arg : rt::Value(0);
  }
  return checked_count(arg, kLongestTimeout) ? arg : rt::Value(0);
}

}  // namespace

void pubsub_moderation(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::ListStore& lists = s.runtime.lists();
  const rt::Handle data = child_map(maps, pubsub_message(s.runtime, envelope), "data");
  if (data == rt::kNoHandle || !maps.has(data, "moderation_action")) return;

  const TriggerMaps t = make_trigger_maps(s.runtime);
  maps.set(t.data, "duration", 0);
  maps.set(t.data, "target", "");
  maps.set(t.event, "type", -1);
  maps.set(t.data, "type", "");
  maps.set(t.data, "moderator", plain_value(maps, data, "created_by"));

  const rt::Value action = plain_value(maps, data, "moderation_action");
  // Arguments that are no list read as missing, as elements past the end do.
  const rt::Handle args = child_list(maps, data, "args");
  for (std::size_t row = 0; row < kModerationActions.size() && action.is_string(); ++row) {
    const ModerationAction& a = kModerationActions[row];
    if (action.string() != a.name) continue;
    maps.set(t.event, "type", static_cast<double>(row));
    maps.set(t.data, "type", std::string(model::kModerationKinds[row]));
    if (a.reads_target) maps.set(t.data, "target", plain_element(lists, args, 0));
    if (row == kTimeoutRow) maps.set(t.data, "duration", timeout_duration(plain_element(lists, args, 1)));
    break;
  }

  s.alerts.scr_alert("Mod action: " + toast_piece(maps.find(t.data, "moderator")) + ", " +
                     toast_piece(maps.find(t.data, "type")) + ".");
  s.triggers.scr_trigger_system(model::TriggerType::TwitchModeration, t.event, channel_id);
}

}  // namespace integrations::twitch
