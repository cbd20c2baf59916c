// "polls": a poll created, voted on, completed or archived. The trigger
// data carries every choice with its share of the votes and the choices
// ranked by votes.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"
#include "model/decks/trigger_event_kinds.h"

namespace integrations::twitch {

namespace {

struct PollEvent {
  std::string_view type;
  std::string_view toast;  // empty: none
};

// Position = event number, named by the poll kinds.
constexpr std::array<PollEvent, 4> kPollEvents{{
    {"POLL_CREATE", "New Twitch Poll has been created."},
    {"POLL_UPDATE", ""},
    {"POLL_COMPLETE", "Twitch Poll has been completed."},
    {"POLL_ARCHIVE", "Twitch Poll has been archived."},
}};
static_assert(kPollEvents.size() == model::kPollKinds.size());

// Twitch allows five choices; ranking is quadratic in their number, so a
// made-up poll with thousands would stall the frame.
constexpr std::size_t kMostChoices = 100;

// A vote count: a finite number from 0 up, else undefined, which never
// ranks below another count nor above one (a negative total would give
// shares below 0 and above 100 %).
rt::Value vote_count(rt::Runtime& rt, rt::Handle votes) {
  const rt::Value v = plain_field(rt, votes, "total");
  return (v.is_real() || v.is_int64()) && std::isfinite(v.real()) && v.real() >= 0 ? v : rt::Value();
}

}  // namespace

void pubsub_poll(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::Runtime& rt = s.runtime;
  rt::MapStore& maps = rt.maps();
  rt::ListStore& lists = rt.lists();
  const rt::Handle message = pubsub_message(rt, envelope);
  const rt::Handle poll = nested_map(rt, nested_map(rt, message, "data"), "poll");
  const rt::Handle choices = nested_list(rt, poll, "choices");
  if (poll == rt::kNoHandle || choices == rt::kNoHandle) {
    s.core.dev_log.log("PubSub poll message without a poll or its choices dropped");
    return;
  }
  const std::size_t count = lists.size(choices);
  bool choices_are_maps = count <= kMostChoices;
  for (std::size_t i = 0; choices_are_maps && i < count; ++i)
    choices_are_maps = lists.is_map(choices, static_cast<std::ptrdiff_t>(i));
  if (!choices_are_maps) {
    s.core.dev_log.log("PubSub poll message with more than", kMostChoices, "choices or a choice of the wrong kind dropped");
    return;
  }

  const TriggerMaps t = make_trigger_maps(rt);
  const std::string& type = maps.find(message, "type").string();
  int number = -1;
  for (std::size_t i = 0; i < kPollEvents.size(); ++i)
    if (kPollEvents[i].type == type) {
      number = static_cast<int>(i);
      break;
    }
  maps.set(t.event, "type", number);
  if (number >= 0) {
    const PollEvent& event = kPollEvents[static_cast<std::size_t>(number)];
    maps.set(t.data, "event", std::string(model::kPollKinds[static_cast<std::size_t>(number)]));
    if (!event.toast.empty()) s.alerts.scr_alert(event.toast);
  }
  const rt::Handle ranked = lists.create();
  maps.set_list(t.data, "top_vote_list", ranked);

  const rt::Handle votes = nested_map(rt, poll, "votes");
  const rt::Value poll_total = vote_count(rt, votes);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const rt::Handle choice = lists.get(choices, at).handle();
    const rt::Value total = vote_count(rt, nested_map(rt, choice, "votes"));
    const double percentage =
        poll_total.truthy() && !total.is_undefined() ? total.real() / poll_total.real() * 100 : 0.0;
    maps.set(choice, "percentage", percentage);
    // Pairs of (total, position), largest total first; a tie goes after
    // the choices placed before it.
    bool placed = false;
    const std::size_t pairs = lists.size(ranked) / 2;
    for (std::size_t p = 0; p < pairs && !placed; ++p) {
      const rt::Value other = lists.get(ranked, static_cast<std::ptrdiff_t>(2 * p));
      if (other.is_undefined() || total.is_undefined() || !(other.real() < total.real())) continue;
      lists.insert(ranked, static_cast<std::ptrdiff_t>(2 * p), static_cast<double>(i));
      lists.insert(ranked, static_cast<std::ptrdiff_t>(2 * p), total);
      placed = true;
    }
    if (!placed) {
      lists.add(ranked, total);
      lists.add(ranked, static_cast<double>(i));
    }
    lists.take(choices, at);
    lists.insert(choices, at, -1);
    maps.set_map(t.data, "choice_" + std::to_string(i + 1) + "_info", choice);
  }
  for (std::size_t p = 0; p < count; ++p) lists.remove(ranked, static_cast<std::ptrdiff_t>(p));

  maps.set(t.data, "choice_amount", static_cast<double>(count));
  maps.set(t.data, "duration", plain_field(rt, poll, "duration_seconds"));
  maps.set(t.data, "poll_name", plain_field(rt, poll, "title"));
  maps.set(t.data, "poll_id", plain_field(rt, poll, "poll_id"));
  maps.set(t.data, "vote_total", plain_field(rt, votes, "total"));
  maps.set(t.data, "vote_total_base", plain_field(rt, votes, "base"));
  maps.set(t.data, "vote_total_bits", plain_field(rt, votes, "bits"));
  maps.set(t.data, "vote_total_points", plain_field(rt, votes, "channel_points"));
  s.triggers.scr_trigger_system(model::TriggerType::TwitchPoll, t.event, channel_id);
}

}  // namespace integrations::twitch
