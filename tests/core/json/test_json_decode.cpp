/*
 * Feeds JSON texts to core::scr_json_decode and compares the tree it builds with a compact dump of
 * that tree. The table tests pass their rows through check() to read(), which decodes, dumps the
 * root map and destroys it. Rows of one test share the runtime and the cursor in cs, so read()
 * verifies after each text that the cursor is idle and the container counts are back where they
 * were. Tests that look at value types, handles or a cursor set beforehand call the decoder
 * directly and destroy the map themselves.
 */
#include "core/json/json_decode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "json_tree_dump.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/paths.h"

namespace {

using json_test::dump_map;

// Cannot be mistaken for a decoded tree, because the dump of a map begins with an opening brace.
constexpr const char* kRefused = "-1";

// Google Test builds a new fixture object for each test, so the containers and the cursor are
// shared between the reads of one test but not between tests.
class JsonDecode : public ::testing::Test {
 protected:
  // The tree read from the text as dump_map writes it, or "-1"; checks that
  // the cursor is idle afterwards and that nothing outlives the tree.
  std::string read(const std::string& text) {
    // The counts are compared with these starting values rather than with zero, so a test may hold
    // containers of its own during a read.
    const std::size_t maps_before = runtime.maps().count();
    const std::size_t lists_before = runtime.lists().count();
    const core::Result<rt::Handle> decoded = core::scr_json_decode(runtime, cs.json_count, text);
    // Checked after success and refusal alike: a cursor left at a position would make the next
    // read continue from there instead of starting at the top.
    EXPECT_EQ(cs.json_count, -1) << text;
    std::string result = kRefused;
    if (decoded) {
      result = dump_map(runtime, decoded.value());
      // Destroying the root has to take the nested maps and lists with it. A refusal hands back no
      // handle to destroy, so there the decoder itself must have freed what it had built, or the
      // counts below differ.
      runtime.maps().destroy(decoded.value());
    } else if (decoded.reason() == core::kJsonArrayInArray) {
      ++arrays_in_arrays;
    }
    EXPECT_EQ(runtime.maps().count(), maps_before) << text;
    EXPECT_EQ(runtime.lists().count(), lists_before) << text;
    return result;
  }

  struct Case {
    std::string text;
    std::string expected;
  };
  // EXPECT_EQ does not stop the test, so a failing row is reported with its text and the later
  // rows still run.
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(read(c.text), c.expected) << "text: " << c.text;
  }

  rt::Runtime runtime;
  core::CoreState cs;
  // Texts refused for an array directly inside an array, which the caller
  // tells the user of.
  int arrays_in_arrays = 0;
};

// Each character in each state where the reader expects something other than
// the inside of a text.
TEST_F(JsonDecode, BeforeTheOpeningBraceOnlyBlanksAndEscapesMayComeFirst) {
  // The reader has no opening brace yet. In the row with a backslash right before the brace, the
  // escape swallows the brace, the quote comes next, and a quote is refused here.
  check({
      {"{}", "{}"},
      {" \t\r\n{}", "{}"},
      {"\\x{}", "{}"},  // an escape outside texts skips the character after it
      {"\\{\"a\":1}", kRefused},
      {"", kRefused},
      {" \n\t ", kRefused},
      {"\"a\"", kRefused},
      {"}", kRefused},
      {"[{\"a\":1}]", kRefused},
      {"]", kRefused},
      {",{}", kRefused},
      {":{}", kRefused},
      {"true", kRefused},
      {"1", kRefused},
      {"-{}", kRefused},
      {"x{}", kRefused},
      {"\xEF\xBB\xBF{}", kRefused},  // byte-order mark
  });
  // The array at the root in the rows above is refused too, but without the reason kept for arrays
  // inside arrays.
  EXPECT_EQ(arrays_in_arrays, 0);
}

TEST_F(JsonDecode, WhereAKeyIsExpected) {
  // A comma leads back to this state and a closing brace is accepted in it, which is why a
  // trailing comma passes. A comma straight after the opening brace is refused, since it stands
  // where a key should.
  check({
      {"{\"a\":1}", "{a:1}"},
      {"{ \n\t\"a\" \r: 1 }", "{a:1}"},
      {"{\\x\"a\":1}", "{a:1}"},
      {"{\"a\":1,}", "{a:1}"},
      {"{{}}", kRefused},
      {"{[]}", kRefused},
      {"{]}", kRefused},
      {"{,\"a\":1}", kRefused},
      {"{:1}", kRefused},
      {"{true:1}", kRefused},
      {"{1:2}", kRefused},
      {"{a:1}", kRefused},
      {"{'a':1}", kRefused},
      {"{", kRefused},
  });
}

TEST_F(JsonDecode, AfterAKeyOnlyAColonMayFollow) {
  // Blanks and escapes are skipped here as well. A key without a value is refused even when the
  // object is closed properly.
  check({
      {"{\"a\" \t\r\n:1}", "{a:1}"},
      {"{\"a\"\\x:1}", "{a:1}"},
      {"{\"a\"\"b\"}", kRefused},
      {"{\"a\"{}}", kRefused},
      {"{\"a\"}", kRefused},
      {"{\"a\"[]}", kRefused},
      {"{\"a\"]}", kRefused},
      {"{\"a\",}", kRefused},
      {"{\"a\"t}", kRefused},
      {"{\"a\"1}", kRefused},
      {"{\"a\"=1}", kRefused},
      {"{\"a\"", kRefused},
  });
}

TEST_F(JsonDecode, WhereAMemberValueIsExpected) {
  // A digit, a minus or a point begins a number, so .5 reads as 0.5, while a plus sign is refused.
  check({
      {"{\"a\":\"x\"}", "{a:\"x\"}"},
      {"{\"a\":{\"b\":{}}}", "{a:{b:{}}}"},
      {"{\"a\":[]}", "{a:[]}"},
      {"{\"a\":true,\"b\":false,\"c\":null}", "{a:true,b:false,c:null}"},
      {"{\"a\":7,\"b\":-2,\"c\":.5}", "{a:7,b:-2,c:0.5}"},
      {"{\"a\": \t\r\n 1}", "{a:1}"},
      {"{\"a\":\\x1}", "{a:1}"},
      {"{\"a\":}", kRefused},
      {"{\"a\":]}", kRefused},
      {"{\"a\":,}", kRefused},
      {"{\"a\"::1}", kRefused},
      {"{\"a\":x}", kRefused},
      {"{\"a\":word}", kRefused},
      {"{\"a\":+1}", kRefused},
      {"{\"a\":", kRefused},
  });
}

TEST_F(JsonDecode, AfterAMemberValueACommaOrTheClosingBrace) {
  // The value is complete at this point, so anything that would begin another value is refused. In
  // truex the four letters of the literal are consumed first and the x is then met in this state.
  check({
      {"{\"a\":\"x\" \t\r\n}", "{a:\"x\"}"},
      {"{\"a\":\"x\",\"b\":\"y\"}", "{a:\"x\",b:\"y\"}"},
      {"{\"a\":\"x\"\\y}", "{a:\"x\"}"},
      {"{\"a\":\"x\"\"b\":1}", kRefused},
      {"{\"a\":\"x\"{}}", kRefused},
      {"{\"a\":\"x\"[]}", kRefused},
      {"{\"a\":\"x\"]}", kRefused},
      {"{\"a\":\"x\":1}", kRefused},
      {"{\"a\":\"x\"true}", kRefused},
      {"{\"a\":\"x\"1}", kRefused},
      {"{\"a\":\"x\"y}", kRefused},
      {"{\"a\":truex}", kRefused},  // the letter after a literal is read here
      {"{\"a\":\"x\"", kRefused},
      {"{\"a\":\"x\",", kRefused},
  });
}

TEST_F(JsonDecode, InsideAnArray) {
  // Commas in an array separate without counting places: [,1,,2,] gives the two elements 1 and 2,
  // and [,,] gives an empty list.
  check({
      {"{\"a\":[\"x\",1,true,false,null,{\"b\":2}]}", "{a:[\"x\",1,true,false,null,{b:2}]}"},
      {"{\"a\":[,1,,2,]}", "{a:[1,2]}"},
      {"{\"a\":[,,]}", "{a:[]}"},
      {"{\"a\":[ \t\r\n1 ]}", "{a:[1]}"},
      {"{\"a\":[\\x1]}", "{a:[1]}"},
      {"{\"a\":[1],\"b\":2}", "{a:[1],b:2}"},
      {"{\"a\":[1}]}", "{a:[1]}"},  // only "]" ends a number in an array
      {"{\"a\":[}", kRefused},
      {"{\"a\":[:]}", kRefused},
      {"{\"a\":[x]}", kRefused},
      {"{\"a\":[tru]}", kRefused},
      {"{\"a\":[", kRefused},
      {"{\"a\":[1", kRefused},
  });
  EXPECT_EQ(arrays_in_arrays, 0);
}

TEST_F(JsonDecode, TextsTakeEveryCharacterButQuoteAndBackslashAsTheyStand) {
  // Brackets, commas, raw line breaks and multi-byte characters have no meaning between quotes. An
  // empty key is a valid key, and the dump shows it as nothing before the colon.
  check({
      {"{\"{}[],:tf1 \t\r\n\":\"{}[],:tf1-.\"}", "{{}[],:tf1 \t\r\n:\"{}[],:tf1-.\"}"},
      {"{\"a\":[\"]}\",\"x,y\"]}", "{a:[\"]}\",\"x,y\"]}"},
      {"{\"\":\"\"}", "{:\"\"}"},
      {"{\"ключ\":\"значение € 🎉\"}", "{ключ:\"значение € 🎉\"}"},
      {"{\"a\":\"x", kRefused},
      {"{\"a", kRefused},
      {"{\"a\":[\"x", kRefused},
  });
}

TEST_F(JsonDecode, EscapesInTexts) {
  check({
      {R"({"a":"\"\\\/"})", "{a:\"\"\\/\"}"},
      {R"({"a":"1\n2\r3\t4"})", "{a:\"1\n2\r3\t4\"}"},
      {R"({"a":"b\bf\f."})", "{a:\"bf.\"}"},
      {R"({"a":"\u0041"})", "{a:\"u0041\"}"},
      {R"({"a":"\q\N\T"})", "{a:\"qNT\"}"},
      {"{\"a\":\"\\é\"}", "{a:\"é\"}"},
      {R"({"k\"ey":["\n"]})", "{k\"ey:[\"\n\"]}"},
      {"{\"a\":\"x\\", kRefused},
      {"{\"a\":\"x\\\"}", kRefused},  // the escaped quote does not close the text
  });
}

TEST_F(JsonDecode, LiteralsAreBooleansAndNullWrittenInLowerCase) {
  // The dump shows how values print; the types behind them are checked here on the map itself.
  const rt::Handle map = core::scr_json_decode(runtime, cs.json_count, R"({"t":true,"f":false,"n":null})").value();
  ASSERT_NE(map, rt::kNoHandle);
  EXPECT_TRUE(runtime.maps().find(map, "t").is_bool());
  EXPECT_TRUE(runtime.maps().find(map, "t").truthy());
  EXPECT_TRUE(runtime.maps().find(map, "f").is_bool());
  EXPECT_FALSE(runtime.maps().find(map, "f").truthy());
  EXPECT_TRUE(runtime.maps().find(map, "n").is_null());
  runtime.maps().destroy(map);
  check({
      {"{\"a\":True}", kRefused},
      {"{\"a\":NULL}", kRefused},
      {"{\"a\":tru}", kRefused},
      {"{\"a\":fals,\"b\":1}", kRefused},
      {"{\"a\":nul", kRefused},
      {"{\"a\":t", kRefused},
  });
}

TEST_F(JsonDecode, NumbersKeepTheLongestPrefixStrtodReads) {
  // The characters up to the end of the value are gathered and the leading part that forms a
  // number counts: 12px gives 12, 1.2.3 gives 1.2, and 0x1A gives 16 + 10 = 26. The last two rows
  // have a readable number, but the text ends before the object is closed.
  check({
      {"{\"a\":1.5e3}", "{a:1500}"},
      {"{\"a\":-2.5E-1}", "{a:-0.25}"},
      {"{\"a\":12\n}", "{a:12}"},
      {"{\"a\":12\r\n\t}", "{a:12}"},
      {"{\"a\":12px,\"b\":1}", "{a:12,b:1}"},
      {"{\"a\":1\"x\"}", "{a:1}"},
      {"{\"a\":1.2.3}", "{a:1.2}"},
      {"{\"a\":0x1A}", "{a:26}"},
      {"{\"a\":-infinity}", "{a:-inf}"},
      {"{\"a\":007}", "{a:7}"},
      {"{\"a\":1 }", "{a:1}"},
      {"{\"a\":[1.5,-3,.25]}", "{a:[1.5,-3,0.25]}"},
      // No number at all where one begins: refused, never a guessed value.
      {"{\"a\":-}", kRefused},
      {"{\"a\":.}", kRefused},
      {"{\"a\":-x}", kRefused},
      {"{\"a\":--1}", kRefused},
      {"{\"a\":-.e1}", kRefused},
      {"{\"a\":[-]}", kRefused},
      {"{\"a\":12", kRefused},
      {"{\"a\":12\n", kRefused},
  });
}

TEST_F(JsonDecode, TheTreeMarksEveryNestedMapAndList) {
  // Nested containers are plain handles, so the store also has to know which kind a handle stands
  // for. Without that mark, destroying the root could not free them.
  const rt::Handle map = core::scr_json_decode(runtime, cs.json_count, R"({"a":[{"b":null}],"c":{"d":1}})").value();
  ASSERT_NE(map, rt::kNoHandle);
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  ASSERT_TRUE(maps.is_list(map, "a"));
  const rt::Handle list = maps.find(map, "a").handle();
  ASSERT_EQ(lists.size(list), 1u);
  ASSERT_TRUE(lists.is_map(list, 0));
  const rt::Handle inner = lists.get(list, 0).handle();
  EXPECT_TRUE(maps.find(inner, "b").is_null());
  EXPECT_TRUE(maps.has(inner, "b"));
  EXPECT_TRUE(maps.is_map(map, "c"));
  // The root owns the whole tree.
  maps.destroy(map);
  // Zero is the right number here because this test has a runtime of its own and created nothing
  // else in it.
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(JsonDecode, TextAfterTheRootObjectIsIgnored) {
  // Reading stops at the brace that closes the root, so an unclosed quote or an extra brace behind
  // it is never looked at.
  check({
      {"{\"a\":1} trailing [ words \"", "{a:1}"},
      {"{}}", "{}"},
      {"{\"a\":{\"b\":1}}x", "{a:{b:1}}"},
  });
}

TEST_F(JsonDecode, RepeatedKeys) {
  // Replaced and dropped values must also be freed, which the counts in read() check. When null
  // replaces [{"x":[1]}], two lists and one map have to go.
  check({
      // A later text, number or literal replaces whatever the key held.
      {"{\"a\":1,\"a\":2}", "{a:2}"},
      {"{\"a\":[1],\"a\":\"x\"}", "{a:\"x\"}"},
      {"{\"a\":[{\"x\":[1]}],\"a\":null}", "{a:null}"},
      // Two arrays under one key become one list.
      {"{\"a\":[1],\"a\":[2,3]}", "{a:[1,2,3]}"},
      {"{\"a\":[1],\"b\":2,\"a\":[3]}", "{a:[1,3],b:2}"},
      // A later object, or an array under a key holding no list, is dropped.
      {"{\"a\":{\"x\":1},\"a\":{\"y\":2}}", "{a:{x:1}}"},
      {"{\"a\":1,\"a\":[2,{\"z\":[3]}]}", "{a:1}"},
      {"{\"a\":{\"x\":1},\"a\":[2]}", "{a:{x:1}}"},
  });
}

TEST_F(JsonDecode, ALaterArrayNeverWritesIntoAContainerItsKeyDoesNotOwn) {
  // A number under the key that happens to be another list's handle.
  const rt::Handle other = runtime.lists().create();
  // The key first holds a number equal to the handle of the other list. If the decoder took that
  // number for a list, the 9 would be appended to the other list and its size would no longer be
  // 0.
  const std::string text = "{\"a\":" + std::to_string(other) + ",\"a\":[9]}";
  EXPECT_EQ(read(text), "{a:" + std::to_string(other) + "}");
  EXPECT_EQ(runtime.lists().size(other), 0u);
  runtime.lists().destroy(other);
}

TEST_F(JsonDecode, AnArrayInsideAnArrayIsRefusedWithItsOwnReason) {
  // Each of these two reads raises the counter by one. The later ones leave it at 2: one fails at
  // the root, and in the other the inner bracket is part of a text.
  EXPECT_EQ(read("{\"a\":[1,[2]]}"), kRefused);
  EXPECT_EQ(read("{\"a\":[[]]}"), kRefused);
  EXPECT_EQ(arrays_in_arrays, 2);

  // An array as the root is refused before any array is read.
  EXPECT_EQ(read("[[1]]"), kRefused);
  EXPECT_EQ(read("{\"a\":[\"[\"]}"), "{a:[\"[\"]}");
  EXPECT_EQ(arrays_in_arrays, 2);
}

TEST_F(JsonDecode, FailuresDeepInsideNestedObjectsFreeEverythingAndResetTheCursor) {
  // The texts fail at different stages: at a bad value several containers down, after a complete
  // subtree is already attached to the root, and at the end of the input inside a text.
  check({
      {R"({"a":{"b":[{"c":{"d":[1,2,{"e":x}]}}]}})", kRefused},
      {R"({"a":{"b":[{"c":{"d":[1,2,{"e":1}]}}]}, "f": [[]]})", kRefused},
      {R"({"a":{"b":{"c":{"d":"unterminated}}}})", kRefused},
  });
  // The next read works from a clean start.
  EXPECT_EQ(read(R"({"a":{"b":[1]}})"), "{a:{b:[1]}}");
}

// Builds a well-formed text with exactly the given number of objects: for 3 it is {"a":{"a":{}}},
// two wrapped levels around the innermost empty one. Needs at least 1.
std::string nested_objects(int levels) {
  std::string text;
  for (int i = 1; i < levels; ++i) text += "{\"a\":";
  text += "{}";
  for (int i = 1; i < levels; ++i) text += "}";
  return text;
}

TEST_F(JsonDecode, NestingIsCappedAt512Levels) {
  EXPECT_NE(read(nested_objects(core::kJsonMaxDepth)), kRefused);
  EXPECT_EQ(read(nested_objects(core::kJsonMaxDepth + 1)), kRefused);

  // A list counts as a level too: 256 pairs of object and list reach 512.
  std::string opening;
  std::string closing;
  // Each pass adds an object and a list, so 256 passes make 512 levels. A number inside adds none
  // and is accepted, while an empty object would be level 513.
  for (int i = 0; i < 256; ++i) opening += "{\"a\":[", closing += "]}";
  EXPECT_NE(read(opening + "1" + closing), kRefused);
  EXPECT_EQ(read(opening + "{}" + closing), kRefused);
}

TEST_F(JsonDecode, DeepInputIsRefusedWithoutExhaustingTheStack) {
  // This text is well formed, so its depth is what gets it refused. The row of bare braces already
  // fails at the second one, where a key is expected.
  EXPECT_EQ(read(nested_objects(200000)), kRefused);
  EXPECT_EQ(read(std::string(200000, '{')), kRefused);
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "{\"a\":[";
  EXPECT_EQ(read(deep), kRefused);
}

TEST_F(JsonDecode, AReadInProgressContinuesAtTheCursorCountedInCharacters) {
  const std::string text = "éé{\"a\":\"ü\"}yy";
  // Positions count characters from 1, so 3 is the opening brace after the two é. The closing
  // brace is character 11, although it would be byte 14 in UTF-8.
  cs.json_count = 3;
  const rt::Handle map = core::scr_json_decode(runtime, cs.json_count, text).value();
  ASSERT_NE(map, rt::kNoHandle);
  EXPECT_EQ(dump_map(runtime, map), "{a:\"ü\"}");
  EXPECT_EQ(cs.json_count, 11);  // on the closing brace
  runtime.maps().destroy(map);

  // A refused continued read leaves the cursor where it was.
  cs.json_count = 1;
  // Character 1 is an é, which may not stand before the opening brace.
  EXPECT_FALSE(core::scr_json_decode(runtime, cs.json_count, text));
  EXPECT_EQ(cs.json_count, 1);
  cs.json_count = -1;
}

TEST_F(JsonDecode, ReadsAPrettyPrintedObsReply) {
  std::ifstream file(std::string(test_support::fixture_dir()) + "/core_json/obs_scene_list_reply.json");
  std::stringstream text;
  text << file.rdbuf();
  // The line breaks and indentation of the file leave no trace in the dump, members keep their
  // order, and the escaped quotes around soon appear without backslashes.
  EXPECT_EQ(read(text.str()),
            "{op:7,d:{requestType:\"GetSceneList\",requestId:\"f819dcf0-89cc-11eb-8f0e-382c4ac93b9c\","
            "requestStatus:{result:true,code:100},responseData:{currentProgramSceneName:\"Scène 2\","
            "currentPreviewSceneName:null,scenes:[{sceneIndex:0,sceneName:\"Starting \"soon\"\"},"
            "{sceneIndex:1,sceneName:\"Scène 2\"}]}}}");
}

TEST_F(JsonDecode, ReadsOfOneTextShareNothingButTheCursor) {
  // Two reads in a row each start from the top.
  EXPECT_EQ(read("{\"a\":1}"), "{a:1}");
  EXPECT_EQ(read("  {\"b\":[{\"c\":\"d\"}]}"), "{b:[{c:\"d\"}]}");
}

}  // namespace
