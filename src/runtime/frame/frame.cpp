// The frame: its phases in order, the hooks of other services, the queue of
// asynchronous events, frame pacing on the clock and the measured rate.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace {

constexpr std::string_view kAlarmNames[kAlarmCount] = {
    "alarm 0", "alarm 1", "alarm 2", "alarm 3", "alarm 4",  "alarm 5",
    "alarm 6", "alarm 7", "alarm 8", "alarm 9", "alarm 10", "alarm 11"};

// By FramePoint.
constexpr std::string_view kHookNames[] = {"socket poll", "keyboard and mouse", "before draw", "work done",
                                           "draw start",  "draw show",          "present"};
static_assert(std::size(kHookNames) == static_cast<std::size_t>(FramePoint::Present) + 1);

std::string_view async_name(AsyncEvent kind) {
  switch (kind) {
    case AsyncEvent::Http:
      return "async http";
    case AsyncEvent::Network:
      return "async network";
    case AsyncEvent::Dialog:
      return "async dialog";
    case AsyncEvent::System:
      return "async system";
  }
  return "async";
}

// std::llround, in line: the frame's due time is rounded every frame, and
// libm's function is a page of code of its own. Exact for every x below
// 2^63 in size: x less its whole part needs no rounding.
std::int64_t round_half_away(double x) {
  auto whole = static_cast<std::int64_t>(x);
  const double part = x - static_cast<double>(whole);
  if (part >= 0.5)
    ++whole;
  else if (part <= -0.5)
    --whole;
  return whole;
}

// Marks the frame as running for its whole length, also when it unwinds.
class FrameScope {
 public:
  explicit FrameScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FrameScope() { flag_ = false; }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// ---- The frame's order ----

// constexpr, so that it is constant data rather than made at start-up.
constexpr InstanceSystem::FrameTables InstanceSystem::kFrame = {
    .order = {
    {FrameStep::Walk, static_cast<unsigned char>(Phase::BeginStep)},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::SocketPoll)},
    {FrameStep::Alarms},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::Input)},
    {FrameStep::InputEvents},
    {FrameStep::Walk, static_cast<unsigned char>(Phase::Step)},
    {FrameStep::Async},
    {FrameStep::Walk, static_cast<unsigned char>(Phase::EndStep)},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::BeforeDraw)},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::WorkDone)},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::DrawStart), true},
    // Draw end keeps the order draw began with: instances made or destroyed
    // while drawing change the roster, not this frame's order, and those made
    // wait for the next frame.
    {FrameStep::Walk, static_cast<unsigned char>(Phase::Draw), true, true},
    {FrameStep::Walk, static_cast<unsigned char>(Phase::DrawEnd), true},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::DrawShow), true},
    {FrameStep::Hooks, static_cast<unsigned char>(FramePoint::Present)},
    },
    .phase_names = {"begin step", "step", "end step", "draw", "draw end"},
    .handlers = {&Instance::on_begin_step, &Instance::on_step, &Instance::on_end_step, &Instance::on_draw,
                 &Instance::on_draw_end},
};

// ---- Hooks and asynchronous events ----

void InstanceSystem::no_hook_function() { throw RuntimeError("a frame hook needs a function"); }

InstanceSystem::HookId InstanceSystem::add_hook(FramePoint point, Hook hook) {
  if (!hook) no_hook_function();
  return hold_hook(point, HeldCall(std::move(hook)));
}

InstanceSystem::HookId InstanceSystem::hold_hook(FramePoint point, HeldCall call) {
  const HookId id = next_hook_id_;
  try {
    hooks_.push_back({call, id, point});
  } catch (...) {
    call.release();
    throw;
  }
  ++next_hook_id_;
  ++awake_hooks_[static_cast<std::size_t>(point)];
  // At the end, where a walk under way passes it by; in its place at once
  // unless hooks run.
  if (running_hooks_ > 0)
    hooks_unsettled_ = true;
  else
    settle_hooks();
  return id;
}

void InstanceSystem::set_hook_asleep(HookId id, bool asleep) {
  for (HookEntry& entry : hooks_)
    if (entry.id == id) {
      if (entry.asleep != asleep && !entry.removed) {
        std::uint16_t& awake = awake_hooks_[static_cast<std::size_t>(entry.point)];
        awake = static_cast<std::uint16_t>(asleep ? awake - 1 : awake + 1);
      }
      entry.asleep = asleep;
      return;
    }
}

void InstanceSystem::remove_hook(HookId id) {
  for (HookEntry& entry : hooks_) {
    if (entry.id != id || entry.removed) continue;
    entry.removed = true;
    if (!entry.asleep) --awake_hooks_[static_cast<std::size_t>(entry.point)];
    if (running_hooks_ > 0)
      hooks_unsettled_ = true;
    else
      settle_hooks();
    return;
  }
}

[[gnu::hot]] void InstanceSystem::walk_hooks(FramePoint point) {
  ++running_hooks_;
  const auto at = static_cast<std::size_t>(point);
  const std::string_view event = kHookNames[at];
  // Hooks added meanwhile wait for the next walk.
  const std::size_t n = hooks_.size();
  for (std::size_t i = hook_start_[at]; !ended_; ++i) {
    if (i == hook_start_[at + 1]) i = hook_start_[kFramePoints];  // on to those added while hooks ran
    if (i >= n) break;
    const HookEntry& entry = hooks_[i];
    if (entry.point != point || entry.removed || entry.asleep) continue;
    HeldCall call = entry.call;  // the array may move while it runs
    invoke(nullptr, event, call.borrow());
  }
  if (--running_hooks_ == 0 && hooks_unsettled_) settle_hooks();
}

void InstanceSystem::settle_hooks() {
  hooks_unsettled_ = false;
  for (HookEntry& entry : hooks_)
    if (entry.removed) entry.call.release();
  hooks_.erase_if([](const HookEntry& e) { return e.removed; });
  // Those added at the end move back behind the last of their point, in
  // the order they came: an insertion sort, which keeps equal points' order.
  for (std::size_t i = 1; i < hooks_.size(); ++i)
    for (std::size_t j = i; j > 0 && hooks_[j - 1].point > hooks_[j].point; --j) std::swap(hooks_[j - 1], hooks_[j]);
  std::size_t i = 0;
  for (std::size_t at = 0; at < kFramePoints; ++at) {
    hook_start_[at] = static_cast<std::uint32_t>(i);
    while (i < hooks_.size() && static_cast<std::size_t>(hooks_[i].point) == at) ++i;
  }
  hook_start_[kFramePoints] = static_cast<std::uint32_t>(i);
}

void InstanceSystem::queue_async(AsyncEvent kind, Handle event_map, std::function<void()> release) {
  if (!runtime_.maps().exists(event_map))
    throw RuntimeError("an asynchronous event needs an existing map, not handle " + std::to_string(event_map));
  async_queue_.push_back({kind, event_map, std::move(release)});
}

std::vector<Handle> InstanceSystem::queued_async_maps(AsyncEvent kind) const {
  std::vector<Handle> maps;
  for (const QueuedAsync& event : async_queue_)
    if (event.kind == kind) maps.push_back(event.map);
  return maps;
}

void InstanceSystem::discard(const QueuedAsync& event) {
  if (runtime_.maps().exists(event.map)) runtime_.maps().destroy(event.map);
  if (event.release) event.release();
}

[[gnu::hot]] void InstanceSystem::deliver_async() {
  if (async_queue_.empty()) return;
  std::vector<QueuedAsync> events;
  events.swap(async_queue_);
  for (const QueuedAsync& event : events) {
    if (!ended_) {
      run_phase(async_name(event.kind), [&event](Instance& instance) {
        switch (event.kind) {
          case AsyncEvent::Http:
            instance.on_async_http(event.map);
            break;
          case AsyncEvent::Network:
            instance.on_async_network(event.map);
            break;
          case AsyncEvent::Dialog:
            instance.on_async_dialog(event.map);
            break;
          case AsyncEvent::System:
            instance.on_async_system(event.map);
            break;
        }
      });
    }
    // Also the maps of events a crash left undelivered.
    discard(event);
  }
}

// ---- The phases ----

template <class F>
void InstanceSystem::run_phase(std::string_view event, F&& handler) {
  // Only the instances there when the phase began; new ones join the next.
  const std::size_t n = instances_.size();
  for (std::size_t i = 0; i < n && !ended_; ++i) {
    Instance* instance = instances_[i].get();
    if (!instance->alive_) continue;
    invoke(instance, event, [&handler, instance] { handler(*instance); });
  }
}

void InstanceSystem::take_walks() {
  auto& walk = walks_.instances;
  walk.clear();
  std::size_t phase = 0;
  auto add_phase = [&](const auto& order) {
    const std::uint8_t wanted = bit(static_cast<Phase>(phase));
    for (Instance* instance : order)
      if ((instance->handlers_ & wanted) != 0) walk.push_back(instance);
    walks_.start[++phase] = static_cast<std::uint32_t>(walk.size());
  };
  std::vector<Instance*> order;
  for (const auto& instance : instances_)
    if (instance->alive_) order.push_back(instance.get());
  add_phase(order);  // begin step
  add_phase(order);  // step
  add_phase(order);  // end step
  // Highest depth first; equal depths in creation order.
  std::stable_sort(order.begin(), order.end(), [](const Instance* a, const Instance* b) { return a->depth_ > b->depth_; });
  add_phase(order);  // draw
  add_phase(order);  // draw end
  walks_.kept = true;
  walks_.roster = roster_;
  walks_.depths = depth_changes_;
}

[[gnu::hot]] void InstanceSystem::run_walk(Phase phase) {
  const auto at = static_cast<std::size_t>(phase);
  const std::string_view event = kFrame.phase_names[at];
  void (Instance::*const handler)() = kFrame.handlers[at];
  const bool drawing = phase == Phase::Draw || phase == Phase::DrawEnd;
  // Walks never nest (a frame cannot start inside an event), so the array
  // stays as it is while one runs; instances made meanwhile wait for the
  // next phase, destroyed ones are skipped.
  for (std::size_t i = walks_.start[at], end = walks_.start[at + 1]; i < end && !ended_; ++i) {
    Instance* instance = walks_.instances[i];
    if (!instance->alive_ || (drawing && !instance->visible_)) continue;
    invoke(instance, event, [instance, handler] { (instance->*handler)(); });
  }
}

void InstanceSystem::user_event_all(int index) {
  if (index < 0 || index >= kUserEventCount)
    throw RuntimeError("user event " + std::to_string(index) + " does not exist (user events are 0 to 15)");
  const std::size_t n = instances_.size();
  for (std::size_t i = 0; i < n && !ended_; ++i) {
    Instance* instance = instances_[i].get();
    if (instance->alive_) user_event(*instance, index);
  }
}

[[gnu::hot]] void InstanceSystem::run_alarms() {
  const std::size_t n = instances_.size();
  for (std::size_t i = 0; i < n && !ended_; ++i) {
    Instance* instance = instances_[i].get();
    // The mask is read again after each step: a handler may start or stop
    // any alarm, and one further on in this walk then counts this frame.
    for (int index = 0; instance->alive_ && !ended_; ++index) {
      const unsigned later = static_cast<unsigned>(instance->armed_) >> index;
      if (later == 0) break;
      index += std::countr_zero(later);
      int& left = instance->alarms_[index];
      if (--left > 0) continue;
      left = kAlarmOff;  // before the handler, which may set it again
      instance->armed_ &= static_cast<std::uint16_t>(~(1u << index));
      invoke(instance, kAlarmNames[index], [instance, index] { instance->on_alarm(index); });
    }
  }
}

[[gnu::hot]] void InstanceSystem::run_input_events() {
  const Input& input = runtime_.input();
  // Most frames apply no input event at all, and so have no edge to walk.
  if (!input.had_events()) return;
  auto keys = [&](std::vector<int> codes, std::string_view event, void (Instance::*handler)(int)) {
    if (codes.empty()) return;
    codes.insert(codes.begin(), vk::kAnyKey);
    for (const int code : codes)
      if (!ended_) run_phase(event, [handler, code](Instance& i) { (i.*handler)(code); });
  };
  keys(input.keys_pressed(), "key press", &Instance::on_key_pressed);
  keys(input.keys_released(), "key release", &Instance::on_key_released);
  constexpr MouseButton kButtons[] = {MouseButton::Left, MouseButton::Right, MouseButton::Middle};
  for (const MouseButton button : kButtons)
    if (input.mouse_pressed(button) && !ended_)
      run_phase("global mouse press", [button](Instance& i) { i.on_global_mouse_pressed(button); });
  for (const MouseButton button : kButtons)
    if (input.mouse_released(button) && !ended_)
      run_phase("global mouse release", [button](Instance& i) { i.on_global_mouse_released(button); });
  if (input.wheel_up() && !ended_) run_phase("mouse wheel up", [](Instance& i) { i.on_mouse_wheel_up(); });
  if (input.wheel_down() && !ended_) run_phase("mouse wheel down", [](Instance& i) { i.on_mouse_wheel_down(); });
}

[[gnu::hot]] void InstanceSystem::run_frame() {
  if (ended_) return;
  if (in_frame_ || !active_.empty()) throw RuntimeError("a frame cannot start inside an event");
  if (end_requested_) {  // asked for before this frame (start-up, between frames)
    finish_program();
    return;
  }
  pace();
  if (ended_) return;
  if (end_requested_) {  // asked for by work between frames
    finish_program();
    return;
  }
  const std::int64_t started_us = clock_->now_us();
  count_frame(started_us);
  {
    FrameScope scope(in_frame_);
    release_destroyed();
    // Whether this frame is drawn is settled once, when its drawing begins.
    int drawn = -1;
    bool continued = false;
    for (const FrameStep& step : kFrame.order) {
      if (step.drawn_only) {
        if (drawn < 0) drawn = drawing_ ? 1 : 0;
        if (drawn == 0) continue;
      }
      // The maps of queued events are freed also after an error ended it all.
      if (ended_ && step.kind != FrameStep::Async) continue;
      // Tests rather than a switch: its jump table would be a page of
      // constants of its own for the frame to touch.
      if (step.kind == FrameStep::Walk) {
        if (!continued) keep_walks();
        // A phase no instance has a handler for walks nothing.
        if (walks_.start[step.which] != walks_.start[step.which + 1u]) run_walk(static_cast<Phase>(step.which));
      } else if (step.kind == FrameStep::Hooks) {
        run_hooks(static_cast<FramePoint>(step.which));
      } else if (step.kind == FrameStep::Alarms) {
        run_alarms();
      } else if (step.kind == FrameStep::InputEvents) {
        run_input_events();
      } else {
        deliver_async();
      }
      continued = step.continues;
      if (!continued) release_destroyed();
    }
  }
  ++frame_count_;
  frame_ended_us_ = clock_->now_us();
  fps_real_ = 1e6 / static_cast<double>(std::max<std::int64_t>(frame_ended_us_ - started_us, 1));
  if (end_requested_ && !ended_) finish_program();
}

int InstanceSystem::run() {
  while (!ended_) run_frame();
  return exit_code_;
}

// ---- Ending ----

void InstanceSystem::end_program() { end_requested_ = true; }

void InstanceSystem::end_program(int exit_code) {
  exit_code_ = exit_code;
  end_requested_ = true;
}

void InstanceSystem::finish_program() {
  const std::size_t n = instances_.size();
  for (std::size_t i = 0; i < n && !ended_; ++i) {
    Instance* instance = instances_[i].get();
    if (instance->alive_) invoke(instance, "game end", [instance] { instance->on_game_end(); });
  }
  ended_ = true;  // an error in a game-end handler has already set its exit code
}

// ---- Rate and clock ----

void InstanceSystem::watch_in_next_wait(std::span<const int> fds) {
  if (fds.size() > wait_watch_.size()) throw RuntimeError("a frame's wait watches at most four descriptors");
  std::copy(fds.begin(), fds.end(), wait_watch_.begin());
  wait_watch_count_ = static_cast<int>(fds.size());
  wait_watch_open_ = false;
}

void InstanceSystem::watch_open_in_next_wait(std::span<const int> fds) {
  watch_in_next_wait(fds);
  wait_watch_open_ = true;
}

void InstanceSystem::set_frame_rate(double frames_per_second) {
  frame_rate_ = std::isnan(frames_per_second) ? kMinFrameRate
                                              : std::clamp(frames_per_second, kMinFrameRate, kMaxFrameRate);
  // The next frame is one new period after the last one.
  if (frames_since_anchor_ > 0) {
    anchor_us_ = last_due_us_;
    frames_since_anchor_ = 1;
  }
}

std::int64_t InstanceSystem::next_frame_due_us() const {
  return anchor_us_ + round_half_away(static_cast<double>(frames_since_anchor_) * (1e6 / frame_rate_));
}

[[gnu::hot]] void InstanceSystem::pace() {
  const double period_us = 1e6 / frame_rate_;
  std::int64_t due = next_frame_due_us();
  std::int64_t now = clock_->now_us();
  if (static_cast<double>(now - due) > period_us) {
    // More than a frame behind: go on from now rather than rush to catch up.
    anchor_us_ = now;
    frames_since_anchor_ = 0;
    due = now;
  }
  wait_watched_quiet_ = false;
  now = work_until(due, now);
  // Never early, whatever the wait on work did; a program that work between
  // frames ended does not wait for a frame it will not run.
  if (!ended_ && !end_requested_ && now < due) {
    if (wait_watch_count_ > 0 && wait_watch_open_)
      wait_watched_quiet_ = clock_->sleep_until_watching_open(due, now, wait_watch_.data(), wait_watch_count_);
    else if (wait_watch_count_ > 0)
      wait_watched_quiet_ = clock_->sleep_until_watching(due, now, wait_watch_.data(), wait_watch_count_);
    else
      clock_->sleep_until(due);
  }
  wait_watch_count_ = 0;
  last_due_us_ = due;
  ++frames_since_anchor_;
}

[[gnu::hot]] std::int64_t InstanceSystem::work_until(std::int64_t due_us, std::int64_t now_us) {
  if (!idle_wait_ || !clock_->real_time()) return now_us;
  // A reply that comes while the frame waits is handled now, and what it
  // sends leaves now, instead of a whole frame later: a chain of requests
  // and replies takes round trips, not frames.
  while (!ended_ && !end_requested_) {
    const std::int64_t left_us = due_us - now_us;
    if (left_us <= 0) return now_us;
    bool came = false;
    invoke(nullptr, "network wait", [&] { came = idle_wait_(std::chrono::microseconds(left_us)); });
    if (came) run_idle_work();
    now_us = clock_->now_us();
    if (!came) return now_us;
  }
  return now_us;
}

void InstanceSystem::run_idle_work() {
  release_destroyed();
  run_hooks(FramePoint::SocketPoll);
  release_destroyed();
  deliver_async();
  release_destroyed();
  run_hooks(FramePoint::WorkDone);
  release_destroyed();
}

void InstanceSystem::run_network_work() {
  if (ended_ || in_network_work_) return;
  in_network_work_ = true;
  try {
    run_hooks(FramePoint::SocketPoll);
    std::vector<QueuedAsync> network;
    std::erase_if(async_queue_, [&network](const QueuedAsync& event) {
      if (event.kind != AsyncEvent::Network) return false;
      network.push_back(event);
      return true;
    });
    for (const QueuedAsync& event : network) {
      if (!ended_)
        run_phase(async_name(event.kind), [&event](Instance& instance) { instance.on_async_network(event.map); });
      discard(event);
    }
    run_hooks(FramePoint::WorkDone);
  } catch (...) {
    // A fault of a network handler is not the dialog's: it is reported and
    // the dialog goes on.
    report_unhandled(std::current_exception());
  }
  in_network_work_ = false;
}

[[gnu::hot]] void InstanceSystem::count_frame(std::int64_t started_us) {
  const std::int64_t window_us = started_us - fps_window_start_us_;
  if (window_us >= 1'000'000) {
    fps_ = std::round(fps_window_frames_ * 1e6 / static_cast<double>(window_us));
    fps_window_start_us_ = started_us;
    fps_window_frames_ = 0;
    if (clock_->real_time()) huge_heap_.follow();
  }
  ++fps_window_frames_;
}

void InstanceSystem::set_clock(std::unique_ptr<Clock> clock) {
  if (!clock) throw RuntimeError("the frame needs a clock");
  if (in_frame_ || !active_.empty()) throw RuntimeError("the clock cannot change inside an event");
  given_clock_ = std::move(clock);
  clock_ = given_clock_.get();
  anchor_us_ = clock_->now_us();
  frames_since_anchor_ = 0;
  last_due_us_ = anchor_us_;
  frame_ended_us_ = anchor_us_;
  fps_window_start_us_ = anchor_us_;
  fps_window_frames_ = 0;
  fps_ = 0;
  fps_real_ = 0;
}

}  // namespace rt
