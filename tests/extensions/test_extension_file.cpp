// The extension file reader: its seven sections cut by their rules, the
// over_data keys, and the files it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/core_state.h"
#include "extensions/extension_file.h"
#include "extensions/extension_texts.h"
#include "runtime/runtime.h"

namespace {

using extension_test::extension_text;
using extension_test::Sections;
using extensions::read_extension_file;

class ExtensionFileReader : public ::testing::Test {
 protected:
  core::Result<extensions::ExtensionFile> read(std::string_view text) {
    return read_extension_file(text, core, runtime);
  }
  rt::Runtime runtime;
  core::CoreState core;
};

TEST_F(ExtensionFileReader, CutsEverySectionByItsRule) {
  const auto file = read(extension_text(Sections{}));
  ASSERT_TRUE(file) << file.reason();
  EXPECT_EQ(file.value().name, "My Ext");
  // The external text runs to the header after it, with the CR LF before it.
  EXPECT_EQ(file.value().external, "<p>Pane</p>\r\n");
  EXPECT_EQ(file.value().command, "Bridge.command({name: 'go'}, run);\r\n");
  EXPECT_EQ(file.value().hook, "Bridge.hook(function (m) {});\r\n");
  // The script text starts right after its header's bracket.
  EXPECT_EQ(file.value().script, " // my script\r\nlet started = true;\r\n");
  EXPECT_EQ(file.value().over_text, "{}");
}

TEST_F(ExtensionFileReader, AHeaderInsideASectionEndsItEarly) {
  Sections s;
  s.external = "<p>[insert_command]</p>";
  const auto file = read(extension_text(s));
  ASSERT_TRUE(file);
  EXPECT_EQ(file.value().external, "<p>");
  // The command text starts on the line after that first occurrence: the
  // real header's line.
  EXPECT_EQ(file.value().command, "[insert_command]\r\nBridge.command({name: 'go'}, run);\r\n");
}

struct Refused {
  const char* what;
  std::string text;
  const char* message;
};

TEST_F(ExtensionFileReader, RefusesFilesItCannotUse) {
  const std::string whole = extension_text(Sections{});
  auto without = [&](std::string_view header) {
    std::string text = whole;
    return text.erase(text.find(header), header.size());
  };
  std::string lf_only = whole;
  for (std::size_t at = lf_only.find('\r'); at != std::string::npos; at = lf_only.find('\r')) lf_only.erase(at, 1);
  Sections empty_name;
  empty_name.name = "";
  Sections up;
  up.name = "../../settings";
  Sections absolute;
  absolute.name = "/etc/passwd";
  Sections back;
  back.name = "a\\b";
  Sections control;
  control.name = "tab\there";
  Sections comment_end;
  comment_end.name = "x-->y";
  Sections script_end;
  script_end.name = "x</SCRIPT>";
  Sections block_comment;
  block_comment.name = "x*/y";
  Sections quote;
  quote.name = "say \"hi\"";
  const Refused cases[] = {
      {"not an extension file", "hello", "There is a missing section in the extension: [extension_name]"},
      {"no hook header", without("[insert_hook]"), "There is a missing section in the extension: [insert_hook]"},
      {"the first missing header is named", without("[insert_over]").erase(whole.find("[extension_info]"), 16),
       "There is a missing section in the extension: [extension_info]"},
      {"LF line ends", lf_only, "The extension name is empty."},
      {"empty name line", extension_text(empty_name), "The extension name is empty."},
      {"parent folder", extension_text(up), ""},
      {"absolute path", extension_text(absolute), ""},
      {"backslash", extension_text(back), ""},
      {"control character", extension_text(control), ""},
      {"ends a comment", extension_text(comment_end), ""},
      {"ends the script", extension_text(script_end), ""},
      {"ends a script comment", extension_text(block_comment), ""},
      {"breaks an attribute", extension_text(quote), ""},
  };
  for (const Refused& c : cases) {
    const auto file = read(c.text);
    ASSERT_FALSE(file) << c.what;
    if (*c.message)
      EXPECT_EQ(file.reason(), c.message) << c.what;
    else
      EXPECT_THAT(file.reason(), ::testing::StartsWith("The extension name ")) << c.what;
  }
}

TEST_F(ExtensionFileReader, ReadsEveryOverDataKey) {
  Sections s;
  s.over = R"({"bridge_version": "2022.5.0", "required_extension": ["A", "B"], "zentrovaxil": true,
              "obswebsocket": "5.0.0", "extension_trigger": ["C"], "donot_include_deck": 1,
              "deck_data": "x", "extension_triggers": ["X", "Y"]})";
  const auto file = read(extension_text(s));
  ASSERT_TRUE(file);
  const extensions::OverData& over = file.value().over;
  EXPECT_EQ(over.bridge_version, "2022.5.0");
  EXPECT_EQ(over.required_extension, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(over.bridge);
  EXPECT_EQ(over.obswebsocket, "5.0.0");
  EXPECT_EQ(over.extension_trigger, (std::vector<std::string>{"C"}));
  EXPECT_TRUE(over.donot_include_deck);
  EXPECT_TRUE(over.has_deck_data);
  EXPECT_EQ(over.extension_triggers, (std::vector<std::string>{"X", "Y"}));
}

TEST_F(ExtensionFileReader, EmptyBrokenOrStrangeOverDataAsksForNothing) {
  const char* overs[] = {"", "   ", "{broken", "[1, 2]", "\"text\"", R"({"required_extension": "A",
      "extension_triggers": 5, "bridge": "yes", "donot_include_deck": false, "bridge_version": "0"})"};
  for (const char* over : overs) {
    Sections s;
    s.over = over;
    const auto file = read(extension_text(s));
    ASSERT_TRUE(file) << over;
    const extensions::OverData& o = file.value().over;
    EXPECT_EQ(o.bridge_version, "0") << over;
    EXPECT_FALSE(o.required_extension) << over;
    EXPECT_FALSE(o.bridge || o.donot_include_deck || o.has_deck_data) << over;
    EXPECT_FALSE(o.extension_triggers || o.extension_trigger || o.obswebsocket) << over;
  }
}

TEST(ExtensionVersions, CompareByTheirDigits) {
  EXPECT_EQ(extensions::version_digits("2022.4.0.alpha"), "202240");
  EXPECT_EQ(extensions::version_digits("0.0.0"), "0");
  EXPECT_EQ(extensions::version_digits("no digits"), "0");
  EXPECT_TRUE(extensions::version_higher("2022.5.0", "2022.4.0.alpha"));
  EXPECT_FALSE(extensions::version_higher("2022.4.0", "2022.4.0.alpha"));
  EXPECT_TRUE(extensions::version_higher("5.0.1", "4.9.1"));
  EXPECT_FALSE(extensions::version_higher("4.9.1", "5.0.0"));
  // Longer than any number type holds.
  EXPECT_TRUE(extensions::version_higher("99999999999999999999999", "9999999999999999999999"));
}

}  // namespace
