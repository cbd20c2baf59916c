// The table of settings.ini's keys and defaults, which start-up reads by and
// the settings window will offer.
#include "integrations/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

TEST(SettingDefaults, EachKeyStandsOnceAndIsFoundByName) {
  std::set<std::string_view> keys;
  for (const integrations::SettingDefault& s : integrations::setting_defaults()) {
    EXPECT_TRUE(keys.insert(s.key).second) << s.key;
    EXPECT_EQ(&integrations::setting_default(s.key), &s) << s.key;
    if (!s.is_text) {
      EXPECT_TRUE(s.text.empty()) << s.key;
    }
  }
  EXPECT_EQ(keys.size(), 44u);
  EXPECT_EQ(integrations::setting_default("fps_speed").number, 60);
  EXPECT_EQ(integrations::setting_default("twitch_chat_host").text, "irc-ws.chat.twitch.tv");
}

TEST(SettingDefaults, AKeyOutsideTheTableIsAProgramError) {
  EXPECT_THROW(integrations::setting_default("fps"), std::out_of_range);
  EXPECT_THROW(integrations::setting_default(""), std::out_of_range);
}

}  // namespace
