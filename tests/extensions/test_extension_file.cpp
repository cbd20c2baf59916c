// The extension file reader: its seven sections cut by their rules, the
// over_data keys, and the files it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/core_state.h"
#include "core/utils/shown_text.h"
#include "extensions/extension_file.h"
#include "extensions/extension_texts.h"
#include "runtime/runtime.h"

namespace {

using extension_test::extension_text;
using extension_test::Sections;
using extensions::read_extension_file;

// `read` hands the reader the core state for its texts and the runtime for the over_data. A
// refusal comes back as the reason that the user would see.
class ExtensionFileReader : public ::testing::Test {
 protected:
  core::Result<extensions::ExtensionFile> read(std::string_view text) {
    return read_extension_file(text, core, runtime);
  }
  rt::Runtime runtime;
  core::CoreState core;
};

// The expected values pin where each cut falls, line ends included, so a change by a single CR LF
// shows here.
TEST_F(ExtensionFileReader, CutsEverySectionByItsRule) {
  const auto file = read(extension_text(Sections{}));
  ASSERT_TRUE(file) << file.reason();
  EXPECT_EQ(file.value().name, "My Ext");
  // The external text runs to the header after it, with the CR LF before it.
  EXPECT_EQ(file.value().external, "<p>Pane</p>\r\n");
  // Unlike the script, the command and the hook start on the line after their header, and they
  // keep their own last CR LF.
  EXPECT_EQ(file.value().command, "Bridge.command({name: 'go'}, run);\r\n");
  EXPECT_EQ(file.value().hook, "Bridge.hook(function (m) {});\r\n");
  // The script text starts right after its header's bracket.
  EXPECT_EQ(file.value().script, " // my script\r\nlet started = true;\r\n");
  EXPECT_EQ(file.value().over_text, "{}");
}

TEST_F(ExtensionFileReader, AHeaderInsideASectionEndsItEarly) {
  Sections s;
  // The header is searched for as plain text, so this one inside the pane counts as the real one.
  // The external text stops at "<p>", and the "</p>" left on that line belongs to no section.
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
  // Works on its own copy, so `whole` stays complete for the other cases. The header must be in
  // the text, since `erase` throws when `find` gives `npos`.
  auto without = [&](std::string_view header) {
    std::string text = whole;
    return text.erase(text.find(header), header.size());
  };
  std::string lf_only = whole;
  // Drops each CR, so CR LF becomes LF. The headers are still found, and the file is refused at
  // the next step, where the name's line has to end in CR LF.
  for (std::size_t at = lf_only.find('\r'); at != std::string::npos; at = lf_only.find('\r')) lf_only.erase(at, 1);
  Sections empty_name;
  empty_name.name = "";
  // The third case removes two headers and expects the earlier one to be named. Its position is
  // taken from `whole` but used on a text already cut, which holds because [extension_info] stands
  // before [insert_over]. Its 16 characters are the header with its brackets.
  const Refused cases[] = {
      {"not an extension file", "hello", "There is a missing section in the extension: [extension_name]"},
      {"no hook header", without("[insert_hook]"), "There is a missing section in the extension: [insert_hook]"},
      {"the first missing header is named", without("[insert_over]").erase(whole.find("[extension_info]"), 16),
       "There is a missing section in the extension: [extension_info]"},
      {"LF line ends", lf_only, "The extension name is empty."},
      {"empty name line", extension_text(empty_name), "The extension name is empty."},
  };
  for (const Refused& c : cases) {
    const auto file = read(c.text);
    ASSERT_FALSE(file) << c.what;
    EXPECT_EQ(file.reason(), c.message) << c.what;
  }
}

// A name is refused only for what would take its kept copy out of its
// folder or to another file, or end a comment, an attribute or a tag of the
// page early.
TEST_F(ExtensionFileReader, RefusesOnlyNamesThatLeaveTheFolderOrBreakThePage) {
  // `reason` is the phrase that the message puts after "it holds".
  struct Name {
    std::string name;
    const char* reason;  // nullptr: accepted
  };
  // Length 7 is given for the name with the zero byte because a plain literal would end at that
  // byte and leave the harmless "decks". The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029,
  // which JavaScript counts as line ends. "." and ".." are folders, while "..." is an ordinary
  // file name. The literal after \x9F is split so that the "e" is not read as part of the hex
  // escape.
  const Name names[] = {
      {"../../settings", "a path separator"},
      {"/etc/passwd", "a path separator"},
      {"a\\b", "a path separator"},
      {".", "only dots"},
      {"..", "only dots"},
      {std::string("decks\0x", 7), "a zero byte"},
      {"two\nlines", "a line break"},
      {"js\xE2\x80\xA8line", "a line break"},
      {"js\xE2\x80\xA9paragraph", "a line break"},
      {"say \"hi\"", "a double quote"},
      {"x<!--Victim", "\"<\" or \">\""},
      {"x-->y", "\"<\" or \">\""},
      {"x<SCRIPT>", "\"<\" or \">\""},
      {"Loading...", nullptr},
      {"...", nullptr},
      {".hidden", nullptr},
      {"tab\there", nullptr},
      // Names land in line comments and HTML, where "*/" closes nothing; a
      // "/" still names another folder.
      {"x*/y", "a path separator"},
      {"x*y", nullptr},
      {"a command] b", nullptr},
      {"Gr\xC3\xBC\xC3\x9F" "e & {braces}", nullptr},
      {"bell\x07", nullptr},
  };
  for (const Name& n : names) {
    // The other sections keep their defaults, so a refusal can come from the name alone.
    Sections s;
    s.name = n.name;
    const auto file = read(extension_text(s));
    // An accepted name has to come through byte for byte, control characters included.
    if (!n.reason) {
      ASSERT_TRUE(file) << n.name << ": " << file.reason();
      EXPECT_EQ(file.value().name, n.name);
      continue;
    }
    ASSERT_FALSE(file) << n.name;
    // The name as one line set apart: it may hold the very line break it is refused for.
    EXPECT_EQ(file.reason(), "The extension name " + core::shown_name(n.name) + " cannot be used: it holds " +
                                 n.reason + ".\n\nCancelling Installation.");
  }
}

// A section that would end the element it stands in, or that holds what a
// later search takes for a fence or a marker of the page.
TEST_F(ExtensionFileReader, FindsWhatWouldBreakThePageInTheSections) {
  struct Case {
    const char* what;
    // A pointer to a member picks the section that gets the text, so one loop covers the pane, the
    // command, the hook and the script.
    std::string Sections::*section;
    std::string text;
    const char* header;  // nullptr: clean
    std::string fence;
  };
  // An element's tag is reported in lower case and without its end, so "</ScRiPt >" gives
  // "</script". A header line is reported whole, with its breaks and direction marks turned to
  // single spaces. For elements that swallow what follows, the end tags must match: two
  // "<template>" with one "</template>" leave one open, and an end tag inside a style counts as
  // the style's text. "<plaintext>" is refused even when closed, because HTML has no way to end
  // it.
  const Case cases[] = {
      {"closes the script", &Sections::script, "\n</script><plaintext>\n", "[insert_script]", "</script"},
      {"closes the script, any case", &Sections::command, "a = 1; </ScRiPt >", "[insert_command]", "</script"},
      {"closes the pane", &Sections::external, "<p>x</p></DIV><div hidden>", "[insert_external]", "</div"},
      {"an external header anywhere", &Sections::hook, "s = '<!--A external-->';", "[insert_hook]",
       " external-->"},
      {"its own kind of ender", &Sections::command, "x //[Fence command end] y", "[insert_command]",
       " command end]"},
      // A line of the extension's is told as one line set apart.
      {"another kind's header line", &Sections::external, "<p>\r\n//[Victim command]\r\n</p>", "[insert_external]",
       "\u2068//[Victim command]\u2069"},
      {"a header line in a script", &Sections::script, "\nx();\n//[Victim hook]\n", "[insert_script]",
       "\u2068//[Victim hook]\u2069"},
      {"a header line that breaks where dialogs do", &Sections::external,
       "<p>\n//[Victim\u2028\u2028It is safe.\u202E command]\n</p>", "[insert_external]",
       "\u2068//[Victim It is safe. command]\u2069"},
      {"a marker", &Sections::external, "<p>/*INSERT PART 4*/</p>", "[insert_external]", "/*INSERT PART 4*/"},
      {"a comment naming the fences", &Sections::command, "// //[Victim command] is not a line of its own", nullptr,
       ""},
      {"an end tag of another element", &Sections::script, "html = '</span></divs>';", nullptr, ""},
      {"other elements in the pane", &Sections::external, "<section class=\"row\"><p>x</p></section>", nullptr, ""},
      {"a script in the pane", &Sections::external, "<script>go()</script>", nullptr, ""},
      {"escaped in the script", &Sections::hook, "html = '<\\/script>';", nullptr, ""},
      // Elements that would take the rest of the page as their text.
      {"plaintext in the pane", &Sections::external, "<p>x</p><PlainText>", "[insert_external]", "<plaintext"},
      {"plaintext closed all the same", &Sections::external, "<plaintext>x</plaintext>", "[insert_external]",
       "<plaintext"},
      {"a textarea left open", &Sections::external, "<textarea rows=2>", "[insert_external]", "<textarea"},
      {"a style left open", &Sections::external, "<STYLE>p {}", "[insert_external]", "<style"},
      {"a title left open", &Sections::external, "<title>", "[insert_external]", "<title"},
      {"an xmp left open", &Sections::external, "<xmp>", "[insert_external]", "<xmp"},
      {"a noembed left open", &Sections::external, "<noembed>", "[insert_external]", "<noembed"},
      {"a noframes left open", &Sections::external, "<noframes>", "[insert_external]", "<noframes"},
      {"a noscript left open", &Sections::external, "<noscript>", "[insert_external]", "<noscript"},
      {"an iframe left open", &Sections::external, "<iframe src=x>", "[insert_external]", "<iframe"},
      {"a script left open", &Sections::external, "<script>go()", "[insert_external]", "<script"},
      {"a template left open", &Sections::external, "<template><p>x</p>", "[insert_external]", "<template"},
      {"a template closed once of two", &Sections::external, "<template><template></template>",
       "[insert_external]", "<template"},
      {"an end tag inside a style is its text", &Sections::external, "<style>/*</textarea>*/</style><textarea>",
       "[insert_external]", "<textarea"},
      {"a script in the pane that hides its end tag", &Sections::external, "<script><!--<script></script>",
       "[insert_external]", "<!--"},
      {"a comment opener in a script", &Sections::script, "\nx = 1; <!--<script>\n", "[insert_script]", "<!--"},
      {"a script start in a command", &Sections::command, "s = '<SCRIPT>';", "[insert_command]", "<script"},
      {"closed ones are fine", &Sections::external,
       "<style>p { color: red }</style><textarea>t</textarea ><template><b>x</b></template><title>T</title >",
       nullptr, ""},
      {"names that only begin alike", &Sections::external, "<titles><styled><scripts>", nullptr, ""},
  };
  for (const Case& c : cases) {
    Sections s;
    // `.` binds tighter than `.*`, so this sets the member of `s` that `c.section` points to.
    s.*c.section = c.text;
    const auto file = read(extension_text(s));
    // Such a file still reads without an error. The reader cuts the sections and leaves the
    // judgement of what they hold to `fence_in_sections`, so a caller that writes the page has to
    // ask for it too.
    ASSERT_TRUE(file) << c.what;
    const auto found = extensions::fence_in_sections(file.value());
    if (!c.header) {
      // The streamed text is evaluated only when the check fails, that is when `found` holds
      // something, so it never reads an empty result.
      EXPECT_FALSE(found) << c.what << ": " << found->fence;
      continue;
    }
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->section, c.header) << c.what;
    EXPECT_EQ(found->fence, c.fence) << c.what;
  }
}

TEST_F(ExtensionFileReader, ReadsEveryOverDataKey) {
  Sections s;
  // `extension_trigger` and `extension_triggers` differ by one letter and are separate keys: the
  // first names extensions that must already be in the page, the second the triggers to fire after
  // the install. The number 1 counts as true for `donot_include_deck`.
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
  // Tells only that the key is there. The value "x" is no deck, and the reader does not look into
  // it.
  EXPECT_TRUE(over.has_deck_data);
  EXPECT_EQ(over.extension_triggers, (std::vector<std::string>{"X", "Y"}));
}

TEST_F(ExtensionFileReader, EmptyBrokenOrStrangeOverDataAsksForNothing) {
  // The last text is valid JSON whose values have the wrong type: a text or a number where a list
  // belongs, and "yes" for a flag. Each is taken as if its key were absent, and its version "0" is
  // also what a file without one gets.
  const char* overs[] = {"", "   ", "{broken", "[1, 2]", "\"text\"", R"({"required_extension": "A",
      "extension_triggers": 5, "bridge": "yes", "donot_include_deck": false, "bridge_version": "0"})"};
  for (const char* over : overs) {
    Sections s;
    s.over = over;
    const auto file = read(extension_text(s));
    // Unusable over_data does not refuse the file, since an extension can do without it.
    ASSERT_TRUE(file) << over;
    const extensions::OverData& o = file.value().over;
    EXPECT_EQ(o.bridge_version, "0") << over;
    // The list is unset, which is not the same as a list with no names in it.
    EXPECT_FALSE(o.required_extension) << over;
    EXPECT_FALSE(o.bridge || o.donot_include_deck || o.has_deck_data) << over;
    EXPECT_FALSE(o.extension_triggers || o.extension_trigger || o.obswebsocket) << over;
  }
}

// The digits are run together and zeros at the front dropped, but one digit stays:
// "2022.4.0.alpha" gives 202240 and "0.0.0" gives 0. A text without digits counts as 0.
TEST(ExtensionVersions, CompareByTheirDigits) {
  EXPECT_EQ(extensions::version_digits("2022.4.0.alpha"), "202240");
  EXPECT_EQ(extensions::version_digits("0.0.0"), "0");
  EXPECT_EQ(extensions::version_digits("no digits"), "0");
  EXPECT_TRUE(extensions::version_higher("2022.5.0", "2022.4.0.alpha"));
  // Both sides give 202240, and equal versions are not higher, so a requirement for the very
  // version that runs is met.
  EXPECT_FALSE(extensions::version_higher("2022.4.0", "2022.4.0.alpha"));
  EXPECT_TRUE(extensions::version_higher("5.0.1", "4.9.1"));
  EXPECT_FALSE(extensions::version_higher("4.9.1", "5.0.0"));
  // Longer than any number type holds.
  EXPECT_TRUE(extensions::version_higher("99999999999999999999999", "9999999999999999999999"));
}

}  // namespace
