// Predictions: a new, voted, locked, resolved or cancelled prediction with
// its outcomes and each outcome's share of the voters.
#include <array>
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

struct PredictionEvent {
  double number;      // -1: none; else named by the prediction kinds
  const char* toast;  // nullptr: no toast
};

PredictionEvent prediction_event(const rt::Value& message_type, const rt::Value& status) {
  if (message_type.is_string() && message_type.string() == "event-created")
    return {0, "New Prediction has started."};
  static constexpr std::array<std::pair<std::string_view, PredictionEvent>, 4> kByStatus = {{
      {"ACTIVE", {1, nullptr}},
      {"LOCKED", {2, "Twitch Prediction is now locked."}},
      {"RESOLVED", {3, "Twitch Prediction has ended."}},
      {"CANCELED", {4, "Twitch Prediction has been cancelled."}},
  }};
  if (status.is_string())
    for (const auto& [text, event] : kByStatus)
      if (status.string() == text) return event;
  return {-1, nullptr};
}

constexpr std::ptrdiff_t kMostOutcomes = 10;
// Voters and points per outcome: far above any real channel, low enough
// that ten of them add up without losing whole units.
constexpr double kMostVoters = 1e12;
constexpr double kMostPredictionPoints = 1e15;

// An outcome's voters; anything but a sane count is no voters.
double outcome_voters(const rt::MapStore& maps, rt::Handle outcome) {
  return checked_count(plain_value(maps, outcome, "total_users"), kMostVoters).value_or(0);
}

}  // namespace

void pubsub_prediction(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::ListStore& lists = s.runtime.lists();
  const rt::Handle message = pubsub_message(s.runtime, envelope);
  const rt::Handle prediction = child_map(maps, child_map(maps, message, "data"), "event");
  if (prediction == rt::kNoHandle) return;
  const rt::Value status = plain_value(maps, prediction, "status");
  if (status.is_string() && status.string() == "RESOLVE_PENDING") return;

  const TriggerMaps t = make_trigger_maps(s.runtime);
  const PredictionEvent kind = prediction_event(plain_value(maps, message, "type"), status);
  maps.set(t.event, "type", kind.number);
  if (kind.number >= 0)
    maps.set(t.data, "event", std::string(model::kPredictionKinds[static_cast<std::size_t>(kind.number)]));
  if (kind.toast != nullptr) s.alerts.scr_alert(kind.toast);

  maps.set(t.data, "prediction_id", plain_value(maps, prediction, "id"));
  maps.set(t.data, "prediction_name", plain_value(maps, prediction, "title"));
  maps.set(t.data, "duration", plain_value(maps, prediction, "prediction_window_seconds"));

  // A list cut short by a hole ends at the hole, as reading past its end does.
  const rt::Handle outcomes = child_list(maps, prediction, "outcomes");
  std::ptrdiff_t count = 0;
  double vote_total = 0;
  while (count < kMostOutcomes && element_map(lists, outcomes, count) != rt::kNoHandle) {
    vote_total += outcome_voters(maps, element_map(lists, outcomes, count));
    ++count;
  }
  maps.set(t.data, "vote_total", vote_total);
  for (std::ptrdiff_t p = 0; p < count; ++p) {
    const rt::Handle outcome = element_map(lists, outcomes, p);
    const double voters = outcome_voters(maps, outcome);
    const rt::Handle info = maps.create();
    maps.add_map(t.data, "outcome_" + std::to_string(p + 1) + "_info", info);
    maps.set(info, "id", plain_value(maps, outcome, "id"));
    maps.set(info, "name", plain_value(maps, outcome, "title"));
    const rt::Value points = plain_value(maps, outcome, "total_points");
    maps.set(info, "total_points", checked_count(points, kMostPredictionPoints).value_or(0));
    maps.set(info, "total_user", voters);
    // Divide first: the share keeps the digits a run compares against.
    maps.set(info, "percentage", vote_total == 0 ? 0.0 : voters / vote_total * 100);
  }
  maps.set(t.data, "outcome_amount", static_cast<double>(count));
  const rt::Value winner = plain_value(maps, prediction, "winning_outcome_id");
  maps.set(t.data, "winning_outcome", winner.is_string() ? winner : rt::Value(""));
  s.triggers.scr_trigger_system(model::TriggerType::TwitchPrediction, t.event, channel_id);
}

}  // namespace integrations::twitch
