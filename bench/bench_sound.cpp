// The sound mixer: the audio callback's share (mixing ready frames) apart
// from the decoder's (Ogg Vorbis into the rings), with many sounds at once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/sound/sound_mixer.h"
#include "support/ogg_writer.h"

namespace {

constexpr int kCallbackFrames = 1024;

const std::string& music() {
  static const std::string bytes = test_support::tone_ogg({.seconds = 20, .frequency = 440});
  return bytes;
}

// One audio callback with N sounds playing, at a pitch that resamples.
void BM_SoundMixCallback(benchmark::State& state) {
  rt::SoundMixer mixer;
  const rt::SoundStreamId stream = mixer.add_stream(music()).value();
  for (std::int64_t i = 0; i < state.range(0); ++i) mixer.set_pitch(mixer.play(stream, 0, true).value(), 1.01);
  std::vector<float> out(static_cast<std::size_t>(kCallbackFrames) * rt::SoundMixer::kChannels);
  int since_decoding = 0;
  for (auto _ : state) {
    if (++since_decoding == 8) {  // the rings hold about 16 callbacks
      state.PauseTiming();
      mixer.decode_ahead();
      state.ResumeTiming();
      since_decoding = 0;
    }
    mixer.mix(out.data(), kCallbackFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kCallbackFrames);
}
BENCHMARK(BM_SoundMixCallback)->Arg(1)->Arg(16)->Arg(64);

// The decoder: stereo 48 kHz frames decoded into a ring per second.
void BM_SoundDecode(benchmark::State& state) {
  rt::SoundMixer mixer;
  const rt::SoundStreamId stream = mixer.add_stream(music()).value();
  (void)mixer.play(stream, 0, true);
  std::vector<float> out(static_cast<std::size_t>(4096) * rt::SoundMixer::kChannels);
  for (auto _ : state) {
    state.PauseTiming();
    mixer.mix(out.data(), 4096);  // makes room for one piece
    state.ResumeTiming();
    benchmark::DoNotOptimize(mixer.decode_ahead());
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_SoundDecode);

// On the frame loop: taking in a short file followed by MB of zeros (the
// argument), then starting one sound of it, as Play Sound Effect does.
void BM_SoundPaddedFileAddAndPlay(benchmark::State& state) {
  const std::string padded =
      test_support::tone_ogg({.seconds = 0.5, .frequency = 440}) + std::string(static_cast<std::size_t>(state.range(0)) << 20, '\0');
  for (auto _ : state) {
    rt::SoundMixer mixer;
    const rt::SoundStreamId stream = mixer.add_stream(padded).value();
    benchmark::DoNotOptimize(mixer.play(stream, 0, false));
    benchmark::DoNotOptimize(mixer.play(stream, 0, false));
  }
}
BENCHMARK(BM_SoundPaddedFileAddAndPlay)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
