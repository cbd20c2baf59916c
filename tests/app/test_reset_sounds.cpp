// Reset and the deck reload reach the runtime's sounds: the sounds stop and
// the streams that `sound_list` names are freed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/reset.h"
#include "app/subsystems.h"
#include "core/timers/timer_queue.h"
#include "engine/runs.h"
#include "model/decks/decks.h"
#include "runtime/containers/maps.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "support/ogg_writer.h"
#include "support/program_harness.h"

namespace {

// Checks against the runtime's real sound service that a playing sound stops and its stream is
// freed, once through the whole reset and once through the deck services. The fixture writes a
// short tone, opens it as a stream, names it in sound_list and starts it, so each test begins with
// a sound under way.
struct ResetSoundsWorld : ::testing::Test {
  ResetSoundsWorld() {
    // Has to be set before SDL opens its audio; the dummy driver needs no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test_support::install_services(runtime, core, g);
    g.timers = std::make_unique<core::TimerQueue>(runtime, core.dev_log);  // the deck services name it
    g.decks.persistent_local = runtime.maps().create();
    g.decks.modified_button_list = runtime.maps().create();
    g.runs.sound_list = runtime.maps().create();
    // EXPECT, since gtest's ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(test_support::write_tone_ogg(folder / "loop.ogg", {.seconds = 1, .rate = 8000, .channels = 1}));
    stream = runtime.sound().create_stream(folder / "loop.ogg").value_or(0);
    runtime.maps().set(g.runs.sound_list, folder / "loop.ogg", static_cast<double>(stream));
    // An entry that is no stream handle, which freeing the streams has to get past.
    runtime.maps().set(g.runs.sound_list, "not a stream", "text");
    sound = runtime.sound().play(stream, 0, true).value_or(0);
  }
  ~ResetSoundsWorld() override {
    runtime.maps().destroy(g.decks.modified_button_list);
    runtime.maps().destroy(g.runs.sound_list);
  }

  // Declared before the runtime and so destroyed after it: the file outlasts the stream opened
  // from it.
  files_test::TempFolder folder;
  rt::Runtime runtime;
  core::CoreState core;
  app::Subsystems g{runtime};
  rt::SoundStreamId stream = 0;
  rt::SoundId sound = 0;
};

TEST_F(ResetSoundsWorld, ResetStopsTheSoundsAndFreesTheStreams) {
  // Without this, a sound that never started would pass the check after the reset.
  ASSERT_TRUE(runtime.sound().playing(sound));
  app::obj_main_reset(runtime, core, g, app::runtime_sounds(runtime));
  EXPECT_FALSE(runtime.sound().playing(sound));
  EXPECT_EQ(runtime.maps().size(g.runs.sound_list), 0u);
  EXPECT_FALSE(runtime.sound().destroy_stream(stream));  // gone already
}

TEST_F(ResetSoundsWorld, TheDeckReloadFreesTheStreams) {
  model::DeckServices services = app::deck_services(runtime, core, g);
  // Values that name no stream must change nothing, so the sound plays on.
  for (const char* key : {"not a stream", ""}) services.destroy_audio_stream(runtime.maps().find(g.runs.sound_list, key));
  EXPECT_TRUE(runtime.sound().playing(sound));
  // Passed as a double, the form in which sound_list holds it; freeing the stream also ends the
  // sound playing from it.
  services.destroy_audio_stream(static_cast<double>(stream));
  EXPECT_FALSE(runtime.sound().playing(sound));
  EXPECT_FALSE(runtime.sound().destroy_stream(stream));
}

}  // namespace
