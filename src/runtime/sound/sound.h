// Streamed sound: Ogg Vorbis files played through the desktop's audio
// device. The device opens at the first sound played; where none can open
// (no sound server yet, no audio on the machine) sounds still get their
// numbers and can be changed and stopped, and are simply not heard, and a
// later play tries the device again. SDL_AUDIODRIVER=dummy gives tests a
// device that plays into nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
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
  // given) telling why it was not read: None for a file that was read but
  // holds no Ogg Vorbis stream that plays. Relative paths count from the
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

  // A play that finds no device open tries to open one at most this often
  // (on the frame loop's clock): a sound server that starts late, or an
  // output plugged in later, is heard from the next play after it came.
  static constexpr std::int64_t kDeviceRetryUs = 3'000'000;

  // What the output did, told once each time it changes: Missing when no
  // device can be opened (reason: SDL's), Back when one opens after that.
  // Each is also a line on stderr.
  enum class OutputNews : unsigned char { Missing, Back };
  void set_output_report(std::function<void(OutputNews news, const std::string& reason)> report) {
    output_report_ = std::move(report);
  }

 private:
  // Opens the device when none is open and a try is due; closes one that
  // was lost (its server went away) first.
  void keep_device();
  // SDL's reason when no device opened.
  std::optional<std::string> open_device();
  void close_device();
  void tell_output(OutputNews news, const std::string& reason);
  void decoder_loop();

  Runtime& runtime_;
  SoundMixer mixer_;
  std::uint32_t device_ = 0;  // SDL's audio device id; 0 while none is open
  std::optional<std::int64_t> last_open_try_us_;
  bool missing_told_ = false;  // Missing was told and Back not since
  std::function<void(OutputNews, const std::string&)> output_report_;
  std::thread decoder_;
  std::mutex decoder_wake_lock_;
  std::condition_variable decoder_wake_;
  bool decoder_quit_ = false;
  bool decoder_woken_ = false;  // a sound started since the decoder last looked
};

}  // namespace rt
