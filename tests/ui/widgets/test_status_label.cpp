/*
 * Checks how a flag value becomes the connection text and its colour: only a number above 0.5 or
 * true counts as connected, while 0.5 itself, an undefined value and the string "1" do not. bgr()
 * takes red from the lowest byte, so 0x0033DD reads back as 0xDD3300.
 */
#include "ui/widgets/status_label.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectInfo, GreenAboveAHalfRedOtherwise) {
  struct Case {
    rt::Value flag;
    bool connected;
  } cases[] = {{rt::Value(1), true},    {rt::Value(0), false}, {rt::Value(0.5), false}, {rt::Value(0.6), true},
               {rt::Value(true), true}, {rt::Value(), false},  {rt::Value("1"), false}};
  for (const Case& c : cases) {
    const ui::ConnectInfo info = ui::getConnectInfo(c.flag);
    EXPECT_EQ(info.color, c.connected ? ui::Colour::bgr(0x00DD00) : ui::Colour::bgr(0x0033DD)) << c.flag.to_text();
    EXPECT_EQ(info.text, c.connected ? "Connected" : "Disconnected") << c.flag.to_text();
  }
  // The red is the one the main window's marker shows.
  EXPECT_EQ(ui::getConnectInfo(rt::Value(0)).color.rgb_value(), 0xDD3300u);
}

}  // namespace
