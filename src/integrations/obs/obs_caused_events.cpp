/*
 * Matches the events OBS sends back to the requests that caused them, so that each event gets the
 * side of the asking run. A fixed table says which events a request type brings; sending a request
 * queues one wait per such event under its socket, and an arriving event takes the oldest wait
 * that fits. Requests must be recorded before their events are looked up, or those count as
 * unasked. Both paths first sweep out expired waits, on all sockets, so the caller's clock values
 * must share one time base.
 */
#include "integrations/obs/obs_caused_events.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <span>

#include "runtime/containers/maps.h"

namespace integrations::obs {

namespace {

// One event a request type makes OBS send, and the members of the request's
// data that the event names the same way (compared when the request has
// them: a batch's item request learns its item id only inside OBS).
struct CausedEvent {
  std::string_view event;
  std::initializer_list<std::string_view> fields;
};

// An event listed twice makes two waits: after StartRecord, two RecordStateChanged events are
// claimed and a third is not.
struct CausingRequest {
  std::string_view request;
  std::initializer_list<CausedEvent> events;
};

// With no fields to compare, a wait fits the next event of its type, whatever data that carries.
constexpr std::initializer_list<std::string_view> kNoFields = {};

// A switch of scenes runs a transition, which OBS tells as it goes; an
// output tells its starting and its started (stopping, stopped).
const CausingRequest kCausingRequests[] = {
    {"SetCurrentProgramScene",
     {{"CurrentProgramSceneChanged", {"sceneName"}},
      {"SceneTransitionStarted", kNoFields},
      {"SceneTransitionEnded", kNoFields},
      {"SceneTransitionVideoEnded", kNoFields}}},
    {"SetCurrentPreviewScene", {{"CurrentPreviewSceneChanged", {"sceneName"}}}},
    {"TriggerStudioModeTransition",
     {{"CurrentProgramSceneChanged", kNoFields},
      {"SceneTransitionStarted", kNoFields},
      {"SceneTransitionEnded", kNoFields},
      {"SceneTransitionVideoEnded", kNoFields}}},
    {"SetStudioModeEnabled", {{"StudioModeStateChanged", {"studioModeEnabled"}}}},
    {"SetSceneItemEnabled", {{"SceneItemEnableStateChanged", {"sceneName", "sceneItemId", "sceneItemEnabled"}}}},
    {"SetSceneItemTransform", {{"SceneItemTransformChanged", {"sceneName", "sceneItemId"}}}},
    {"RemoveSceneItem", {{"SceneItemRemoved", {"sceneName", "sceneItemId"}}}},
    {"DuplicateSceneItem", {{"SceneItemCreated", kNoFields}}},
    {"CreateScene", {{"SceneCreated", {"sceneName"}}}},
    {"CreateInput", {{"InputCreated", {"inputName"}}, {"SceneItemCreated", {"sceneName"}}}},
    {"SetSourceFilterEnabled", {{"SourceFilterEnableStateChanged", {"sourceName", "filterName", "filterEnabled"}}}},
    {"SetSourceFilterSettings", {{"SourceFilterSettingsChanged", {"sourceName", "filterName"}}}},
    {"SetInputMute", {{"InputMuteStateChanged", {"inputName", "inputMuted"}}}},
    {"ToggleInputMute", {{"InputMuteStateChanged", {"inputName"}}}},
    {"SetInputVolume", {{"InputVolumeChanged", {"inputName"}}}},
    {"SetInputSettings", {{"InputSettingsChanged", {"inputName"}}}},
    {"SetInputAudioMonitorType", {{"InputAudioMonitorTypeChanged", {"inputName"}}}},
    {"TriggerMediaInputAction",
     {{"MediaInputActionTriggered", {"inputName"}}, {"MediaInputPlaybackStarted", {"inputName"}}}},
    {"SetCurrentSceneTransition", {{"CurrentSceneTransitionChanged", {"transitionName"}}}},
    {"SetCurrentSceneTransitionDuration", {{"CurrentSceneTransitionDurationChanged", kNoFields}}},
    {"StartRecord", {{"RecordStateChanged", kNoFields}, {"RecordStateChanged", kNoFields}}},
    {"StopRecord", {{"RecordStateChanged", kNoFields}, {"RecordStateChanged", kNoFields}}},
    {"ToggleRecord", {{"RecordStateChanged", kNoFields}, {"RecordStateChanged", kNoFields}}},
    {"PauseRecord", {{"RecordStateChanged", kNoFields}}},
    {"ResumeRecord", {{"RecordStateChanged", kNoFields}}},
    {"ToggleRecordPause", {{"RecordStateChanged", kNoFields}}},
    {"StartStream", {{"StreamStateChanged", kNoFields}, {"StreamStateChanged", kNoFields}}},
    {"StopStream", {{"StreamStateChanged", kNoFields}, {"StreamStateChanged", kNoFields}}},
    {"ToggleStream", {{"StreamStateChanged", kNoFields}, {"StreamStateChanged", kNoFields}}},
    {"StartReplayBuffer", {{"ReplayBufferStateChanged", kNoFields}, {"ReplayBufferStateChanged", kNoFields}}},
    {"StopReplayBuffer", {{"ReplayBufferStateChanged", kNoFields}, {"ReplayBufferStateChanged", kNoFields}}},
    {"ToggleReplayBuffer", {{"ReplayBufferStateChanged", kNoFields}, {"ReplayBufferStateChanged", kNoFields}}},
    {"SaveReplayBuffer", {{"ReplayBufferSaved", kNoFields}}},
    {"StartVirtualCam", {{"VirtualcamStateChanged", kNoFields}}},
    {"StopVirtualCam", {{"VirtualcamStateChanged", kNoFields}}},
    {"ToggleVirtualCam", {{"VirtualcamStateChanged", kNoFields}}},
};

// Exact, case-sensitive match; null for a type without a row, whose events are then never claimed.
const CausingRequest* causing(const rt::Value& type) {
  if (!type.is_string()) return nullptr;
  for (const CausingRequest& row : kCausingRequests)
    if (row.request == type.string()) return &row;
  return nullptr;
}

// A member of a struct value; undefined when it is none.
rt::Value member(const rt::Value& value, std::string_view name) {
  // Anything but a struct gives undefined, so lookups can be chained unchecked: a message without
  // "d" ends as an undefined request type, which has no row.
  const rt::StructRef s = value.struct_ref();
  if (!s || !s->has(name)) return rt::Value();
  return s->get(name);
}

// Numbers (a JSON true read back as 1 among them) by value, the rest by text.
bool same(const rt::Value& a, const rt::Value& b) {
  // A number never equals a string, and two undefined values aren't equal either, so an event that
  // lacks an awaited member doesn't fit the wait.
  if (a.is_number() && b.is_number()) return a.real() == b.real();
  if (a.is_number() != b.is_number()) return false;
  return a.is_string() && b.is_string() && a.string() == b.string();
}

}  // namespace

void ObsCausedEvents::sent(double socket, const rt::Value& message, rt::Side side, double now) {
  drop_expired(now);
  if (side == rt::Side::Event) return;
  const rt::Value d = member(message, "d");
  std::vector<rt::Value> requests;
  const rt::Value op = member(message, "op");
  // A batch holds its requests in an array inside "d", and each is recorded in batch order; for
  // any other op, "d" itself is taken as the one request.
  if (op.is_number() && op.real() == 8) {
    const rt::Value batch = member(d, "requests");
    if (batch.is_array())
      for (const rt::Value& request : *batch.array_ref()) requests.push_back(request);
  } else {
    requests.push_back(d);
  }
  for (const rt::Value& request : requests) {
    const CausingRequest* row = causing(member(request, "requestType"));
    if (row == nullptr) continue;
    const rt::Value data = member(request, "requestData");
    for (const CausedEvent& caused : row->events) {
      // The wait views the event name in the static table, so it needs no copy. Sent at 5,000 ms,
      // it expires at 15,000.
      Awaited awaited{caused.event, {}, side, now + kLifetimeMs};
      for (const std::string_view field : caused.fields) {
        const rt::Value value = member(data, field);
        // A member that is missing or of another type is left out of the wait, which makes the
        // match looser rather than impossible.
        if (value.is_number() || value.is_string()) awaited.fields.emplace_back(field, value);
      }
      await(socket, std::move(awaited));
    }
  }
}

// Creates the socket's line on first use. At 1,024 waits the front one goes before the new one is
// added, so the line never grows past the bound.
void ObsCausedEvents::await(double socket, Awaited awaited) {
  std::deque<Awaited>& line = awaited_[socket];
  if (line.size() >= kMostAwaited) line.pop_front();
  line.push_back(std::move(awaited));
}

rt::Side ObsCausedEvents::side_of(double socket, std::string_view type, const rt::MapStore& maps, rt::Handle data,
                                  double now) {
  drop_expired(now);
  const auto line = awaited_.find(socket);
  if (line == awaited_.end()) return rt::Side::Event;
  const bool has_data = maps.exists(data);
  // The type must be equal and every kept field must match. An event without a data map can still
  // answer a wait that kept no fields, since all_of is true for an empty range.
  const auto answers = [&](const Awaited& awaited) {
    if (awaited.event != type) return false;
    return std::all_of(awaited.fields.begin(), awaited.fields.end(), [&](const auto& field) {
      return has_data && same(maps.find(data, field.first), field.second);
    });
  };
  // Searches from the oldest wait: if two runs of different sides ask for the same scene, the
  // first event gets the first run's side and the second event the other's.
  const auto found = std::find_if(line->second.begin(), line->second.end(), answers);
  if (found == line->second.end()) return rt::Side::Event;
  // Copied before the erase, which invalidates the iterator. Each wait answers one event only.
  const rt::Side side = found->side;
  line->second.erase(found);
  if (line->second.empty()) awaited_.erase(line);
  return side;
}

// Stopping at the first unexpired wait is enough because all waits get the same lifetime, as long
// as the caller's clock doesn't run backwards. A wait is gone at exactly its expiry time, not just
// after it.
void ObsCausedEvents::drop_expired(double now) {
  for (auto line = awaited_.begin(); line != awaited_.end();) {
    std::deque<Awaited>& waits = line->second;
    // Kept in the order they were sent, so the expired ones lead.
    while (!waits.empty() && waits.front().expires <= now) waits.pop_front();
    // Erasing returns the next line, which keeps the loop valid; dropping empty lines keeps closed
    // sockets from piling up in the map.
    line = waits.empty() ? awaited_.erase(line) : std::next(line);
  }
}

// Doesn't sweep, so the count may include waits that have expired since the last call that did.
std::size_t ObsCausedEvents::awaited(double socket) const {
  const auto line = awaited_.find(socket);
  return line == awaited_.end() ? 0 : line->second.size();
}

}  // namespace integrations::obs
