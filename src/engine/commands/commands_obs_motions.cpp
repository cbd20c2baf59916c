// The OBS motions: each reads its parameters once, leaves an entry in the
// run's transition list and goes on at once; the run's end step moves the
// entry a frame at a time (engine/transitions/obs_motions.cpp). Neither the
// connection nor the names are checked here: a connection that is not open
// ends the motion silently in the end step.
#include <array>
#include <cmath>
#include <string_view>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/executor/conditions.h"
#include "engine/runs/run_state.h"
#include "engine/transitions/obs_motions.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/runtime.h"

namespace engine {

using model::CommandType;

namespace {

namespace om = obs_motion;

// A value box as a number: a text by its leading number; anything else that
// is no number reads as 0.
double motion_number(const rt::Value& value) {
  if (value.is_string()) return leading_number(value.string()).value_or(0);
  return value.real();
}

// End minus start; an end box left empty keeps the start.
double change_to(const rt::Value& end, double start) { return end.is_undefined() ? 0 : motion_number(end) - start; }

// The clock as a double, the number type of the entries. Every motion takes its start time from
// here, so all entries share one time base.
double motion_clock(const CommandCall& call) { return static_cast<double>(call.services.clock()); }

// An entry of `size` zeros holding the connection's name and the type.
rt::Array new_entry(CommandCall& call, std::size_t size) {
  // Slots that a command does not fill stay 0. The size is fixed here, so every index written
  // later must lie below it.
  rt::Array entry(size, rt::Value(0));
  entry[om::kConnection] = call.args.box(command_keys::obsid);
  entry[om::kType] = call.args.raw("cmd");
  return entry;
}

// Takes over the finished entry. If the run has no transition list, the entry is dropped without
// an alert and the run goes on.
CommandResult add_entry(CommandCall& call, rt::Array entry) {
  rt::ListStore& lists = call.services.runtime.lists();
  if (lists.exists(call.run.transition_list)) lists.add(call.run.transition_list, rt::Value::array(std::move(entry)));
  return CommandResult::go_on();
}

// Source Position and Source Scale: an empty start leaves its axis alone.
rt::Array axes_entry(CommandCall& call, std::size_t size) {
  using E = om::AxesEntry;
  // Position and scale share these slots and differ only in size; the position entry has further
  // slots that its own command fills.
  rt::Array entry = new_entry(call, size);
  entry[E::kScene] = call.args.box(command_keys::b0);
  entry[E::kSource] = call.args.box(command_keys::b1);
  // Kept as values until the loop, because turning an empty box into a number first would give 0,
  // a real coordinate, and the unset case would be lost.
  const std::array<rt::Value, 2> starts{call.args.value(command_keys::b2), call.args.value(command_keys::b3)};
  const std::array<rt::Value, 2> ends{call.args.value(command_keys::b4), call.args.value(command_keys::b5)};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const bool unset = starts[axis].is_undefined();
    const double start = unset ? om::kUnsetAxis : motion_number(starts[axis]);
    // Axis 0 is x and axis 1 is y, so the y slots must directly follow the x slots in the layout.
    entry[E::kXStart + axis] = start;
    // Start 100 and end 250 store a change of 150; start 100 with an empty end stores 0. An empty
    // start stores 0 whatever the end box says.
    entry[E::kXChange + axis] = unset ? 0 : change_to(ends[axis], start);
  }
  entry[E::kStartTime] = motion_clock(call);
  entry[E::kDuration] = motion_number(call.args.value(command_keys::b6));
  entry[E::kSmooth] = call.args.raw(command_keys::v0);
  return entry;
}

CommandResult source_position(CommandCall& call) {
  using E = om::AxesEntry;
  rt::Array entry = axes_entry(call, E::kPositionSize);
  // Needs the starts that axes_entry has just filled. On an unset axis the sent slot becomes
  // kUnsetAxis plus the offset.
  entry[E::kXSent] = entry[E::kXStart].real() + om::kFirstSendOffset;
  entry[E::kYSent] = entry[E::kYStart].real() + om::kFirstSendOffset;
  return add_entry(call, std::move(entry));
}

CommandResult source_scale(CommandCall& call) { return add_entry(call, axes_entry(call, om::AxesEntry::kScaleSize)); }

// Volume, alpha filter, rotation and filter setting: names, then one value.
struct ValueKeys {
  // Listing fewer than three names leaves the rest as empty views, which is what stops the loop in
  // value_entry.
  std::array<std::string_view, 3> names;  // empty after the last
  std::string_view start, end, duration;
};

// The layout says where the numbers go and the keys say which boxes they come from. The two must
// agree: the names given must fit between slot 2 and the layout's start slot.
rt::Array value_entry(CommandCall& call, const om::ValueEntry& layout, const ValueKeys& keys) {
  rt::Array entry = new_entry(call, layout.size);
  // Names fill the slots from 2 upwards: volume fills only 2, filter settings fills 2, 3 and 4.
  for (std::size_t n = 0; n < keys.names.size() && !keys.names[n].empty(); ++n)
    entry[2 + n] = call.args.box(keys.names[n]);
  // There is no unset marker here, unlike the position and crop entries: an empty start counts as
  // 0, so an end of 50 gives a change of 50.
  const double start = motion_number(call.args.value(keys.start));
  entry[layout.start] = start;
  entry[layout.change()] = change_to(call.args.value(keys.end), start);
  entry[layout.start_time()] = motion_clock(call);
  entry[layout.duration()] = motion_number(call.args.value(keys.duration));
  entry[layout.smooth()] = call.args.raw(command_keys::v0);
  return entry;
}

CommandResult source_volume(CommandCall& call) {
  rt::Array entry = value_entry(call, om::kVolumeEntry, {{command_keys::b0}, command_keys::b1, command_keys::b2, command_keys::b3});
  // This slot is not part of the layout that value_entry fills, so it is written afterwards and
  // must lie within kVolumeEntry's size.
  entry[om::kVolumeDecibels] = call.args.raw(command_keys::v1);
  return add_entry(call, std::move(entry));
}

CommandResult alpha_filter(CommandCall& call) {
  return add_entry(call, value_entry(call, om::kAlphaFilterEntry, {{command_keys::b0, command_keys::b1}, command_keys::b2, command_keys::b3, command_keys::b4}));
}

CommandResult source_rotation(CommandCall& call) {
  return add_entry(call, value_entry(call, om::kRotationEntry, {{command_keys::b0, command_keys::b1}, command_keys::b2, command_keys::b3, command_keys::b4}));
}

CommandResult filter_settings(CommandCall& call) {
  // Three names use up the whole array, so the value boxes begin at b3 and the loop ends on the
  // array's size rather than on an empty key.
  return add_entry(call, value_entry(call, om::kFilterSettingEntry, {{command_keys::b0, command_keys::b1, command_keys::b2}, command_keys::b3, command_keys::b4, command_keys::b5}));
}

// Unlike the other motions, this entry keeps the end point itself rather than a change, together
// with the geometry worked out once from the two points.
CommandResult position_curve(CommandCall& call) {
  using E = om::CurveEntry;
  rt::Array entry = new_entry(call, E::kSize);
  const double x_start = motion_number(call.args.value(command_keys::b2));
  const double y_start = motion_number(call.args.value(command_keys::b3));
  // The ends do not go through change_to, so an empty end box reads as 0 and does not keep the
  // start.
  const double x_end = motion_number(call.args.value(command_keys::b4));
  const double y_end = motion_number(call.args.value(command_keys::b5));
  entry[E::kXStart] = x_start;
  entry[E::kYStart] = y_start;
  entry[E::kXEnd] = x_end;
  entry[E::kYEnd] = y_end;
  // Half the straight distance between the points: from (0, 0) to (300, 400) the distance is 500
  // and the radius 250.
  entry[E::kRadius] = om::point_distance(x_end - x_start, y_end - y_start) / 2;
  entry[E::kChordDirection] = om::point_direction(x_end - x_start, y_end - y_start);
  // The box holds a percentage, so 50 is stored as 0.5.
  entry[E::kCurve] = motion_number(call.args.value(command_keys::b6)) / 100;
  const double duration = motion_number(call.args.value(command_keys::b7));
  // The duration is never below 1: an empty box, 0, 0.5 and negative numbers all become 1. Written
  // as >= so that a NaN, which fails the comparison, becomes 1 too.
  entry[E::kDuration] = duration >= 1 ? duration : 1.0;
  entry[E::kStartTime] = motion_clock(call);
  entry[E::kScene] = call.args.box(command_keys::b0);
  entry[E::kSource] = call.args.box(command_keys::b1);
  entry[E::kSmooth] = call.args.box(command_keys::v0);
  return add_entry(call, std::move(entry));
}

// Change Cropping: an empty start leaves its side alone.
CommandResult change_cropping(CommandCall& call) {
  using E = om::CropEntry;
  // The two key lists run in parallel: one index pairs b2 with b6, b3 with b7 and so on, and also
  // picks the slot after kStarts and kChanges. Reordering one list means reordering the other and
  // the layout.
  constexpr std::array<std::string_view, 4> kStartKeys{command_keys::b2, command_keys::b3, command_keys::b4, command_keys::b5};
  constexpr std::array<std::string_view, 4> kEndKeys{command_keys::b6, command_keys::b7, command_keys::b8, command_keys::b9};
  rt::Array entry = new_entry(call, E::kSize);
  entry[E::kScene] = call.args.box(command_keys::b0);
  entry[E::kSource] = call.args.box(command_keys::b1);
  std::array<rt::Value, 4> starts;
  for (std::size_t side = 0; side < 4; ++side) starts[side] = call.args.value(kStartKeys[side]);
  for (std::size_t side = 0; side < 4; ++side) {
    const bool unset = starts[side].is_undefined();
    const double start = unset ? om::kUnsetCropSide : motion_number(starts[side]);
    entry[E::kStarts + side] = start;
    // Read even when the start is unset, so each end box is evaluated once whatever the starts
    // hold.
    const rt::Value end = call.args.value(kEndKeys[side]);
    // Start 10 and end 40 store a change of 30. With an empty start the side gets kUnsetCropSide
    // and a change of 0, even if the end is 40.
    entry[E::kChanges + side] = unset ? 0 : change_to(end, start);
  }
  entry[E::kDuration] = motion_number(call.args.value(command_keys::b10));
  entry[E::kSmooth] = call.args.raw(command_keys::v0);
  // Taken after all boxes are read, so the time spent evaluating them does not count towards the
  // motion.
  entry[E::kStartTime] = motion_clock(call);
  return add_entry(call, std::move(entry));
}

}  // namespace

// Ties each motion type to its handler. The type stored in an entry comes from the command's own
// "cmd" value, not from this table.
void register_obs_motion_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "OBS motions";
  registry.add(CommandType::MotionSourcePosition, source_position, family);
  registry.add(CommandType::MotionPositionCurve, position_curve, family);
  registry.add(CommandType::MotionSourceScale, source_scale, family);
  registry.add(CommandType::MotionSourceVolume, source_volume, family);
  registry.add(CommandType::MotionAlphaFilter, alpha_filter, family);
  registry.add(CommandType::MotionSourceRotation, source_rotation, family);
  registry.add(CommandType::MotionFilterSettings, filter_settings, family);
  registry.add(CommandType::MotionChangeCropping, change_cropping, family);
}

}  // namespace engine
