// The sound service over a real audio device: SDL's dummy driver, which
// plays into nothing at the device's pace.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "support/ogg_writer.h"

namespace {

TEST(Sound, AFileThatCannotBePlayedMakesNoStream) {
  files_test::TempFolder folder;
  files_test::write_bytes(folder / "notes.ogg", "just some text");
  rt::Runtime runtime;
  rt::Sound& sound = runtime.sound();
  EXPECT_FALSE(sound.create_stream(folder / "missing.ogg"));
  EXPECT_FALSE(sound.create_stream(folder / "notes.ogg"));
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

}  // namespace
