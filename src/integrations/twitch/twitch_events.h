// What the chat parser and the PubSub topic handlers read and fire. They are
// functions of (line or decoded message, these services), so they are tested
// without sockets; the connections hand each line or message in.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
class TimerQueue;
}  // namespace core
namespace model {
class Triggering;
}

namespace integrations::twitch {

struct TwitchEventServices {
  rt::Runtime& runtime;
  // Texts of the toasts and the developer log.
  core::CoreState& core;
  core::Alerts& alerts;
  // The delayed host notice waits here.
  core::TimerQueue& timers;
  // `scr_trigger_system`: a fresh `trigger_event` per event, never touched
  // after the call.
  model::Triggering& triggers;
  // Shared between the chat parser and the PubSub subscription handler:
  // gifter login (or "Anonymous User") -> gifted subscriptions announced in
  // chat and not yet matched by a PubSub gift event.
  rt::Handle communitygift_sub_list = rt::kNoHandle;
  // Display name -> host (1) or raid (0) mark, read by the host notice.
  rt::Handle host_check_list = rt::kNoHandle;
  // Users whose follow already fired its trigger.
  rt::Handle already_followed = rt::kNoHandle;
  // `twitch_connection`: account key -> linked account.
  rt::Handle twitch_connection = rt::kNoHandle;
  // The crash-report context: `error_type` (2 while a PubSub message is
  // handled, -1 after) and `error_data`, whose "data" keeps the message.
  // Either may be absent (tests of one handler).
  double* error_type = nullptr;
  rt::Handle error_data = rt::kNoHandle;
};

}  // namespace integrations::twitch
