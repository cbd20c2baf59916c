/*
 * Fixes the ini dialect that core::ini_to_struct reads and core::struct_to_ini writes, with a
 * table held as a struct of section structs. Reading is all or nothing: one malformed line makes
 * the result undefined. Writing goes through the runtime's IniStore, merges into a file that
 * exists, and refuses the table beforehand if a name would add lines. The two are not exact
 * inverses: keys shrink to their letters, written \n and \r become line feeds, and texts that look
 * like six-decimal numbers come back as reals.
 */
#include "core/utils/ini_struct.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utils/core_test_env.h"
#include "runtime/files/ini.h"

namespace {

class IniStruct : public ::testing::Test {
 protected:
  // The file's text read as a table.
  rt::Value read(std::string_view text) {
    // The same file is overwritten each time, so a test can read several texts one after another.
    env_.write("t.ini", text);
    return core::ini_to_struct(env_.runtime.files(), env_.path("t.ini"));
  }
  // A missing section and a missing key both give undefined. The table itself has to be a struct,
  // so tests where the reading could fail check that first.
  static rt::Value get(const rt::Value& table, std::string_view section, std::string_view key) {
    rt::Value s = table.struct_ref()->get(section);
    return s.is_struct() ? s.struct_ref()->get(key) : rt::Value();
  }
  static std::size_t sections(const rt::Value& table) { return table.struct_ref()->size(); }
  // Builds the outer struct for the writing tests. Members are set in the order given, and the
  // expected files list them in that order.
  static rt::Value table(std::initializer_list<std::pair<std::string, rt::Value>> sections) {
    rt::Value t = rt::Value::structure();
    for (const auto& [name, section] : sections) t.struct_ref()->set(name, section);
    return t;
  }
  static rt::Value section(std::initializer_list<std::pair<std::string, rt::Value>> keys) {
    rt::Value s = rt::Value::structure();
    for (const auto& [name, value] : keys) s.struct_ref()->set(name, value);
    return s;
  }

  core_test::CoreTestEnv env_;
};

TEST_F(IniStruct, ReadsSectionsAndEntries) {
  rt::Value t = read("# translated by hand\r\n[language]\r\ndropdown=\"Deutsch\"\r\ncode=\"de\"\r\n\r\n"
                     "[generalAlerts]\r\ndeckSaved = \"Deck gespeichert.\"\r\n");
  // The comment, the empty line and the spaces around "=" leave no trace in the table.
  ASSERT_TRUE(t.is_struct());
  EXPECT_EQ(sections(t), 2u);
  EXPECT_EQ(get(t, "language", "dropdown").string(), "Deutsch");
  EXPECT_EQ(get(t, "language", "code").string(), "de");
  EXPECT_EQ(get(t, "generalAlerts", "deckSaved").string(), "Deck gespeichert.");
}

TEST_F(IniStruct, EmptyAndCommentOnlyFilesGiveATableWithoutSections) {
  for (const char* text : {"", "# only a comment\r\n", "\r\n\r\n", "#a\r\n\r\n#b"}) {
    rt::Value t = read(text);
    // A file without content is a valid, empty table; undefined is kept for files that are missing
    // or malformed.
    ASSERT_TRUE(t.is_struct()) << text;
    EXPECT_EQ(sections(t), 0u) << text;
  }
}

TEST_F(IniStruct, LastLineWithoutLineEndAndTrailingEmptyLinesRead) {
  // The last line counts even without a line end.
  EXPECT_EQ(get(read("[s]\r\nk=\"v\""), "s", "k").string(), "v");
  rt::Value t = read("[s]\r\nk=\"v\"\r\n\r\n\r\n");
  EXPECT_EQ(get(t, "s", "k").string(), "v");
  EXPECT_EQ(sections(t), 1u);
}

TEST_F(IniStruct, MalformedLinesFailTheWholeReading) {
  const char* bad[] = {
      "[s]\r\nk=v\r\n",                 // entry without quotes
      "[s]\r\n  # indented\r\n",        // "#" counts only first
      "[s]\r\n; semicolon\r\n",         // ";" starts no comment
      "[s]\r\n   \r\n",                 // a blank-looking line
      "[s]\r\njust words\r\n",
      "\xEF\xBB\xBF# comment\r\n[s]\r\n",  // a byte-order mark makes the comment a line of text
      "[s\r\n",
  };
  // The header [s] before the bad line is fine in most rows, yet nothing of it is returned, so a
  // caller never works with half a file.
  for (const char* text : bad) EXPECT_TRUE(read(text).is_undefined()) << text;
  // A missing file gives the same answer as a malformed one.
  EXPECT_TRUE(core::ini_to_struct(env_.runtime.files(), env_.path("missing.ini")).is_undefined());
}

TEST_F(IniStruct, AByteOrderMarkBeforeTheFirstBracketIsIgnored) {
  // A header may have text before its "[", so the mark does no harm here, whereas a "#" only
  // starts a comment as the very first character of its line.
  EXPECT_EQ(get(read("\xEF\xBB\xBF[s]\r\nk=\"v\"\r\n"), "s", "k").string(), "v");
}

TEST_F(IniStruct, KeysKeepOnlyAsciiLettersAndValuesRunToTheLastQuote) {
  rt::Value t = read("[s]\r\nmax_count_2 =  \"x\"\r\ntitle=\"say \"hi\"\" trailing\r\nq=\"\r\n"
                     "n\xC3\xA9-1=\"accent dropped\"\r\n");
  // Digits, underscores and spaces are dropped from the key. Keys that differ only in those fall
  // together: max_1 and max_2 would both be "max", and the later one would win.
  EXPECT_EQ(get(t, "s", "maxcount").string(), "x");
  // The value ends at the last quote of the line, so inner quotes need no escape and the word
  // after the last one is ignored.
  EXPECT_EQ(get(t, "s", "title").string(), "say \"hi\"");
  // A single quote opens the value and nothing closes it; the value is empty and the line still
  // counts as well formed.
  EXPECT_EQ(get(t, "s", "q").string(), "");
  EXPECT_EQ(get(t, "s", "n").string(), "accent dropped");
}

TEST_F(IniStruct, EscapesBecomeLineFeedsAndNothingElseIsEscaped) {
  rt::Value t = read("[s]\r\na=\"one\\ntwo\\rthree\"\r\nb=\"C:\\\\path\\\\x\"\r\n");
  // Both \n and \r, written as two characters, become a line feed; no carriage return comes out.
  EXPECT_EQ(get(t, "s", "a").string(), "one\ntwo\nthree");
  // The file holds doubled backslashes and the value keeps them doubled.
  EXPECT_EQ(get(t, "s", "b").string(), "C:\\\\path\\\\x");
}

TEST_F(IniStruct, ValuesWithSixDecimalsBecomeNumbers) {
  // What marks a number is a "." seven characters from the end, as in "12.500000", or at the start
  // of a shorter text, as in ".5". The whole text must also be numeric, so "x1.000000" and "."
  // stay texts, and "12.5" stays one for lack of six decimals.
  const struct {
    const char* value;
    bool number;
    double expected;
  } cases[] = {
      {"12.500000", true, 12.5}, {"-3.000000", true, -3}, {"0.000000", true, 0}, {".5", true, 0.5},
      {".25", true, 0.25},       {"12.5", false, 0},      {"1.5e3", false, 0},  {"x1.000000", false, 0},
      {"100", false, 0},         {".", false, 0},         {"...", false, 0},    {"", false, 0},
  };
  for (const auto& c : cases) {
    rt::Value v = get(read(std::string("[s]\r\nk=\"") + c.value + "\"\r\n"), "s", "k");
    if (c.number) {
      // The kind is asserted before the value is taken, since a text and a real with the same look
      // must not be confused.
      ASSERT_TRUE(v.is_real()) << c.value;
      EXPECT_EQ(v.real(), c.expected) << c.value;
    } else {
      ASSERT_TRUE(v.is_string()) << c.value;
      EXPECT_EQ(v.string(), c.value);
    }
  }
}

TEST_F(IniStruct, SectionHeadersTakeTheTextBetweenTheBrackets) {
  rt::Value t = read("x [a b] y\r\nk=\"1\"\r\n[]\r\ne=\"empty\"\r\n][\r\nr=\"rev\"\r\n");
  // Text outside the brackets is dropped, and spaces inside them stay part of the name.
  EXPECT_EQ(get(t, "a b", "k").string(), "1");
  // "[]" and a "]" before the "[" both name the empty section; the second replaces the first.
  EXPECT_TRUE(get(t, "", "e").is_undefined());
  EXPECT_EQ(get(t, "", "r").string(), "rev");
}

TEST_F(IniStruct, ARepeatedSectionReplacesTheFirstAndALaterKeyWins) {
  rt::Value t = read("[s]\r\na=\"1\"\r\n[s]\r\nb=\"2\"\r\nb=\"3\"\r\n");
  // The second [s] starts from an empty section, so "a" is gone instead of being merged. Within
  // one section a repeated key overwrites the earlier value.
  EXPECT_TRUE(get(t, "s", "a").is_undefined());
  EXPECT_EQ(get(t, "s", "b").string(), "3");
}

TEST_F(IniStruct, EntriesBeforeTheFirstSectionAreDropped) {
  rt::Value t = read("k=\"v\"\r\n[s]\r\nk=\"w\"\r\n");
  ASSERT_TRUE(t.is_struct());
  // The early entry creates no nameless section; only [s] is counted.
  EXPECT_EQ(sections(t), 1u);
  EXPECT_EQ(get(t, "s", "k").string(), "w");
}

TEST_F(IniStruct, OtherLineEndsReadAsTheDialectSays) {
  // LF alone ends a line as CR LF does, as every editor on Linux writes it.
  rt::Value lf = read("# by hand\n[s]\nk=\"v\"\n\n[t]\nn=\"2.500000\"\nlast=\"x\"");
  ASSERT_TRUE(lf.is_struct());
  EXPECT_EQ(sections(lf), 2u);
  EXPECT_EQ(get(lf, "s", "k").string(), "v");
  EXPECT_EQ(get(lf, "t", "n").real(), 2.5);
  EXPECT_EQ(get(lf, "t", "last").string(), "x");
  // Both in one file, and a malformed LF line fails the reading as any line does.
  rt::Value mixed = read("[s]\r\na=\"1\"\nb=\"2\"\r\n");
  EXPECT_EQ(get(mixed, "s", "a").string(), "1");
  EXPECT_EQ(get(mixed, "s", "b").string(), "2");
  EXPECT_TRUE(read("[s]\nk=v\n").is_undefined());
  // CR alone: the first character of each following line is lost.
  rt::Value cr = read("[s]\rkk=\"v\"\rxy=\"w\"");
  ASSERT_TRUE(cr.is_struct());
  // "kk" loses its first letter and is stored as "k", and "xy" as "y".
  EXPECT_EQ(get(cr, "s", "k").string(), "v");
  EXPECT_EQ(get(cr, "s", "y").string(), "w");
  // So a header after a CR loses its "[" and fails the reading.
  EXPECT_TRUE(read("[s]\r[t]\r").is_undefined());
  // A NUL byte ends the text.
  EXPECT_EQ(sections(read(std::string("[s]\r\n\0garbage", 14))), 1u);
}

TEST_F(IniStruct, WrittenTablesReadBack) {
  rt::Value written = table({{"s", section({{"text", rt::Value("say \"hi\"")},
                                            {"lf", rt::Value("a\nb")},
                                            {"crlf", rt::Value("a\r\nb")},
                                            {"slash", rt::Value("x\\ny")},
                                            {"number", rt::Value(2.5)},
                                            {"small", rt::Value(0.0000001)},
                                            {"yes", rt::Value(true)},
                                            {"no", rt::Value(false)},
                                            {"pi", rt::Value("3.141592")},
                                            {"skipped", rt::Value::array({})}})}});
  core::struct_to_ini(env_.runtime.ini(), written, env_.path("w.ini"));
  // Inner quotes are written as they are. A carriage return and a line feed each become \n, so
  // "a\r\nb" gets two of them. Numbers and booleans are written with six decimals, which rounds
  // 0.0000001 to zero, and the array is left out.
  EXPECT_EQ(env_.read("w.ini"),
            "[s]\r\ntext=\"say \"hi\"\"\r\nlf=\"a\\nb\"\r\ncrlf=\"a\\n\\nb\"\r\nslash=\"x\\ny\"\r\n"
            "number=\"2.500000\"\r\nsmall=\"0.000000\"\r\nyes=\"1.000000\"\r\nno=\"0.000000\"\r\n"
            "pi=\"3.141592\"\r\n");
  rt::Value back = core::ini_to_struct(env_.runtime.files(), env_.path("w.ini"));
  EXPECT_EQ(get(back, "s", "text").string(), "say \"hi\"");
  EXPECT_EQ(get(back, "s", "lf").string(), "a\nb");
  // The pair of line ends comes back as two line feeds.
  EXPECT_EQ(get(back, "s", "crlf").string(), "a\n\nb");
  // The text held a backslash and an "n", not a line feed, but the file cannot tell the two apart,
  // so a line feed comes back.
  EXPECT_EQ(get(back, "s", "slash").string(), "x\ny");
  EXPECT_EQ(get(back, "s", "number").real(), 2.5);
  EXPECT_EQ(get(back, "s", "small").real(), 0);
  // Booleans return as reals: true is now 1.
  EXPECT_EQ(get(back, "s", "yes").real(), 1);
  // This went in as a text and returns as a number, because its form with six decimals is all the
  // reader has to go by.
  EXPECT_EQ(get(back, "s", "pi").real(), 3.141592);
}

// Names go to the file as they are; one that would add lines of its own
// stops the whole table before anything is written.
TEST_F(IniStruct, NamesAreWrittenAsTheyAreUnlessTheyWouldAddLines) {
  EXPECT_TRUE(core::struct_to_ini(env_.runtime.ini(), table({{"[x]", section({{"item[1]", rt::Value("v")}})},
                                                             {"a]b", section({{"k=1", rt::Value("w")}})}}),
                                  env_.path("w.ini")));
  EXPECT_EQ(env_.read("w.ini"), "[[x]]\r\nitem[1]=\"v\"\r\n[a]b]\r\nk=1=\"w\"\r\n");
  rt::Value back = core::ini_to_struct(env_.runtime.files(), env_.path("w.ini"));
  ASSERT_TRUE(back.is_struct());
  // A header runs from the first "[" to the last "]", so [[x]] gives "[x]". The entry item[1]="v"
  // has brackets as well but is not taken for a header, or there would be three sections.
  EXPECT_EQ(sections(back), 2u);
  EXPECT_EQ(get(back, "[x]", "item").string(), "v");  // keys read back as their letters
  EXPECT_EQ(get(back, "a]b", "k").string(), "w");

  // In turn: a section name that closes its header and opens another, a key that brings a second
  // entry, a key with a line feed at its end, and a name with a NUL byte, which needs the explicit
  // length.
  const std::pair<std::string, std::string> refused[] = {
      {"s]\r\n[evil", "k"}, {"s", "k\r\nother=\"x"}, {"s", "k\n"}, {std::string("s\0t", 3), "k"}};
  for (const auto& [section_name, key] : refused) {
    EXPECT_FALSE(core::struct_to_ini(env_.runtime.ini(),
                                     table({{"fine", section({{"k", rt::Value("1")}})},
                                            {section_name, section({{key, rt::Value("v")}})}}),
                                     env_.path("r.ini")));
    // The section "fine" stands first and could have been written; that no file exists shows the
    // names are checked before the first write.
    EXPECT_FALSE(env_.exists("r.ini"));
  }
  // A member that is not written (no section, or a value of another kind)
  // is not looked at.
  EXPECT_TRUE(core::struct_to_ini(env_.runtime.ini(),
                                  table({{"s", section({{"k", rt::Value("1")}, {"a\nb", rt::Value::array({})}})},
                                         {"stop", rt::Value(3)},
                                         {"\n", section({{"k", rt::Value("1")}})}}),
                                  env_.path("r.ini")));
  // The number under "stop" ends the writing, so the section named by a line feed is never
  // reached, and the key with a line feed belongs to an array, which is not written anyway.
  EXPECT_EQ(env_.read("r.ini"), "[s]\r\nk=\"1\"\r\n");
}

TEST_F(IniStruct, WritingKeepsTheFilesOtherContent) {
  env_.write("w.ini", "[keep]\r\na=\"1\"\r\n[s]\r\nold=\"x\"\r\nk=\"before\"\r\n");
  core::struct_to_ini(env_.runtime.ini(), table({{"s", section({{"k", rt::Value("after")}})}, {"empty", section({})}}),
                      env_.path("w.ini"));
  // "k" is changed in its place, "old" and [keep] stay, and a section without entries does not
  // even get a header.
  EXPECT_EQ(env_.read("w.ini"), "[keep]\r\na=\"1\"\r\n[s]\r\nold=\"x\"\r\nk=\"after\"\r\n");
}

TEST_F(IniStruct, NonStructsWriteNothingOrStopTheWriting) {
  core::struct_to_ini(env_.runtime.ini(), rt::Value("text"), env_.path("a.ini"));
  EXPECT_FALSE(env_.exists("a.ini"));
  core::struct_to_ini(env_.runtime.ini(), table({}), env_.path("b.ini"));
  // A table without sections creates no file.
  EXPECT_FALSE(env_.exists("b.ini"));
  core::struct_to_ini(env_.runtime.ini(), table({{"first", section({{"k", rt::Value("1")}})},
                             {"bad", rt::Value(3)},
                             {"later", section({{"k", rt::Value("2")}})}}),
                      env_.path("c.ini"));
  // A member that is no struct stops the writing where it stands: sections before it are kept and
  // later ones are missing. This differs from a refused name, which leaves nothing written.
  EXPECT_EQ(env_.read("c.ini"), "[first]\r\nk=\"1\"\r\n");
}

TEST_F(IniStruct, TheCallersOpenIniFileStaysOpenWithItsChanges) {
  rt::IniStore& ini = env_.runtime.ini();
  ASSERT_TRUE(ini.ini_open(env_.path("settings.ini")));
  ini.ini_write_string("settings", "pending", "yes");
  // Writes a second file through the same store while settings.ini is open with a change not yet
  // closed.
  core::struct_to_ini(env_.runtime.ini(), table({{"s", section({{"k", rt::Value("v")}})}}), env_.path("other.ini"));
  ASSERT_TRUE(ini.ini_is_open());
  EXPECT_EQ(ini.ini_read_string("settings", "pending", ""), "yes");
  ini.ini_close();
  // The earlier change reaches settings.ini on closing, and nothing from other.ini has slipped
  // into it.
  EXPECT_EQ(env_.read("settings.ini"), "[settings]\r\npending=\"yes\"\r\n");
}

}  // namespace
