/*
 * Advances one OBS motion by one frame: advance picks a routine by the entry's type number, the
 * routine blends start and change by the eased progress, sends the result to the socket and
 * returns true once the motion is over. The routines share running for the clock. Some keep
 * working values in the entry itself, so the caller must pass the same array each frame. A running
 * motion sends on every call, except a position motion whose rounded coordinates were the last
 * ones sent.
 */
#include "engine/transitions/obs_motions.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "engine/commands/command_services.h"
#include "engine/transitions/transition_engine.h"
#include "model/catalogue/command_types.h"

namespace engine::obs_motion {

namespace {

const rt::Value& element(const rt::Array& entry, std::size_t index) {
  // Static, so the returned reference stays valid for a position the entry doesn't have.
  static const rt::Value kMissing;
  return index < entry.size() ? entry[index] : kMissing;
}

double real_at(const rt::Array& entry, std::size_t index) { return element(entry, index).real(); }

// The end step's working values go into the entry itself; its first write
// past the positions the command made adds them.
void write(rt::Array& entry, std::size_t index, double value) {
  // Positions skipped on the way are filled with 0: writing index 12 into an entry of 10 makes it
  // 13 long, with 0 at 10 and 11.
  if (entry.size() <= index) entry.resize(index + 1, rt::Value(0));
  entry[index] = value;
}

// Nearest whole number, halves to the even neighbour (the default rounding mode).
double whole(double value) { return std::nearbyint(value); }

bool same_number(double a, double b) { return std::fabs(a - b) <= 0.00001; }

struct Request {
  const char* name4;
  const char* name5;
  std::string_view id;
};

constexpr Request kPositionRequest{"SetSceneItemProperties", "SetSceneItemTransform", "z23"};
// The same request as for a plain position, told apart by its id.
constexpr Request kCurveRequest{"SetSceneItemProperties", "SetSceneItemTransform", "z67"};
constexpr Request kScaleRequest{"scale", "scale", "z38"};
constexpr Request kVolumeRequest{"SetVolume", "SetInputVolume", "z39"};
constexpr Request kAlphaFilterRequest{"alphafilter", "alphafilter", "z40"};
constexpr Request kRotationRequest{"rotation", "rotation", "z41"};
constexpr Request kFilterSettingRequest{"motionfilter", "motionfilter", "z42"};
constexpr Request kCropRequest{"cropping", "cropping", "z145"};

// A motion's frames go out from the end step, where no run is at hand: what
// OBS tells of them is told as an event's, bounded like a stranger's.
constexpr rt::Side kMotionSide = rt::Side::Event;

void send(RunObs& obs, double socket, const Request& request, std::initializer_list<rt::Value> values) {
  obs.request(socket, request.name4, request.name5, request.id,
              std::span<const rt::Value>(values.begin(), values.size()), kMotionSide);
}

// True with the eased progress while the motion runs; false once its time is over.
// The end test comes first, so a duration of 0 or less never divides.
bool running(const rt::Array& entry, std::size_t start_time, std::size_t duration, std::size_t smooth, double now,
             double& eased) {
  const double start = real_at(entry, start_time);
  // With start 1000 and duration 500 the motion runs at 1499 and is over at 1500. On false, eased
  // keeps the value the caller gave it; scale, one_value and crop rely on this and begin with 1 to
  // land on the full change.
  if (!(now < start + real_at(entry, duration))) return false;
  eased = scr_transition(start, real_at(entry, duration), now, real_at(entry, smooth));
  return true;
}

bool position(RunObs& obs, double socket, rt::Array& entry, double now) {
  using E = AxesEntry;
  const double x_start = real_at(entry, E::kXStart);
  const double y_start = real_at(entry, E::kYStart);
  double e = 0;
  if (!running(entry, E::kStartTime, E::kDuration, E::kSmooth, now, e)) {
    // The end values as given, with their fractions, even when already sent.
    send(obs, socket, kPositionRequest,
         {element(entry, E::kScene), element(entry, E::kSource), x_start + real_at(entry, E::kXChange),
          y_start + real_at(entry, E::kYChange)});
    return true;
  }
  const double x = whole(x_start + real_at(entry, E::kXChange) * e);
  const double y = whole(y_start + real_at(entry, E::kYChange) * e);
  write(entry, E::kXNow, x);
  write(entry, E::kYNow, y);
  // Works on rounded values: from 100 with a change of 10, progress 0.02 and 0.04 give 100.2 and
  // 100.4, both 100, so the second sends nothing. The motion still counts as running.
  if (same_number(x, real_at(entry, E::kXSent)) && same_number(y, real_at(entry, E::kYSent))) return false;
  write(entry, E::kXSent, x);
  write(entry, E::kYSent, y);
  send(obs, socket, kPositionRequest, {element(entry, E::kScene), element(entry, E::kSource), x, y});
  return false;
}

bool scale(RunObs& obs, double socket, rt::Array& entry, double now) {
  using E = AxesEntry;
  // Progress 1 holds for the last frame: start 1 and change 0.5 give 1.25 halfway and 1.5 at the
  // end. Unlike a position, the values go out unrounded.
  double e = 1;
  const bool going = running(entry, E::kStartTime, E::kDuration, E::kSmooth, now, e);
  const double x = real_at(entry, E::kXStart) + real_at(entry, E::kXChange) * e;
  const double y = real_at(entry, E::kYStart) + real_at(entry, E::kYChange) * e;
  if (going) {
    write(entry, E::kXScaleNow, x);
    write(entry, E::kYScaleNow, y);
  }
  send(obs, socket, kScaleRequest, {element(entry, E::kScene), element(entry, E::kSource), x, y});
  return !going;
}

// Volume, alpha filter, rotation and filter setting: one value after the names.
bool one_value(RunObs& obs, double socket, rt::Array& entry, double now, const ValueEntry& layout,
               const Request& request, bool with_decibels = false) {
  double e = 1;
  const bool going = running(entry, layout.start_time(), layout.duration(), layout.smooth(), now, e);
  const double value = real_at(entry, layout.start) + real_at(entry, layout.change()) * e;
  if (going) write(entry, layout.now(), value);
  // Room for four: the elements from 2 up to layout.start, the value and, for a volume, the
  // decibel element. A layout may therefore start its value at 5 at the latest, or at 4 with
  // decibels.
  std::array<rt::Value, 4> values;
  std::size_t count = 0;
  for (std::size_t n = 2; n < layout.start; ++n) values[count++] = element(entry, n);
  values[count++] = value;
  if (with_decibels) values[count++] = element(entry, kVolumeDecibels);
  obs.request(socket, request.name4, request.name5, request.id, std::span<const rt::Value>(values.data(), count),
              kMotionSide);
  return !going;
}

bool curve(RunObs& obs, double socket, rt::Array& entry, double now) {
  using E = CurveEntry;
  double e = 0;
  // Preset to the end point, so the last frame sends that point itself and not one worked out from
  // the arc.
  double x = real_at(entry, E::kXEnd);
  double y = real_at(entry, E::kYEnd);
  const bool going = running(entry, E::kStartTime, E::kDuration, E::kSmooth, now, e);
  if (going) {
    // Half an ellipse over the chord: u along it, w to its side, turned by
    // the chord's direction onto the start point.
    const double theta = e * 3.141592653589793;
    const double r = real_at(entry, E::kRadius);
    // Over the motion u grows from 0 to twice the radius while w swings out and back to 0. With
    // radius 100 and curve 0.5, halfway gives u 100 and w -50.
    const double u = r - std::cos(theta) * r;
    const double w = -(std::sin(theta) * real_at(entry, E::kCurve) * r);
    // Distance and direction turn the offset into polar form, so that turning it is a mere
    // addition of angles. At progress 0 the distance is 0, so the direction doesn't matter and the
    // start point comes out.
    const double d = point_distance(u, w);
    // 57.2957795 rather than 180/pi: paths were tuned to it.
    const double b = (point_direction(u, w) + real_at(entry, E::kChordDirection)) / 57.2957795;
    x = real_at(entry, E::kXStart) + std::cos(b) * d;
    // Subtracted because the angles run counterclockwise while y grows downward. In the example
    // above, with chord direction 0, the distance is about 111.8 and the angle about 26.6 degrees,
    // which lands 100 right of the start and 50 above it.
    y = real_at(entry, E::kYStart) - std::sin(b) * d;
  }
  send(obs, socket, kCurveRequest, {element(entry, E::kScene), element(entry, E::kSource), whole(x), whole(y)});
  return !going;
}

bool crop(RunObs& obs, double socket, rt::Array& entry, double now) {
  using E = CropEntry;
  double e = 1;
  const bool going = running(entry, E::kStartTime, E::kDuration, E::kSmooth, now, e);
  std::array<double, 4> sides{};
  // The four starts lie side by side in the entry, and so do the four changes, in the same order;
  // side n pairs start n with change n.
  for (std::size_t n = 0; n < 4; ++n) sides[n] = real_at(entry, E::kStarts + n) + real_at(entry, E::kChanges + n) * e;
  send(obs, socket, kCropRequest,
       {element(entry, E::kScene), element(entry, E::kSource), sides[0], sides[1], sides[2], sides[3]});
  return !going;
}

}  // namespace

double point_distance(double dx, double dy) {
  const auto x = static_cast<float>(dx);
  const auto y = static_cast<float>(dy);
  // Computed in float, so the result carries about seven significant digits even though it is
  // returned as a double.
  return std::sqrt(x * x + y * y);
}

double point_direction(double dx, double dy) {
  const auto x = static_cast<float>(dx);
  const auto y = static_cast<float>(dy);
  // Straight up and down are answered directly, which gives exact angles: (0, -1) is 90 and (0, 1)
  // is 270. A zero offset has direction 0.
  if (x == 0) return y > 0 ? 270.0 : y < 0 ? 90.0 : 0.0;
  const float a = std::atan2(y, x) * 180.0f / 3.14159265f;
  // Flips the clockwise angle of atan2 into a counterclockwise one from 0 up to 360: (1, -1) has a
  // of -45 and gives 45, (1, 1) has 45 and gives 315.
  return a <= 0 ? -a : 360.0f - a;
}

bool advance(RunObs& obs, double socket, rt::Array& entry, double now) {
  using model::CommandType;
  // The type is stored in the entry as a number, so it is rounded to the nearest integer before
  // the cast.
  switch (static_cast<CommandType>(std::lround(real_at(entry, kType)))) {
    case CommandType::MotionSourcePosition:
      return position(obs, socket, entry, now);
    case CommandType::MotionSourceScale:
      return scale(obs, socket, entry, now);
    case CommandType::MotionSourceVolume:
      return one_value(obs, socket, entry, now, kVolumeEntry, kVolumeRequest, true);
    case CommandType::MotionAlphaFilter:
      return one_value(obs, socket, entry, now, kAlphaFilterEntry, kAlphaFilterRequest);
    case CommandType::MotionSourceRotation:
      return one_value(obs, socket, entry, now, kRotationEntry, kRotationRequest);
    case CommandType::MotionFilterSettings:
      return one_value(obs, socket, entry, now, kFilterSettingEntry, kFilterSettingRequest);
    case CommandType::MotionPositionCurve:
      return curve(obs, socket, entry, now);
    case CommandType::MotionChangeCropping:
      return crop(obs, socket, entry, now);
    default:
      // An entry of another type is answered like a motion that has ended, with nothing sent.
      return true;
  }
}

}  // namespace engine::obs_motion
