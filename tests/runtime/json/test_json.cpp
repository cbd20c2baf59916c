/*
 * Feeds texts to the JSON reader and trees to the writer of the runtime, and checks the results
 * through the map and list stores. Reading runs on two paths, a single-pass reader for standard
 * JSON and json-c for the lenient forms, and many tests send one text down both by putting a
 * comment in front of it. Containers are reached by handles, which are plain numbers, so a mark
 * beside the stored number tells a nested map or list from an ordinary real and makes the parent
 * own it. Tests that look for leaks compare the live container counts of both stores, which works
 * only if each tree read is destroyed first. Tests that need no store work on values alone,
 * through encode_value and decode_value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/paths.h"

namespace {

using rt::Handle;
using rt::Mark;
using rt::Value;
namespace json = rt::json;

const double kInf = std::numeric_limits<double>::infinity();

// Opens in binary mode so that a byte-order mark and line ends arrive unchanged. A file that
// cannot be opened yields an empty text, which decode wraps under "default" instead of refusing,
// so a missing fixture makes the tests that use it fail.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(test_support::fixture_dir()) + "/json/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own runtime
// and may compare container counts with zero as long as it destroys what it made.
class JsonTest : public ::testing::Test {
 protected:
  // Must stay declared before the two references below: members are initialised in declaration
  // order, and both references are taken from this object.
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  // Reads without a bound on the number of values. The caller gets the root handle and has to
  // destroy it where container counts matter.
  Handle decode(std::string_view text) { return json::decode(runtime, text); }
  std::string encode(Handle map) { return json::encode_map(runtime, map); }

  // Checks that a refused text leaves no container behind.
  void expect_refused(std::string_view text) {
    // Counts are compared with those before the call, not with zero, so the helper also works
    // while the test still holds other trees. The messages show only the first 80 characters
    // because some refused texts run to millions.
    std::size_t map_count = maps.count(), list_count = lists.count();
    EXPECT_EQ(decode(text), rt::kNoHandle) << text.substr(0, 80);
    EXPECT_EQ(maps.count(), map_count) << text.substr(0, 80);
    EXPECT_EQ(lists.count(), list_count) << text.substr(0, 80);
  }

  // Walks the map in its own order, from first through next until an undefined key marks the end.
  // An empty map therefore gives an empty vector. Keys are turned into text, so a numeric key can
  // be compared as well.
  std::vector<std::string> keys(Handle map) {
    std::vector<std::string> out;
    for (Value k = maps.first(map); !k.is_undefined(); k = maps.next(map, k)) out.push_back(k.to_text());
    return out;
  }
};

// --- Reading into map trees -------------------------------------------------------------

TEST_F(JsonTest, ObjectsBecomeMarkedMapsAndArraysMarkedLists) {
  Handle root = decode(R"({"name": "deck", "size": 3, "on": true, "off": false, "none": null,
                           "buttons": [ {"id": "b1"}, [1, 2], "x" ], "inner": {"deep": {"k": -2.5e1}}})");
  ASSERT_NE(root, rt::kNoHandle);
  EXPECT_EQ(maps.find(root, "name"), Value("deck"));
  // The text says 3 without a fraction, yet it must be stored as a real, so the kind is checked
  // apart from the number.
  EXPECT_EQ(maps.find(root, "size").kind(), Value::Kind::Real);
  EXPECT_EQ(maps.find(root, "size").real(), 3);
  // Booleans read as the reals 1 and 0, null as the null value.
  EXPECT_EQ(maps.find(root, "on").kind(), Value::Kind::Real);
  EXPECT_EQ(maps.find(root, "on").real(), 1);
  EXPECT_EQ(maps.find(root, "off").real(), 0);
  EXPECT_TRUE(maps.find(root, "none").is_null());
  // A key that is absent gives undefined, while a member written as null is present and gives
  // null; the two must stay distinguishable.
  EXPECT_TRUE(maps.find(root, "missing").is_undefined());

  // The mark is asserted before the value is used as a handle, since a handle is stored as a mere
  // number and nothing else would show that it names a list.
  ASSERT_EQ(maps.mark(root, "buttons"), Mark::List);
  Handle buttons = maps.find(root, "buttons").handle();
  ASSERT_EQ(lists.size(buttons), 3u);
  ASSERT_EQ(lists.mark(buttons, 0), Mark::Map);
  EXPECT_EQ(maps.find(lists.get(buttons, 0).handle(), "id"), Value("b1"));
  ASSERT_EQ(lists.mark(buttons, 1), Mark::List);
  EXPECT_EQ(lists.size(lists.get(buttons, 1).handle()), 2u);
  EXPECT_EQ(lists.mark(buttons, 2), Mark::None);

  ASSERT_EQ(maps.mark(root, "inner"), Mark::Map);
  Handle deep = maps.find(maps.find(root, "inner").handle(), "deep").handle();
  EXPECT_EQ(maps.find(deep, "k").real(), -25);

  // The marks make the root own the tree.
  maps.destroy(root);
  // Destroying the root alone has to free the lists and maps below it too, down to the innermost
  // "deep" object. A container stored without its mark would stay behind and show up here.
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(JsonTest, MembersKeepTheTextsOrder) {
  // The keys are chosen so that neither alphabetical nor numeric sorting gives the same sequence:
  // "10" stands before "2", and both stand last.
  Handle root = decode(R"({"zeta": 1, "alpha": 2, "mid": 3, "10": 4, "2": 5})");
  EXPECT_EQ(keys(root), (std::vector<std::string>{"zeta", "alpha", "mid", "10", "2"}));
  EXPECT_EQ(encode(root), R"({ "zeta": 1.0, "alpha": 2.0, "mid": 3.0, "10": 4.0, "2": 5.0 })");
}

TEST_F(JsonTest, ARepeatedKeyTakesTheLastValueAtTheFirstPlace) {
  Handle root = decode(R"({"a": {"x": 1}, "b": 2, "a": 3})");
  EXPECT_EQ(keys(root), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(maps.find(root, "a").real(), 3);
  // The mark of the replaced object has to go as well. If it stayed, the plain 3 would be taken
  // for the handle of a nested map when the tree is written or destroyed.
  EXPECT_EQ(maps.mark(root, "a"), Mark::None);
  maps.destroy(root);
  EXPECT_EQ(maps.count(), 0u);  // the replaced object went with it

  // The same in objects of many keys, which are hashed from their first
  // key on, a repeated key coming right behind its first or far after.
  for (const int others : {8, 9, 30})
  for (const bool right_behind : {false, true}) {
    SCOPED_TRACE(std::to_string(others) + (right_behind ? " right behind" : " far after"));
    // With right_behind the text starts {"a": {"x": 1}, "a": 2 and the key comes a third time at
    // the end; otherwise "a" occurs just twice, with all the other keys in between.
    std::string text = right_behind ? R"({"a": {"x": 1}, "a": 2)" : R"({"a": {"x": 1})";
    std::vector<std::string> expected{"a"};
    for (int i = 0; i < others; ++i) {
      text += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
      expected.push_back("k" + std::to_string(i));
    }
    // Covers both directions of replacement: "a" ends as a number and loses its mark, while "k0"
    // turns from the number 0 into an object and must gain one. Neither key may move from its
    // first place.
    text += R"(, "a": 3, "k0": {"y": 2}})";
    root = decode(text);
    EXPECT_EQ(keys(root), expected);
    EXPECT_EQ(maps.find(root, "a").real(), 3);
    EXPECT_EQ(maps.mark(root, "a"), Mark::None);
    ASSERT_EQ(maps.mark(root, "k0"), Mark::Map);
    EXPECT_EQ(maps.find(maps.find(root, "k0").handle(), "y").real(), 2);
    // The last filler key occurs once, so it shows that the replacements did not disturb its
    // neighbours; with 8 others it is "k7" and must read 7.
    EXPECT_EQ(maps.find(root, "k" + std::to_string(others - 1)).real(), others - 1);
    maps.destroy(root);
    EXPECT_EQ(maps.count(), 0u);
  }
}

TEST_F(JsonTest, ByteOrderMarkAndSurroundingSpaceAreIgnored) {
  Handle root = decode(read_fixture("deck_with_bom.json"));
  ASSERT_NE(root, rt::kNoHandle);
  EXPECT_EQ(keys(root), (std::vector<std::string>{"deck_name", "button_list", "crc_list"}));
  Handle buttons = maps.find(root, "button_list").handle();
  Handle first = lists.get(buttons, 0).handle();
  EXPECT_EQ(maps.find(first, "label"), Value("Scene \xC3\xA9 / 2"));
  EXPECT_TRUE(maps.find(lists.get(buttons, 1).handle(), "extra").is_null());
  // The byte-order mark comes first and white space follows it, so the reader has to skip both in
  // that order before it meets the brace.
  Handle spaced = decode("\xEF\xBB\xBF  \n {\"a\": 1} \t\n");
  EXPECT_EQ(keys(spaced), std::vector<std::string>{"a"});
}

TEST_F(JsonTest, TextsAndEscapes) {
  Handle root = decode(R"({"e": "a\"b\\c\/d\b\f\n\r\t", "u": "\u00e9\u20AC", "pair": "\ud83d\ude00",
                           "lone": "\ud800x", "low": "\udc00", "raw": "caf)" "\xC3\xA9" R"(", "@": "x"})");
  ASSERT_NE(root, rt::kNoHandle);
  EXPECT_EQ(maps.find(root, "e"), Value("a\"b\\c/d\b\f\n\r\t"));
  EXPECT_EQ(maps.find(root, "u"), Value("\xC3\xA9\xE2\x82\xAC"));
  // The two halves join into one code point: 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, which takes
  // four bytes in UTF-8.
  EXPECT_EQ(maps.find(root, "pair"), Value("\xF0\x9F\x98\x80"));
  // Half of a surrogate pair has no UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD. The "x"
  // behind it must not be swallowed as if it were the second half.
  EXPECT_EQ(maps.find(root, "lone"), Value("\xEF\xBF\xBDx"));
  EXPECT_EQ(maps.find(root, "low"), Value("\xEF\xBF\xBD"));
  EXPECT_EQ(maps.find(root, "raw"), Value("caf\xC3\xA9"));
  EXPECT_EQ(maps.find(root, "@"), Value("x"));
}

TEST_F(JsonTest, NumbersReadAsRealsAndTheQuoted64BitFormAsAnInteger) {
  Handle root = decode(R"({"i": 12, "neg": -0, "f": 0.1, "e": 1E3, "big": 1e400, "tiny": 1e-400,
                           "i64": "@i64@20000000000001$i64$", "neg64": "@i64@ffdfffffffffffff$i64$",
                           "notform": "@i64@xyz$i64$"})");
  ASSERT_NE(root, rt::kNoHandle);
  EXPECT_EQ(maps.find(root, "i").real(), 12);
  // Without a point or exponent "-0" is read as the integer 0, which has no sign to keep.
  // Comparing with 0 would not show this, since -0.0 == 0.0 holds.
  EXPECT_FALSE(std::signbit(maps.find(root, "neg").real()));
  EXPECT_EQ(maps.find(root, "f").real(), 0.1);
  EXPECT_EQ(maps.find(root, "e").real(), 1000);
  // A number too large for a double becomes infinity and one too small becomes 0; neither makes
  // the text invalid.
  EXPECT_EQ(maps.find(root, "big").real(), kInf);
  EXPECT_EQ(maps.find(root, "tiny").real(), 0);
  ASSERT_TRUE(maps.find(root, "i64").is_int64());
  // The digits between the markers are hexadecimal: 0x20000000000001 is 2^53 + 1, the first whole
  // number a double cannot hold, so passing through a real would lose the final 1.
  EXPECT_EQ(maps.find(root, "i64").int64_value(), (std::int64_t{1} << 53) + 1);
  // The digits are the two's complement of the number: inverting ffdfffffffffffff gives
  // 0x20000000000000, or 2^53, hence -(2^53) - 1.
  EXPECT_EQ(maps.find(root, "neg64").int64_value(), -(std::int64_t{1} << 53) - 1);
  // Digits that are not hexadecimal do not make an error; the member stays the text it was.
  EXPECT_EQ(maps.find(root, "notform"), Value("@i64@xyz$i64$"));
}

TEST_F(JsonTest, TextThatIsNoObjectIsWrappedUnderDefault) {
  // An array text: the list under "default".
  for (const char* text : {"[1, \"two\", {\"x\": 3}]", "  \n[1, \"two\", {\"x\": 3}]\r\n"}) {
    Handle root = decode(text);
    ASSERT_NE(root, rt::kNoHandle) << text;
    EXPECT_EQ(keys(root), std::vector<std::string>{"default"});
    ASSERT_EQ(maps.mark(root, "default"), Mark::List);
    Handle list = maps.find(root, "default").handle();
    EXPECT_EQ(lists.size(list), 3u);
    EXPECT_EQ(lists.mark(list, 2), Mark::Map);
  }
  // Any other text: the text itself (as a JSON string body) under "default".
  struct Case {
    const char* text;
    Value member;
  } cases[] = {
      {"hello", Value("hello")},
      {"  hello world \n", Value("hello world")},
      {"", Value("")},
      {"42", Value("42")},
      {"null", Value("null")},
      {"true", Value("true")},
      {"{a: 1}", Value("{a: 1}")},  // not JSON, but holds no double quote
      {"line\\nbreak", Value("line\nbreak")},
      {"[1, 2", Value("[1, 2")},
  };
  for (const auto& c : cases) {
    // A bare scalar is not parsed here: "42" and "null" become texts, not a real and the null
    // value, though surrounding white space is dropped and escapes such as \n are decoded. Only
    // decode_value reads a scalar as its own kind.
    Handle root = decode(c.text);
    ASSERT_NE(root, rt::kNoHandle) << c.text;
    EXPECT_EQ(keys(root), std::vector<std::string>{"default"}) << c.text;
    EXPECT_EQ(maps.find(root, "default"), c.member) << c.text;
  }
}

// A reader that takes only an object gets what decode gives for one, and
// nothing for any other text: no wrapping under "default".
TEST_F(JsonTest, AnObjectOnlyReadNeverWrapsTheText) {
  // One text in strict JSON, one that needs json-c for its comment and trailing comma, and one
  // whose whole number lies beyond 64 bits, so the agreement is checked on different ways through
  // the reader.
  for (const char* text : {R"({"a": [1, {"b": 2}]})", "\xEF\xBB\xBF /* c */ {\"a\": 1,}\n", R"({"n": 100000000000000000000})"}) {
    const Handle object = json::decode_object(runtime, text);
    ASSERT_NE(object, rt::kNoHandle) << text;
    const Handle wrapped = decode(text);
    // The two reads make separate trees with different handles, so they are compared by their
    // written form.
    EXPECT_EQ(encode(object), encode(wrapped)) << text;
    maps.destroy(object);
    maps.destroy(wrapped);
  }
  // Here "hello", the empty text, "[1, 2]" and "{a: 1}" must give no handle, although decode would
  // wrap each of them under "default".
  for (const char* text : {"hello", "", "[1, 2]", "{a: 1}", "{ this is not json", R"({"a": 1)", "/* c */ [1]"}) {
    const std::size_t map_count = maps.count(), list_count = lists.count();
    EXPECT_EQ(json::decode_object(runtime, text), rt::kNoHandle) << text;
    EXPECT_EQ(maps.count(), map_count) << text;
    EXPECT_EQ(lists.count(), list_count) << text;
  }
}

// The beginning of a text tells it holds no object only where no text that
// begins so could read as one; where it could, it tells nothing.
TEST_F(JsonTest, TheBeginningOfATextTellsOnlyWhatTheWholeTextWould) {
  // Built with a length because a zero byte would end a C string; adding it to the start keeps all
  // 1000 zeros.
  const std::string zeros(1000, '\0');
  const struct {
    std::string start;
    // True means that no continuation can make an object of this start. False only means that this
    // cannot be told yet; it does not promise an object.
    bool refused;
  } cases[] = {
      {"{ \"default\": [ {" + zeros, true},  // a store whose write was cut and filled with zeros
      {"{ this is not json", true},
      {"[1, 2]", true},
      {"  \"just a text\"", true},
      {"\xEF\xBB\xBF[", true},
      {R"({"a": 1} /x)", true},  // a stray "/" after the object
      {R"({"a": 1}, "b")", false},  // text after the object is ignored
      {R"({"a": [1, {"b": "cut)", false},
      {R"({"n": 1234567890123456789012)", false},  // a number that may go on
      {"{", false},
      {"/* a comment that may end", false},
      {"", false},
      {" \n\t", false},
      {"\xEF\xBB", false},  // cut inside the byte-order mark
  };
  // Endings that would close an open string, list, object or comment, or finish a cut byte-order
  // mark. None of them may turn a refused start into a text that reads.
  const std::string rests[] = {"", "}", "\"}", "]}", "}]}", "3}", " */ {}", "\xBF{}", R"("}]}, "b": 1})"};
  for (const auto& c : cases) {
    EXPECT_EQ(json::object_refused_by_start(c.start), c.refused) << c.start.substr(0, 40);
    // A start that was not refused makes no claim, so there is nothing to check against the whole
    // text.
    if (!c.refused) continue;
    for (const std::string& rest : rests) {
      const Handle read = json::decode_object(runtime, c.start + rest);
      EXPECT_EQ(read, rt::kNoHandle) << c.start.substr(0, 40) << rest;
      if (read != rt::kNoHandle) maps.destroy(read);
    }
  }
  // Nor for any text: where a beginning is refused, the whole is.
  std::uint32_t state = 2024;
  // The zero byte is added separately because it would be lost at the end of a literal converted
  // to std::string.
  const std::string alphabet = std::string("{}[]\":,\\/ntrufalse0123456789.-+eE \n\t'*x") + '\0';
  for (int round = 0; round < 1500; ++round) {
    std::string text = "{";
    // The state also sets the length, from 0 to 29 characters after the brace; the first round
    // gives 2024 % 30 = 14. The seed is fixed, so each run produces the same texts and a failure
    // can be repeated.
    const int n = static_cast<int>(state % 30);
    for (int i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      // Takes the character from the upper bits, because the low bits of such a generator repeat
      // after a short period.
      text += alphabet[(state >> 16) % alphabet.size()];
    }
    // Steps the state once more outside the inner loop. Without this a round with n == 0 would
    // leave the state as it is, and all later rounds would repeat the same text.
    state = state * 1103515245u + 12345u;
    const Handle whole = json::decode_object(runtime, text);
    if (whole != rt::kNoHandle) maps.destroy(whole);
    // The upper bound is inclusive so that the uncut text is tried as well. The first refused
    // beginning is enough to settle a text, hence the break.
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      if (json::object_refused_by_start(text.substr(0, cut))) {
        ASSERT_EQ(whole, rt::kNoHandle) << text << " cut at " << cut;
        break;
      }
  }
  // Where the whole text reads, its beginning never says otherwise.
  const std::string store = R"({"default": [{"deck_name": "d", "n": 12345678901234567890, "s": "x\"y"}], "crc_list": {}})";
  // The cuts fall inside keys, the twenty-digit number and the escaped quote, the places where an
  // unfinished token could be mistaken for a broken one.
  for (std::size_t cut = 0; cut <= store.size(); ++cut)
    EXPECT_FALSE(json::object_refused_by_start(store.substr(0, cut))) << cut;
}

// A text that ends inside its object is refused without json-c's reading;
// a leading comment sends the same text to json-c, which must agree.
TEST_F(JsonTest, ATextCutInsideItsObjectIsRefusedAsJsonCRefusesIt) {
  // Both reads must agree on whether the text is accepted and, if so, on the tree.
  const auto read_alike = [this](const std::string& text) {
    const Handle standard = json::decode_object(runtime, text);
    const Handle lenient = json::decode_object(runtime, "/**/" + text);
    EXPECT_EQ(standard == rt::kNoHandle, lenient == rt::kNoHandle) << text;
    if (standard != rt::kNoHandle && lenient != rt::kNoHandle) {
      // Comparing the written text also works for NaN, which is written as "nan" on both sides,
      // while two NaN reals never compare equal.
      EXPECT_EQ(encode(standard), encode(lenient)) << text;
    }
    // Both trees are freed here because the helper runs on thousands of texts in one test.
    for (const Handle h : {standard, lenient})
      if (h != rt::kNoHandle) maps.destroy(h);
  };
  const std::string store =
      R"({"default": [{"deck_name": "d\u00e9\"k", "on": true, "off": false, "none": null, "n": -12.5e+3, "z": 0,)"
      R"( "list": [[], {}, [1, "two"]], "s": "x\\y\ud83d\ude00"}, "c2NyYW1ibGVk"], "crc_list": {"u1": 1}})";
  // And the lenient forms, which only json-c reads, whole and cut.
  const std::string lenient = R"({'a': [1, 2,], "b": TRUE, /* c */ "n": NaN, "o": 01, "big": 100000000000000000000,})";
  // Tries each prefix from the empty text up to the whole one, so cuts also land within escapes,
  // literals such as true, numbers and comments.
  for (const std::string& text : {store, lenient})
    for (std::size_t cut = 0; cut <= text.size(); ++cut) read_alike(text.substr(0, cut));
  std::uint32_t state = 99;
  const std::string alphabet = "{}[]\":,\\ntrufalsN0123456789.-+eE \nu'/*";
  for (int round = 0; round < 3000; ++round) {
    std::string text = "{";
    // Up to 15 characters follow the brace; the first round gives 99 % 16 = 3. Short texts are
    // more likely to happen to be valid, which lets the trees be compared and not just the
    // refusals.
    const int n = static_cast<int>(state % 16);
    for (int i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      text += alphabet[(state >> 16) % alphabet.size()];
    }
    state = state * 1103515245u + 12345u;
    read_alike(text);
  }
}

TEST_F(JsonTest, BrokenTextIsRefusedWithoutLeaks) {
  // The entries that do not begin with a brace hold a double quote, and this decides their fate:
  // text that is no JSON is wrapped as a string body, and a bare quote would end that body early.
  // So ["a", "b" is refused, while [1, 2 without quotes is kept as text.
  const char* refused[] = {
      R"({"a": 1)",
      R"({"a": "unterminated})",
      R"({"a": [1, 2}, "b": 1})",
      R"({"a" 1})",
      R"({"a": tru})",
      R"({"a": "bad escape \x"})",
      R"({"a": 1, "b": {"c": [1, {"d": )",
      R"(say "hi")",
      R"(["a", "b")",
      "\"just a string\"",
  };
  for (const char* text : refused) expect_refused(text);
  // The length 12 is needed because the literal holds a zero byte. Built without it, the string
  // would stop after the x and merely test an unterminated text.
  expect_refused(std::string("{\"a\": \"x\0y\"}", 12));  // a raw zero byte inside a text
  expect_refused(read_fixture("truncated_deck.json"));
}

TEST_F(JsonTest, RandomBytesNeverCrashOrLeak) {
  std::uint32_t state = 12345;
  // The bytes \xC3, \xA9 and \xFF are drawn one at a time, so broken UTF-8 sequences turn up in
  // the texts too.
  const std::string alphabet = "{}[]\":,\\/ntrufalse0123456789.-+eE \n\t'@*\xC3\xA9\xFF";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Between 0 and 39 characters, 12345 % 40 = 25 in the first round. No brace is put in front,
    // so the wrapping under "default" is exercised along with the reading of objects and arrays.
    int n = static_cast<int>(state % 40);
    for (int i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      text += alphabet[(state >> 16) % alphabet.size()];
    }
    state = state * 1103515245u + 12345u;
    Handle root = decode(text);
    if (root != rt::kNoHandle) maps.destroy(root);
    // Whether the text was read or refused, nothing may be left by now. The assertion ends the
    // test at once, as a container left over would make all later rounds fail too and hide the
    // text that caused it.
    ASSERT_EQ(maps.count(), 0u) << text;
    ASSERT_EQ(lists.count(), 0u) << text;
  }
}

TEST_F(JsonTest, NestingIsRefusedPastTheLimitWithoutOverflowingTheStack) {
  // The depth counts objects only: nested_objects(2) gives {"k": {"k": 1}}, and the number in the
  // middle adds no level.
  auto nested_objects = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"k\": ";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
  };
  Handle root = decode(nested_objects(json::kMaxDepth));
  ASSERT_NE(root, rt::kNoHandle);
  // Each level makes one map, so the count shows that the deepest permitted text was read whole.
  EXPECT_EQ(maps.count(), static_cast<std::size_t>(json::kMaxDepth));
  maps.destroy(root);

  expect_refused(nested_objects(json::kMaxDepth + 1));
  // This text holds no double quote, yet it has to be refused and not wrapped as plain text: going
  // too deep is not treated like text that is no JSON.
  expect_refused(std::string(1000000, '[') + std::string(1000000, ']'));
  // Lists inside an object count towards the same limit, so changing the kind of container does
  // not start a new count.
  expect_refused("{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
  // The lenient reader has the same limit.
  Handle lenient = decode("/**/" + nested_objects(json::kMaxDepth));
  ASSERT_NE(lenient, rt::kNoHandle);
  maps.destroy(lenient);
  expect_refused("/**/" + nested_objects(json::kMaxDepth + 1));
}

TEST_F(JsonTest, ABoundedReadRefusesATextOfMoreValues) {
  struct Case {
    std::string text;
    // Containers and scalars both count, keys do not. {"data": [{}, {}, {}]} makes the root, the
    // list and three maps, so 5; "plain words" makes the wrapping map and the text, so 2.
    std::size_t values;  // how many it makes, the root included
  };
  const std::vector<Case> cases = {
      {R"({"data": [{}, {}, {}]})", 5},
      {R"({"a": 1, "b": "x", "c": null})", 4},
      {"[1, 2, 3]", 5},  // read as {"default": [1, 2, 3]}
      {"plain words", 2},
  };
  for (const Case& c : cases) {
    const std::size_t map_count = maps.count(), list_count = lists.count();
    // One value short must refuse and the exact number must read, which fixes the bound as
    // inclusive. A refusal also has to free what was built before the bound was hit.
    EXPECT_EQ(json::decode(runtime, c.text, c.values - 1), rt::kNoHandle) << c.text;
    EXPECT_EQ(maps.count(), map_count) << c.text;
    EXPECT_EQ(lists.count(), list_count) << c.text;
    const Handle read = json::decode(runtime, c.text, c.values);
    EXPECT_NE(read, rt::kNoHandle) << c.text;
    if (read != rt::kNoHandle) maps.destroy(read);
  }
  // decode_value adds no wrapping map, so this text counts 4: the array and its three structs.
  EXPECT_FALSE(json::decode_value(R"([{}, {}, {}])", 3).has_value());
  EXPECT_TRUE(json::decode_value(R"([{}, {}, {}])", 4).has_value());

  // The lenient forms go to json-c, which is measured first: texts and
  // comments hold no values, and a bound never passed still reads.
  const std::string lenient = R"({"a": [1, 2,], /* , , */ "b": "x,y,[{",})";
  // The text makes five values: the root, the list, 1, 2 and the text of "b". A bound of 3 lies
  // below that and 8 above it, but counting the commas and brackets within the comment and the
  // text would push the measure past 8.
  EXPECT_EQ(json::decode(runtime, lenient, 3), rt::kNoHandle);
  const Handle read = json::decode(runtime, lenient, 8);
  ASSERT_NE(read, rt::kNoHandle);
  EXPECT_EQ(maps.find(read, "b").string(), "x,y,[{");
  maps.destroy(read);

  // A small compressed reply may inflate to millions of empty objects.
  std::string flood = R"({"data": [{})";
  // Together with the first one this makes 200001 empty objects, far above the bound of 1000.
  for (int i = 0; i < 200000; ++i) flood += ",{}";
  flood += "]}";
  const std::size_t map_count = maps.count();
  EXPECT_EQ(json::decode(runtime, flood, 1000), rt::kNoHandle);
  EXPECT_EQ(maps.count(), map_count);
  // Swaps the closing "]}" for ",]}". The trailing comma sends the flood to json-c, so the bound
  // has to hold on that path as well.
  EXPECT_EQ(json::decode(runtime, flood.substr(0, flood.size() - 2) + ",]}", 1000), rt::kNoHandle);
  // With no bound given the same text reads, which shows that the refusals came from the bound and
  // not from the text.
  const Handle unbounded = json::decode(runtime, flood);
  ASSERT_NE(unbounded, rt::kNoHandle);
  maps.destroy(unbounded);
}

TEST_F(JsonTest, LenientFormsReadAsJsonCReadsThem) {
  // The line break inside the raw literal is part of the test: it ends the // comment, and without
  // it the member "g" would belong to that comment.
  Handle root = decode(R"({/* note */ "a": TRUE, 'b': 'single', "c": [1, 2,], "d": NaN, "e": -Infinity,
                           "f": 01, // to the end of the line
                           "g": 1.,})");
  ASSERT_NE(root, rt::kNoHandle);
  EXPECT_EQ(maps.find(root, "a").real(), 1);
  EXPECT_EQ(maps.find(root, "b"), Value("single"));
  EXPECT_EQ(lists.size(maps.find(root, "c").handle()), 2u);
  EXPECT_TRUE(std::isnan(maps.find(root, "d").real()));
  EXPECT_EQ(maps.find(root, "e").real(), -kInf);
  // The leading zero does not make the number octal or invalid; 01 is read as decimal 1.
  EXPECT_EQ(maps.find(root, "f").real(), 1);
  EXPECT_EQ(maps.find(root, "g").real(), 1);
  EXPECT_EQ(maps.mark(root, "c"), Mark::List);
  // Text after a complete object is ignored, as json-c does.
  Handle trailing = decode(R"({"a": 1} and more)");
  ASSERT_NE(trailing, rt::kNoHandle);
  EXPECT_EQ(keys(trailing), std::vector<std::string>{"a"});
}

TEST_F(JsonTest, TheLenientReaderAgreesWithTheStandardOne) {
  // A leading comment sends a text to json-c; without it the single-pass
  // reader takes it. Both must build the same tree.
  const char* texts[] = {
      R"({"a": [1, -2.5, 3e-7, 1.7976931348623157e308, 5e-324, 0.1], "b": {"c": null, "d": [true, false]}})",
      R"({"s": "tab\tquote\"slash\/u\u00e9\ud83d\ude00\ud800 raw )" "\xC3\xA9\xFF" R"(", "": "", "k": {}})",
      R"({"x": [[], [[]], {}, [{}]], "i": "@i64@7fffffffffffffff$i64$", "n": -0.0, "z": 123456789012345678})",
      R"({"dup": 1, "other": [1], "dup": {"again": 2}})",
  };
  // The texts hold the largest and the smallest positive double, a lone surrogate, an invalid
  // UTF-8 byte, an empty key, the quoted 64-bit form and a repeated key, all points where two
  // readers could easily differ.
  for (const char* text : texts) {
    Handle standard = decode(text);
    Handle lenient = decode(std::string("/* c */") + text);
    ASSERT_NE(standard, rt::kNoHandle) << text;
    ASSERT_NE(lenient, rt::kNoHandle) << text;
    EXPECT_EQ(encode(standard), encode(lenient)) << text;
  }
}

TEST_F(JsonTest, EitherReaderGivesTheOneChosenReading) {
  // Each text is read plainly (the single-pass reader), after a comment and
  // with a trailing comma (both send the whole text to json-c).
  const struct {
    // Must begin with exactly the five characters "n": and a space, because substr(5) below cuts
    // them off to get the bare value for the top-level check.
    const char* member;  // inside an object and as a one-member array
    // The number as the writer prints it, which shows the double that was really stored. For
    // example, 18446744073709551615 has no exact double and rounds to 2^64, so it comes out as
    // 18446744073709551616.0.
    const char* expected;
  } cases[] = {
      // Whole numbers beyond 64 bits are the nearest real, not json-c's
      // saturated 2^64 - 1.
      {R"("n": 100000000000000000000)", "100000000000000000000.0"},
      {R"("n": -100000000000000000000)", "-100000000000000000000.0"},
      {R"("n": 18446744073709551616)", "18446744073709551616.0"},
      {R"("n": 18446744073709551615)", "18446744073709551616.0"},
      {R"("n": 9223372036854775808)", "9223372036854775808.0"},
      {R"("n": 123456789012345678901234567890e-10)", "12345678901234567168.0"},
      // A leading zero is json-c's decimal reading.
      {R"("n": 02)", "2.0"},
      {R"("n": -007)", "-7.0"},
      // "-0" is the integer 0 as json-c reads it; a real keeps its sign.
      {R"("n": -0)", "0.0"},
      {R"("n": -0.0)", "-0.0"},
      {R"("n": -0e0)", "-0.0"},
      // Long digit runs inside texts and comments stay as they are.
      {R"("n": "100000000000000000000")", "\"100000000000000000000\""},
      {R"("n": /* 100000000000000000000 */ 1)", "1.0"},
  };
  for (const auto& c : cases) {
    const std::string object = std::string("{") + c.member + "}";
    const std::string expected = std::string("{ \"n\": ") + c.expected + " }";
    // For the member "n": 02 these are {"n": 02}, the same after a comment, and {"n": 02,}; all
    // three must be written as { "n": 2.0 }.
    for (const std::string& text : {object, "/* c */" + object, std::string("{") + c.member + ",}"}) {
      Handle root = decode(text);
      ASSERT_NE(root, rt::kNoHandle) << text;
      EXPECT_EQ(encode(root), expected) << text;
      // The same text is read again into a struct, so both kinds of result, the map tree and the
      // value, are held to one reading.
      std::optional<Value> value = json::decode_value(text);
      ASSERT_TRUE(value.has_value()) << text;
      EXPECT_EQ(json::encode_value(*value), expected) << text;
    }
    // The same value at the top level.
    const std::string scalar = std::string(c.member).substr(5);
    for (const std::string& text : {scalar, "/* c */" + scalar}) {
      std::optional<Value> value = json::decode_value(text);
      ASSERT_TRUE(value.has_value()) << text;
      EXPECT_EQ(json::encode_value(*value), c.expected) << text;
    }
  }
  // json-c keeps keys as C texts: a "\u0000" in a key ends it on both paths.
  for (const std::string& text : {std::string(R"({"a\u0000b": 1, "c\u0000": 2})"),
                                  std::string(R"(/* c */ {"a\u0000b": 1, "c\u0000": 2})")}) {
    Handle root = decode(text);
    ASSERT_NE(root, rt::kNoHandle) << text;
    // The keys arrive as "a" and "c": whatever follows the zero character, here the "b", is
    // dropped, while the values stay.
    EXPECT_EQ(encode(root), R"({ "a": 1.0, "c": 2.0 })") << text;
  }
}

// --- Writing map trees ----------------------------------------------------------------------

TEST_F(JsonTest, WritesTheSpacedFormWithJsonCsNumbersAndEscapes) {
  Handle root = maps.create();
  maps.set(root, "real", 2);
  maps.set(root, "fraction", 0.1);
  maps.set(root, "third", 1.0 / 3);
  maps.set(root, "large", 1e21);
  maps.set(root, "exp", 1e32);
  maps.set(root, "negzero", -0.0);
  // JSON has no number for the infinities or NaN, so they are written as texts and come back as
  // texts, not as reals.
  maps.set(root, "inf", kInf);
  maps.set(root, "-inf", -kInf);
  maps.set(root, "nan", std::nan(""));
  maps.set(root, "yes", true);
  maps.set(root, "no", false);
  maps.set(root, "undefined", Value());
  maps.set(root, "null", Value::null());
  maps.set(root, "small64", Value::int64(5));
  // 2^53 is still written as a bare number, while one more takes the quoted form. Bare numbers are
  // read as doubles, so 2^53 + 1 would lose its last bit without it.
  maps.set(root, "exact64", Value::int64(std::int64_t{1} << 53));
  maps.set(root, "huge64", Value::int64((std::int64_t{1} << 53) + 1));
  maps.set(root, "negative64", Value::int64(-(std::int64_t{1} << 53) - 1));
  maps.set(root, "text", "a\"b\\c/d\n\t\x01\x1f\x7f\xC3\xA9");
  // Member names must be texts in JSON, so numeric keys are converted: 7 becomes "7", and 2.5
  // becomes "2.50" with two decimals.
  maps.set(root, 7, "number key");
  maps.set(root, 2.5, "fractional key");
  maps.set(root, "k/\"ey", 1);
  EXPECT_EQ(encode(root),
            "{ \"real\": 2.0, \"fraction\": 0.10000000000000000555111512312578, "
            "\"third\": 0.33333333333333331482961625624739, \"large\": 1000000000000000000000.0, "
            "\"exp\": 1.0000000000000000536616220439347e+32, \"negzero\": -0.0, "
            "\"inf\": \"infinity\", \"-inf\": \"-infinity\", \"nan\": \"nan\", \"yes\": true, \"no\": false, "
            "\"undefined\": null, \"null\": null, \"small64\": 5, \"exact64\": 9007199254740992, "
            "\"huge64\": \"@i64@20000000000001$i64$\", \"negative64\": \"@i64@ffdfffffffffffff$i64$\", "
            "\"text\": \"a\\\"b\\\\c\\/d\\n\\t\\u0001\\u001f\x7f\xC3\xA9\", \"7\": \"number key\", "
            "\"2.50\": \"fractional key\", \"k\\/\\\"ey\": 1.0 }");
}

TEST(JsonValues, RealsAreWrittenAsTheirThirtyTwoDigitForm) {
  // Whole numbers take a shorter way than the others; both must give the
  // "%.32g" text, with ".0" where it has neither point nor exponent.
  const double cases[] = {0.0, -0.0, 1.0, -1.0, 7.0, 4210752.0, 9007199254740992.0, 9007199254740994.0,
                          1e17, -1e18, 8.999999999999999e18, 9e18, -9e18, 9.2e18, 1e19, 1.8446744073709552e19,
                          1e21, 1e31, 1e32, -1e33, 0.5, -2.25, 0.1, 1.0 / 3, 123456.789, 1e-7, 5e-324};
  for (double v : cases) {
    // Wide enough for the format: a sign, 32 digits, the point, and either leading zeros or an
    // exponent stay near 40 characters.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.32g", v);
    std::string text = expected;
    // 7.0 prints as "7" and becomes "7.0"; 0.5 has its point, and 1e32 has a point and an
    // exponent, so both stay as printed. The rule fits finite numbers only, so infinity and NaN
    // cannot be added to these cases.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    EXPECT_EQ(json::encode_value(v), text) << expected;
  }
}

TEST_F(JsonTest, WritersIntoATextAppendToIt) {
  Handle root = maps.create();
  maps.set(root, "a", 1);
  Handle list = lists.create();
  lists.add(list, "x/y");
  // Starts with a character of its own, so a writer that cleared or replaced the text would be
  // noticed.
  std::string out = "<";
  json::encode_map_into(runtime, root, out);
  json::encode_list_into(runtime, list, out);
  json::encode_value_into(2.5, out);
  json::encode_text_into("q\"\n", out);
  EXPECT_EQ(out, R"(<{ "a": 1.0 }[ "x\/y" ]2.5"q\"\n")");
  // The handle is far above those handed out in this test. The writer has to find this out before
  // it appends the opening bracket, or the text would be left half written.
  EXPECT_THROW(json::encode_map_into(runtime, 999, out), rt::RuntimeError);
  EXPECT_THROW(json::encode_list_into(runtime, 999, out), rt::RuntimeError);
  EXPECT_EQ(out, R"(<{ "a": 1.0 }[ "x\/y" ]2.5"q\"\n")") << "an unknown root appends nothing";
}

TEST_F(JsonTest, MarksDecideBetweenNestedContainersAndPlainNumbers) {
  Handle root = maps.create();
  Handle child = maps.create();
  maps.set(child, "x", 1);
  Handle list = lists.create();
  lists.add(list, "a");
  Handle inner = maps.create();
  // The handle goes in as a plain number at first; mark_map on index 1 then turns that entry into
  // a nested map. set_map and set_list below store and mark in one call.
  lists.add(list, Value(static_cast<double>(inner)));
  lists.mark_map(list, 1);
  Handle shared = maps.create();  // not marked anywhere: written as its number

  maps.set_map(root, "object", child);
  maps.set_list(root, "array", list);
  maps.set(root, "plain", Value(static_cast<double>(shared)));
  maps.set_map(root, "empty", maps.create());
  maps.set_list(root, "none", lists.create());
  // The value under "plain" is a valid handle too, but it has no mark and is printed as a real.
  // The expected text is put together from the handle so that it does not depend on how handles
  // are numbered.
  EXPECT_EQ(encode(root), "{ \"object\": { \"x\": 1.0 }, \"array\": [ \"a\", { } ], \"plain\": " +
                              std::to_string(shared) + ".0, \"empty\": { }, \"none\": [ ] }");
  EXPECT_EQ(json::encode_list(runtime, list), "[ \"a\", { } ]");
}

TEST_F(JsonTest, ANestedContainerThatIsGoneIsWrittenAsNull) {
  Handle root = maps.create();
  Handle list = lists.create();
  Handle child = maps.create();
  lists.add(list, Value(static_cast<double>(child)));
  lists.mark_map(list, 0);
  maps.set_list(root, "items", list);
  maps.destroy(child);  // freed behind its parent's back
  // The lost child keeps its place as null, so the entries behind one would not shift. A root that
  // does not exist is treated differently and throws.
  EXPECT_EQ(encode(root), "{ \"items\": [ null ] }");
}

TEST_F(JsonTest, ValuesInsideMapTreesAreWrittenToo) {
  Handle root = maps.create();
  Value s = Value::structure();
  s.struct_ref()->set("n", 1);
  // An array or struct held as a value is not in the stores and has no handle. The writer knows it
  // by its kind, and no mark is needed.
  maps.set(root, "array", Value::array({1, "two", s}));
  EXPECT_EQ(encode(root), R"({ "array": [ 1.0, "two", { "n": 1.0 } ] })");
}

TEST_F(JsonTest, WritingAnUnknownContainerIsAnError) {
  EXPECT_THROW(json::encode_map(runtime, 999), rt::RuntimeError);
  EXPECT_THROW(json::encode_list(runtime, 999), rt::RuntimeError);
}

TEST_F(JsonTest, MapTreesSurviveARoundTrip) {
  const char* text =
      R"({ "deck_name": "Main \u00e9", "button_list": [ { "id": "b1", "ms": 250.5, "cmd": [ 1.0, 2.0 ] }, )"
      R"({ "id": "b2", "extra": null, "deep": { "a": [ [ ], { } ] } } ], "count": -3.0, "tag": "x\/y" })";
  Handle first = decode(text);
  ASSERT_NE(first, rt::kNoHandle);
  std::string written = encode(first);
  Handle second = decode(written);
  EXPECT_EQ(encode(second), written);
  EXPECT_EQ(written,
            "{ \"deck_name\": \"Main \xC3\xA9\", \"button_list\": [ { \"id\": \"b1\", \"ms\": 250.5, \"cmd\": [ 1.0, "
            "2.0 ] }, { \"id\": \"b2\", \"extra\": null, \"deep\": { \"a\": [ [ ], { } ] } } ], \"count\": -3.0, "
            "\"tag\": \"x\\/y\" }");
}

// --- Map trees and values through JSON ---------------------------------------------------------

TEST_F(JsonTest, MapTreeToStructKeepsAndChangesWhatTheConversionTableSays) {
  Handle root = maps.create();
  Handle child = maps.create();
  maps.set(child, "k", "v");
  Handle list = lists.create();
  lists.add(list, 1);
  Handle unmarked = maps.create();
  maps.set(root, "text", "hello");
  maps.set(root, "real", 0.1);
  maps.set(root, "inf", kInf);
  maps.set(root, "-inf", -kInf);
  maps.set(root, "nan", std::nan(""));
  maps.set(root, "true", true);
  maps.set(root, "false", false);
  maps.set(root, "undefined", Value());
  maps.set(root, "null", Value::null());
  maps.set_map(root, "map", child);
  maps.set_list(root, "list", list);
  maps.set(root, "handle", Value(static_cast<double>(unmarked)));
  maps.set(root, "array", Value::array({1, Value::array({2})}));
  maps.set(root, 3, "numeric key");

  // Writing the tree and reading it with decode_value is the whole conversion: marked maps become
  // structs and marked lists become arrays, with no handles left for them.
  std::optional<Value> result = json::decode_value(encode(root));
  ASSERT_TRUE(result && result->is_struct());
  const rt::Struct& s = *result->struct_ref();
  EXPECT_EQ(s.get("text"), Value("hello"));
  EXPECT_EQ(s.get("real").real(), 0.1);
  // This trip loses some kinds: infinities and NaN come back as texts, booleans as the reals 1 and
  // 0, and undefined as null.
  EXPECT_EQ(s.get("inf"), Value("infinity"));
  EXPECT_EQ(s.get("-inf"), Value("-infinity"));
  EXPECT_EQ(s.get("nan"), Value("nan"));
  EXPECT_EQ(s.get("true").kind(), Value::Kind::Real);
  EXPECT_EQ(s.get("true").real(), 1);
  EXPECT_EQ(s.get("false").real(), 0);
  EXPECT_TRUE(s.get("undefined").is_null());
  EXPECT_TRUE(s.get("null").is_null());
  ASSERT_TRUE(s.get("map").is_struct());
  EXPECT_EQ(s.get("map").struct_ref()->get("k"), Value("v"));
  ASSERT_TRUE(s.get("list").is_array());
  EXPECT_EQ(s.get("list").array_ref()->size(), 1u);
  EXPECT_EQ(s.get("handle").kind(), Value::Kind::Real);
  // An unmarked handle passes through as its number, so the struct does not contain the map it
  // names.
  EXPECT_EQ(s.get("handle").real(), static_cast<double>(unmarked));
  ASSERT_TRUE(s.get("array").is_array());
  EXPECT_TRUE((*s.get("array").array_ref())[1].is_array());
  EXPECT_EQ(s.get("3"), Value("numeric key"));
}

TEST_F(JsonTest, StructToMapTreeMarksEveryNestedContainer) {
  Value item = Value::structure();
  item.struct_ref()->set("id", "b1");
  Value s = Value::structure();
  s.struct_ref()->set("items", Value::array({item, Value::array({1, 2}), 3}));
  s.struct_ref()->set("inner", Value::structure());
  s.struct_ref()->set("flag", true);

  // The opposite way: the struct is written as text and read into the stores, where each nested
  // struct or array gets a container and a mark in its parent.
  Handle root = decode(json::encode_value(s));
  ASSERT_NE(root, rt::kNoHandle);
  ASSERT_EQ(maps.mark(root, "items"), Mark::List);
  Handle items = maps.find(root, "items").handle();
  EXPECT_EQ(lists.mark(items, 0), Mark::Map);
  EXPECT_EQ(maps.find(lists.get(items, 0).handle(), "id"), Value("b1"));
  EXPECT_EQ(lists.mark(items, 1), Mark::List);
  EXPECT_EQ(lists.mark(items, 2), Mark::None);
  EXPECT_EQ(maps.mark(root, "inner"), Mark::Map);
  EXPECT_EQ(maps.find(root, "flag").real(), 1);

  // A value that is not a struct comes back under "default".
  Handle from_array = decode(json::encode_value(Value::array({1, 2})));
  EXPECT_EQ(maps.mark(from_array, "default"), Mark::List);
  Handle from_undefined = decode(json::encode_value(Value()));
  // An undefined value is written as null, and decode takes a bare null for plain text. The result
  // is therefore the text "null", not the null value.
  EXPECT_EQ(maps.find(from_undefined, "default"), Value("null"));
}

// --- Values ------------------------------------------------------------------------------------------

TEST(JsonValues, WriteEveryKind) {
  Value s = Value::structure();
  // "b" is set before "a" and must be written first, since members keep the order in which they
  // were set. Null and undefined both come out as null.
  s.struct_ref()->set("b", Value::array({true, Value::null(), Value(), "x"}));
  s.struct_ref()->set("a", Value::structure());
  EXPECT_EQ(json::encode_value(s), R"({ "b": [ true, null, null, "x" ], "a": { } })");
  EXPECT_EQ(json::encode_value(Value::array()), "[ ]");
  EXPECT_EQ(json::encode_value(1.5), "1.5");
  EXPECT_EQ(json::encode_value("q\""), R"("q\"")");
  EXPECT_EQ(json::encode_value(Value()), "null");
}

TEST(JsonValues, ReadAnyTopLevelValue) {
  std::optional<Value> v = json::decode_value(R"( [1, {"a": null, "b": [true]}, "s"] )");
  ASSERT_TRUE(v && v->is_array());
  const rt::Array& a = *v->array_ref();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].real(), 1);
  ASSERT_TRUE(a[1].is_struct());
  EXPECT_TRUE(a[1].struct_ref()->get("a").is_null());
  EXPECT_EQ((*a[1].struct_ref()->get("b").array_ref())[0].real(), 1);
  EXPECT_EQ(a[2], Value("s"));

  // Unlike decode, which would keep this as the text "42" under "default", decode_value gives the
  // number itself.
  EXPECT_EQ(json::decode_value("42")->real(), 42);
  EXPECT_EQ(*json::decode_value("\"hi\""), Value("hi"));
  EXPECT_TRUE(json::decode_value("null")->is_null());
  EXPECT_EQ(json::decode_value("\xEF\xBB\xBF true ")->real(), 1);
  EXPECT_EQ(json::decode_value("[1, 2,]")->array_ref()->size(), 2u);
  EXPECT_EQ(json::decode_value("/* lenient */ -7")->real(), -7);
}

TEST(JsonValues, TextAfterTheValueIsIgnoredUnlessAStrayCommentMarkBeginsIt) {
  // As json-c reads on through white space and comments, on either path.
  const struct {
    const char* text;
    // Whether a value comes back at all. After the value, white space and comments are skipped,
    // and the next character decides: a lone "/" refuses the text, anything else ends the reading.
    // So a "/" after the word "more" does no harm, and a comment left open is accepted.
    bool read;
  } cases[] = {
      {R"({"a": 1} and more)", true}, {R"({"a": 1} /* note */ more /)", true}, {R"({"a": 1} // note)", true},
      {R"({"a": 1} /* open)", true},  {R"("a" /)", false},                     {R"({"a": 1}/x)", false},
      {"1 // note\n/", false},        {"[1] /* c */ /", false},                 {"null /", false},
  };
  for (const auto& c : cases) {
    // The prefix sends the same text to json-c, so both paths must treat what follows the value
    // alike.
    for (const std::string& text : {std::string(c.text), "/**/" + std::string(c.text)})
      EXPECT_EQ(json::decode_value(text).has_value(), c.read) << text;
  }
}

TEST(JsonValues, RefuseBrokenOrTooDeepText) {
  // The empty text and "hello" are refused because decode_value has no wrapping to fall back on.
  for (const char* text : {"", "hello", "{\"a\": 1", "[1, 2", "{\"a\" 1}"})
    EXPECT_FALSE(json::decode_value(text).has_value()) << text;
  EXPECT_FALSE(json::decode_value(std::string(100000, '[') + std::string(100000, ']')).has_value());
  // Exactly kMaxDepth arrays, the innermost one empty, is the deepest text that still reads. The
  // last check adds a single pair of brackets and must fail.
  std::string deepest = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
  EXPECT_TRUE(json::decode_value(deepest).has_value());
  EXPECT_TRUE(json::decode_value("/**/" + deepest).has_value());
  EXPECT_FALSE(json::decode_value("/**/[" + deepest + "]").has_value());
}

TEST(JsonValues, AStructThatHoldsItselfIsAnErrorNotACrash) {
  Value s = Value::structure();
  // The value refers to its struct and does not copy it, so this makes a real cycle. A writer
  // without a limit would follow "self" until the stack ran out; it has to throw instead.
  s.struct_ref()->set("self", s);
  EXPECT_THROW(json::encode_value(s), rt::RuntimeError);
  s.struct_ref()->remove("self");  // break the cycle so the struct is freed
}

}  // namespace
