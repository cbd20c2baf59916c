// Sound files as Play Sound Effect reads them: any bytes make a stream or
// are refused, and a stream plays to its end with every sample in range.
#include <string>

#include "fuzz_support.h"
#include "runtime/sound/sound_mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rt::SoundMixer mixer;
  const auto stream = mixer.add_stream(std::string(fuzz::text_of(data, size)));
  if (!stream) return 0;
  const auto once = mixer.play(*stream, 0, false);
  const auto looped = mixer.play(*stream, 0, true);
  fuzz::check(once.has_value() && looped.has_value());
  mixer.set_pitch(*once, rt::SoundMixer::kMaxPitch);  // reads the file fastest
  float out[1024 * rt::SoundMixer::kChannels];
  for (int pass = 0; pass < 32 && mixer.playing_count() > 0; ++pass) {
    for (int piece = 0; piece < 8 && mixer.decode_ahead(); ++piece) {
    }
    mixer.mix(out, 1024);
    for (float sample : out) fuzz::check(sample >= -1 && sample <= 1);
  }
  return 0;
}
