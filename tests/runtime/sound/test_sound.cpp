// The sound service over a real audio device: SDL's dummy driver, which
// plays into nothing at the device's pace; a driver SDL does not have
// stands for a machine where no output opens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/temp_folder.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "support/ogg_writer.h"

namespace {

TEST(Sound, AFileThatCannotBePlayedMakesNoStream) {
  files_test::TempFolder folder;
  files_test::write_bytes(folder / "notes.ogg", "just some text");
  rt::Runtime runtime;
  rt::Sound& sound = runtime.sound();
  rt::FileRefusal refusal = rt::FileRefusal::None;
  EXPECT_FALSE(sound.create_stream(folder / "missing.ogg", &refusal));
  EXPECT_EQ(refusal, rt::FileRefusal::Unreadable);
  // Read, but no Ogg Vorbis: nothing refused the file itself.
  refusal = rt::FileRefusal::Unreadable;
  EXPECT_FALSE(sound.create_stream(folder / "notes.ogg", &refusal));
  EXPECT_EQ(refusal, rt::FileRefusal::None);
  EXPECT_FALSE(sound.create_stream(folder.path()));
  EXPECT_FALSE(sound.create_stream("/dev/zero"));  // would never end
  EXPECT_FALSE(sound.play(12345, 0, false));
  EXPECT_FALSE(sound.device_open());
}

TEST(Sound, PlaysThroughTheDeviceToItsEnd) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  files_test::TempFolder folder;
  ASSERT_TRUE(test_support::write_tone_ogg(folder / "beep.ogg", test_support::Tone{.seconds = 0.2}));
  rt::Runtime runtime;
  rt::Sound& sound = runtime.sound();
  const auto stream = sound.create_stream(folder / "beep.ogg");
  ASSERT_TRUE(stream);
  const auto first = sound.play(*stream, 0, false);
  ASSERT_TRUE(first);
  ASSERT_TRUE(sound.device_open());
  const auto second = sound.play(*stream, 0, true);
  ASSERT_TRUE(second);
  sound.set_pitch(*second, 2);
  // The device takes the frames at its own pace; a generous bound only
  // keeps a broken device from hanging the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sound.playing(*first) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(sound.playing(*first));
  EXPECT_TRUE(sound.playing(*second));
  EXPECT_TRUE(sound.destroy_stream(*stream));
  EXPECT_FALSE(sound.playing(*second));
}

// A runtime on the manual clock with a stream of a long tone, whose device
// fails to open until `output_comes()`.
struct LateOutput : ::testing::Test {
  LateOutput() {
    setenv("SDL_AUDIODRIVER", "no-such-output", 1);
    auto owned = std::make_unique<rt::ManualClock>();
    clock = owned.get();
    runtime.instances().set_clock(std::move(owned));
    EXPECT_TRUE(test_support::write_tone_ogg(folder / "beep.ogg", test_support::Tone{.seconds = 30, .rate = 8000}));
    stream = sound().create_stream(folder / "beep.ogg").value_or(0);
  }
  ~LateOutput() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  rt::Sound& sound() { return runtime.sound(); }
  void output_comes() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  // Plays once `ms` after the last play; whether a device plays it.
  bool play_after(std::int64_t ms) {
    clock->advance_ms(ms);
    const auto played = sound().play(stream, 0, false);
    EXPECT_TRUE(played) << "a sound gets its number with or without a device";
    return sound().device_open();
  }

  files_test::TempFolder folder;
  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  rt::SoundStreamId stream = 0;
};

TEST_F(LateOutput, APlayTriesTheDeviceAgainAtMostEveryFewSeconds) {
  constexpr std::int64_t kRetryMs = rt::Sound::kDeviceRetryUs / 1000;
  ASSERT_NE(stream, 0);
  EXPECT_FALSE(play_after(0));
  output_comes();
  // Within the pause since the failed try, however often it is pressed.
  EXPECT_FALSE(play_after(1));
  EXPECT_FALSE(play_after(kRetryMs / 2));
  EXPECT_FALSE(play_after(kRetryMs - kRetryMs / 2 - 2));
  EXPECT_TRUE(play_after(1));
  EXPECT_TRUE(play_after(1));
}

TEST_F(LateOutput, NoOutputIsToldOnceWithSdlsReasonAndItsComingOnce) {
  constexpr std::int64_t kRetryMs = rt::Sound::kDeviceRetryUs / 1000;
  std::vector<std::string> told;
  sound().set_output_report([&](rt::Sound::OutputNews news, const std::string& reason) {
    told.push_back((news == rt::Sound::OutputNews::Missing ? "missing: " : "back: ") + reason);
  });
  ASSERT_NE(stream, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(play_after(kRetryMs));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], ::testing::StartsWith("missing: "));
  EXPECT_THAT(told[0], ::testing::HasSubstr("no-such-output"));  // SDL's own words

  output_comes();
  EXPECT_TRUE(play_after(kRetryMs));
  EXPECT_TRUE(play_after(kRetryMs));
  EXPECT_EQ(told, (std::vector<std::string>{told[0], "back: "}));
}

TEST(Sound, AnOutputThatOpensAtOnceIsNotTold) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  files_test::TempFolder folder;
  ASSERT_TRUE(test_support::write_tone_ogg(folder / "beep.ogg", test_support::Tone{.seconds = 0.2}));
  rt::Runtime runtime;
  int told = 0;
  runtime.sound().set_output_report([&](rt::Sound::OutputNews, const std::string&) { ++told; });
  const auto stream = runtime.sound().create_stream(folder / "beep.ogg");
  ASSERT_TRUE(stream);
  ASSERT_TRUE(runtime.sound().play(*stream, 0, false));
  EXPECT_TRUE(runtime.sound().device_open());
  EXPECT_EQ(told, 0);
}

}  // namespace
