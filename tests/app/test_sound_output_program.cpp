// The built program with a real sound server (PulseAudio with a null sink)
// that comes up after the program started, and goes away and comes back
// while it runs: Play Sound Effect is heard (a stream plays into the sink)
// from a press after the server came, and the missing output is told once
// each time, on stderr and in the developer log. In the program's own
// process, on its manual clock: the same told in a toast, and the presses
// between two tries of the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "app/program_process.h"
#include "peers/pulse_null_sink.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "support/ogg_writer.h"
#include "support/program_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kMissingLine = "druvo: no sound output can be opened (";
constexpr std::string_view kBackLine = "druvo: a sound output is open again";
constexpr std::string_view kMissingLog = " | no sound output can be opened | ";
constexpr std::string_view kBackLog = " | a sound output is open again";

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string deck_playing(const std::string& sound_file) {
  return R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [
    {"button_id": "play", "persistent": false, "command_list": [
      {"pos": 0, "cmd": 2, "ms": 0, "b0": ")" +
         sound_file + R"(", "v0": 0.3, "b1": ""}]}]}], "crc_list": {}, "image_list": []})";
}

struct SoundOutputProgram : ::testing::Test {
  void SetUp() override {
    if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
    if (!test_peers::pulseaudio_installed()) {
      // CI installs it: there a missing peer is a failure, not a skip.
      if (std::getenv("CI")) FAIL() << test_peers::kNoPulseAudio;
      GTEST_SKIP() << test_peers::kNoPulseAudio;
    }
    // Long enough to play still while the sink is looked at.
    ASSERT_TRUE(test_support::write_tone_ogg(sound_file, test_support::Tone{.seconds = 60, .rate = 8000}));
    std::vector<std::string> environment = server.environment();
    environment.push_back("DRUVO_DEV=1");
    environment.push_back("SDL_AUDIODRIVER");  // whatever a desktop's SDL picks
    program = std::make_unique<app_test::ProgramProcess>(deck_playing(sound_file), environment);
    ASSERT_TRUE(program->started());
    deck = program->log_in("DRUVO Deck");
    ASSERT_TRUE(deck) << program->output();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(sound_file, ignored);
  }

  void press() { deck->send(R"({"rq":"TriggerButton","ButtonId":"play"})"); }
  // Presses once a second until `done` holds, 40 s at the most.
  template <typename Done>
  bool press_until(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    while (Clock::now() < deadline) {
      press();
      for (int i = 0; i < 10; ++i) {
        (void)deck->receive(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done()) return true;
      }
    }
    return false;
  }
  bool playing_into_sink() const { return !server.sink_inputs().empty(); }

  std::string sound_file =
      (std::filesystem::temp_directory_path() / ("druvo-tone-" + std::to_string(::getpid()) + ".ogg")).string();
  test_peers::PulseNullSink server;
  std::unique_ptr<app_test::ProgramProcess> program;
  std::unique_ptr<app_test::WsTestClient> deck;
};

TEST_F(SoundOutputProgram, AServerThatComesAfterTheStartIsHeardAndTheMissingOutputToldOnce) {
  ASSERT_TRUE(press_until([&] { return count_of(program->output(), kMissingLine) > 0; })) << program->output();
  // Pressed again at once: nothing new is said.
  press();
  press();

  ASSERT_TRUE(server.start()) << server.told();
  ASSERT_TRUE(press_until([&] { return playing_into_sink(); })) << program->output();
  ASSERT_TRUE(press_until([&] { return count_of(program->output(), kBackLine) > 0; })) << program->output();
  const std::string output = program->output();
  EXPECT_EQ(count_of(output, kMissingLine), 1u) << output;
  EXPECT_EQ(count_of(output, kMissingLog), 1u) << output;
  EXPECT_EQ(count_of(output, kBackLine), 1u) << output;
  EXPECT_EQ(count_of(output, kBackLog), 1u) << output;

  // The server goes away while a sound plays, and comes back.
  server.stop();
  ASSERT_TRUE(press_until([&] { return count_of(program->output(), kMissingLine) == 2; })) << program->output();
  ASSERT_TRUE(server.start()) << server.told();
  ASSERT_TRUE(press_until([&] { return playing_into_sink(); })) << program->output();
  ASSERT_TRUE(press_until([&] { return count_of(program->output(), kBackLine) == 2; })) << program->output();
  EXPECT_EQ(count_of(program->output(), kMissingLine), 2u) << program->output();
}

TEST_F(SoundOutputProgram, AServerThatIsThereAtTheFirstSoundIsHeardWithoutAWord) {
  ASSERT_TRUE(server.start()) << server.told();
  ASSERT_TRUE(press_until([&] { return playing_into_sink(); })) << program->output();
  EXPECT_EQ(count_of(program->output(), "sound output"), 0u) << program->output();
}

TEST(SoundOutputToasts, NoOutputIsToldInAToastOnceAndItsComingOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-output", 1);
  test_support::ProgramHarness harness{"app/sound"};
  harness.write_file("beep.ogg", test_support::tone_ogg(test_support::Tone{.seconds = 60, .rate = 8000}));
  ASSERT_TRUE(harness.start());
  const auto press_after = [&](std::int64_t ms) {
    harness.advance_ms(ms);
    harness.triggers().scr_trigger_button("play", rt::kNoHandle, -1, false, rt::Side::Streamer);
    harness.step_frames(2);
    return harness.runtime().sound().device_open();
  };
  constexpr std::int64_t kRetryMs = rt::Sound::kDeviceRetryUs / 1000;
  EXPECT_FALSE(press_after(0));
  EXPECT_FALSE(press_after(kRetryMs));
  const std::vector<std::string> missing = harness.alerts();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0],
            "No sound output can be opened (Audio target 'no-such-output' not available): sounds are not heard. A sound "
            "played later tries again.");

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(press_after(1));  // too soon after the last try
  EXPECT_TRUE(press_after(kRetryMs));
  EXPECT_TRUE(press_after(1));
  // Both still shown: a toast stays longer than these presses took.
  EXPECT_EQ(harness.alerts(),
            (std::vector<std::string>{missing[0], "A sound output is open again: sounds are heard."}));
}

}  // namespace
