// Fetches of Send OBS Request, both protocols: sending with a fetch id,
// and the answer's value going where the asking run can find it.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/expressions/eval_scope.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/obj_active_button.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_fetch.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "integrations/obs/obs_v5_answer_handlers.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

constexpr std::string_view kGlobalPrefix = "global.";

// A value taken out of the reply: plain, or a nested list or map that the
// holder owns from now on.
struct Fetched {
  rt::Value value;
  rt::Mark owned = rt::Mark::None;
};

void drop(const ObsServices& s, const Fetched& fetched) {
  if (fetched.owned == rt::Mark::Map) s.runtime.maps().destroy(fetched.value.handle());
  if (fetched.owned == rt::Mark::List) s.runtime.lists().destroy(fetched.value.handle());
}

// Every map of the reply's tree. A fetch path walks through plain numbers
// as map handles, so a number in OBS's answer could lead the walk into any
// container of the program; only the reply's own maps may be read or
// stripped.
std::unordered_set<rt::Handle> maps_of_reply(const ObsServices& s, rt::Handle reply) {
  const rt::MapStore& maps = s.runtime.maps();
  const rt::ListStore& lists = s.runtime.lists();
  std::unordered_set<rt::Handle> found;
  std::vector<std::pair<rt::Handle, rt::Mark>> open = {{reply, rt::Mark::Map}};
  while (!open.empty()) {
    const auto [container, kind] = open.back();
    open.pop_back();
    if (kind == rt::Mark::Map) {
      if (!found.insert(container).second) continue;
      for (const rt::MapStore::Item& item : maps.items(container))
        if (item.mark != rt::Mark::None) open.emplace_back(item.value.handle(), item.mark);
    } else {
      for (std::size_t i = 0; i < lists.size(container); ++i) {
        const rt::Mark mark = lists.mark(container, static_cast<std::ptrdiff_t>(i));
        if (mark != rt::Mark::None) open.emplace_back(lists.get(container, static_cast<std::ptrdiff_t>(i)).handle(), mark);
      }
    }
  }
  return found;
}

// The list position an index names, or none.
std::optional<std::ptrdiff_t> position_of(const rt::Value& index) {
  const std::optional<double> number = engine::detail::index_number(index);
  if (!number || !std::isfinite(*number) || *number < 0 || *number > static_cast<double>(engine::kMaxElementIndex))
    return std::nullopt;
  return static_cast<std::ptrdiff_t>(*number);
}

// The value the fetch path names in the reply; a nested container is
// detached (-1 left in its place) so it outlives the reply.
Fetched take_from_reply(const ObsServices& s, rt::Handle reply, const std::string& path,
                        const std::unordered_set<rt::Handle>& reply_maps) {
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  // No persistent fallback: the path reads the reply and nothing else.
  const engine::EvalScope scope{s.runtime, s.alerts, s.core, reply, rt::kNoHandle};
  const engine::VariableTarget target = engine::resolve_variable(scope, path, engine::IndexForm::ValueBox);
  if (!reply_maps.contains(target.container)) return {};
  if (!target.element) {
    const rt::Mark mark = maps.mark(target.container, target.key);
    if (mark == rt::Mark::None) return {maps.find(target.container, target.key)};
    const rt::Handle child = maps.take(target.container, target.key);
    maps.set(target.container, target.key, -1);
    return {static_cast<double>(child), mark};
  }
  if (!maps.is_list(target.container, target.key)) return {};
  const rt::Handle list = maps.find(target.container, target.key).handle();
  const std::optional<std::ptrdiff_t> at = position_of(target.index);
  if (!at || *at >= static_cast<std::ptrdiff_t>(lists.size(list))) return {};
  const rt::Mark mark = lists.mark(list, *at);
  if (mark == rt::Mark::None) return {lists.get(list, *at)};
  const rt::Handle child = lists.take(list, *at);
  lists.insert(list, *at, -1);
  return {static_cast<double>(child), mark};
}

// Writes the value at the target; false, with nothing changed, when the
// target leads nowhere.
bool store(const ObsServices& s, const engine::VariableTarget& target, const Fetched& fetched) {
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  if (!maps.exists(target.container)) return false;
  if (!target.element) {
    maps.set(target.container, target.key, fetched.value);  // frees an object or array held there
    if (fetched.owned == rt::Mark::Map) maps.set_map(target.container, target.key, fetched.value.handle());
    if (fetched.owned == rt::Mark::List) maps.set_list(target.container, target.key, fetched.value.handle());
    return true;
  }
  // Only the variable's own list or one of the user's: a counter that
  // reaches the number of a program list writes nothing there.
  const rt::Handle list = engine::held_list(s.runtime, target.container, target.key);
  if (list == rt::kNoHandle) return false;
  const std::optional<std::ptrdiff_t> at = position_of(target.index);
  if (!at) return false;
  lists.set(list, *at, fetched.value);
  if (fetched.owned == rt::Mark::Map) lists.mark_map(list, *at);
  if (fetched.owned == rt::Mark::List) lists.mark_list(list, *at);
  return true;
}

// Where the value goes: the asking run's variables while it runs, else its
// button's persistent variables, else a global variable. False when none.
bool deliver(const ObsServices& s, rt::Handle fetch, const Fetched& fetched,
             const std::unordered_set<rt::Handle>& reply_maps) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle persistent = s.decks.persistent_local;
  std::string path = maps.find(fetch, "variable").string();
  engine::EvalScope scope{s.runtime, s.alerts, s.core, rt::kNoHandle, persistent};
  const rt::Value run_id = maps.find(fetch, "id");
  const auto* run =
      run_id.is_real() ? s.runtime.instances().find<engine::ObjActiveButton>(run_id.int64_value()) : nullptr;
  const rt::Value button_id = maps.find(fetch, "button_id");
  if (run != nullptr) {
    scope.local_variable = run->state.local_variable;
  } else if (maps.exists(persistent) && maps.is_map(persistent, button_id)) {
    scope.local_variable = maps.find(persistent, button_id).handle();
  } else if (path.starts_with(kGlobalPrefix)) {
    scope.local_variable = s.global_variable;
    path.erase(0, kGlobalPrefix.size());
  } else {
    return false;
  }
  const engine::VariableTarget target = engine::resolve_variable(scope, path, engine::IndexForm::ValueBox);
  // A variable holding the reply's handle would store the reply inside itself.
  if (reply_maps.contains(target.container)) return false;
  return store(s, target, fetched);
}

}  // namespace

bool obs_fetch_answered(const ObsServices& s, rt::Handle answer, const rt::Value& id, bool succeeded,
                        FailedWholeAnswer failed_whole) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle waiting = s.state.fetch_obs_data;
  if (!maps.exists(waiting) || !maps.is_map(waiting, id)) return false;
  // Answered once: a second answer with the same id finds nothing.
  const rt::Handle fetch = maps.take(waiting, id);

  const std::string path = maps.find(fetch, "fetch").string();
  const std::unordered_set<rt::Handle> answer_maps = maps_of_reply(s, answer);
  Fetched fetched;
  bool whole_answer = false;
  if (path.empty() && !succeeded && failed_whole == FailedWholeAnswer::Copy) {
    fetched = {static_cast<double>(maps.deep_copy(answer)), rt::Mark::Map};
  } else if (path.empty()) {
    fetched = {static_cast<double>(answer), rt::Mark::Map};
    whole_answer = true;
  } else if (succeeded) {
    fetched = take_from_reply(s, answer, path, answer_maps);
  }
  if (!deliver(s, fetch, fetched, answer_maps)) {
    // Nowhere to go: what was taken is freed; the answer stays its caller's.
    if (!whole_answer) drop(s, fetched);
    whole_answer = false;
  }
  maps.destroy(fetch);
  return whole_answer;
}

bool obs_v4_fetch_reply(const ObsV4Reply& r) {
  const rt::MapStore& maps = r.s.runtime.maps();
  return obs_fetch_answered(r.s, r.message, maps.find(r.message, "message-id"),
                            maps.find(r.message, "status").string() != "error", FailedWholeAnswer::Take);
}

bool obs_v5_fetch_answer(const ObsV5Answer& a) {
  return obs_fetch_answered(a.s, a.answer, a.s.runtime.maps().find(a.request_id(), "id"), a.succeeded(),
                            FailedWholeAnswer::Copy);
}

void obs_forget_fetches(const ObsServices& s, double socket) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.state.fetch_obs_data)) return;
  std::vector<rt::Value> gone;
  for (const rt::MapStore::Item item : maps.items(s.state.fetch_obs_data))
    if (item.mark == rt::Mark::Map && maps.find(item.value.handle(), "socket") == rt::Value(socket))
      gone.push_back(item.key);
  for (const rt::Value& id : gone) maps.remove(s.state.fetch_obs_data, id);
}

void obs_expire_fetches_on_close(const ObsServices& s) {
  s.connections.add_close_listener(
      [services = s](double socket, net::ConnectionKind, bool) { obs_forget_fetches(services, socket); });
}

void obs_send_fetch(const ObsServices& s, const ObsFetchRequest& request) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle connected = s.state.obs_connection_list;
  const rt::Value socket = maps.exists(connected) ? maps.find(connected, request.connection) : rt::Value();
  if (!(socket.is_real() || socket.is_int64()) || !obs_takes_requests(s, socket.real())) return;

  const std::string number = std::to_string(static_cast<long long>(s.state.obs_fetch_count));
  std::string text = request.text;
  std::string id;
  if (s.connections.field(socket.real(), net::slot::kKind) == rt::Value(static_cast<int>(net::ConnectionKind::Obs5))) {
    // The id belongs in the request's "d" object; without one there is no
    // place for it.
    const std::size_t d = text.find("\"d\"");
    const std::size_t brace = d == std::string::npos ? std::string::npos : text.find('{', d);
    if (brace != std::string::npos) {
      id = "w" + number;
      text.insert(brace + 1, "\"requestId\":{\"id\":\"" + id + "\"},");
    }
  } else if (const std::size_t brace = text.find('{'); brace != std::string::npos) {
    id = "v" + number;
    text.replace(brace, 1, "{\"message-id\":\"" + id + "\",");
  }
  if (!id.empty()) {
    const rt::Handle fetch = maps.create();
    maps.set(fetch, "button_id", request.button_id);
    maps.set(fetch, "id", request.run);
    maps.set(fetch, "fetch", request.fetch);
    maps.set(fetch, "variable", request.variable);
    // So the fetch expires with its connection.
    maps.set(fetch, "socket", socket);
    maps.set_map(s.state.fetch_obs_data, id, fetch);
  }
  obs_send_text(s, socket.real(), text);
  s.state.obs_fetch_count += 1;
}

}  // namespace integrations::obs
