// The sound commands, called as the executor calls them, over the runtime's
// sound on SDL's dummy audio device: which streams and sounds they make and
// what they change in the sounds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "command_world.h"
#include "runtime/files/temp_folder.h"
#include "runtime/sound/sound.h"
#include "support/ogg_writer.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using model::CommandType;
using rt::Value;

struct SoundCommandsTest : ::testing::Test, CommandWorld {
  SoundCommandsTest() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    services.sound_list = maps.create();
    // Long enough to be playing still when each test looks.
    EXPECT_TRUE(test_support::write_tone_ogg(path, test_support::Tone{.seconds = 30, .rate = 8000, .channels = 1}));
  }

  // Plays the file, keeping the sound number in the local variable `name`.
  rt::SoundId play(const std::string& name, Value volume = Value()) {
    if (volume.is_undefined())
      (void)run_command(CommandType::PlaySoundEffect, {{"b0", path}, {"b1", name}});
    else
      (void)run_command(CommandType::PlaySoundEffect, {{"b0", path}, {"b1", name}, {"v0", volume}});
    return rt::sound_number(local(name).real()).value_or(0);
  }
  std::optional<rt::SoundState> state(rt::SoundId sound) { return runtime.sound().state(sound); }

  files_test::TempFolder folder;
  std::string path = folder / "jingle.ogg";
};

TEST_F(SoundCommandsTest, PlayingAFileTwiceMakesOneStreamAndTwoSounds) {
  const rt::SoundId first = play("first");
  const rt::SoundId second = play("second", 0.8);
  EXPECT_EQ(maps.size(services.sound_list), 1u);
  EXPECT_TRUE(maps.find(services.sound_list, path).is_real());
  ASSERT_NE(first, second);
  ASSERT_TRUE(state(first) && state(second));
  EXPECT_DOUBLE_EQ(state(first)->gain, 0.3);  // the volume a new command starts with
  EXPECT_DOUBLE_EQ(state(second)->gain, 0.8);
  EXPECT_DOUBLE_EQ(state(play("third", "0.6"))->gain, 0.6);

  // An empty "b1" stores nothing.
  const std::size_t variables = maps.size(local_variable);
  (void)run_command(CommandType::PlaySoundEffect, {{"b0", path}, {"b1", ""}, {"v0", 0.5}});
  EXPECT_EQ(maps.size(local_variable), variables);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(SoundCommandsTest, AMissingFileIsQuietAndTriedAgainLater) {
  const std::string later = folder / "later.ogg";
  maps.set(local_variable, "sound", 7);
  (void)run_command(CommandType::PlaySoundEffect, {{"b0", later}, {"b1", "sound"}});
  EXPECT_EQ(local("sound"), Value(-1));
  EXPECT_EQ(maps.size(services.sound_list), 0u);
  EXPECT_TRUE(alerts.texts.empty());

  ASSERT_TRUE(test_support::write_tone_ogg(later, test_support::Tone{.seconds = 30, .rate = 8000, .channels = 1}));
  (void)run_command(CommandType::PlaySoundEffect, {{"b0", later}, {"b1", "sound"}});
  EXPECT_TRUE(state(rt::sound_number(local("sound").real()).value_or(0)));
  EXPECT_EQ(maps.size(services.sound_list), 1u);
}

TEST_F(SoundCommandsTest, AFileThatHoldsNoOggVorbisIsToldAndTriedAgainLater) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"notes.txt", "not a sound"},
      {"beep.wav", std::string("RIFF\x24\x08\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0", 28) + std::string(64, '\0')},
      {"empty.ogg", ""},
      {"cut.ogg", test_support::tone_ogg(test_support::Tone{.seconds = 1}).substr(0, 40)},
  };
  for (const auto& c : cases) {
    const std::string file = folder / c.name;
    files_test::write_bytes(file, c.bytes);
    alerts.texts.clear();
    maps.set(local_variable, "sound", 7);
    (void)run_command(CommandType::PlaySoundEffect, {{"b0", file}, {"b1", "sound"}});
    EXPECT_EQ(local("sound"), Value(-1)) << c.name;
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{"File: " + file + " is not an Ogg Vorbis file"})) << c.name;
  }
  EXPECT_EQ(maps.size(services.sound_list), 0u);

  // Made into a sound since: it plays.
  ASSERT_TRUE(test_support::write_tone_ogg(folder / "beep.wav", test_support::Tone{.seconds = 30, .rate = 8000}));
  alerts.texts.clear();
  (void)run_command(CommandType::PlaySoundEffect, {{"b0", folder / "beep.wav"}, {"b1", "sound"}});
  EXPECT_TRUE(state(rt::sound_number(local("sound").real()).value_or(0)));
  EXPECT_TRUE(alerts.texts.empty());
}

// A short sound followed by 100 MB of zeros, as a download padded to a
// size: each play starts at once and plays the sound; the stream keeps
// none of the padding (read front to back, it costs no search from the end).
TEST_F(SoundCommandsTest, AFilePaddedWithZerosPlaysLikeTheSoundItHolds) {
  const std::string padded = folder / "padded.ogg";
  files_test::write_bytes(padded, test_support::tone_ogg(test_support::Tone{.seconds = 2, .rate = 8000, .channels = 1}) +
                                      std::string(std::size_t{100} << 20, '\0'));
  for (const char* name : {"one", "two", "three"}) {
    (void)run_command(CommandType::PlaySoundEffect, {{"b0", padded}, {"b1", name}});
    EXPECT_TRUE(state(rt::sound_number(local(name).real()).value_or(0))) << name;
  }
  EXPECT_EQ(maps.size(services.sound_list), 1u);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(SoundCommandsTest, StopTakesTheWordAllOnlyAsItIsStored) {
  const rt::SoundId a = play("a");
  const rt::SoundId b = play("b");
  const rt::SoundId c = play("All");
  maps.set(local_variable, "which", "a");

  (void)run_command(CommandType::StopSoundEffect, {{"b0", "All"}});  // a variable's name
  EXPECT_FALSE(state(c));
  EXPECT_TRUE(state(a) && state(b));

  (void)run_command(CommandType::StopSoundEffect, {{"b0", "/$which$/"}});  // expanded to "a"
  EXPECT_FALSE(state(a));
  EXPECT_TRUE(state(b));

  const rt::SoundId d = play("d");
  (void)run_command(CommandType::StopSoundEffect, {{"b0", "all"}});
  EXPECT_FALSE(state(b));
  EXPECT_FALSE(state(d));
  // The stream stays for the next play.
  EXPECT_EQ(maps.size(services.sound_list), 1u);
  EXPECT_TRUE(state(play("e")));
}

TEST_F(SoundCommandsTest, SpeedAndVolumeChangeOnlyASoundInARealNumber) {
  const rt::SoundId sound = play("sound");
  (void)run_command(CommandType::SoundEffectChangeSpeed, {{"b0", "sound"}, {"b1", "50"}});
  EXPECT_DOUBLE_EQ(state(sound)->pitch, 0.5);

  (void)run_command(CommandType::SoundEffectChangeVolume, {{"b0", "sound"}, {"b1", "50"}, {"b2", "0"}});
  EXPECT_DOUBLE_EQ(state(sound)->gain, 0.5);
  (void)run_command(CommandType::SoundEffectChangeVolume, {{"b0", "sound"}, {"b1", "0"}, {"b2", "2000"}});
  EXPECT_EQ(state(sound)->target_gain, 0);  // fading out over two seconds
  EXPECT_LE(state(sound)->gain, 0.5);

  // A text, a boolean or no variable at all: nothing changes.
  maps.set(local_variable, "text", std::to_string(sound));
  maps.set(local_variable, "flag", true);
  for (const char* name : {"text", "flag", "missing"}) {
    (void)run_command(CommandType::SoundEffectChangeSpeed, {{"b0", name}, {"b1", "200"}});
    (void)run_command(CommandType::SoundEffectChangeVolume, {{"b0", name}, {"b1", "100"}, {"b2", "0"}});
    (void)run_command(CommandType::StopSoundEffect, {{"b0", name}});
  }
  EXPECT_DOUBLE_EQ(state(sound)->pitch, 0.5);
  EXPECT_EQ(state(sound)->target_gain, 0);
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace engine
