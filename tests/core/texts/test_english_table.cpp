/*
 * Checks the built-in English table that core::src_lan_default builds: its sections and their
 * order, the number of keys, and selected texts down to single control characters. The fixture
 * builds one table per test, and text() looks up an entry in it by section and key. One test goes
 * further and links the table to the address checks, by matching each kind of refusal to the text
 * the user is shown.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/texts/english_texts.h"
#include "core/texts/texts.h"

namespace {

class EnglishTable : public ::testing::Test {
 protected:
  // The reference points into table_, so it is valid as long as the fixture lives.
  const rt::Struct& table() const { return *table_.struct_ref(); }
  // The type checks make a missing section or key show up as a failure that names it, instead of
  // passing for an empty text.
  std::string text(std::string_view section, std::string_view key) const {
    rt::Value s = table().get(section);
    EXPECT_TRUE(s.is_struct()) << section;
    rt::Value v = s.struct_ref()->get(key);
    EXPECT_TRUE(v.is_string()) << section << " / " << key;
    return v.string();
  }

  rt::Value table_ = core::src_lan_default();
};

TEST_F(EnglishTable, HoldsItsSectionsInOrderWithTheirKeyCounts) {
  // The order matters as well as the counts, since the loop below compares entry by entry at the
  // same index.
  const std::pair<const char*, std::size_t> expected[] = {
      {"generalAlerts", 59},      {"VariableViewer", 12},      {"Bridge", 58},
      {"buttonAppearance", 12},   {"VersionCheck", 38},        {"CommandsList", 9},
      {"ButtonEdit", 26},         {"Menu", 8},                 {"Tuvimpanel", 3},
      {"Twitch", 38},             {"mainMenu", 6},             {"InitVariables", 11},
      {"YouTubeConnection", 13},  {"DRUVOSettings", 29},       {"Triggers", 31},
      {"SourceFilterSettings", 10}, {"BackUp", 3},             {"CSV", 29},
      {"Scopes", 23},             {"OBS", 37},                 {"Decks", 1},
      {"TwitchConnections", 31},  {"DeckEditor", 78},          {"language", 2},
      {"buttonSettingsMenu", 19}, {"CommandsLabels", 231},     {"ActiveButtons", 10},
      {"connectionInfo", 4},      {"CommandsAlerts", 26},      {"CommandsWindow", 15},
      {"sideMenu", 30},           {"deckRightClick", 7},       {"channelPointsWindow", 19},
      {"Youtube", 15},            {"PatchNotes", 13},          {"programAlerts", 47},
  };
  const auto& members = table().members();
  // Has to stop the test on a mismatch, because the loop indexes expected with the positions of
  // members.
  ASSERT_EQ(members.size(), 36u);
  std::size_t keys = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].first, expected[i].first);
    ASSERT_TRUE(members[i].second.is_struct());
    EXPECT_EQ(members[i].second.struct_ref()->size(), expected[i].second) << members[i].first;
    keys += members[i].second.struct_ref()->size();
    for (const auto& [key, value] : members[i].second.struct_ref()->members())
      EXPECT_TRUE(value.is_string()) << members[i].first << " / " << key;
  }
  EXPECT_EQ(keys, 1003u);
  // The data holds no section or key twice (a repeat would hide in the struct).
  EXPECT_EQ(core::english_texts().size(), 1003u);
}

TEST_F(EnglishTable, KeepsTheExactWording) {
  // The comparison is exact: this text holds a lone carriage return, while the next one holds a
  // carriage return with a line feed.
  EXPECT_EQ(text("generalAlerts", "crashedButtonError"),
            "DRUVO crashed. Do you wish to copy the full error to your clipboard? \rIf you press no, you can "
            "still retrieve your latest error log from error_log.txt file in your DRUVO folder.");
  EXPECT_EQ(text("VersionCheck", "newVersionStartUp"),
            "New Version Available!\r\nPress Yes to go to Download screen or No to get reminded later");
  EXPECT_EQ(text("YouTubeConnection", "liveStats"),
            "Viewers  {liveViewers}\nViews  {liveTotalViews}]\nLikes  {liveLikes}\nDislikes  {live_dislikes}");
  // MUST in mathematical sans-serif bold capitals.
  EXPECT_NE(text("DRUVOSettings", "newTwitchClientPopup")
                .find("you \xF0\x9D\x97\xA0\xF0\x9D\x97\xA8\xF0\x9D\x97\xA6\xF0\x9D\x97\xA7 relink"),
            std::string::npos);
  EXPECT_EQ(text("VariableViewer", "name"), "Variables");
  EXPECT_EQ(text("buttonAppearance", "name"), "Button Appearance");
  // The same key may stand in several sections with different texts, here key and Key, so a key is
  // looked up together with its section.
  EXPECT_EQ(text("CommandsLabels", "key"), "key");
  EXPECT_EQ(text("Triggers", "key"), "Key");
  EXPECT_EQ(text("language", "dropdown"), "English");
  EXPECT_EQ(text("language", "code"), "en");
  EXPECT_EQ(text("generalAlerts", "ArraysObjectsBuffer"), "Arrays: {arrays}    Objects: {objects}    Buffer: {buffer}");
}

// Why an address is not opened is told in the user's language; in English
// as the developer's log says it.
TEST_F(EnglishTable, EachRefusalOfAnAddressHasItsText) {
  // The address, and the part of it an inserted text gave.
  const std::pair<const char*, std::vector<rt::InsertedSpan>> refused[] = {
      {"bad\001address", {}},
      {"", {}},
      {"--help", {}},
      {"file:///etc/passwd", {{0, 18}}},
      {"file:///home/streamer/clips/../x", {{28, 32}}},
      {"file:///home/streamer/clips/notes.txt#.mp4", {{28, 38}}}};
  // Collects the keys so that the size at the end shows whether two refusals share one.
  std::set<std::string_view> keys;
  for (const auto& [url, inserted] : refused) {
    const rt::UrlRefusal refusal = rt::url_refusal_of(url, inserted);
    ASSERT_NE(refusal, rt::UrlRefusal::None) << url;
    const std::string_view key = core::url_refusal_key(refusal);
    keys.insert(key);
    // The table's text must equal the wording rt::url_refusal gives for the same address, so
    // changing one means changing the other.
    EXPECT_EQ(text("programAlerts", key), rt::url_refusal(url, inserted)) << url;
  }
  EXPECT_EQ(keys.size(), 6u);
  // An address that is not refused has an empty key, so there is no text to look up.
  EXPECT_EQ(core::url_refusal_key(rt::url_refusal_of("https://example.com")), "");
  EXPECT_EQ(core::url_refusal_key(rt::url_refusal_of("steam://rungameid/730")), "");
}

TEST_F(EnglishTable, FourTextsAreEmpty) {
  std::size_t empty = 0;
  for (const auto& [section, keys] : table().members())
    for (const auto& [key, value] : keys.struct_ref()->members())
      if (value.string().empty()) ++empty;
  // The count and the list below belong together: the list names four empty texts, and the count
  // shows there is no fifth.
  EXPECT_EQ(empty, 4u);
  for (auto [section, key] : {std::pair{"VersionCheck", "target"}, std::pair{"CommandsLabels", "bottom"},
                              std::pair{"CommandsLabels", "saveBanID"}, std::pair{"CommandsAlerts", "commentExecuted"}})
    EXPECT_EQ(text(section, key), "") << key;
}

TEST_F(EnglishTable, EachBuildIsATableOfItsOwn) {
  const rt::Value second = core::src_lan_default();
  // Compares the identity of the two structs, not their contents, which are the same. Sharing one
  // struct would let a change in one table appear in the other.
  EXPECT_NE(second.struct_ref(), table_.struct_ref());
  EXPECT_EQ(second.struct_ref()->size(), 36u);
}

}  // namespace
