// A side kept in a queued request, a timer or a synthesized key press reads
// back as the side it was; what no writer wrote reads as a stranger's.
#include <gtest/gtest.h>

#include <string>

#include "runtime/side.h"
#include "runtime/value.h"

namespace {

using rt::Side;

TEST(SideForms, EachSideReadsBackAsItself) {
  for (const Side side : {Side::Program, Side::Streamer, Side::Event, Side::Stranger}) {
    SCOPED_TRACE(static_cast<int>(side));
    EXPECT_EQ(rt::side_of_queued(rt::Value(std::string(rt::queued_side(side)))), side);
    EXPECT_EQ(rt::side_of_timer(rt::Value(rt::timer_side(side))), side);
    EXPECT_NE(rt::key_press_mark(side), 0);
    EXPECT_EQ(rt::side_of_key_press_mark(rt::key_press_mark(side)), side);
  }
}

// A timer made before sides had their own number kept 0 for the streamer's
// and 1 for a stranger's.
TEST(SideForms, TheTimersNumbersKeepTheirMeaning) {
  EXPECT_EQ(rt::side_of_timer(rt::Value(0)), Side::Streamer);
  EXPECT_EQ(rt::side_of_timer(rt::Value(1)), Side::Stranger);
  EXPECT_EQ(rt::side_of_timer(rt::Value(false)), Side::Streamer);
  EXPECT_EQ(rt::side_of_timer(rt::Value(true)), Side::Stranger);
}

TEST(SideForms, WhatNoWriterWroteIsAStrangers) {
  for (const rt::Value& stored : {rt::Value(), rt::Value("Streamer"), rt::Value(""), rt::Value(0)})
    EXPECT_EQ(rt::side_of_queued(stored), Side::Stranger) << stored.to_text();
  for (const rt::Value& stored : {rt::Value(), rt::Value("0"), rt::Value(0.5), rt::Value(-1), rt::Value(4)})
    EXPECT_EQ(rt::side_of_timer(stored), Side::Stranger) << stored.to_text();
  // No mark: a press the program did not make, typed on the keyboard.
  EXPECT_EQ(rt::side_of_key_press_mark(0), Side::Streamer);
  EXPECT_EQ(rt::side_of_key_press_mark(200), Side::Stranger);
}

}  // namespace
