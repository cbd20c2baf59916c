// Objects, their instances and the frame that runs their handlers.
//
// An object is a class deriving from rt::Instance that overrides the
// handlers it reacts to; InstanceSystem::create<T>() makes an instance of it.
// Each frame runs, in this order: begin step, the socket-poll hooks, alarms,
// the input hooks, the key events (press, then release), the global mouse
// events (press, then release, then the wheel), step, the queued asynchronous
// events, end step, the before-draw hooks, the work-done hooks, and then, on a
// frame that is drawn, the draw-start hooks, draw and draw end (both by depth,
// highest first, visible instances only) and the draw-show hooks; last the
// present hooks.
//
// On a clock that passes real time, the wait for the next frame is spent
// blocked on the network (see set_idle_wait): when something comes, the
// socket-poll hooks, the queued asynchronous events and the work-done hooks
// run at once, between frames, and the wait goes on until the frame is due.
//
// Rules the program can rely on:
// - Instance ids start at 1 and are never reused in one run.
// - An instance created during a frame takes part from the next phase of that
//   frame on; it does not run the phase it was created in.
// - A frame with drawing turned off runs no draw-start hook, draw, draw end
//   or draw-show hook, so the window keeps the last frame shown.
// - Destroying runs the destroy handler at once and takes the instance out
//   of every lookup and later handler, but its memory is kept until the
//   current phase of the frame has ended (or, outside a frame, until the next
//   frame starts), so code that destroys itself and goes on stays safe.
// - An error escaping a handler goes to the unhandled-error handler; the
//   program then ends with the exit code it returns.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/borrowed_call.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/inline_storage.h"
#include "runtime/graphics/input.h"
#include "runtime/system/huge_heap.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
class InstanceSystem;

using InstanceId = std::int64_t;

// A hook given as a std::function is kept as one, as it tells itself
// whether it is empty.
template <class F>
inline constexpr bool is_std_function = false;
template <class Signature>
inline constexpr bool is_std_function<std::function<Signature>> = true;

// Kinds of asynchronous events, delivered at the frame's fixed point.
enum class AsyncEvent : unsigned char { Http, Network, Dialog, System };

constexpr int kAlarmCount = 12;
constexpr int kUserEventCount = 16;
constexpr int kAlarmOff = -1;

class Instance {
 public:
  Instance();
  virtual ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  InstanceId id() const { return id_; }
  // False from the moment the instance is destroyed.
  bool alive() const { return alive_; }

  // Higher depths are drawn first (further back).
  double depth() const { return depth_; }
  void set_depth(double depth);

  // Alarms count frames. A running alarm goes down by one each frame; its
  // handler runs in the frame it reaches 0, and it reads kAlarmOff (-1)
  // from then on unless the handler sets it again. Setting 0 or less stops
  // it without running the handler. Index 0..11, else a RuntimeError.
  int alarm(int index) const;
  void set_alarm(int index, int frames);

  // Invisible instances run every event but draw and draw end.
  bool visible() const { return visible_; }
  void set_visible(bool visible);
  // The flag as it stood when the current frame began (between frames: as
  // the last frame left it).
  bool was_visible() const;

  // Runs user event 0..15 of this instance at once.
  void user_event(int index);
  // Runs the destroy handler at once (nothing when already destroyed).
  void destroy();

  // Valid from the create handler on (not in the constructor).
  InstanceSystem& instances() const;
  Runtime& runtime() const;

  // How errors name the object; the class name unless overridden.
  virtual std::string object_name() const;

 protected:
  virtual void on_create() {}
  virtual void on_destroy() {}
  virtual void on_begin_step() {}
  virtual void on_step() {}
  virtual void on_end_step() {}
  virtual void on_draw() {}
  virtual void on_draw_end() {}
  // A key went down or up since the last frame: once with vk::kAnyKey when
  // any did, then once per key code in ascending order.
  virtual void on_key_pressed(int /*code*/) {}
  virtual void on_key_released(int /*code*/) {}
  // A button went down or up anywhere in the window since the last frame
  // (left, right, middle in that order).
  virtual void on_global_mouse_pressed(MouseButton /*button*/) {}
  virtual void on_global_mouse_released(MouseButton /*button*/) {}
  virtual void on_mouse_wheel_up() {}
  virtual void on_mouse_wheel_down() {}
  virtual void on_alarm(int /*index*/) {}
  virtual void on_user_event(int /*index*/) {}
  // The event map belongs to the frame, which destroys it after every
  // instance has seen it; keep a copy to hold on to anything in it.
  virtual void on_async_http(Handle /*event_map*/) {}
  virtual void on_async_network(Handle /*event_map*/) {}
  virtual void on_async_dialog(Handle /*event_map*/) {}
  virtual void on_async_system(Handle /*event_map*/) {}
  // Runs when the program ends on request, before anything is released.
  virtual void on_game_end() {}

 private:
  friend class InstanceSystem;
  InstanceSystem* system_ = nullptr;
  InstanceId id_ = 0;
  // What every frame reads of an instance sits together, beside the
  // pointer to its handlers.
  bool alive_ = false;
  bool visible_ = true;
  bool visible_before_ = true;  // visible_ when frame visible_frame_ began
  // Bit per frame handler (InstanceSystem::Phase) that its object
  // overrides; create() sets it, and the frame walks an instance only in
  // the phases it has a handler for.
  std::uint8_t handlers_ = 0xFF;
  // Bit i is set while alarm i runs (alarms_[i] > 0): the frame steps only
  // those, and an instance with none costs one test.
  std::uint16_t armed_ = 0;
  static_assert(kAlarmCount <= 16, "one bit an alarm");
  double depth_ = 0;
  std::int64_t visible_frame_ = -1;  // the frame of the last change
  std::array<int, kAlarmCount> alarms_;
};

// Points of the frame where services plug in without the frame knowing them.
enum class FramePoint : unsigned char {
  SocketPoll,  // after begin step
  Input,       // after the alarms: keyboard and mouse
  BeforeDraw,  // after end step, every frame
  WorkDone,    // after the before-draw hooks, and after each burst of work
               // between frames: what the work queued to go out leaves
  DrawStart,   // frames that are drawn only: prepare the screen
  DrawShow,    // frames that are drawn only, after draw end: show the frame
  Present,     // after drawing, every frame
};

// What the unhandled-error handler is told about an error.
struct ErrorRecord {
  std::string message;       // the error itself
  std::string long_message;  // the error with the object and event it escaped
  std::string script;        // the object and event, e.g. "obj_main: step"
  int line = -1;             // compiled code knows no source line
  std::vector<std::string> stacktrace;  // the events that were running, innermost first
};

// Returns the exit code the program ends with.
using UnhandledErrorHandler = std::function<int(const ErrorRecord&)>;
// Told of an error that arises while the unhandled-error handler runs.
using NestedErrorHandler = std::function<void(const ErrorRecord&)>;

// Aligned so that the frame's state, all of which every frame reads, sits
// on one page of memory.
class alignas(2048) InstanceSystem {
 public:
  static constexpr double kMinFrameRate = 10;
  static constexpr double kMaxFrameRate = 1000;
  static constexpr double kDefaultFrameRate = 60;

  explicit InstanceSystem(Runtime& runtime);
  ~InstanceSystem();
  InstanceSystem(const InstanceSystem&) = delete;
  InstanceSystem& operator=(const InstanceSystem&) = delete;

  Runtime& runtime() const { return runtime_; }

  // ---- Instances ----

  // Makes an instance and runs its create handler before returning it.
  template <class T, class... Args>
  T& create(Args&&... args);
  // Destroys the live instance of that id; false when there is none.
  bool destroy(InstanceId id);
  void destroy(Instance& instance);
  void user_event(Instance& instance, int index);
  // Runs user event 0..15 of every live instance in creation order; those
  // made meanwhile are not visited, those destroyed meanwhile are skipped.
  void user_event_all(int index);
  // Runs the instance's step handler at once, outside the frame's order (the
  // crash handler lets the running buttons take one last step).
  void perform_step(Instance& instance);

  // Live instances only: a destroyed one is not found.
  Instance* find(InstanceId id) const;
  template <class T>
  T* find(InstanceId id) const;
  bool exists(InstanceId id) const { return find(id) != nullptr; }
  // Of an object (or any object deriving from it).
  template <class T>
  bool exists() const;
  template <class T>
  T* first() const;
  template <class T>
  std::size_t count() const;
  std::size_t count() const;
  // Calls fn(T&) for each live instance of T in creation order. Instances
  // made during the walk are not visited; ones destroyed during it are
  // skipped.
  template <class T, class F>
  void each(F&& fn) const;

  // ---- The frame ----

  using Hook = std::function<void()>;
  using HookId = std::uint64_t;
  // Hooks of one point run in the order they were added. A service that
  // goes away before the runtime removes its hooks. A lambda that captures
  // a pointer or two is kept in the frame's own array, with no heap block.
  template <class F>
    requires(std::is_invocable_v<std::decay_t<F>&> && !is_std_function<std::decay_t<F>>)
  HookId add_hook(FramePoint point, F&& hook);
  HookId add_hook(FramePoint point, Hook hook);
  void remove_hook(HookId id);
  // A hook whose service has nothing to do may sleep: the walks of its
  // point pass it by without calling it or touching the service. Woken, it
  // runs again from the next walk that reaches it, one under way included,
  // so a service that gets work during a frame is served in that frame.
  // New hooks are awake; an unknown id changes nothing.
  void set_hook_asleep(HookId id, bool asleep);

  // Queues an asynchronous event whose data is a map (the system takes the
  // map and destroys it once the event has been delivered). Events queued
  // while events are delivered wait for the next frame. Frame thread only.
  // `release` frees what the map refers to but does not own (a data
  // buffer); it runs when the map is destroyed.
  void queue_async(AsyncEvent kind, Handle event_map, std::function<void()> release = {});
  std::size_t queued_async() const { return async_queue_.size(); }
  // The maps of the queued events of one kind, oldest first: for code that
  // runs when no frame will deliver them (the crash handler).
  std::vector<Handle> queued_async_maps(AsyncEvent kind) const;

  // Waits on the clock until the next frame is due, then runs one frame.
  // Does nothing once the program has ended.
  void run_frame();
  // What the wait for the next frame blocks on when the clock passes real
  // time: it waits at most the time given, runs the first piece of work
  // that comes (a socket's handler) and tells whether any came. The frame
  // then runs the socket-poll hooks, the queued asynchronous events and the
  // work-done hooks, and waits again until the frame is due. Empty: the
  // wait is one sleep.
  using IdleWait = std::function<bool(std::chrono::microseconds)>;
  void set_idle_wait(IdleWait wait) { idle_wait_ = std::move(wait); }
  // The next wait for a frame, when it is a sleep on the clock, watches
  // these descriptors too (at most four; asked again before each wait). A
  // caller that looks at them every frame and has found them quiet for a
  // while is told by wait_watched_quiet that nothing came on them during the
  // wait, and need not look at once.
  void watch_in_next_wait(std::span<const int> fds);
  // The same, for descriptors that stay open, each naming the same file,
  // while the program runs (its X connections): the clock may keep them
  // registered between waits (Clock::sleep_until_watching_open).
  void watch_open_in_next_wait(std::span<const int> fds);
  bool wait_watched_quiet() const { return wait_watched_quiet_; }
  // The network's share of a frame, for while a modal dialog holds the
  // frame loop: the socket-poll hooks, the queued Network events (the other
  // kinds wait for the next frame) and the work-done hooks. Connections
  // that expect answers keep getting them. Does nothing when nested.
  void run_network_work();
  // Runs frames until the program ends; returns its exit code.
  int run();
  std::int64_t frame_count() const { return frame_count_; }
  // Whether frames are drawn (on by default). Off, a frame skips its draw
  // phases and draw hooks and the window keeps showing the last frame.
  void set_drawing(bool on) { drawing_ = on; }
  bool drawing() const { return drawing_; }

  // Clamped to 10..1000 frames per second (a value that is not a number
  // gives 10).
  void set_frame_rate(double frames_per_second);
  double frame_rate() const { return frame_rate_; }
  // When the next frame is due on the clock, as the frame rate stands (it
  // runs no earlier; one more than a period late starts when it can). Work
  // that must not hold the frame up asks, to stop in time.
  std::int64_t next_frame_due_us() const;
  // The clock when the last frame's work ended.
  std::int64_t frame_ended_us() const { return frame_ended_us_; }
  // Frames completed in the last whole second (0 during the first second).
  double fps() const { return fps_; }
  // Frames per second the last frame's own work would allow.
  double fps_real() const { return fps_real_; }

  // The program runs on a real clock; tests hand in a manual one. Time then
  // counts from the new clock's start.
  void set_clock(std::unique_ptr<Clock> clock);
  Clock& clock() const { return *clock_; }
  // Milliseconds and microseconds since the program started.
  std::int64_t current_time() const { return clock_->now_ms(); }
  std::int64_t get_timer() const { return clock_->now_us(); }

  // ---- Ending ----

  // The current event runs on; the program ends at the end of this frame
  // (at once when no frame runs yet), after the game-end handlers.
  void end_program();
  // The same, with the exit code the process is to end with.
  void end_program(int exit_code);
  bool end_requested() const { return end_requested_; }
  // False once the program has ended, on request or by an unhandled error.
  bool running() const { return !ended_; }
  int exit_code() const { return exit_code_; }

  // Replaces the default handler, which reports the error on stderr and
  // ends the program with exit code 1.
  void set_unhandled_error_handler(UnhandledErrorHandler handler);
  // An error while that handler runs (in the events it runs itself, or in
  // the network work of its dialogs) is never handed to it again: it goes
  // here. The default reports it on stderr and lets the handler go on.
  void set_nested_error_handler(NestedErrorHandler handler);

  // The innermost handler running now, for logs: the object's name (empty
  // for a frame hook or outside any handler) and the event ("begin step",
  // "alarm 3", "user event 2", "async http" ...).
  struct RunningEvent {
    std::string object_name;
    std::string_view event;
  };
  RunningEvent running_event() const;

 private:
  friend class Instance;  // a change of depth reorders the drawing
  struct ActiveEvent {
    Instance* instance;  // null for a hook
    std::string_view event;
  };
  // A hook runs from a copy of its call, so one that adds hooks (moving
  // the array) runs on undisturbed; one removed while hooks run is only
  // marked, and goes when the outermost walk ends.
  struct HookEntry {
    HeldCall call;
    HookId id;
    FramePoint point;
    bool removed = false;
    bool asleep = false;
  };
  static constexpr std::size_t kFramePoints = static_cast<std::size_t>(FramePoint::Present) + 1;
  [[noreturn]] static void no_hook_function();
  HookId hold_hook(FramePoint point, HeldCall call);
  // A handler as invoke borrows it: it lives for the call.
  using HandlerRef = BorrowedCall;
  struct QueuedAsync {
    AsyncEvent kind;
    Handle map;
    std::function<void()> release;
  };
  void discard(const QueuedAsync& event);

  // The handlers a frame runs for every instance that has them, in order.
  enum class Phase : unsigned char { BeginStep, Step, EndStep, Draw, DrawEnd };
  static constexpr std::size_t kPhases = static_cast<std::size_t>(Phase::DrawEnd) + 1;
  static constexpr std::uint8_t bit(Phase phase) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(phase)); }
  template <class T>
  static constexpr std::uint8_t overridden_handlers();
  // Per phase, the live instances that have its handler, in the order it
  // walks them (creation order; by depth for the two draw phases): one
  // array, phase k from start[k] to start[k + 1]. Taken again only when an
  // instance came, went or changed depth.
  struct Walks {
    InlineVector<Instance*, 16> instances;
    std::array<std::uint32_t, kPhases + 1> start{};
    std::uint64_t roster = 0, depths = 0;
    bool kept = false;
  };
  // Every frame asks, seldom is there anything to do: the test is inline,
  // the work out of the way of the frame's code.
  void keep_walks() {
    if (!walks_.kept || walks_.roster != roster_ || walks_.depths != depth_changes_) take_walks();
  }
  [[gnu::cold, gnu::noinline]] void take_walks();
  // One copy for every phase: the frame touches its code once.
  [[gnu::noinline]] void run_walk(Phase phase);
  // One step of the frame; the frame is these steps in the order of
  // kFrame.order, so its code is one short loop.
  struct FrameStep {
    enum Kind : unsigned char { Walk, Hooks, Alarms, InputEvents, Async };
    Kind kind;
    unsigned char which = 0;  // the Phase of a walk, the FramePoint of hooks
    bool drawn_only = false;  // left out of frames that are not drawn
    // The next step goes on at once: on the same walks, and with no
    // destroyed instance freed in between.
    bool continues = false;
  };
  // What the frame reads of its order and its walks, together in one
  // constant.
  struct FrameTables {
    FrameStep order[15];
    std::string_view phase_names[kPhases];  // by Phase
    void (Instance::*handlers[kPhases])();
  };
  static const FrameTables kFrame;

  void adopt(std::unique_ptr<Instance> instance);
  // Runs one handler; an error escaping the outermost one is reported.
  void invoke(Instance* instance, std::string_view event, HandlerRef fn);
  std::string describe(const ActiveEvent& event) const;
  void report_unhandled(const std::exception_ptr& error);
  template <class F>
  void run_phase(std::string_view event, F&& handler);
  // Most frames, most points have no hook awake: they cost a test.
  void run_hooks(FramePoint point) {
    if (awake_hooks_[static_cast<std::size_t>(point)] != 0) walk_hooks(point);
  }
  [[gnu::noinline]] void walk_hooks(FramePoint point);
  [[gnu::cold, gnu::noinline]] void settle_hooks();
  void run_alarms();
  void deliver_async();
  void run_input_events();
  void finish_program();
  void release_destroyed() {
    if (has_destroyed_ && active_.empty()) free_destroyed();
  }
  [[gnu::cold, gnu::noinline]] void free_destroyed();
  void pace();
  // Returns the clock's time when it returns.
  std::int64_t work_until(std::int64_t due_us, std::int64_t now_us);
  void run_idle_work();
  bool in_network_work_ = false;
  void count_frame(std::int64_t started_us);
  // Live instances of one object, as counted when the roster was roster.
  struct TypeCount {
    const std::type_info* type;
    std::uint64_t roster;
    std::size_t count;
  };
  TypeCount& type_count(const std::type_info& type) const;
  template <class T>
  [[gnu::noinline]] void recount(TypeCount& kept) const;

  Runtime& runtime_;
  std::vector<std::unique_ptr<Instance>> instances_;  // creation order
  std::unordered_map<InstanceId, Instance*> by_id_;   // live instances
  InstanceId next_id_ = 1;
  bool has_destroyed_ = false;
  // Goes up whenever an instance is made or destroyed, and with
  // depth_changes_ whenever one changes its depth: what the kept draw order
  // and counts were taken at.
  std::uint64_t roster_ = 0;
  std::uint64_t depth_changes_ = 0;
  mutable InlineVector<TypeCount, 2> type_counts_;
  Walks walks_;

  InlineVector<ActiveEvent, 4> active_;  // the events running now, outermost first
  std::exception_ptr traced_error_;  // the error the trace below belongs to
  std::vector<std::string> error_trace_;
  UnhandledErrorHandler error_handler_;
  NestedErrorHandler nested_error_handler_;
  bool in_error_handler_ = false;

  // Every hook, by point: those of point p in [hook_start_[p],
  // hook_start_[p + 1]), in the order added; past the last point's, those
  // added while hooks ran, put in their place when the outermost walk ends.
  // While hooks run, the places before that stay as they are.
  InlineVector<HookEntry, 12> hooks_;
  std::array<std::uint32_t, kFramePoints + 1> hook_start_{};
  // By point, the hooks neither removed nor asleep.
  std::array<std::uint16_t, kFramePoints> awake_hooks_{};
  HookId next_hook_id_ = 1;
  int running_hooks_ = 0;
  bool hooks_unsettled_ = false;  // marked removed or added while hooks ran
  std::vector<QueuedAsync> async_queue_;

  // The program's clock lives here rather than in a block of its own; a
  // clock handed in replaces it.
  RealClock real_clock_;
  std::unique_ptr<Clock> given_clock_;
  Clock* clock_ = &real_clock_;
  IdleWait idle_wait_;
  std::array<int, 4> wait_watch_{};
  int wait_watch_count_ = 0;
  bool wait_watch_open_ = false;
  bool wait_watched_quiet_ = false;
  double frame_rate_ = kDefaultFrameRate;
  bool in_frame_ = false;
  bool drawing_ = true;
  std::int64_t frame_count_ = 0;
  // Frame k after the anchor is due at anchor_us_ + k * period.
  std::int64_t anchor_us_ = 0;
  std::int64_t frames_since_anchor_ = 0;
  std::int64_t last_due_us_ = 0;
  std::int64_t frame_ended_us_ = 0;
  std::int64_t fps_window_start_us_ = 0;
  int fps_window_frames_ = 0;
  // Followed once a second, on the real clock.
  HugeHeap huge_heap_;
  double fps_ = 0;
  double fps_real_ = 0;

  bool end_requested_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
};

static_assert(sizeof(InstanceSystem) <= alignof(InstanceSystem), "more than the alignment may cross a page");

template <class T>
constexpr std::uint8_t InstanceSystem::overridden_handlers() {
  // Named through T, a handler that no class from T up to Instance
  // overrides is Instance's own, which does nothing; one that T does not
  // let the frame name (a protected override) is an override too.
  using Own = void (Instance::*)();
  std::uint8_t bits = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::on_begin_step), Own>; }) bits |= bit(Phase::BeginStep);
  if constexpr (!requires { requires std::is_same_v<decltype(&T::on_step), Own>; }) bits |= bit(Phase::Step);
  if constexpr (!requires { requires std::is_same_v<decltype(&T::on_end_step), Own>; }) bits |= bit(Phase::EndStep);
  if constexpr (!requires { requires std::is_same_v<decltype(&T::on_draw), Own>; }) bits |= bit(Phase::Draw);
  if constexpr (!requires { requires std::is_same_v<decltype(&T::on_draw_end), Own>; }) bits |= bit(Phase::DrawEnd);
  return bits;
}

template <class T, class... Args>
T& InstanceSystem::create(Args&&... args) {
  static_assert(std::is_base_of_v<Instance, T>, "objects derive from rt::Instance");
  auto instance = std::make_unique<T>(std::forward<Args>(args)...);
  T& made = *instance;
  static_cast<Instance&>(made).handlers_ = overridden_handlers<T>();
  adopt(std::move(instance));
  return made;
}

template <class F>
  requires(std::is_invocable_v<std::decay_t<F>&> && !is_std_function<std::decay_t<F>>)
InstanceSystem::HookId InstanceSystem::add_hook(FramePoint point, F&& hook) {
  // As a std::function would be, a null function pointer is no function.
  if constexpr (std::is_pointer_v<std::decay_t<F>>)
    if (hook == nullptr) no_hook_function();
  return hold_hook(point, HeldCall(std::forward<F>(hook)));
}

template <class T>
T* InstanceSystem::find(InstanceId id) const {
  return dynamic_cast<T*>(find(id));
}

template <class T>
bool InstanceSystem::exists() const {
  return first<T>() != nullptr;
}

template <class T>
T* InstanceSystem::first() const {
  for (const auto& instance : instances_)
    if (instance->alive_)
      if (T* typed = dynamic_cast<T*>(instance.get())) return typed;
  return nullptr;
}

template <class T>
std::size_t InstanceSystem::count() const {
  // Asked every frame (is an editor open?), while instances come and go
  // seldom: the walk runs again only after one did, out of the caller's way.
  TypeCount& kept = type_count(typeid(T));
  if (kept.roster != roster_) [[unlikely]]
    recount<T>(kept);
  return kept.count;
}

template <class T>
void InstanceSystem::recount(TypeCount& kept) const {
  std::size_t n = 0;
  each<T>([&n](T&) { ++n; });
  kept.count = n;
  kept.roster = roster_;
}

template <class T, class F>
void InstanceSystem::each(F&& fn) const {
  // By index: instances made by fn are appended and may move the vector.
  const std::size_t n = instances_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Instance* instance = instances_[i].get();
    if (!instance->alive_) continue;
    if (T* typed = dynamic_cast<T*>(instance)) fn(*typed);
  }
}

}  // namespace rt
