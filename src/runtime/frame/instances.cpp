// Instances: creation, destruction, lookup, and the guarded running of a
// handler that turns an escaping error into a call of the unhandled-error
// handler. The frame itself is in frame.cpp.
#include "runtime/frame/instances.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace {

constexpr std::string_view kUserEventNames[kUserEventCount] = {
    "user event 0",  "user event 1",  "user event 2",  "user event 3",
    "user event 4",  "user event 5",  "user event 6",  "user event 7",
    "user event 8",  "user event 9",  "user event 10", "user event 11",
    "user event 12", "user event 13", "user event 14", "user event 15"};

void check_alarm_index(int index) {
  if (index < 0 || index >= kAlarmCount)
    throw RuntimeError("alarm " + std::to_string(index) + " does not exist (alarms are 0 to 11)");
}

int report_on_stderr(const ErrorRecord& record) {
  std::fprintf(stderr, "Unhandled error: %s\nThe program ends.\n", record.long_message.c_str());
  return 1;
}

}  // namespace

// ---- Instance ----

Instance::Instance() { alarms_.fill(kAlarmOff); }

Instance::~Instance() = default;

void Instance::set_depth(double depth) {
  // A NaN depth would break the draw order's sorting.
  const double set = std::isnan(depth) ? 0 : depth;
  if (set == depth_) return;
  depth_ = set;
  if (system_) ++system_->depth_changes_;
}

int Instance::alarm(int index) const {
  check_alarm_index(index);
  return alarms_[index];
}

[[gnu::hot]] void Instance::set_alarm(int index, int frames) {
  check_alarm_index(index);
  const auto bit = static_cast<std::uint16_t>(1u << index);
  if (frames > 0) {
    alarms_[index] = frames;
    armed_ |= bit;
  } else {
    alarms_[index] = kAlarmOff;
    armed_ &= static_cast<std::uint16_t>(~bit);
  }
}

void Instance::set_visible(bool visible) {
  // The first change in a frame keeps the value the frame began with.
  const std::int64_t frame = system_ ? system_->frame_count() : 0;
  if (visible_frame_ != frame) {
    visible_before_ = visible_;
    visible_frame_ = frame;
  }
  visible_ = visible;
}

bool Instance::was_visible() const {
  const std::int64_t frame = system_ ? system_->frame_count() : 0;
  return visible_frame_ == frame ? visible_before_ : visible_;
}

void Instance::user_event(int index) { instances().user_event(*this, index); }

void Instance::destroy() { instances().destroy(*this); }

[[gnu::hot]] InstanceSystem& Instance::instances() const {
  if (!system_) throw RuntimeError("an instance reaches the runtime only from its create handler on");
  return *system_;
}

[[gnu::hot]] Runtime& Instance::runtime() const { return instances().runtime(); }

std::string Instance::object_name() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

// ---- InstanceSystem: instances ----

InstanceSystem::InstanceSystem(Runtime& runtime)
    : runtime_(runtime), error_handler_(report_on_stderr) {}

InstanceSystem::~InstanceSystem() {
  // Instances go first, while the rest of this system is still whole: their
  // destructors may still look things up. Destroy handlers do not run here.
  by_id_.clear();
  for (auto& instance : instances_) instance->alive_ = false;
  std::vector<std::unique_ptr<Instance>> doomed;
  doomed.swap(instances_);
  doomed.clear();
  for (const QueuedAsync& event : async_queue_) discard(event);
  for (HookEntry& entry : hooks_) entry.call.release();
}

void InstanceSystem::adopt(std::unique_ptr<Instance> instance) {
  Instance* made = instance.get();
  made->system_ = this;
  made->id_ = next_id_++;
  made->alive_ = true;
  ++roster_;
  by_id_.emplace(made->id_, made);
  instances_.push_back(std::move(instance));
  invoke(made, "create", [made] { made->on_create(); });
}

bool InstanceSystem::destroy(InstanceId id) {
  Instance* instance = find(id);
  if (!instance) return false;
  destroy(*instance);
  return true;
}

void InstanceSystem::destroy(Instance& instance) {
  if (!instance.alive_) return;
  // Out of every lookup before the handler runs, so a second destroy or a
  // walk over the object's instances from the handler does not meet it.
  instance.alive_ = false;
  ++roster_;
  by_id_.erase(instance.id_);
  has_destroyed_ = true;
  invoke(&instance, "destroy", [&instance] { instance.on_destroy(); });
}

void InstanceSystem::user_event(Instance& instance, int index) {
  if (index < 0 || index >= kUserEventCount)
    throw RuntimeError("user event " + std::to_string(index) + " does not exist (user events are 0 to 15)");
  invoke(&instance, kUserEventNames[index], [&instance, index] { instance.on_user_event(index); });
}

void InstanceSystem::perform_step(Instance& instance) {
  invoke(&instance, "step", [&instance] { instance.on_step(); });
}

Instance* InstanceSystem::find(InstanceId id) const {
  auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

std::size_t InstanceSystem::count() const { return by_id_.size(); }

[[gnu::hot]] InstanceSystem::TypeCount& InstanceSystem::type_count(const std::type_info& type) const {
  // By address first: comparing type_info objects reads their names.
  for (TypeCount& kept : type_counts_)
    if (kept.type == &type) return kept;
  for (TypeCount& kept : type_counts_)
    if (*kept.type == type) return kept;
  // A roster it was never counted at, so the first ask counts.
  return type_counts_.push_back(TypeCount{&type, roster_ - 1, 0});
}

void InstanceSystem::free_destroyed() {
  has_destroyed_ = false;
  std::erase_if(instances_, [](const std::unique_ptr<Instance>& instance) { return !instance->alive_; });
}

// ---- InstanceSystem: running handlers ----

[[gnu::hot]] void InstanceSystem::invoke(Instance* instance, std::string_view event, HandlerRef fn) {
  const bool outermost = active_.empty();
  active_.push_back({instance, event});
  try {
    fn();
  } catch (...) {
    // The innermost event the error escapes from records where it was.
    std::exception_ptr error = std::current_exception();
    if (traced_error_ != error) {
      traced_error_ = error;
      error_trace_.clear();
      for (std::size_t i = active_.size(); i-- > 0;) error_trace_.push_back(describe(active_[i]));
    }
    active_.pop_back();
    if (!outermost) throw;
    report_unhandled(error);
    return;
  }
  active_.pop_back();
}

InstanceSystem::RunningEvent InstanceSystem::running_event() const {
  if (active_.empty()) return {};
  const ActiveEvent& innermost = active_.back();
  return {innermost.instance ? innermost.instance->object_name() : std::string(), innermost.event};
}

std::string InstanceSystem::describe(const ActiveEvent& event) const {
  if (!event.instance) return "frame: " + std::string(event.event);
  return event.instance->object_name() + ": " + std::string(event.event) + " (instance " +
         std::to_string(event.instance->id_) + ")";
}

void InstanceSystem::report_unhandled(const std::exception_ptr& error) {
  ErrorRecord record;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    record.message = e.what();
  } catch (...) {
    record.message = "an unknown error";
  }
  if (traced_error_ == error) record.stacktrace = std::move(error_trace_);
  traced_error_ = nullptr;
  error_trace_.clear();
  const std::string where = record.stacktrace.empty() ? "the program" : record.stacktrace.front();
  // The script names the object and event without the instance number.
  record.script = where.substr(0, where.find(" (instance "));
  record.long_message = "in " + where + ":\n" + record.message;

  if (in_error_handler_) {
    // An error while the handler deals with another one: reported, not nested.
    if (nested_error_handler_) {
      try {
        nested_error_handler_(record);
        return;
      } catch (...) {
      }
    }
    std::fprintf(stderr, "Error while handling an unhandled error, %s\n", record.long_message.c_str());
    return;
  }
  in_error_handler_ = true;
  int code = 1;
  try {
    code = error_handler_ ? error_handler_(record) : report_on_stderr(record);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The unhandled-error handler failed: %s\n", e.what());
    report_on_stderr(record);
  } catch (...) {
    report_on_stderr(record);
  }
  in_error_handler_ = false;
  ended_ = true;
  exit_code_ = code;
}

void InstanceSystem::set_unhandled_error_handler(UnhandledErrorHandler handler) {
  error_handler_ = handler ? std::move(handler) : UnhandledErrorHandler(report_on_stderr);
}

void InstanceSystem::set_nested_error_handler(NestedErrorHandler handler) { nested_error_handler_ = std::move(handler); }

}  // namespace rt
