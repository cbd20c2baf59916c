// The mixer driven by hand, as the decoder thread and the audio callback
// drive it: what it plays is checked in the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/sound/sound_mixer.h"
#include "support/ogg_writer.h"

namespace {

using rt::SoundMixer;
using test_support::Tone;

constexpr int kRate = SoundMixer::kOutputRate;

// Interleaved stereo frames; between callback-sized pieces the decoder
// fills the rings, as its thread does while it finds work.
std::vector<float> mix_frames(SoundMixer& mixer, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  for (int done = 0; done < frames; done += 1024) {
    while (mixer.decode_ahead()) {
    }
    mixer.mix(out.data() + static_cast<std::size_t>(done) * 2, std::min(1024, frames - done));
  }
  return out;
}

float peak(const std::vector<float>& out, int from, int to, int channel = 0) {
  float top = 0;
  for (int i = from; i < to; ++i) top = std::max(top, std::abs(out[static_cast<std::size_t>(i) * 2 + channel]));
  return top;
}

int crossings(const std::vector<float>& out, int from, int to) {
  int count = 0;
  for (int i = from + 1; i < to; ++i)
    if ((out[static_cast<std::size_t>(i - 1) * 2] < 0) != (out[static_cast<std::size_t>(i) * 2] < 0)) ++count;
  return count;
}

struct MixerTest : ::testing::Test {
  rt::SoundStreamId stream_of(const Tone& tone) {
    const auto stream = mixer.add_stream(test_support::tone_ogg(tone));
    EXPECT_TRUE(stream.has_value());
    return stream.value_or(0);
  }
  rt::SoundId play(rt::SoundStreamId stream, double priority = 0, bool loop = false) {
    const auto sound = mixer.play(stream, priority, loop);
    EXPECT_TRUE(sound.has_value());
    return sound.value_or(0);
  }
  SoundMixer mixer;
};

TEST_F(MixerTest, MonoAndStereoFilesPlayOnBothChannelsAtTheirGain) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const rt::SoundId sound = play(stream_of(Tone{.seconds = 0.5, .amplitude = 0.5, .channels = channels}));
    mixer.set_gain(sound, 0.5, 0);
    const std::vector<float> out = mix_frames(mixer, kRate / 4);
    EXPECT_NEAR(peak(out, 0, kRate / 4, 0), 0.25, 0.03);
    EXPECT_NEAR(peak(out, 0, kRate / 4, 1), 0.25, 0.03);
    mixer.stop(sound);
  }
}

// Vorbis orders two and four channels left, right, ...; three and more
// but four left, centre, right, ...: the mix takes left and right from
// where each layout puts them.
TEST_F(MixerTest, EachLayoutsLeftAndRightChannelsGoToTheMixsLeftAndRight) {
  const struct Case {
    int channels;
    std::vector<double> levels;
    double left, right;
  } cases[] = {
      {1, {0.6}, 0.3, 0.3},
      {2, {0.4, 0.8}, 0.2, 0.4},
      // Left, right, rear left, rear right.
      {4, {0.4, 0.8, 0.2, 0.6}, 0.2, 0.4},
      // Left, centre, right, rear left, rear right, low frequencies.
      {6, {0.4, 0.2, 0.8, 0.6, 0.1, 0.3}, 0.2, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    const rt::SoundId sound =
        play(stream_of(Tone{.seconds = 0.5, .amplitude = 0.5, .channels = c.channels, .levels = c.levels}));
    const std::vector<float> out = mix_frames(mixer, kRate / 4);
    EXPECT_NEAR(peak(out, kRate / 20, kRate / 4, 0), c.left, 0.04);
    EXPECT_NEAR(peak(out, kRate / 20, kRate / 4, 1), c.right, 0.04);
    mixer.stop(sound);
  }
}

TEST_F(MixerTest, GainScalesEverySample) {
  const rt::SoundStreamId stream = stream_of(Tone{.seconds = 0.2});
  const rt::SoundId loud = play(stream);
  const std::vector<float> full = mix_frames(mixer, 4800);
  mixer.stop(loud);
  mixer.set_gain(play(stream), 0.25, 0);
  const std::vector<float> quiet = mix_frames(mixer, 4800);
  for (std::size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(quiet[i], full[i] * 0.25f, 1e-6) << i;
}

TEST_F(MixerTest, AFadeReachesItsGainOverItsTime) {
  const rt::SoundId sound = play(stream_of(Tone{.seconds = 1, .amplitude = 0.8}));
  mixer.set_gain(sound, 0, 100);  // 4800 frames
  ASSERT_TRUE(mixer.state(sound));
  EXPECT_EQ(mixer.state(sound)->target_gain, 0);
  EXPECT_EQ(mixer.state(sound)->gain, 1);
  const std::vector<float> out = mix_frames(mixer, 9600);
  EXPECT_NEAR(peak(out, 0, 240), 0.8, 0.08);
  EXPECT_NEAR(peak(out, 2300, 2500), 0.4, 0.06);
  EXPECT_EQ(peak(out, 4801, 9600), 0);
  EXPECT_EQ(mixer.state(sound)->gain, 0);
  // Back up at once: the sound kept its place while silent.
  mixer.set_gain(sound, 1, 0);
  EXPECT_NEAR(peak(mix_frames(mixer, 960), 0, 960), 0.8, 0.08);
}

TEST_F(MixerTest, PitchChangesTheSpeedAndFilesOfOtherRatesAreResampled) {
  struct Case {
    int rate;
    double pitch;
    double heard_hz;
  };
  const Case cases[] = {{48000, 1, 1000}, {48000, 0.5, 500}, {44100, 1, 1000}, {22050, 2, 2000}, {48000, 100, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz at pitch " << c.pitch);
    const rt::SoundId sound = play(stream_of(Tone{.seconds = 4, .frequency = 1000, .rate = c.rate}));
    mixer.set_pitch(sound, c.pitch);
    const std::vector<float> out = mix_frames(mixer, kRate / 4);
    EXPECT_NEAR(crossings(out, 0, kRate / 4), c.heard_hz / 2, c.heard_hz * 0.02);
    mixer.stop(sound);
  }
}

TEST_F(MixerTest, ASoundEndsAfterItsLastFrameUnlessItLoops) {
  const rt::SoundStreamId stream = stream_of(Tone{.seconds = 0.1});
  const rt::SoundId once = play(stream);
  const rt::SoundId looped = play(stream, 0, true);
  mixer.set_gain(looped, 0, 0);  // only the first sound is heard
  const std::vector<float> out = mix_frames(mixer, kRate / 2);
  EXPECT_GT(peak(out, 0, 4700), 0.4);
  EXPECT_EQ(peak(out, 4810, kRate / 2), 0);
  EXPECT_FALSE(mixer.state(once));
  EXPECT_TRUE(mixer.state(looped));
  mixer.set_gain(looped, 1, 0);
  EXPECT_GT(peak(mix_frames(mixer, 9600), 0, 9600), 0.4);  // the fifth time round and on
  mixer.decode_ahead();
  EXPECT_EQ(mixer.playing_count(), 1u);
}

TEST_F(MixerTest, StoppingEndsSoundsAndNumbersAreNeverReused) {
  const rt::SoundStreamId first = stream_of(Tone{.seconds = 1});
  const rt::SoundStreamId second = stream_of(Tone{.seconds = 1});
  const rt::SoundId a = play(first);
  const rt::SoundId b = play(first);
  const rt::SoundId c = play(second);
  EXPECT_TRUE(a < b && b < c);

  mixer.stop(a);
  EXPECT_FALSE(mixer.state(a));
  EXPECT_TRUE(mixer.state(b));
  EXPECT_TRUE(mixer.remove_stream(first));
  EXPECT_FALSE(mixer.remove_stream(first));
  EXPECT_FALSE(mixer.state(b));
  EXPECT_TRUE(mixer.state(c));
  EXPECT_FALSE(mixer.play(first, 0, false));

  const rt::SoundId d = play(second);
  EXPECT_GT(d, c);
  mixer.set_gain(a, 1, 0);  // a stopped sound: nothing happens
  mixer.stop_all();
  EXPECT_EQ(mixer.playing_count(), 0u);
  EXPECT_EQ(peak(mix_frames(mixer, 2048), 0, 2048), 0);
  EXPECT_GT(play(second), d);
}

TEST_F(MixerTest, WhenEveryVoicePlaysALowerPriorityGivesWay) {
  const rt::SoundStreamId stream = stream_of(Tone{.seconds = 0.1});
  std::vector<rt::SoundId> sounds;
  for (int i = 0; i < SoundMixer::kMaxVoices; ++i) sounds.push_back(play(stream, i == 5 ? 1 : 2));
  EXPECT_FALSE(mixer.play(stream, 0, false));
  const rt::SoundId newcomer = play(stream, 1);
  EXPECT_EQ(mixer.playing_count(), static_cast<std::size_t>(SoundMixer::kMaxVoices));
  EXPECT_FALSE(mixer.state(sounds[5]));
  EXPECT_TRUE(mixer.state(newcomer));
}

TEST_F(MixerTest, BytesThatAreNoOggVorbisMakeNoStream) {
  const std::string valid = test_support::tone_ogg(Tone{.seconds = 2});  // the headers are the first 4 kB
  std::string corrupt = valid;
  for (std::size_t i = valid.size() / 2; i < valid.size(); i += 7) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
  for (const std::string& bytes : {std::string(), std::string("OggS not really"), valid.substr(0, 40)})
    EXPECT_FALSE(mixer.add_stream(bytes));
  // Damage after the headers: refused, or played as far as it goes.
  int played = 0;
  for (const std::string& bytes : {valid.substr(0, valid.size() / 2), corrupt}) {
    const auto stream = mixer.add_stream(bytes);
    if (!stream) continue;
    const rt::SoundId sound = play(*stream);
    (void)mix_frames(mixer, kRate * 3);
    EXPECT_FALSE(mixer.state(sound));
    ++played;
  }
  EXPECT_EQ(played, 2);
}

// Zeros after the last page (a padded download, a file cut from a larger
// one) or bytes before the first are no part of the sound: it plays as the
// file without them, once and looped.
TEST_F(MixerTest, BytesAroundThePagesChangeNothingThatPlays) {
  const std::string ogg = test_support::tone_ogg(Tone{.seconds = 0.1});
  const auto played = [](const std::string& bytes, bool loop) {
    SoundMixer mixer;
    const auto stream = mixer.add_stream(bytes);
    if (!stream) return std::vector<float>();
    EXPECT_TRUE(mixer.play(*stream, 0, loop));
    return mix_frames(mixer, kRate / 2);
  };
  for (const bool loop : {false, true}) {
    const std::vector<float> plain = played(ogg, loop);
    ASSERT_GT(peak(plain, 0, 4700), 0.4) << loop;
    EXPECT_EQ(played(ogg + std::string(std::size_t{32} << 20, '\0'), loop), plain) << loop;
    const auto padded = mixer.add_stream(ogg + std::string(std::size_t{1} << 20, '\0'));
    ASSERT_TRUE(padded);
    EXPECT_EQ(mixer.stream_bytes(*padded), ogg.size()) << "the padding is not kept";
    EXPECT_EQ(played(ogg + "OggS" + std::string(100, 'x'), loop), plain) << loop;
    EXPECT_EQ(played(std::string(1000, 'y') + ogg, loop), plain) << loop;
  }
}

// The headers are looked for within the first 16 MB: a comment as long
// as a cover picture is read, one past that is not, and the file is refused.
TEST_F(MixerTest, AFileWhoseHeadersRunPastTheOpensBoundIsRefused) {
  EXPECT_TRUE(mixer.add_stream(test_support::tone_ogg(Tone{.seconds = 0.1, .comment_bytes = std::size_t{4} << 20})));
  EXPECT_FALSE(mixer.add_stream(test_support::tone_ogg(Tone{.seconds = 0.1, .comment_bytes = std::size_t{17} << 20})));
}

}  // namespace
