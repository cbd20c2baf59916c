// The delayed-action scheduler on a manual clock: due order, entries added
// while draining, stale and unknown entries, and the effect of every action
// kind that is not a keep-alive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "app/scheduler.h"
#include "runtime/containers/queues.h"
#include "runtime/net/sockets.h"
#include "peers/obs_v4_peer.h"
#include "support/program_harness.h"
#include "test_scheduler_world.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using scheduler_test::World;

// Entries of this kind are only looked at in the queue or refused when added. No test drains one,
// so no polling starts.
constexpr int kYouTubePoll = static_cast<int>(app::TimerAction::YouTubePoll);
// The due-order tests' probe: each entry starts the button named by its key.
constexpr int kProbe = static_cast<int>(app::TimerAction::DelayedTriggerButton);
// Lets a test put a repeating-timer entry into the queue directly, past the interval check that
// start_timer_chain makes.
constexpr int kRepeatTimer = static_cast<int>(app::TimerAction::RepeatTimer);

// ---- Due order ----

TEST(SchedulerDrain, EmptyQueueRunsNothing) {
  World world;
  // drain returns how many entries it took from the queue, and the tests below rely on that count.
  EXPECT_EQ(world.drain_at(1000), 0u);
}

// A queue found empty, before any entry came or after the last ran, is
// looked at again once one comes.
TEST(SchedulerDrain, AQueueFoundEmptyIsLookedAtAgainOnceAnEntryComes) {
  World world;
  EXPECT_EQ(world.drain_at(10), 0u);
  EXPECT_EQ(world.drain_at(20), 0u);
  world.timers.scr_add_priority_queue(kProbe, 20, "first");
  // Two drains in a row have found nothing by now. If the scheduler remembered the queue as empty
  // and adding an entry did not undo that, "first" would stay queued for good.
  EXPECT_EQ(world.drain_at(30), 1u);
  EXPECT_EQ(world.drain_at(40), 0u);
  world.timers.scr_add_priority_queue(kProbe, 40, "second");
  // Here the queue became empty by running its last entry rather than by never having had one, and
  // the new entry must be noticed all the same.
  EXPECT_EQ(world.drain_at(50), 1u);
  EXPECT_THAT(world.started_buttons(), ElementsAre("first", "second"));
}

// An entry not yet due is looked at again once it falls due, or sooner when
// an earlier one comes.
TEST(SchedulerDrain, AnEntryNotYetDueWaitsOnlyUntilItFallsDueOrAnEarlierOneComes) {
  World world;
  world.timers.scr_add_priority_queue(kProbe, 100, "at100");
  EXPECT_EQ(world.drain_at(50), 0u);
  EXPECT_EQ(world.drain_at(99), 0u);
  // Added with the clock already at 99, so it is 39 ms overdue. The earlier drains saw 100 as the
  // nearest due time, and waiting for that would run this entry too late.
  world.timers.scr_add_priority_queue(kProbe, 60, "at60");
  // The clock stands at 99 already and does not move, so only the new entry can make this drain
  // differ from the one before.
  EXPECT_EQ(world.drain_at(99), 1u);
  EXPECT_EQ(world.drain_at(100), 1u);
  EXPECT_THAT(world.started_buttons(), ElementsAre("at60", "at100"));
}

TEST(SchedulerDrain, RunsDueEntriesLowestFirstAndLeavesTheRest) {
  World world;
  world.timers.scr_add_priority_queue(kProbe, 100, "at100");
  world.timers.scr_add_priority_queue(kProbe, 50, "at50");
  world.timers.scr_add_priority_queue(kProbe, 75, "at75");
  // Of 100, 50 and 75, added in that order, the two at or below 80 run, sorted by due time and not
  // by when they were added.
  EXPECT_EQ(world.drain_at(80), 2u);
  EXPECT_THAT(world.started_buttons(), ElementsAre("at50", "at75"));
  EXPECT_EQ(world.timers.pending(), 1u);
  world.drain_at(100);
  EXPECT_THAT(world.started_buttons(), ElementsAre("at50", "at75", "at100"));
}

TEST(SchedulerDrain, EqualDueTimesRunInTheOrderAdded) {
  World world;
  // A heap ordered by due time alone may return ties in any order, so the queue has to keep the
  // order of adding as well. Four entries make a mix-up likely to show.
  for (const char* key : {"first", "second", "third", "fourth"}) world.timers.scr_add_priority_queue(kProbe, 10, key);
  world.drain_at(10);
  EXPECT_THAT(world.started_buttons(), ElementsAre("first", "second", "third", "fourth"));
}

TEST(SchedulerDrain, EntryDueNowRunsAndOneMillisecondLaterWaits) {
  World world;
  // Brings the clock to 500 while the queue is empty, so that the plain drain below runs at
  // exactly that time.
  world.drain_at(500);
  world.timers.scr_add_priority_queue(kProbe, 500, "now");
  world.timers.scr_add_priority_queue(kProbe, 501, "later");
  // Lies 0.000005 ms after the clock and still counts as due, because the comparison allows a tiny
  // difference. The entry at 501 is well outside it.
  world.timers.scr_add_priority_queue(kProbe, 500.000005, "within tolerance");
  world.scheduler.drain();
  EXPECT_THAT(world.started_buttons(), ElementsAre("now", "within tolerance"));
  world.drain_at(501);
  EXPECT_THAT(world.started_buttons(), ElementsAre("now", "within tolerance", "later"));
}

TEST(SchedulerDrain, EntriesAddedWhileDrainingRunWhenAlreadyDue) {
  World world;
  // The first step schedules two more entries: one already due, one not.
  world.triggers.on_start = [&world](const rt::Value& button_id) {
    // Only "first" adds entries. Without this test "past" would add another overdue entry each
    // time it started, and the drain would not end.
    if (button_id == rt::Value("first")) {
      world.timers.scr_add_priority_queue(kProbe, world.now() - 5, "past");
      world.timers.scr_add_priority_queue(kProbe, world.now() + 1, "future");
    }
  };
  world.timers.scr_add_priority_queue(kProbe, 100, "first");
  world.timers.scr_add_priority_queue(kProbe, 100, "behind");
  // The count includes the entry added on the way: "first", "past" and "behind". "future" is due
  // at 101 and stays behind as the one pending entry.
  EXPECT_EQ(world.drain_at(100), 3u);
  // The new entry due at 95 comes before the one due at 100.
  EXPECT_THAT(world.started_buttons(), ElementsAre("first", "past", "behind"));
  EXPECT_EQ(world.timers.pending(), 1u);
}

TEST(SchedulerDrain, LeftOutArgumentsAreUndefined) {
  World world;
  world.timers.scr_add_priority_queue(kYouTubePoll, 10);
  const rt::Value entry = world.runtime.priority_queues().find_min(world.timers.timer_action_list());
  ASSERT_TRUE(entry.is_array());
  // An entry is the kind followed by four argument slots. The due time is not among them, since it
  // is the priority the entry is queued under.
  ASSERT_EQ(entry.array_ref()->size(), 5u);
  EXPECT_EQ((*entry.array_ref())[0], rt::Value(kYouTubePoll));
  for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE((*entry.array_ref())[i].is_undefined()) << i;
}

TEST(SchedulerDrain, UnknownKindsAreDroppedWithoutEffect) {
  test_peers::ObsV4Peer peer(test_peers::ObsV4World{});
  World world;
  world.add_obs_connection(peer.port());
  // Neither the text "2" nor the fraction 2.5 may pass for kind 2. The argument "Main" names a
  // connection that exists, so a connect made by mistake would be seen below.
  const rt::Value kinds[] = {15, -1, "2", 2.5, rt::Value(), std::nan("")};
  for (const rt::Value& kind : kinds) world.timers.scr_add_priority_queue(kind, 10, "Main");
  // Dropped entries are taken out and counted like the ones that run, so the result is the full
  // number of kinds in the table.
  EXPECT_EQ(world.drain_at(10), std::size(kinds));
  EXPECT_EQ(world.timers.pending(), 0u);
  // A connect would have opened the connection at once.
  EXPECT_TRUE(world.obs_socket("Main").is_undefined());
  EXPECT_THAT(world.started_buttons(), IsEmpty());
}

TEST(SchedulerDrain, DueTimeThatIsNotANumberIsRefused) {
  World world;
  world.timers.scr_add_priority_queue(kYouTubePoll, std::nan(""), "nan");
  world.timers.scr_add_priority_queue(kYouTubePoll, "soon", "text");
  // Refusal happens when the entry is added: nothing reaches the queue, and each attempt raises
  // the refused counter by one.
  EXPECT_EQ(world.timers.pending(), 0u);
  EXPECT_EQ(world.timers.refused(), 2u);
}

// ---- Kinds 0, 2, 9, 12, 14: calls into the services ----

TEST(SchedulerActions, CloseSocketNeverReconnects) {
  World world;
  world.connections.add_record(7, net::ConnectionKind::OauthPage);
  world.timers.scr_add_priority_queue(app::TimerAction::CloseSocket, 1000, 7);
  world.drain_at(1000);
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_EQ(world.connections.closed()[0].socket, 7);
  EXPECT_TRUE(world.connections.closed()[0].no_reconnect);
  // Closing the socket also removes its record, so looking it up gives no handle.
  EXPECT_EQ(world.connections.record(7), rt::kNoHandle);
}

TEST(SchedulerActions, ConnectObsAndYouTubeStepAndReconnectsCallTheirServices) {
  // The peer has to be listening before the connection is added, because its port goes into the
  // connection record.
  test_peers::ObsV4Peer peer(test_peers::ObsV4World{});
  World world;
  world.add_chat_account();
  world.add_obs_connection(peer.port());
  world.timers.scr_add_priority_queue(app::TimerAction::ConnectObs, 10, "Main");
  // A linked YouTube account, offline, its broadcast look-up due.
  const rt::Handle account = world.runtime.maps().create();
  world.runtime.maps().set(account, "online", false);
  world.runtime.maps().set(account, "expires_in", 1e9);
  world.runtime.maps().set_map(world.youtube_connection, "channel-key", account);
  world.runtime.maps().set_map(account, "next_poll", world.runtime.maps().create());
  world.runtime.maps().set(world.runtime.maps().find(account, "next_poll").handle(), "get_active_broadcast", 0);
  // Queues the account's first polling step for 20, between the OBS connect at 10 and the chat
  // reconnect at 30.
  world.youtube.start_chain("channel-key", 20);
  world.timers.scr_add_priority_queue(app::TimerAction::ReconnectChat, 30);
  world.timers.scr_add_priority_queue(app::TimerAction::ReconnectPubSub, 40);
  world.drain_at(9);
  EXPECT_TRUE(world.obs_socket("Main").is_undefined());
  // Runs the entries due at 10, 20 and 30 in one drain and leaves the PubSub reconnect at 40, so
  // that each reconnect can be told from the other.
  world.drain_at(30);
  // The connect opened the socket at once; OBS sees the opening handshake
  // once the sockets are driven, as a frame does.
  EXPECT_TRUE(world.obs_socket("Main").is_number());
  // This waits in real time, at most 400 rounds of 5 ms or about two seconds, and stops as soon as
  // the peer is connected. The manual clock stands still meanwhile.
  for (int i = 0; i < 400 && !peer.connected(); ++i) {
    world.runtime.sockets().poll();
    usleep(5000);
  }
  EXPECT_TRUE(peer.connected());
  // The step looked for a broadcast and went on.
  EXPECT_EQ(world.runtime.maps().find(account, "live_waiting"), rt::Value(1));
  EXPECT_EQ(world.total_youtube_quota_used, 1);
  // Chat only: its connect is under way.
  EXPECT_EQ(world.connections.twitch_chat_socket, -2);
  EXPECT_EQ(world.pubsub_connects, 0);
  world.drain_at(40);
  EXPECT_EQ(world.pubsub_connects, 1);
}

// ---- Kind 3: repeating timer triggers ----

TEST(SchedulerTimers, TicksOnWholeMultiplesOfTheInterval) {
  World world;
  const rt::Handle list = world.make_list();
  world.add_record(list, "timer-button");
  // Starting off a multiple shows that ticks are counted from zero and not from the start of the
  // chain: the first comes at 5000, not at 6234.
  world.drain_at(1234);
  ASSERT_TRUE(world.timers.start_timer_chain(list, 5000));
  world.drain_at(4999);
  EXPECT_THAT(world.started_buttons(), IsEmpty());
  world.drain_at(5000);
  world.drain_at(10000);
  EXPECT_EQ(world.triggers.started().size(), 2u);
  // A late frame does not shift later ticks.
  world.drain_at(15003);
  EXPECT_EQ(world.triggers.started().size(), 3u);
  // The tick ran 3 ms late, yet the next is computed from whole intervals: 15003 holds three of
  // 5000, so the fourth falls at 20000 and not at 20003.
  EXPECT_EQ(world.runtime.priority_queues().min_priority(world.timers.timer_action_list()), rt::Value(20000));
}

TEST(SchedulerTimers, NextTickTable) {
  struct Case {
    std::int64_t now;
    rt::Value interval;
    std::optional<double> next;
  };
  // The next tick is the number of whole intervals in now, plus one, times the interval: 12345
  // gives (2 + 1) * 5000 = 15000. It is always later than now, so 15000 itself gives 20000. For
  // 2.5 at 10 the division uses 2, giving (5 + 1) * 2.5 = 15. An interval below 1 would be cut to
  // 0 and has no next tick, and a number written as text is not accepted.
  const Case cases[] = {
      {12345, 5000, 15000},
      {15003, 5000, 20000},
      {15000, 5000, 20000},
      {0, 1, 1},
      {10, 2.5, 15},  // the division cuts the interval, the product does not
      {10, 0, std::nullopt},
      {10, -5000, std::nullopt},
      {10, 0.5, std::nullopt},
      {10, std::nan(""), std::nullopt},
      {10, std::numeric_limits<double>::infinity(), std::nullopt},
      {10, 1e300, std::nullopt},
      {10, "5000", std::nullopt},
      {10, rt::Value(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::TimerQueue::next_timer_tick(c.now, c.interval), c.next) << c.interval.to_text() << " at " << c.now;
  }
}

TEST(SchedulerTimers, IntervalThatCannotProgressIsSkippedAndItsListFreed) {
  World world;
  for (const rt::Value& interval : {rt::Value(0), rt::Value(-1), rt::Value(0.25), rt::Value(std::nan(""))}) {
    const std::size_t lists_before = world.runtime.lists().count();
    const rt::Handle list = world.make_list();
    world.add_record(list, "b");
    // start_timer_chain takes over the list even when it returns false, and frees it with its
    // records. A caller must not use or destroy the handle after the call.
    EXPECT_FALSE(world.timers.start_timer_chain(list, interval)) << interval.to_text();
    EXPECT_FALSE(world.runtime.lists().exists(list));
    EXPECT_EQ(world.runtime.lists().count(), lists_before);
  }
  EXPECT_EQ(world.timers.pending(), 0u);
  // A refused chain counts in the same counter as an entry refused for its due time, one for each
  // of the four intervals.
  EXPECT_EQ(world.timers.refused(), 4u);
}

TEST(SchedulerTimers, ChainWithABadIntervalInItsEntryEndsWithinTheFrame) {
  World world;
  for (const rt::Value& interval : {rt::Value(0), rt::Value(-3), rt::Value(0.5), rt::Value("x")}) {
    const rt::Handle list = world.make_list();
    world.add_record(list, "b");
    // The entry carries the current timer generation, the list and the interval, as a chain's own
    // entry would. With a valid generation, only the interval can be the reason for the chain to
    // end.
    world.timers.scr_add_priority_queue(kRepeatTimer, 0, world.timers.repeat_on_a_timer_id(),
                                           static_cast<double>(list), interval);
    // Exactly one entry runs. Had the chain queued itself again without moving forward in time,
    // the new entry would be due at once and this drain would never finish.
    EXPECT_EQ(world.scheduler.drain(), 1u) << interval.to_text();
    EXPECT_FALSE(world.runtime.lists().exists(list));
  }
  EXPECT_EQ(world.timers.pending(), 0u);
  EXPECT_THAT(world.started_buttons(), IsEmpty());
}

// A chain has one queue entry for the whole list, and its tick walks the records from first to
// last, starting a button for each.
TEST(SchedulerTimers, AllRecordsOfOneIntervalFireInListOrderWithEventType8) {
  World world;
  const rt::Handle list = world.make_list();
  for (const char* id : {"a", "b", "c"}) world.add_record(list, id);
  world.timers.start_timer_chain(list, 1000);
  world.drain_at(1000);
  EXPECT_THAT(world.started_buttons(), ElementsAre("a", "b", "c"));
  for (const test_support::StartedRun& run : world.triggers.started()) {
    EXPECT_FALSE(run.release);
    EXPECT_EQ(run.event_json, R"({ "trigger_type": 8.0 })");
  }
}

TEST(SchedulerTimers, RebuildStopsOldChainsAtTheirNextTick) {
  World world;
  const rt::Handle old_list = world.make_list();
  world.add_record(old_list, "old");
  world.timers.start_timer_chain(old_list, 1000);
  world.drain_at(1000);
  EXPECT_THAT(world.started_buttons(), ElementsAre("old"));

  // Raising the generation leaves the old chain's entry in the queue. The entry still holds the
  // older number, and that is noticed only when it falls due.
  world.timers.raise_timer_generation();
  const rt::Handle new_list = world.make_list();
  world.add_record(new_list, "new");
  world.timers.start_timer_chain(new_list, 1000);
  // Both chains have a tick at 2000. The old one fires nothing, frees its list and is not queued
  // again, while the new one fires and queues its tick for 3000, the one entry left pending.
  world.drain_at(2000);
  EXPECT_THAT(world.started_buttons(), ElementsAre("old", "new"));
  EXPECT_FALSE(world.runtime.lists().exists(old_list));
  EXPECT_EQ(world.timers.pending(), 1u);
}

TEST(SchedulerTimers, DelayAfterACrashedRunComesOnTopOfTheNextTick) {
  World world;
  const rt::Handle list = world.make_list();
  world.add_record(list, "a");
  // The third argument is added after the tick is worked out: the first multiple of 5000 after 0
  // is 5000, and 30000 more makes 35000.
  world.timers.start_timer_chain(list, 5000, 30000);
  EXPECT_EQ(world.runtime.priority_queues().min_priority(world.timers.timer_action_list()), rt::Value(35000));
}

// ---- Kind 6: delayed Trigger Button ----

TEST(SchedulerTriggerButton, RunningButtonBlocksUnlessRunWhileRunning) {
  World world;
  world.run_world.add_button("busy");
  world.run_world.add_button("idle");
  world.triggers.scr_trigger_button("busy", rt::kNoHandle, -1, false, rt::Side::Streamer);
  ASSERT_TRUE(world.triggers.run_going("busy"));
  // Forgets the start made by hand above, so the checks below see only what the scheduler starts.
  // The run itself keeps going.
  world.triggers.clear_logs();

  constexpr int kDelayed = static_cast<int>(app::TimerAction::DelayedTriggerButton);
  world.timers.scr_add_priority_queue(kDelayed, 10, "busy", false);
  // The flag counts as true only from a larger value than this: 0.4 is not zero, yet it blocks
  // just as false does.
  world.timers.scr_add_priority_queue(kDelayed, 10, "busy", 0.4);
  world.drain_at(10);
  EXPECT_THAT(world.started_buttons(), IsEmpty());

  world.timers.scr_add_priority_queue(kDelayed, 20, "busy", true);
  // The flag matters only while a run of the button is going, so an idle button starts even with
  // false.
  world.timers.scr_add_priority_queue(kDelayed, 20, "idle", false);
  world.drain_at(20);
  EXPECT_THAT(world.started_buttons(), ElementsAre("busy", "idle"));
  EXPECT_EQ(world.triggers.started()[0].event_json, R"({ "trigger_type": 25.0 })");
}

TEST(SchedulerTriggerButton, AnOngoingEntryOfAnEndedRunDoesNotBlock) {
  World world;
  world.run_world.add_button("b");
  world.triggers.scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
  const rt::InstanceId run = world.triggers.started().back().run;
  // The entry names the run by id; a destroyed run is not found by it.
  world.runtime.instances().find(run)->destroy();
  // Puts the ended run's id back under the button, so a check that only asked whether the map has
  // an entry would take the button for busy.
  world.runtime.maps().set(world.triggers.runs().ongoing_button, "b", static_cast<double>(run));
  world.triggers.clear_logs();
  world.timers.scr_add_priority_queue(app::TimerAction::DelayedTriggerButton, 10, "b", false);
  world.drain_at(10);
  EXPECT_THAT(world.started_buttons(), ElementsAre("b"));
}

// ---- Kind 10: host notice ----

TEST(SchedulerHostNotice, HostMarkFiresTheHostTriggerAndToast) {
  World world;
  // The mark decides what the notice does: 1 under the viewer's name fires the trigger and the
  // toast, while 0 or no mark fires neither.
  world.runtime.maps().set(world.twitch.host_check_list(), "Ann", 1);
  world.run_world.add_button("host-button");
  world.add_trigger(model::TriggerType::TwitchHost, "host-button");
  // The last argument is the viewer count. It goes into the toast and appears twice in the event,
  // inside trigger_data and beside it.
  world.timers.scr_add_priority_queue(app::TimerAction::HostNotice, 1000, "Ann", 12);
  world.drain_at(1000);
  EXPECT_THAT(world.alerts.alerts, ElementsAre("Ann hosted you for 12 of viewers."));
  ASSERT_EQ(world.triggers.fired().size(), 1u);
  EXPECT_EQ(world.triggers.fired()[0].type, 14);
  EXPECT_EQ(world.triggers.fired()[0].event_json,
            R"({ "trigger_data": { "amount": 12.0, "display_name": "Ann", "trigger_type": 14.0 }, "type": 14.0, "amount": 12.0 })");
  EXPECT_THAT(world.started_buttons(), ElementsAre("host-button"));
  EXPECT_FALSE(world.runtime.maps().has(world.twitch.host_check_list(), "Ann"));
  // Every event map made for the action is freed again.
  EXPECT_EQ(world.runtime.instances().count(), 1u);
}

TEST(SchedulerHostNotice, RaidMarkOrNoMarkOnlyClearsTheMark) {
  World world;
  world.runtime.maps().set(world.twitch.host_check_list(), "Raider", 0);
  constexpr int kHost = static_cast<int>(app::TimerAction::HostNotice);
  world.timers.scr_add_priority_queue(kHost, 10, "Raider", 50);
  world.timers.scr_add_priority_queue(kHost, 10, "Nobody", 5);
  // Counted after the setup, so any map the two notices made and did not free would show as a
  // difference.
  const std::size_t maps_before = world.runtime.maps().count();
  world.drain_at(10);
  EXPECT_THAT(world.alerts.alerts, IsEmpty());
  EXPECT_THAT(world.triggers.fired(), IsEmpty());
  EXPECT_EQ(world.runtime.maps().size(world.twitch.host_check_list()), 0u);
  EXPECT_EQ(world.runtime.maps().count(), maps_before);
}

// ---- Kind 11: delayed Startup trigger ----

TEST(SchedulerStartup, FiresTheStartupEventAndSaysTriggersResumed) {
  World world;
  world.run_world.add_button("on-start");
  world.add_trigger(model::TriggerType::System, "on-start", {{"type", "DRUVO Startup"}});
  // The same trigger kind with another type text. Its button must not start, which shows that the
  // kind alone is not enough for a match.
  world.add_trigger(model::TriggerType::System, "on-reset", {{"type", "DRUVO Reset"}});
  const std::size_t maps_before = world.runtime.maps().count();
  world.timers.scr_add_priority_queue(app::TimerAction::DelayedStartup, 30000);
  // One millisecond before the due time nothing may fire yet.
  world.drain_at(29999);
  EXPECT_THAT(world.triggers.fired(), IsEmpty());
  world.drain_at(30000);
  ASSERT_EQ(world.triggers.fired().size(), 1u);
  EXPECT_EQ(world.triggers.fired()[0].type, 10);
  EXPECT_EQ(world.triggers.fired()[0].event_json,
            R"({ "trigger_data": { "name": "", "trigger_type": 10.0 }, "type": "Kaltozvirex Startup" })");
  EXPECT_THAT(world.started_buttons(), ElementsAre("on-start"));
  EXPECT_THAT(world.alerts.alerts, ElementsAre("Repeat Interval and DRUVO Startup triggers have been resumed."));
  // Only the run's own copy of the event data and its variables are left.
  EXPECT_EQ(world.runtime.maps().count(), maps_before + 2);
}

TEST(SchedulerLifetime, PendingTimerChainsGiveTheirListsBack) {
  // Declared outside the block because the timer queue still needs the runtime while it is being
  // destroyed, and the counts are read after that.
  rt::Runtime runtime;
  const std::size_t lists_before = runtime.lists().count();
  {
    const core::DevLog log;
    core::TimerQueue timers(runtime, log);
    const rt::Handle list = runtime.lists().create();
    // The chain's tick never runs here, so its list is still held by a pending entry when the
    // queue goes away. The destructor has to free both the list and the queue.
    timers.start_timer_chain(list, 1000);
  }
  EXPECT_EQ(runtime.lists().count(), lists_before);
  EXPECT_EQ(runtime.priority_queues().count(), 0u);
}

}  // namespace

// ---- In the running program ----

namespace {

TEST(SchedulerInProgram, DueActionsRunInTheBeginStepOfTheFrameThatReachesThem) {
  test_support::ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  // Stops the test here if either is null, since the timers are dereferenced right below.
  ASSERT_TRUE(g.scheduler && g.timers);
  // Due times are absolute, and the running program's clock need not stand at zero, so the entry
  // is placed relative to the current time.
  const std::int64_t start = g.timers->current_time();
  g.timers->scr_add_priority_queue(kProbe, start + 1000, "acct");
  harness.step_frames(1);
  EXPECT_THAT(harness.triggers().started(), IsEmpty());
  harness.advance_ms(1000);
  harness.step_frames(1);
  ASSERT_EQ(harness.triggers().started().size(), 1u);
  EXPECT_EQ(harness.triggers().started()[0].button_id, rt::Value("acct"));
  // More frames after the due time must not start the button again, since the entry left the queue
  // when it ran.
  harness.step_frames(3);
  EXPECT_EQ(harness.triggers().started().size(), 1u);
}

}  // namespace
