/*
 * Checks that a runtime's clipboard gives text back byte for byte and counts empty text as none,
 * both without SDL video and with it headless, and that text set in one runtime does not show in
 * another.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"

namespace {

void expect_round_trips(rt::Clipboard& clipboard) {
  EXPECT_FALSE(clipboard.has_text());
  EXPECT_EQ(clipboard.text(), "");
  const std::string text = "line one\r\nline two \xE2\x9C\x93";  // kept as given, line ends and all
  EXPECT_TRUE(clipboard.set_text(text));
  EXPECT_TRUE(clipboard.has_text());
  EXPECT_EQ(clipboard.text(), text);
  EXPECT_TRUE(clipboard.set_text(""));
  EXPECT_FALSE(clipboard.has_text());
}

TEST(Clipboard, WithoutVideoTheTextStaysInTheProcess) {
  rt::Runtime runtime;
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  expect_round_trips(runtime.clipboard());
}

TEST(Clipboard, HeadlessVideoBehavesTheSame) {
  // The zero keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    // The inner scope destroys the runtime before the video subsystem is shut down.
    rt::Runtime runtime;
    expect_round_trips(runtime.clipboard());
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Clipboard, EachRuntimeHasItsOwnWhenHeadless) {
  rt::Runtime first, second;
  first.clipboard().set_text("deck export");
  EXPECT_EQ(second.clipboard().text(), "");
}

}  // namespace
