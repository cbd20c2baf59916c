/*
 * Escapes text for use in URLs at three levels: a single value, a whole address whose structure
 * must survive, and an address put together from written pieces and inserts. The first two always
 * give a text, while building from pieces can refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/percent_encoding.h"

namespace {

TEST(PercentEncoding, AValueKeepsOnlyUnreservedCharacters) {
  // Escapes are made per byte, so the two bytes of "é" become "%C3%A9". The text with a zero byte
  // needs its length given, or it would end at "a".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d#e?f/g+h%", "a%20b%26c%3Dd%23e%3Ff%2Fg%2Bh%25"},
      {"\xC3\xA9\n", "%C3%A9%0A"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(core::percent_encode(text), encoded) << text;
}

TEST(PercentEncoding, AnAddressKeepsItsDelimitersAndEscapes) {
  // The "%" of "%20" is kept; escaping it again would give "%2520".
  const std::pair<std::string, std::string> cases[] = {
      {"https://host:8080/a/b?x=1&y=%20#top", "https://host:8080/a/b?x=1&y=%20#top"},
      {"http://h/a b\"<>{}|\\^`", "http://h/a%20b%22%3C%3E%7B%7D%7C%5C%5E%60"},
      {"http://h/\xC3\xA9\r\n", "http://h/%C3%A9%0D%0A"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(core::percent_encode_unsafe(text), encoded) << text;
}

// Several inserts: those that give the address come first, and what follows
// a written "/" after them is kept to the path they gave.
TEST(PercentEncoding, AnAddressFromSeveralInserts) {
  using Piece = core::UrlPiece;
  struct Case {
    std::vector<Piece> pieces;
    std::string expected;  // empty: refused
  };
  // `true` marks an insert. In the first case the inserts open the address, so "?x=1" stays a
  // query. After the written "/api/" the "?" of an insert becomes "%3F", and ".." is refused
  // because it would climb out of that path.
  const std::vector<Case> cases = {
      {{{"https://h", true}, {"/v1?x=1", true}}, "https://h/v1?x=1"},
      {{{"https://h/base", true}, {"/api/", false}, {"a b?c", true}}, "https://h/base/api/a%20b%3Fc"},
      {{{"https://h/base", true}, {"/api/", false}, {"../..", true}}, ""},
      {{{"https://h/base", true}, {"/api/", false}, {"x", true}, {"/", false}, {"..", true}}, ""},
      {{{"https://", false}, {"eu", true}, {".", false}, {"west", true}, {".example.com/", false}},
       "https://eu.west.example.com/"},
      {{{"https://api.example.com/", false}, {"a", true}, {"?q=", false}, {"b&c", true}, {"#", false}, {"d#e", true}},
       "https://api.example.com/a?q=b%26c#d%23e"},
      {{{"http://[::1]:", false}, {"8080", true}, {"/x", false}}, "http://[::1]:8080/x"},
  };
  for (const Case& c : cases) {
    const core::Result<std::string> url = core::build_url(c.pieces);
    EXPECT_EQ(url ? url.value() : std::string(), c.expected) << c.expected;
  }
}

}  // namespace
