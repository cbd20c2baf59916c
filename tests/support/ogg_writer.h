// Ogg Vorbis files made in the test, so sound tests need no fixture files
// and no encoder program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

struct Tone {
  double seconds = 1;
  double frequency = 1000;  // Hz of the sine
  double amplitude = 0.5;
  int rate = 48000;
  int channels = 2;
  std::size_t comment_bytes = 0;  // a COMMENT tag this long, as a cover picture would take
  // A level per channel that scales the amplitude there; empty: 1 on all.
  std::vector<double> levels = {};
};

// The bytes of an Ogg Vorbis file holding the tone on every channel, at
// each channel's level.
std::string tone_ogg(const Tone& tone);
// ... written to `path`; false when the file cannot be written.
bool write_tone_ogg(const std::string& path, const Tone& tone);

}  // namespace test_support
