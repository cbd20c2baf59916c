// Text boxes: /$box$/ inserts filled in from left to right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/expressions/value_boxes.h"
#include "expression_world.h"
#include "runtime/json/json.h"

namespace {

using expressions_test::World;

// score 7, name "Ann", half 2.5, flag true, trap "/$score$/", x_7 "built".
struct InsertWorld : World {
  InsertWorld() {
    maps.set(local_variable, "score", 7.0);
    maps.set(local_variable, "name", "Ann");
    // The text form of a real with a fraction has two decimals, so this one goes in as 2.50, while
    // the whole number 7.0 goes in as 7.
    maps.set(local_variable, "half", 2.5);
    maps.set(local_variable, "flag", true);
    // The value has the form of an insert itself, so filling the result a second time would turn
    // it into 7.
    maps.set(local_variable, "trap", "/$score$/");
    maps.set(local_variable, "x_7", "built");
  }
};

struct InsertCase {
  const char* text;
  const char* expected;
  // Compared in full, so a case that lists no alerts requires that none are shown.
  std::vector<std::string> alerts = {};
};

// An insert needs both marks: an opening without its close, or a close with no opening before it,
// stays as written. An insert with nothing to read gives the text undefined.
TEST(TextInserts, FillEachInsertWithTheTextFormOfItsValue) {
  const std::vector<InsertCase> cases = {
      {"Hello", "Hello"},
      {"", ""},
      {"Score: /$score$/", "Score: 7"},
      {"/$name$/ has /$score$/ points", "Ann has 7 points"},
      {"/$half$/", "2.50"},
      {"/$flag$/", "1"},
      {"/$missing$/", "undefined"},
      {"/$ score$/", "undefined", {"Variable names can't have spaces in them [ score], returning undefined."}},
      {"/$'lit'$/", "lit"},
      {"/$(score*2)$/", "14"},
      {"/$(1/3)$/", "0.33"},
      {"/$(1/0)$/", "inf"},
      {"/$(-1/0)$/", "-inf"},
      {"/$(0/0)$/", "NaN"},
      {"/$(6 & 3)$/", "2"},
      {"a /$ b", "a /$ b"},
      {"/$/", "undefined"},
      {"/$$/", "undefined"},
      {"/$score$//$score$/", "77"},
      {"x_/$score$/", "x_7"},
      {"/$trap$/ /$score$/", "/$score$/ 7"},  // an inserted text is not expanded again
      {"/$score$/ and /$ unclosed", "7 and /$ unclosed"},
      {"$/ /$score$/", "$/ 7"},
  };
  for (const InsertCase& c : cases) {
    // A fresh world for each case keeps the alerts of one from counting in the next.
    InsertWorld world;
    const rt::Value result = engine::scr_parse_box(world.scope, rt::Value(c.text));
    // A result of another kind ends the whole test here, so the cases after it do not run.
    ASSERT_TRUE(result.is_string()) << c.text;
    EXPECT_EQ(c.expected, result.string()) << c.text;
    EXPECT_EQ(c.alerts, world.alerts.texts) << c.text;
  }
}

// The two readers differ on a real: the text box hands it back, the parameter reader gives
// undefined.
TEST(TextInserts, AValueThatIsNoTextComesBackUnchanged) {
  InsertWorld world;
  EXPECT_EQ(rt::Value(5.0), engine::scr_parse_box(world.scope, rt::Value(5.0)));
  EXPECT_TRUE(engine::scr_parse_box(world.scope, rt::Value()).is_undefined());
  EXPECT_TRUE(engine::scr_parse_parameters(world.scope, rt::Value(5.0)).is_undefined());
}

TEST(TextInserts, AnInsertCanBuildTheNameOfAVariable) {
  InsertWorld world;
  // Filling gives only the text x_7; it takes the second read, below, to look that name up and
  // reach its value.
  const std::string name = engine::scr_parse_box(world.scope, rt::Value("x_/$score$/")).string();
  EXPECT_EQ("built", engine::scr_parse_parameters(world.scope, name).string());
}

// Where an insert stands decides its form: inside a string it is escaped, outside one it goes in
// raw if it is a single whole JSON value, and is otherwise quoted and escaped.
TEST(TextInserts, InsertsIntoJsonTextStayInsideTheirString) {
  InsertWorld world;
  world.maps.set(world.local_variable, "quote", R"(say "hi" \ bye)");
  // Put in unescaped, this would close the string around it and add a second member to the object.
  world.maps.set(world.local_variable, "member", R"(x", "admin": "yes)");
  // Not a raw literal: the value holds a real line break and a real tab, which JSON allows in a
  // string only as escapes.
  world.maps.set(world.local_variable, "lines", "a\nb\t/");
  world.maps.set(world.local_variable, "object", R"({"size": 40, "name": "x"})");
  // Starts with a quote for the case with a backslash before the insert. Joining that backslash to
  // an escaped quote would give \\", where the quote ends the string; the expected \\\" keeps it
  // inside.
  world.maps.set(world.local_variable, "opening", R"("b)");
  // Begins with a valid number, so reading one value is not enough: nothing may follow it.
  world.maps.set(world.local_variable, "extra", R"(1, "file": "/etc/passwd")");
  // Starts and ends with braces yet is not one object, so looking at the outer characters would
  // not tell.
  world.maps.set(world.local_variable, "objects", R"({"a": 1}, "b": {})");
  world.maps.set(world.local_variable, "word", "hello");
  world.maps.set(world.local_variable, "empty", "");
  // The only closing brace is inside a string, so the object is never closed, though the braces
  // balance when merely counted.
  world.maps.set(world.local_variable, "unclosed", R"({"a": "}")");
  const std::vector<InsertCase> cases = {
      {R"({"text": "/$quote$/"})", R"({"text": "say \"hi\" \\ bye"})"},
      {R"({"text": "/$member$/"})", R"({"text": "x\", \"admin\": \"yes"})"},
      {R"({"text": "/$lines$/"})", R"({"text": "a\nb\t\/"})"},
      // What the user wrote stays as written; numbers need no escape.
      {R"({"a": "\"", "size": /$score$/, "half": /$half$/})", R"({"a": "\"", "size": 7, "half": 2.50})"},
      {"{}", "{}"},
      // Outside every string an insert is the user's own JSON value.
      {R"({"font": /$object$/, "id": "/$object$/"})",
       R"({"font": {"size": 40, "name": "x"}, "id": "{\"size\": 40, \"name\": \"x\"}"})"},
      // ... but only one value: more, or no JSON at all, becomes a string.
      {R"({"size": /$extra$/})", R"({"size": "1, \"file\": \"\/etc\/passwd\""})"},
      {R"({"font": /$objects$/})", R"({"font": "{\"a\": 1}, \"b\": {}"})"},
      {R"({"text": /$word$/, "on": /$unclosed$/})", R"({"text": "hello", "on": "{\"a\": \"}\""})"},
      {R"([/$half$/ , true])", R"([2.50 , true])"},
      {R"({"gone": /$empty$/})", R"({"gone": ""})"},
      // A backslash written before an insert keeps the insert's quote escaped.
      {R"({"a": "x\/$opening$/"})", R"({"a": "x\\\"b"})"},
  };
  // One world serves all these cases, and their alerts are not compared.
  for (const InsertCase& c : cases) {
    const rt::Value result = engine::scr_parse_box_json(world.scope, rt::Value(c.text));
    EXPECT_EQ(c.expected, result.string()) << c.text;
    // The text with the inserts stays JSON that reads back.
    EXPECT_TRUE(rt::json::decode_value(result.string()).has_value()) << result.string();
  }
  EXPECT_EQ(rt::Value(5.0), engine::scr_parse_box_json(world.scope, rt::Value(5.0)));
}

}  // namespace
