// The keyboard, mouse and address commands in the whole program: they reach
// the desktop layer, and what a run holds is let go when runs are ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/input_synthesis.h"
#include "support/program_harness.h"

namespace {

using platform::SynthesizedEvent;
using test_support::ProgramHarness;

SynthesizedEvent key_event(unsigned long keysym, bool down) { return {SynthesizedEvent::Kind::Key, 0, 0, 0, keysym, down}; }
SynthesizedEvent button_event(int x_button, bool down) {
  return {SynthesizedEvent::Kind::Button, 0, 0, x_button, 0, down};
}

TEST(ProgramSystemCommands, KeysAndButtonsReachTheDesktopAndAreLetGoWhenRunsEnd) {
  ProgramHarness harness{"app/system"};
  ASSERT_TRUE(harness.start());
  auto recorder = std::make_unique<platform::RecordingSynthesizer>();
  platform::RecordingSynthesizer& events = *recorder;
  harness.runtime().desktop().set_synthesizer(std::move(recorder));

  harness.triggers().scr_trigger_button("hold", rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(2);
  EXPECT_EQ(events.events(),
            (std::vector<SynthesizedEvent>{{SynthesizedEvent::Kind::Move, 40, 50, 0, 0, false}, key_event(0xffe3, true),
                                           key_event(0x61, true), button_event(3, true)}));
  EXPECT_THAT(harness.alerts(), ::testing::Contains(::testing::HasSubstr("[--version] was not opened")));
  EXPECT_TRUE(harness.triggers().run_going("hold"));

  events.clear();
  harness.triggers().end_all_runs();
  EXPECT_EQ(events.events(),
            (std::vector<SynthesizedEvent>{key_event(0x61, false), key_event(0xffe3, false), button_event(3, false)}));
}

}  // namespace
