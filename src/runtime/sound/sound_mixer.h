// Ogg Vorbis streams and the sounds playing from them, mixed into stereo
// float frames. No device and no threads of its own: the sound service
// drives it from three threads (its owner's, a decoder and the audio
// callback), and tests drive it by hand. Each voice decodes ahead into a
// ring that the mixing reads, so mixing never decodes, allocates or waits
// on the decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rt {

using SoundStreamId = std::int64_t;
using SoundId = std::int64_t;

// A playing sound as its owner last set it and the mixing has moved it.
struct SoundState {
  double gain = 1;         // the gain now
  double target_gain = 1;  // where a fade is heading (the gain itself without one)
  double pitch = 1;
};

class SoundMixer {
 public:
  static constexpr int kOutputRate = 48000;
  static constexpr int kChannels = 2;
  // Sounds playing at once; a new one takes the place of the lowest priority.
  static constexpr int kMaxVoices = 64;
  static constexpr double kMinPitch = 1.0 / 64;
  static constexpr double kMaxPitch = 8;

  SoundMixer();
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  // ---- The owner's thread ----
  // A stream of these Ogg Vorbis bytes; nothing when they don't decode.
  std::optional<SoundStreamId> add_stream(std::string bytes);
  // Stops the stream's sounds; false for an unknown stream.
  bool remove_stream(SoundStreamId stream);
  bool has_stream(SoundStreamId stream) const;
  // The bytes the stream keeps of the file: up to its last Ogg page.
  std::size_t stream_bytes(SoundStreamId stream) const;
  // A new sound of the stream, its first frames decoded already. Nothing for
  // an unknown stream, or when every voice plays a sound of higher priority.
  std::optional<SoundId> play(SoundStreamId stream, double priority, bool loop);
  // Gain 0 to 1, reached over `milliseconds` (at once for 0 or less).
  void set_gain(SoundId sound, double gain, double milliseconds);
  // 1 plays at the recorded speed; held within kMinPitch to kMaxPitch.
  void set_pitch(SoundId sound, double pitch);
  void stop(SoundId sound);
  void stop_all();
  // Nothing for a sound that ended, was stopped or never was.
  std::optional<SoundState> state(SoundId sound) const;
  std::size_t playing_count() const;

  // ---- The decoder's thread ----
  // Fills the voices' rings and frees the voices whose sounds ended; false
  // when there was nothing to do.
  bool decode_ahead();

  // ---- The audio callback ----
  // Writes `frames` interleaved stereo frames at kOutputRate into `out`.
  void mix(float* out, int frames);

 private:
  struct Stream;
  struct Voice;

  Voice* find_voice(SoundId sound) const;
  // Callers hold both locks.
  void remove_voices_if(bool (*test)(const Voice&, SoundStreamId), SoundStreamId stream);

  std::unordered_map<SoundStreamId, std::shared_ptr<const Stream>> streams_;
  SoundStreamId next_stream_ = 1;
  SoundId next_sound_ = 1;

  // Lock order: decoding_ before voices_lock_. Changing the voice list
  // takes both; decoding takes decoding_, mixing and the controls take
  // voices_lock_, each for a moment.
  mutable std::mutex decoding_;
  mutable std::mutex voices_lock_;
  std::vector<std::unique_ptr<Voice>> voices_;
};

}  // namespace rt
