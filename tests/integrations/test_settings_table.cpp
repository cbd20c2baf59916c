// The table of settings.ini's keys, defaults and limits, which start-up and
// the settings window read by.
#include "integrations/settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>

namespace {

// Inserting into the set fails on a repeated key, which catches a duplicate that a lookup by name
// would hide.
TEST(SettingDefaults, EachKeyStandsOnceAndIsFoundByName) {
  std::set<std::string_view> keys;
  for (const integrations::SettingDefault& s : integrations::setting_defaults()) {
    EXPECT_TRUE(keys.insert(s.key).second) << s.key;
    // Compares addresses, not contents: the lookup must return a reference to the table's own
    // entry, so a copy or another entry with the same key fails.
    EXPECT_EQ(&integrations::setting_default(s.key), &s) << s.key;
    if (!s.is_text) {
      EXPECT_TRUE(s.text.empty()) << s.key;
    }
  }
  // A key added to or removed from the table changes this count, so the number has to move with
  // it.
  EXPECT_EQ(keys.size(), 44u);
  EXPECT_EQ(integrations::setting_default("fps_speed").number, 60);
  EXPECT_EQ(integrations::setting_default("twitch_chat_host").text, "irc-ws.chat.twitch.tv");
}

TEST(SettingDefaults, TheSettingsBeforeStartUpReadsHoldTheTablesDefaults) {
  // Default-constructed and never loaded, so each field still holds its initial value; changing a
  // default in just one of the two places fails here.
  const integrations::Settings settings;
  namespace table = integrations::settings_table;
  EXPECT_EQ(settings.tuvimpanel_port, table::tuvimpanel_port.number);
  EXPECT_EQ(settings.server_port, table::server_port.number);
  EXPECT_EQ(settings.auto_connect_twitch_chat, table::auto_connect_twitch_chat.number);
  EXPECT_EQ(settings.autoWrap, table::autoWrap.number);
  EXPECT_EQ(settings.enhancedProtection, table::enhancedProtection.number);
  EXPECT_EQ(settings.sprite_resize_length, table::sprite_resize_length.number);
  EXPECT_EQ(settings.update_file_limit_mb, table::update_file_limit_mb.number);
  EXPECT_EQ(settings.minimize_totray, table::minimize_totray.number);
  EXPECT_EQ(settings.autoRestart, table::autoRestart.number);
  EXPECT_EQ(settings.autoCheckUpdates, table::autoCheckUpdates.number);
  EXPECT_EQ(settings.autoCheckUpdatesLast, table::autoCheckUpdatesLast.number);
  EXPECT_EQ(settings.dev_mode, table::dev_mode.number);
}

TEST(SettingDefaults, ThePortsAndTheFrameRateCarryTheirLimitsAndOtherKeysNone) {
  struct Case {
    const char* key;
    double lowest, highest;
  };
  // Infinity stands for "no limit" and compares equal to itself, so EXPECT_EQ works on it as on
  // the real limits.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{"tuvimpanel_port", 0, 65535}, Case{"server_port", 0, 65535}, Case{"fps_speed", 10, 1000},
                        Case{"interface_zoom", -kNone, kNone}, Case{"bridge_path", -kNone, kNone}}) {
    EXPECT_EQ(integrations::setting_default(c.key).lowest, c.lowest) << c.key;
    EXPECT_EQ(integrations::setting_default(c.key).highest, c.highest) << c.key;
  }
}

TEST(SettingDefaults, AKeyOutsideTheTableIsAProgramError) {
  // "fps" is the beginning of the existing key "fps_speed", so the lookup must match whole names;
  // it must throw rather than return some default entry.
  EXPECT_THROW(integrations::setting_default("fps"), std::out_of_range);
  EXPECT_THROW(integrations::setting_default(""), std::out_of_range);
}

}  // namespace
