// The OBS motions: the entries their commands leave in a run's transition
// list, and the end step that moves each one a frame on. The commands
// (commands_obs_motions.cpp) and the end step read the same layouts, so
// both take them from here.
#pragma once

#include <cstddef>

#include "runtime/value.h"

namespace engine {

class RunObs;

namespace obs_motion {

// Every entry: the OBS connection's name, then the command type.
inline constexpr std::size_t kConnection = 0;
inline constexpr std::size_t kType = 1;

// A start left empty: the builders leave any position, scale or crop value
// of 100000 or more out, so that axis or side is never touched.
inline constexpr double kUnsetAxis = 111111;
inline constexpr double kUnsetCropSide = 100000;
// Last-sent values start this far off a whole-number start, so the first
// frame always finds a change to send.
inline constexpr double kFirstSendOffset = 1.13;

// Source Position (23) and Source Scale (38); position adds the last sent
// pair and, written by the end step, the rounded pair; scale writes its
// current pair where position keeps the last sent one.
struct AxesEntry {
  static constexpr std::size_t kScene = 2, kSource = 3, kXStart = 4, kYStart = 5, kXChange = 6, kYChange = 7,
                               kStartTime = 8, kDuration = 9, kSmooth = 10;
  static constexpr std::size_t kScaleSize = 11, kXScaleNow = 11, kYScaleNow = 12;
  static constexpr std::size_t kPositionSize = 13, kXSent = 11, kYSent = 12, kXNow = 13, kYNow = 14;
};

// Volume (39), Alpha Filter (40), Rotation (41) and Filter Settings (42):
// names from position 2 up to the start value, then the start, change,
// start time, duration, smoothing and the current value; volume keeps
// "Use dB" after that.
struct ValueEntry {
  std::size_t start;
  std::size_t size;
  std::size_t change() const { return start + 1; }
  std::size_t start_time() const { return start + 2; }
  std::size_t duration() const { return start + 3; }
  std::size_t smooth() const { return start + 4; }
  std::size_t now() const { return start + 5; }
};
inline constexpr ValueEntry kVolumeEntry{3, 10};
inline constexpr std::size_t kVolumeDecibels = 9;
inline constexpr ValueEntry kAlphaFilterEntry{4, 9};
inline constexpr ValueEntry kRotationEntry{4, 9};
inline constexpr ValueEntry kFilterSettingEntry{5, 10};

// Position Curve (67).
struct CurveEntry {
  static constexpr std::size_t kXStart = 2, kYStart = 3, kRadius = 4, kChordDirection = 5, kCurve = 6, kDuration = 7,
                               kStartTime = 8, kXEnd = 9, kYEnd = 10, kScene = 11, kSource = 12, kSmooth = 13,
                               kSize = 14;
};

// Change Cropping (145): left, top, right, bottom from each first position.
struct CropEntry {
  static constexpr std::size_t kScene = 2, kSource = 3, kStarts = 4, kChanges = 8, kDuration = 12, kSmooth = 13,
                               kStartTime = 14, kSize = 15;
};

// The runtime's point distance and direction (degrees, counter-clockwise
// with y growing downwards, 0 to 360), in single precision.
double point_distance(double dx, double dy);
double point_direction(double dx, double dy);

// One frame of a motion entry whose connection is open on `socket`: sends
// its request and says whether the entry is finished.
bool advance(RunObs& obs, double socket, rt::Array& entry, double now);

}  // namespace obs_motion
}  // namespace engine
