// Streamed sound: Ogg Vorbis files played through the desktop's audio
// device. The device opens at the first sound played; where none can open
// (no audio on the machine) sounds still get their numbers and can be
// changed and stopped, and are simply not heard. SDL_AUDIODRIVER=dummy
// gives tests a device that plays into nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "runtime/files/regular_file.h"
#include "runtime/sound/sound_mixer.h"

namespace rt {
class Runtime;

// A stream or sound number as the program keeps it in a value: a whole
// number from 1 on; nothing for anything else.
std::optional<std::int64_t> sound_number(double value);

class Sound {
 public:
  explicit Sound(Runtime& runtime);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // A stream of the Ogg Vorbis file; nothing when it cannot be read, is no
  // regular file, is too large to hold or does not decode, refusal (when
  // given) telling why it was not read. Relative paths count from the
  // program folder.
  std::optional<SoundStreamId> create_stream(const std::string& path, FileRefusal* refusal = nullptr);
  // Stops the stream's sounds too; false for an unknown stream.
  bool destroy_stream(SoundStreamId stream);
  // A sound number never handed out before in this run; nothing for an
  // unknown stream or when sounds of higher priority take every voice.
  std::optional<SoundId> play(SoundStreamId stream, double priority, bool loop);
  // Gain 0 to 1, reached over `milliseconds` (0: at once).
  void set_gain(SoundId sound, double gain, double milliseconds);
  // 1 is the recorded speed; 0.5 half speed and an octave lower.
  void set_pitch(SoundId sound, double pitch);
  void stop(SoundId sound);
  void stop_all();
  // Nothing once the sound has ended or was stopped.
  std::optional<SoundState> state(SoundId sound) const { return mixer_.state(sound); }
  bool playing(SoundId sound) const { return state(sound).has_value(); }

  // Whether a device plays the mix; false before the first sound.
  bool device_open() const { return device_ != 0; }

 private:
  void open_device();
  void close_device();
  void decoder_loop();

  Runtime& runtime_;
  SoundMixer mixer_;
  std::uint32_t device_ = 0;  // SDL's audio device id; 0 while none is open
  bool device_tried_ = false;
  std::thread decoder_;
  std::mutex decoder_wake_lock_;
  std::condition_variable decoder_wake_;
  bool decoder_quit_ = false;
  bool decoder_woken_ = false;  // a sound started since the decoder last looked
};

}  // namespace rt
