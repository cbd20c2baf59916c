/*
 * Keeps delayed actions as arrays in a runtime priority queue and hands those that fall due to a
 * TimerActions object. Repeating triggers are built on top: a chain has one entry queued at a
 * time, and each tick computes the next due time and queues it again. The trigger list of a chain
 * is owned by its entry, so every way a chain ends must free it. Generation numbers tell outdated
 * chains from current ones when they tick.
 */
#include "core/timers/timer_queue.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/utils/dev_log.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace core {

namespace {

// The runtime's tolerance for comparing numbers: an entry due within it of
// the clock reading is due now.
constexpr double kEpsilon = 0.00001;

// Whole-number arithmetic on the clock stays exact below 2^53 ms.
constexpr double kLargestInterval = 9007199254740992.0;

bool same_number(const rt::Value& a, double b) { return a.is_number() && std::abs(a.real() - b) <= kEpsilon; }

// The action kind as a whole number 0..14, or -1 for anything else.
int action_kind(const rt::Value& kind) {
  if (!kind.is_number()) return -1;
  const double number = kind.real();
  // The negated range test also refuses NaN, and the floor test refuses fractions such as 3.5, so
  // the cast to the enum stays in range.
  if (!(number >= 0 && number < kTimerActionCount) || number != std::floor(number)) return -1;
  return static_cast<int>(number);
}

}  // namespace

TimerQueue::TimerQueue(rt::Runtime& runtime, const DevLog& log)
    : runtime_(runtime), log_(log), timer_action_list_(runtime.priority_queues().create()) {}

// The runtime must outlive this object, since the queue and the trigger lists live in its stores.
TimerQueue::~TimerQueue() {
  rt::PriorityQueueStore& queues = runtime_.priority_queues();
  if (!queues.exists(timer_action_list_)) return;
  // The timer chains own their trigger lists; everything else is plain values.
  while (!queues.empty(timer_action_list_)) {
    const rt::Value entry = queues.delete_min(timer_action_list_);
    const rt::ArrayRef& values = entry.array_ref();
    // Index 0 is the kind and index 2 is a3, which holds the trigger list for a repeating timer.
    if (values && values->size() > 2 && action_kind((*values)[0]) == static_cast<int>(TimerAction::RepeatTimer))
      free_list((*values)[2]);
  }
  queues.destroy(timer_action_list_);
}

void TimerQueue::free_list(const rt::Value& list) {
  const rt::Handle handle = list.handle();
  if (handle >= 0 && runtime_.lists().exists(handle)) runtime_.lists().destroy(handle);
}

std::size_t TimerQueue::pending() const { return runtime_.priority_queues().size(timer_action_list_); }

std::int64_t TimerQueue::current_time() const { return runtime_.instances().current_time(); }

double TimerQueue::earliest_due() const {
  const rt::Value due = runtime_.priority_queues().min_priority(timer_action_list_);
  return due.is_undefined() ? std::numeric_limits<double>::infinity() : due.real();
}

// With the clock at 1000, an entry due at 1000.000005 runs now and one due at 1001 waits. NaN
// would pass this negated test, so it must be kept out of the queue when entries are added.
bool TimerQueue::is_due(double due) const { return !(due > static_cast<double>(current_time()) + kEpsilon); }

void TimerQueue::scr_add_priority_queue(const rt::Value& kind, const rt::Value& due, rt::Value a2, rt::Value a3,
                                        rt::Value a4, rt::Value a5) {
  const double when = due.real();
  if (!due.is_number() || std::isnan(when)) {
    ++refused_;
    log_.log("timer action " + kind.to_text() + " dropped: its due time " + due.to_text() + " is not a number");
    return;
  }
  // The positions are fixed: kind, then a2 to a5 at 1 to 4. The destructor and drain read them by
  // index.
  rt::Value entry = rt::Value::array({kind, std::move(a2), std::move(a3), std::move(a4), std::move(a5)});
  runtime_.priority_queues().add(timer_action_list_, std::move(entry), when);
}

void TimerQueue::scr_add_priority_queue(TimerAction kind, const rt::Value& due, rt::Value a2, rt::Value a3,
                                        rt::Value a4, rt::Value a5) {
  scr_add_priority_queue(rt::Value(static_cast<int>(kind)), due, std::move(a2), std::move(a3), std::move(a4),
                         std::move(a5));
}

std::size_t TimerQueue::drain(TimerActions& actions) {
  rt::PriorityQueueStore& queues = runtime_.priority_queues();
  std::size_t ran = 0;
  // The queue is looked at afresh each round, which is how entries added by an action are seen. An
  // action that always adds another entry already due would keep this loop from ending.
  while (true) {
    // Peek at the due time alone; an idle frame takes nothing out.
    const rt::Value due = queues.min_priority(timer_action_list_);
    if (due.is_undefined()) break;
    if (!is_due(due.real())) break;
    // Taken out before it runs, so the action can add entries freely without this one being found
    // again.
    const rt::Value entry = queues.delete_min(timer_action_list_);
    const rt::ArrayRef& values = entry.array_ref();
    if (!values || values->empty()) continue;
    TimerArguments arguments;
    if (values->size() > 1) arguments.a2 = (*values)[1];
    if (values->size() > 2) arguments.a3 = (*values)[2];
    if (values->size() > 3) arguments.a4 = (*values)[3];
    if (values->size() > 4) arguments.a5 = (*values)[4];
    const int kind = action_kind((*values)[0]);
    if (kind >= 0) actions.run_timer_action(static_cast<TimerAction>(kind), arguments);
    ++ran;
  }
  return ran;
}

// ---- Repeating timer triggers ----

std::optional<double> TimerQueue::next_timer_tick(std::int64_t now, const rt::Value& interval) {
  if (!interval.is_number()) return std::nullopt;
  const double stored = interval.real();
  // Below 1 the whole-number interval is 0: a division by zero, or a chain
  // that would fall due again at once, forever.
  if (!(stored >= 1) || stored > kLargestInterval) return std::nullopt;
  const std::int64_t whole = static_cast<std::int64_t>(stored);
  // Integer division counts the intervals already passed. At 12500 with interval 5000 that is 2,
  // so the tick is 3 * 5000 = 15000; at exactly 15000 it is 20000, never the present moment.
  return static_cast<double>(now / whole + 1) * stored;
}

bool TimerQueue::start_timer_chain(rt::Handle trigger_list, const rt::Value& interval, double delay) {
  const std::optional<double> due = next_timer_tick(current_time(), interval);
  if (!due) {
    ++refused_;
    log_.log("timer triggers with the interval " + interval.to_text() + " skipped: the interval must be 1 ms or more");
    free_list(static_cast<double>(trigger_list));
    return false;
  }
  // The delay shifts the first tick alone. At 90000 with interval 60000 and delay 30000 it falls
  // at 150000, and the one after is back on the grid at 180000.
  scr_add_priority_queue(TimerAction::RepeatTimer, *due + delay, repeat_on_a_timer_id_,
                         static_cast<double>(trigger_list), interval);
  return true;
}

std::optional<double> TimerQueue::timer_chain_tick(const TimerArguments& arguments) {
  // A rebuild of the button index started chains of its own.
  if (!same_number(arguments.a2, repeat_on_a_timer_id_)) {
    // The outdated chain still owns its list, and this is its last chance to free it.
    free_list(arguments.a3);
    return std::nullopt;
  }
  const rt::Handle list = arguments.a3.handle();
  rt::ListStore& lists = runtime_.lists();
  if (list < 0 || !lists.exists(list)) return std::nullopt;
  // Reckoned from the clock and not from the old due time, so ticks missed during a stall are
  // skipped: with interval 1000, a tick run at 5300 is followed by 6000.
  const std::optional<double> next = next_timer_tick(current_time(), arguments.a4);
  if (!next) {
    ++refused_;
    log_.log("timer triggers with the interval " + arguments.a4.to_text() + " skipped: the interval must be 1 ms or more");
    lists.destroy(list);
  }
  return next;
}

// Call it after timer_chain_tick has given a due time and the triggers have fired; the new entry
// then takes over the list. Without this call nothing would own the list any more.
void TimerQueue::continue_timer_chain(const TimerArguments& arguments, double due) {
  scr_add_priority_queue(TimerAction::RepeatTimer, due, repeat_on_a_timer_id_, arguments.a3, arguments.a4);
}

}  // namespace core
