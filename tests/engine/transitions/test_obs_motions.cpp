// The OBS motions frame by frame: button runs on the manual clock whose
// motion commands drive a recording stand-in for the OBS connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"
#include "engine/transitions/obs_motions.h"
#include "support/recording_obs.h"

namespace engine_test {
namespace {

using rt::Value;
using Sent = test_support::RecordingObs::Request;

// Each test presses a button whose command list holds a motion command, advances a manual clock
// and inspects the requests that the recording connections collected. The fixture opens the
// connection "OBS" first, start() presses the button and notes the clock once the command has run,
// and frame_at() then moves to a time counted from there. Requests pile up in obs.requests until
// clear_logs(), so a test either clears between frames and checks one at a time, or counts them
// all at the end, the one from the starting frame included. A run count of zero shows that the
// motion has left its run.
engine::CommandRegistry motion_commands() {
  engine::CommandRegistry registry = test_commands();
  engine::register_obs_motion_commands(registry);
  return registry;
}

// HoldsRecordingObs has to stay the first base. Bases are constructed in the order listed, and
// RunWorld's constructor is handed &obs, so obs must exist by then; it also outlives RunWorld on
// the way down.
class ObsMotions : protected test_support::HoldsRecordingObs, public RunWorld {
 protected:
  static constexpr double kSocket = 4;

  // The last argument chooses the protocol: a connection opened with false shows v5 as false in
  // its requests, one opened with true shows it as true.
  ObsMotions() : RunWorld(motion_commands(), &obs) { obs.open("OBS", kSocket, false); }

  // Presses a button running the one command (its "obsid" is "OBS") and
  // runs the frame in which it runs; the motion's clock starts there.
  void start(const std::string& command) {
    add_button("m", {R"("obsid": "OBS", "ms": 0, )" + command}, R"("persistent": false)");
    press("m");
    frame_after(1);  // a run's commands start once its clock has moved
    // Taken after the frame, so time 0 is the frame in which the command ran, and that frame's
    // request is already in the log when start() returns.
    start_ = now();
  }
  // Runs the frame at `ms` after the start.
  void frame_at(std::int64_t ms) { frame_after(start_ + ms - now()); }

  // Times are counted from here and not from the previous frame, so frame_at(250) followed by
  // frame_at(500) lands at 500, not at 750.
  std::int64_t start_ = 0;
};

void expect_values(const Sent& sent, const std::vector<Value>& values) {
  // A failed ASSERT leaves only this helper. It keeps the loop from reading past the shorter list,
  // while the calling test goes on.
  ASSERT_EQ(sent.values.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The kind of the expected value picks the comparison: reals may differ by 0.0001, which lets
    // a table give 0.07612 for an eased volume, while texts and flags must be equal.
    if (values[i].is_real())
      EXPECT_NEAR(sent.values[i].real(), values[i].real(), 0.0001) << i;
    else
      EXPECT_EQ(sent.values[i], values[i]) << i;
  }
}

struct FrameCase {
  // Milliseconds after the start. The first row's time is not used to move the clock, because
  // start() has already run that frame.
  std::int64_t at;
  std::vector<Value> values;  // empty: nothing sent in this frame
};

struct MotionCase {
  const char* what;
  std::string command;
  // Each request carries two names side by side, checked against name4 and name5; where a motion
  // has one name for both, the rows repeat it.
  const char* name4;
  const char* name5;
  const char* id;
  std::vector<FrameCase> frames;  // the last one ends the motion
};

TEST_F(ObsMotions, EachKindSendsItsValuesEveryFrameThenTheEndOnce) {
  // Some of the numbers, worked out. A quarter of the way from 0 to -7 is -1.75, sent as -2. The
  // curve's points lie on a half ellipse over the straight line: at 250 ms x is 50 - 50 cos 45° =
  // 14.64, sent as 15, and y is -50 sin 45° = -35.36, sent as -35. The volume at 250 ms is 1 - cos
  // 22.5° = 0.07612. Rotation is not wrapped at 360. Cropping at 333 ms gives 10 + 20 * 0.333 =
  // 16.66, and its side with the empty start stays at 100000 even in the last frame, although an
  // end of 50 is given.
  const std::vector<MotionCase> cases{
      {"position, whole numbers",
       R"("cmd": 23, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "0", "b4": "100", "b5": "-7", "b6": "1000", "v0": 0)",
       "SetSceneItemProperties",
       "SetSceneItemTransform",
       "z23",
       {{0, {"Main", "Cam", 0, 0}},
        {250, {"Main", "Cam", 25, -2}},
        {500, {"Main", "Cam", 50, -4}},  // -3.5 goes to the even -4
        {1000, {"Main", "Cam", 100, -7}}}},
      {"curve, whole numbers",
       R"("cmd": 67, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "0", "b4": "100", "b5": "0", "b6": "100", "b7": "1000", "v0": 0)",
       "SetSceneItemProperties",
       "SetSceneItemTransform",
       "z67",
       {{0, {"Main", "Cam", 0, 0}},
        {250, {"Main", "Cam", 15, -35}},
        {500, {"Main", "Cam", 50, -50}},
        {1000, {"Main", "Cam", 100, 0}}}},
      {"scale keeps fractions",
       R"("cmd": 38, "b0": "Main", "b1": "Cam", "b2": "1", "b3": "1", "b4": "2", "b5": "3", "b6": "1000", "v0": 0)",
       "scale",
       "scale",
       "z38",
       {{0, {"Main", "Cam", 1, 1}},
        {250, {"Main", "Cam", 1.25, 1.5}},
        {500, {"Main", "Cam", 1.5, 2}},
        {1000, {"Main", "Cam", 2, 3}}}},
      {"volume, In, with Use dB passed on",
       R"("cmd": 39, "b0": "Mic", "b1": "0", "b2": "1", "b3": "1000", "v0": 2, "v1": true)",
       "SetVolume",
       "SetInputVolume",
       "z39",
       {{0, {"Mic", 0, true}}, {250, {"Mic", 0.07612, true}}, {500, {"Mic", 0.29289, true}}, {1000, {"Mic", 1, true}}}},
      {"alpha filter",
       R"("cmd": 40, "b0": "Cam", "b1": "Color", "b2": "100", "b3": "0", "b4": "1000", "v0": 0)",
       "alphafilter",
       "alphafilter",
       "z40",
       {{0, {"Cam", "Color", 100}}, {250, {"Cam", "Color", 75}}, {1000, {"Cam", "Color", 0}}}},
      {"rotation past a full turn",
       R"("cmd": 41, "b0": "Main", "b1": "# 12", "b2": "0", "b3": "400", "b4": "1000", "v0": 0)",
       "rotation",
       "rotation",
       "z41",
       {{0, {"Main", "# 12", 0}}, {500, {"Main", "# 12", 200}}, {1000, {"Main", "# 12", 400}}}},
      {"filter setting",
       R"("cmd": 42, "b0": "Cam", "b1": "Blur", "b2": "size", "b3": "2", "b4": "12", "b5": "1000", "v0": 0)",
       "motionfilter",
       "motionfilter",
       "z42",
       {{0, {"Cam", "Blur", "size", 2}}, {250, {"Cam", "Blur", "size", 4.5}}, {1000, {"Cam", "Blur", "size", 12}}}},
      {"cropping, unrounded, an empty start left at the marker",
       R"("cmd": 145, "b0": "Main", "b1": "Cam", "b2": "10", "b3": "", "b4": "0", "b5": "0", "b6": "30", "b7": "50", "b8": "20", "b9": "40", "b10": "1000", "v0": 0)",
       "cropping",
       "cropping",
       "z145",
       {{0, {"Main", "Cam", 10, 100000, 0, 0}},
        {250, {"Main", "Cam", 15, 100000, 5, 10}},
        {333, {"Main", "Cam", 16.66, 100000, 6.66, 13.32}},
        {1000, {"Main", "Cam", 30, 100000, 20, 40}}}},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.what);
    obs.clear_logs();
    start(c.command);
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      const FrameCase& frame = c.frames[f];
      SCOPED_TRACE(frame.at);
      // start() has already run the first frame; running another for it would add a second request
      // and break the count below.
      if (f > 0) frame_at(frame.at);
      // Exactly one request per frame. It has to be an ASSERT, since front() on an empty list is
      // undefined.
      ASSERT_EQ(obs.requests.size(), 1u);
      const Sent& sent = obs.requests.front();
      EXPECT_EQ(sent.socket, kSocket);
      EXPECT_EQ(sent.name4, Value(c.name4));
      EXPECT_EQ(sent.name5, Value(c.name5));
      EXPECT_EQ(sent.id, c.id);
      expect_values(sent, frame.values);
      // Comes last because sent refers into the list being cleared. With the list empty again, the
      // next count speaks for the next frame alone.
      obs.clear_logs();
    }
    // The last frame sent the end and the motion, the run's only work, is over.
    EXPECT_EQ(run_count(), 0u);
  }
}

TEST_F(ObsMotions, APositionSendsOnlyWhenItsWholePairChangesAndAlwaysItsEnd) {
  // Only x moves, by 1 in each 1000 ms, so x before rounding is ms / 1000 and y stays at 5.
  start(R"("cmd": 23, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "5", "b4": "3", "b5": "5", "b6": "3000", "v0": 0)");
  std::vector<std::pair<std::int64_t, double>> sent_x;
  for (std::int64_t ms = 0; ms <= 3000; ms += 100) {
    if (ms > 0) frame_at(ms);
    // Behind the scene and the item, index 2 is x. At 500 ms 0.5 rounds to 0, which was already
    // sent, so the first new request comes at 600 ms with 0.6 made 1. At 3000 ms 3 is sent again
    // although 2600 ms sent it before, because the end does not depend on a change.
    for (const Sent& s : obs.requests) sent_x.emplace_back(ms, s.values.at(2).real());
    obs.clear_logs();
  }
  // 0.5 and 2.5 go to the even neighbours 0 and 2, 1.5 to 2.
  EXPECT_THAT(sent_x,
              ::testing::ElementsAre(std::pair<std::int64_t, double>{0, 0}, std::pair<std::int64_t, double>{600, 1},
                                     std::pair<std::int64_t, double>{1500, 2}, std::pair<std::int64_t, double>{2600, 3},
                                     std::pair<std::int64_t, double>{3000, 3}));
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ObsMotions, APositionAtRestSendsItsStartAndItsEndOnly) {
  start(
      R"("cmd": 23, "b0": "Main", "b1": "Cam", "b2": "", "b3": "40", "b4": "100.6", "b5": "40", "b6": "500", "v0": 3)");
  // 40 steps of 16 ms make 640 ms, beyond the duration of 500.
  frames(40, 16);  // past the end
  ASSERT_EQ(obs.requests.size(), 2u);
  // An empty start leaves that axis at the marker the builders leave out.
  expect_values(obs.requests[0], {"Main", "Cam", 111111, 40});
  // Equal to the first request, yet still sent as the end. The given end of 100.6 does not appear,
  // since an axis without a start does not move.
  expect_values(obs.requests[1], {"Main", "Cam", 111111, 40});
}

TEST_F(ObsMotions, TheLastPositionKeepsItsFraction) {
  start(
      R"("cmd": 23, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "0", "b4": "100.6", "b5": "0.5", "b6": "100", "v0": 0)");
  frame_at(50);
  frame_at(100);
  ASSERT_EQ(obs.requests.size(), 3u);
  expect_values(obs.requests[1], {"Main", "Cam", 50, 0});  // 50.3 and 0.25
  // The end goes out as written in the command, not rounded like the values on the way; the curve
  // command differs here and rounds its end too.
  expect_values(obs.requests[2], {"Main", "Cam", 100.6, 0.5});
}

TEST_F(ObsMotions, ADurationOfZeroOrLessSendsTheEndInTheCommandsFrame) {
  // The durations are 0, -10 and an empty text, and all three count as no time at all. The curve
  // command is absent because it has a minimum duration, tested on its own below.
  const std::vector<std::pair<std::string, std::vector<Value>>> cases{
      {R"("cmd": 23, "b0": "S", "b1": "C", "b2": "1", "b3": "2", "b4": "3.5", "b5": "4", "b6": "0")",
       {"S", "C", 3.5, 4}},
      {R"("cmd": 38, "b0": "S", "b1": "C", "b2": "1", "b3": "2", "b4": "3", "b5": "4", "b6": "-10")", {"S", "C", 3, 4}},
      {R"("cmd": 39, "b0": "Mic", "b1": "0", "b2": "0.7", "b3": "", "v1": false)", {"Mic", 0.7, false}},
      {R"("cmd": 40, "b0": "S", "b1": "F", "b2": "0", "b3": "50", "b4": "0")", {"S", "F", 50}},
      {R"("cmd": 41, "b0": "S", "b1": "C", "b2": "10", "b3": "-30", "b4": "0")", {"S", "C", -30}},
      {R"("cmd": 42, "b0": "S", "b1": "F", "b2": "k", "b3": "1", "b4": "9", "b5": "0")", {"S", "F", "k", 9}},
      {R"("cmd": 145, "b0": "S", "b1": "C", "b2": "1", "b3": "2", "b4": "3", "b5": "4", "b6": "5", "b7": "6", "b8": "7", "b9": "8", "b10": "0")",
       {"S", "C", 5, 6, 7, 8}},
  };
  for (const auto& [command, end] : cases) {
    SCOPED_TRACE(command);
    obs.clear_logs();
    start(command);
    // One request and not two: the start value is skipped, so the scale case goes straight to 3
    // and 4 without sending 1 and 2.
    ASSERT_EQ(obs.requests.size(), 1u);
    expect_values(obs.requests[0], end);
    EXPECT_EQ(run_count(), 0u);
  }
}

TEST_F(ObsMotions, ACurveRunsAtLeastOneMillisecond) {
  start(
      R"("cmd": 67, "b0": "S", "b1": "C", "b2": "10", "b3": "20", "b4": "100.5", "b5": "101.5", "b6": "50", "b7": "0")");
  // Unlike the other motions with a duration of 0, the curve still sends its start first and needs
  // a further frame for its end.
  ASSERT_EQ(obs.requests.size(), 1u);
  expect_values(obs.requests[0], {"S", "C", 10, 20});
  frame_after(1);
  ASSERT_EQ(obs.requests.size(), 2u);
  expect_values(obs.requests[1], {"S", "C", 100, 102});  // the end made whole, halves to even
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ObsMotions, ACurveBulgesLeftOfItsWayForAPositiveCurve) {
  struct CurveCase {
    const char* from_to;  // "b2" .. "b5"
    const char* curve;
    double x, y;  // halfway
  };
  // Halfway, the point sits beside the middle of the line by half the line's length times curve /
  // 100: for a length of 200 and a curve of 50 that is 100 * 0.5 = 50. With y growing downwards,
  // left of a way to the right is a negative y, and left of a way down is a positive x. The last
  // row has no length and so no direction, and must stay at its point.
  const CurveCase cases[] = {
      {R"("b2": "0", "b3": "0", "b4": "100", "b5": "0")", "100", 50, -50},
      {R"("b2": "0", "b3": "0", "b4": "100", "b5": "0")", "0", 50, 0},
      {R"("b2": "0", "b3": "0", "b4": "200", "b5": "0")", "-100", 100, 100},
      {R"("b2": "0", "b3": "0", "b4": "200", "b5": "0")", "50", 100, -50},
      {R"("b2": "0", "b3": "0", "b4": "0", "b5": "200")", "100", 100, 100},
      {R"("b2": "30", "b3": "30", "b4": "30", "b5": "30")", "100", 30, 30},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(std::string(c.from_to) + " " + c.curve);
    obs.clear_logs();
    start(R"("cmd": 67, "b0": "S", "b1": "C", "b7": "1000", )" + std::string(c.from_to) + R"(, "b6": ")" + c.curve +
          "\"");
    frame_at(500);
    ASSERT_EQ(obs.requests.size(), 2u);
    expect_values(obs.requests[1], {"S", "C", c.x, c.y});
    // Runs the motion to its end, so that it is not still sending when the next case counts its
    // requests.
    frame_at(1000);
  }
}

TEST_F(ObsMotions, AConnectionThatIsNotOpenEndsTheMotionSilently) {
  // start() puts "obsid": "OBS" in front of this text, so the key appears twice and the test
  // relies on the later one, "Other", being used. No connection of that name was opened.
  start(R"("cmd": 41, "b0": "S", "b1": "C", "b2": "0", "b3": "90", "b4": "1000", "obsid": "Other")");
  EXPECT_TRUE(obs.requests.empty());
  EXPECT_EQ(run_count(), 0u);
  // The run ends without a request and without an alert to the user.
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObsMotions, AConnectionClosedMidwayEndsTheMotionForGood) {
  add_button("m",
             {R"("obsid": "OBS", "ms": 0, "cmd": 39, "b0": "Mic", "b1": "0", "b2": "1", "b3": "1000")",
              R"("obsid": "OBS", "ms": 0, "cmd": 40, "b0": "S", "b1": "F", "b2": "0", "b3": "1", "b4": "1000")"},
             R"("persistent": false)");
  press("m");
  frame_after(1);
  EXPECT_EQ(obs.requests.size(), 2u);
  obs.close("OBS");
  // This frame finds the connection closed and drops both motions. The connection is looked up
  // frame by frame, so without a frame between close and open the gap would go unnoticed.
  frame_after(100);
  obs.open("OBS", kSocket, false);
  // Only 200 ms of the 1000 have passed, so motions that were still listed would send again here;
  // the count stays at the two from the first frame.
  frame_after(100);
  EXPECT_EQ(obs.requests.size(), 2u);
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ObsMotions, TheSocketAndItsProtocolAreLookedUpInEveryFrame) {
  start(R"("cmd": 38, "b0": "S", "b1": "C", "b2": "1", "b3": "1", "b4": "2", "b5": "2", "b6": "1000")");
  // Opening the same name again replaces its socket and protocol while the motion is under way.
  // The next request must use 9, which shows that the motion does not hold on to the socket it
  // started with.
  obs.open("OBS", 9, true);  // reconnected between two frames, now on protocol 5
  frame_at(500);
  obs.open("OBS", 11, false);
  frame_at(1000);
  ASSERT_EQ(obs.requests.size(), 3u);
  EXPECT_EQ(obs.requests[0].socket, kSocket);
  EXPECT_FALSE(obs.requests[0].v5);
  EXPECT_EQ(obs.requests[1].socket, 9);
  EXPECT_TRUE(obs.requests[1].v5);
  EXPECT_EQ(obs.requests[2].socket, 11);
  EXPECT_FALSE(obs.requests[2].v5);
}

TEST_F(ObsMotions, MotionsOfOneRunSendInListOrderAndKeepItRunning) {
  add_button("m",
             {R"("obsid": "OBS", "ms": 0, "cmd": 41, "b0": "S", "b1": "A", "b2": "0", "b3": "90", "b4": "200")",
              R"("obsid": "OBS", "ms": 0, "cmd": 41, "b0": "S", "b1": "B", "b2": "0", "b3": "90", "b4": "100")"},
             R"("persistent": false)");
  press("m");
  frame_after(1);
  // At 150 ms B, which lasts 100 ms, sends its end and leaves, while A with 200 ms is still under
  // way and keeps the run alive.
  frame_after(150);
  EXPECT_EQ(run_count(), 1u);
  std::vector<std::string> order;
  // Index 1 is the item, the only value that tells the two motions apart here.
  for (const Sent& s : obs.requests) order.push_back(s.values.at(1).string());
  EXPECT_THAT(order, ::testing::ElementsAre("A", "B", "A", "B"));
  frame_after(100);
  EXPECT_EQ(run_count(), 0u);
}

// Without OBS connections at all the entry leaves as a closed one does.
class ObsMotionsWithoutObs : public RunWorld {
 protected:
  // The pointer to the connections is left out, in contrast to ObsMotions, which passes &obs.
  ObsMotionsWithoutObs() : RunWorld(motion_commands()) {}
};

TEST_F(ObsMotionsWithoutObs, AMotionEndsInItsFirstFrame) {
  add_button("m", {R"("obsid": "OBS", "ms": 0, "cmd": 23, "b2": "0", "b3": "0", "b4": "9", "b5": "9", "b6": "1000")"},
             R"("persistent": false)");
  press("m");
  // The duration is 1000 ms, yet the run is over after this one frame: with nowhere to send, the
  // motion does not wait out its time.
  frame_after(1);
  EXPECT_EQ(run_count(), 0u);
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace engine_test
