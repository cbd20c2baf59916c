// The OBS motions as their commands leave them: one entry each in the run's
// transition list, read once, with nothing sent (the frames that follow:
// tests/engine/transitions/test_obs_motions.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "command_world.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using commands_test::Field;
using model::CommandType;
using rt::Value;

// A double, so the expected entries can hold it unchanged as the start time; the fixture casts it
// to whole milliseconds for the clock.
constexpr double kT = 5000;  // the clock when the commands run

struct EntryCase {
  const char* what;
  CommandType type;
  // A field left out here is absent from the record, which is not the same as one holding an empty
  // text.
  std::vector<Field> fields;
  std::vector<Value> entry;
};

// The clock moves before any command runs, so a start time of kT in an entry comes from the clock
// and cannot be a zero default.
struct ObsMotionCommands : ::testing::Test, CommandWorld {
  ObsMotionCommands() { clock->advance_ms(static_cast<std::int64_t>(kT)); }
};

TEST_F(ObsMotionCommands, EachLeavesItsEntryAndGoesOn) {
  // Undefined, as the rotation case expects in its last place because its record has no "v0".
  const Value U;
  // A position, volume or alpha entry holds the start and the change, not the end: 10 to 110 gives
  // 10 and 100, -20 to -5 gives 15. An empty start becomes a marker, 111111 for position and
  // 100000 for cropping, with a change of 0 whatever the end says. A curve entry holds half the
  // distance and an angle where up is 90, although screen Y grows downward: (0, 0) to (-30, -30)
  // is 42.43 long, so 21.21 at 135 degrees. Its "b6" is divided by 100.
  const std::vector<EntryCase> cases{
      {"position; an empty Y start leaves Y alone",
       CommandType::MotionSourcePosition,
       {{"b0", "Main"},
        {"b1", "Cam"},
        {"b2", "10"},
        {"b3", ""},
        {"b4", "110"},
        {"b5", "50"},
        {"b6", "1000"},
        {"v0", 2}},
       {"OBS", 23, "Main", "Cam", 10, 111111, 100, 0, kT, 1000, 2, 11.13, 111112.13}},
      {"scale; an empty end keeps the start",
       CommandType::MotionSourceScale,
       {{"b0", "Main"}, {"b1", "Cam"}, {"b2", "1"}, {"b3", "2"}, {"b4", ""}, {"b5", "3.5"}, {"b6", "500"}, {"v0", 0}},
       {"OBS", 38, "Main", "Cam", 1, 2, 0, 1.5, kT, 500, 0}},
      {"volume in dB",
       CommandType::MotionSourceVolume,
       {{"b0", "Mic"}, {"b1", "-20"}, {"b2", "-5"}, {"b3", "800"}, {"v0", 1}, {"v1", true}},
       {"OBS", 39, "Mic", -20, 15, kT, 800, 1, 0, true}},
      {"alpha filter",
       CommandType::MotionAlphaFilter,
       {{"b0", "Cam"}, {"b1", "Color"}, {"b2", "100"}, {"b3", "0"}, {"b4", "300"}, {"v0", 3}},
       {"OBS", 40, "Cam", "Color", 100, -100, kT, 300, 3}},
      {"rotation, no smoothing stored",
       CommandType::MotionSourceRotation,
       {{"b0", "Main"}, {"b1", "# 12"}, {"b2", "0"}, {"b3", "400"}, {"b4", "0"}},
       {"OBS", 41, "Main", "# 12", 0, 400, kT, 0, U}},
      {"filter setting; a text value reads by its leading number",
       CommandType::MotionFilterSettings,
       {{"b0", "Cam"}, {"b1", "Blur"}, {"b2", "size"}, {"b3", "2"}, {"b4", "'12px'"}, {"b5", "250"}, {"v0", 0}},
       {"OBS", 42, "Cam", "Blur", "size", 2, 10, kT, 250, 0}},
      {"curve along +X; a duration below 1 runs 1 ms",
       CommandType::MotionPositionCurve,
       {{"b0", "Main"},
        {"b1", "Cam"},
        {"b2", "0"},
        {"b3", "0"},
        {"b4", "100"},
        {"b5", "0"},
        {"b6", "100"},
        {"b7", "0.5"},
        {"v0", 1}},
       {"OBS", 67, 0, 0, 50, 0, 1, 1, kT, 100, 0, "Main", "Cam", 1}},
      {"curve straight down the screen",
       CommandType::MotionPositionCurve,
       {{"b0", ""},
        {"b1", "Cam"},
        {"b2", "10"},
        {"b3", "0"},
        {"b4", "10"},
        {"b5", "200"},
        {"b6", "-50"},
        {"b7", "2000"},
        {"v0", 0}},
       {"OBS", 67, 10, 0, 100, 270, -0.5, 2000, kT, 10, 200, "", "Cam", 0}},
      {"curve up and to the left",
       CommandType::MotionPositionCurve,
       {{"b0", "Main"},
        {"b1", "Cam"},
        {"b2", "0"},
        {"b3", "0"},
        {"b4", "-30"},
        {"b5", "-30"},
        {"b6", "0"},
        {"b7", "100"},
        {"v0", 0}},
       {"OBS", 67, 0, 0, 21.2132034, 135, 0, 100, kT, -30, -30, "Main", "Cam", 0}},
      {"cropping; empty starts leave their sides alone",
       CommandType::MotionChangeCropping,
       {{"b0", "Main"},
        {"b1", "Cam"},
        {"b2", ""},
        {"b3", "5"},
        {"b4", "0"},
        {"b5", "0"},
        {"b6", "30"},
        {"b7", "15"},
        {"b8", ""},
        {"b9", "4"},
        {"b10", "-5"},
        {"v0", 0}},
       {"OBS", 145, "Main", "Cam", 100000, 5, 0, 0, 0, 10, 0, 4, -5, 0, kT}},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the size check below would also count the entries of earlier cases.
    lists.clear(run.transition_list);
    std::vector<Field> fields = c.fields;
    fields.emplace_back("obsid", "OBS");
    const rt::Handle record = maps.create();
    maps.set(record, "cmd", model::command_type_id(c.type));
    for (const Field& f : fields) maps.set(record, f.first, f.second);
    engine::Args args(services, run, record);
    engine::CommandCall call{run, args, services};
    EXPECT_EQ(registry.find(model::command_type_id(c.type))(call).kind(), CommandResult::Kind::GoOn);
    ASSERT_EQ(lists.size(run.transition_list), 1u);
    const rt::Array& entry = *lists.get(run.transition_list, 0).array_ref();
    // Has to end the test on a mismatch, as the loop uses one index for both arrays.
    ASSERT_EQ(entry.size(), c.entry.size());
    for (std::size_t i = 0; i < entry.size(); ++i) {
      // Reals get a tolerance because expected values such as 21.2132034 are rounded; texts,
      // booleans and undefined must match exactly.
      if (c.entry[i].is_real() && entry[i].is_real())
        EXPECT_NEAR(entry[i].real(), c.entry[i].real(), 1e-5) << i;
      else
        EXPECT_EQ(entry[i], c.entry[i]) << i;
    }
  }
}

TEST_F(ObsMotionCommands, TheConnectionNameTakesInsertsAndIsNotLookedUp) {
  maps.set(local_variable, "which", "Studio 2");
  EXPECT_EQ(
      run_command(CommandType::MotionSourceRotation, {{"obsid", "/$which$/"}, {"b2", "0"}, {"b3", "90"}, {"b4", "100"}})
          .kind(),
      CommandResult::Kind::GoOn);
  const rt::Array& entry = *lists.get(run.transition_list, 0).array_ref();
  // The insert is expanded when the command runs, so the entry holds the variable's text and not
  // "/$which$/".
  EXPECT_EQ(entry[0], Value("Studio 2"));
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace engine
