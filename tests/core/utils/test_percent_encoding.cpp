#include <gtest/gtest.h>

#include <string>

#include "core/utils/percent_encoding.h"

namespace {

TEST(PercentEncoding, AValueKeepsOnlyUnreservedCharacters) {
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
  const std::pair<std::string, std::string> cases[] = {
      {"https://host:8080/a/b?x=1&y=%20#top", "https://host:8080/a/b?x=1&y=%20#top"},
      {"http://h/a b\"<>{}|\\^`", "http://h/a%20b%22%3C%3E%7B%7D%7C%5C%5E%60"},
      {"http://h/\xC3\xA9\r\n", "http://h/%C3%A9%0D%0A"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(core::percent_encode_unsafe(text), encoded) << text;
}

}  // namespace
