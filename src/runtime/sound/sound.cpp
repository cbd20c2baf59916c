#include "runtime/sound/sound.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

// Larger files are refused rather than read whole into memory.
constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;
// About 21 ms a callback at 48 kHz.
constexpr int kDeviceFrames = 1024;
// The decoder looks again this often even when nobody woke it.
constexpr auto kDecoderNap = std::chrono::milliseconds(5);

void audio_callback(void* mixer, Uint8* stream, int bytes) {
  const int frames = bytes / static_cast<int>(sizeof(float) * SoundMixer::kChannels);
  static_cast<SoundMixer*>(mixer)->mix(reinterpret_cast<float*>(stream), frames);
}

std::string sdl_reason() {
  const char* reason = SDL_GetError();
  return reason && *reason ? reason : "SDL gave no reason";
}

}  // namespace

std::optional<std::int64_t> sound_number(double value) {
  // Numbers are handed out counting up from 1; far below 2^53.
  if (!(value >= 1 && value < 9.0e15) || value != std::floor(value)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

Sound::Sound(Runtime& runtime) : runtime_(runtime) {}

Sound::~Sound() { close_device(); }

std::optional<SoundStreamId> Sound::create_stream(const std::string& path, FileRefusal* refusal) {
  // Only a plain file: a device or a pipe could be read for ever.
  FileRefusal read_refusal = FileRefusal::None;
  std::optional<std::string> bytes = runtime_.files().read_file(path, nullptr, kMaxFileBytes, &read_refusal);
  // A read that failed part-way refuses nothing by name; it is still no
  // file that was read.
  if (!bytes && read_refusal == FileRefusal::None) read_refusal = FileRefusal::Unreadable;
  if (refusal) *refusal = read_refusal;
  if (!bytes) return std::nullopt;
  return mixer_.add_stream(std::move(*bytes));
}

bool Sound::destroy_stream(SoundStreamId stream) { return mixer_.remove_stream(stream); }

std::optional<SoundId> Sound::play(SoundStreamId stream, double priority, bool loop) {
  if (!mixer_.has_stream(stream)) return std::nullopt;
  keep_device();
  const std::optional<SoundId> sound = mixer_.play(stream, priority, loop);
  if (sound && device_ != 0) {
    {
      const std::lock_guard lock(decoder_wake_lock_);
      decoder_woken_ = true;
    }
    decoder_wake_.notify_one();
  }
  return sound;
}

void Sound::set_gain(SoundId sound, double gain, double milliseconds) { mixer_.set_gain(sound, gain, milliseconds); }

void Sound::set_pitch(SoundId sound, double pitch) { mixer_.set_pitch(sound, pitch); }

void Sound::stop(SoundId sound) { mixer_.stop(sound); }

void Sound::stop_all() { mixer_.stop_all(); }

void Sound::keep_device() {
  // SDL keeps a device whose server went away stopped for good.
  if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    close_device();
    last_open_try_us_.reset();
  }
  if (device_ != 0) return;
  // Each try starts SDL's audio afresh (a failed ALSA open alone takes
  // milliseconds and writes its own lines on stderr): a button pressed in a
  // loop tries only now and then.
  const std::int64_t now = runtime_.now_us();
  if (last_open_try_us_ && now - *last_open_try_us_ < kDeviceRetryUs) return;
  last_open_try_us_ = now;
  if (const std::optional<std::string> failure = open_device()) {
    if (!missing_told_) tell_output(OutputNews::Missing, *failure);
  } else if (missing_told_) {
    tell_output(OutputNews::Back, {});
  }
}

void Sound::tell_output(OutputNews news, const std::string& reason) {
  missing_told_ = news == OutputNews::Missing;
  if (missing_told_)
    std::fprintf(stderr, "druvo: no sound output can be opened (%s): sounds are not heard; a later sound tries again\n",
                 reason.c_str());
  else
    std::fprintf(stderr, "druvo: a sound output is open again: sounds are heard\n");
  if (output_report_) output_report_(news, reason);
}

std::optional<std::string> Sound::open_device() {
  // The driver is chosen afresh each time: the sound server may have
  // started since ALSA was taken for want of it.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return sdl_reason();
  SDL_AudioSpec wanted{};
  wanted.freq = SoundMixer::kOutputRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = SoundMixer::kChannels;
  wanted.samples = kDeviceFrames;
  wanted.callback = audio_callback;
  wanted.userdata = &mixer_;
  // No changes allowed: SDL converts our format to the device's.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    std::string reason = sdl_reason();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
  }
  decoder_quit_ = false;
  decoder_ = std::thread([this] { decoder_loop(); });
  return std::nullopt;
}

void Sound::close_device() {
  if (device_ == 0) return;
  {
    const std::lock_guard lock(decoder_wake_lock_);
    decoder_quit_ = true;
  }
  decoder_wake_.notify_one();
  decoder_.join();
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Also pauses the device while nothing plays, so a quiet program costs no
// callbacks and no wake-ups.
void Sound::decoder_loop() {
  bool paused = true;  // as SDL opens a device
  std::unique_lock lock(decoder_wake_lock_);
  while (!decoder_quit_) {
    decoder_woken_ = false;
    lock.unlock();
    const bool worked = mixer_.decode_ahead();
    const bool quiet = !worked && mixer_.playing_count() == 0;
    if (quiet != paused) {
      SDL_PauseAudioDevice(device_, quiet ? 1 : 0);
      paused = quiet;
    }
    lock.lock();
    const auto woken = [this] { return decoder_quit_ || decoder_woken_; };
    if (quiet)
      decoder_wake_.wait(lock, woken);
    else if (!worked)
      decoder_wake_.wait_for(lock, kDecoderNap, woken);
  }
}

}  // namespace rt
