/*
 * Checks how raw request text is turned into a target, a token, a state and a host, and how
 * percent escapes are undone. A table of requests goes through one small helper into the reader,
 * and a row tells whether a request comes back at all before it tells what is in it. The Host
 * header has a table of its own, followed by direct calls of the check of a host against a port.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/oauth/oauth_request.h"

namespace {

using net::OauthTarget;

// The span covers the whole view by its length, so zero bytes inside the text reach the reader
// too. It only borrows the bytes: the text has to outlive the call.
std::optional<net::OauthRequest> read(std::string_view text) {
  return net::read_oauth_request(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct RequestCase {
  const char* name;
  // A std::string rather than a C string, because one row carries a zero byte in its middle; it is
  // built with the length 27 so that the bytes behind the zero are kept.
  std::string text;
  // False means that the reader gives no value at all, which differs from a request with the
  // target Other: a POST alone gives none, while GET /favicon.ico gives Other.
  bool answered;
  OauthTarget target = OauthTarget::Other;
  const char* token = "";
  const char* state = "";
  bool well_formed = true;
};

TEST(OauthRequest, ReadsThePathAndTheTokenQuery) {
  const RequestCase cases[] = {
      {"token page", "GET /token.html HTTP/1.1\r\nHost: localhost\r\n\r\n", true, OauthTarget::TokenPage},
      {"line end without a version", "GET /token.html\r\n", true, OauthTarget::TokenPage},
      {"token page with a query", "GET /token.html?x=1 HTTP/1.1\r\n", true, OauthTarget::Other},
      {"tab icon", "GET /favicon.ico HTTP/1.1\r\n", true, OauthTarget::Other},
      {"GET found behind other lines", "POST /x\r\nGET /token.html HTTP/1.1\r\n", true, OauthTarget::TokenPage},
      {"no GET", "POST /token.html HTTP/1.1\r\n", false},
      {"nothing", "", false},
      {"path without an end, as in a split request", "GET /token.html", false},
      {"bare line feed is no end", "GET /token.html\n", false},
      {"blank right behind GET", "GET  HTTP/1.1\r\n", true, OauthTarget::Other},
      {"cut at a zero byte", std::string("GET /tok\0en.html HTTP/1.1\r\n", 27), false},
      {"longer than a request may be", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n", false},
      {"token then more", "GET /sendtoken.html?access_token=abc&scope=x HTTP/1.1\r\n", true, OauthTarget::SendToken,
       "abc"},
      {"token behind another key", "GET /sendtoken.html?token_type=bearer&access_token=abc&state=s1 HTTP/1.1\r\n",
       true, OauthTarget::SendToken, "abc", "s1"},
      {"token at the end", "GET /sendtoken.html?access_token=abc HTTP/1.1\r\n", true, OauthTarget::SendToken, "abc"},
      {"percent escapes", "GET /sendtoken.html?access_%74oken=a%62c&state=%7e%7E HTTP/1.1\r\n", true,
       OauthTarget::SendToken, "abc", "~~"},
      {"no token key", "GET /sendtoken.html?scope=x&state=s HTTP/1.1\r\n", true, OauthTarget::Other},
      {"key only as part of another", "GET /sendtoken.html?xaccess_token=abc HTTP/1.1\r\n", true,
       OauthTarget::Other},
      {"broken escape", "GET /sendtoken.html?access_token=abc&state=%G1 HTTP/1.1\r\n", true, OauthTarget::SendToken,
       "abc", "", false},
      {"escape cut short", "GET /sendtoken.html?access_token=abc%4 HTTP/1.1\r\n", true, OauthTarget::SendToken, "",
       "", false},
      {"token given twice", "GET /sendtoken.html?access_token=abc&access_token=def HTTP/1.1\r\n", true,
       OauthTarget::SendToken, "def", "", false},
      {"state given twice", "GET /sendtoken.html?access_token=abc&state=a&state=b HTTP/1.1\r\n", true,
       OauthTarget::SendToken, "abc", "b", false},
      {"empty token", "GET /sendtoken.html?access_token=&state=s HTTP/1.1\r\n", true, OauthTarget::SendToken, "",
       "s", false},
      {"line break inside the token", "GET /sendtoken.html?access_token=a%0D%0AX:%20b HTTP/1.1\r\n", true,
       OauthTarget::SendToken, "a\r\nX: b", "", false},
      {"token too long", "GET /sendtoken.html?access_token=" + std::string(513, 't') + " HTTP/1.1\r\n", true,
       OauthTarget::SendToken, "", "", false},
      {"too many parameters", "GET /sendtoken.html?access_token=abc" + [] {
         // Adds &p0=1 to &p63=1 behind the token, 65 parameters in all. The row expects the token
         // read before them to stay, while the query counts as not well formed.
         std::string more;
         for (int i = 0; i < 64; ++i) more += "&p" + std::to_string(i) + "=1";
         return more;
       }() + " HTTP/1.1\r\n",
       true, OauthTarget::SendToken, "abc", "", false},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto request = read(c.text);
    ASSERT_EQ(request.has_value(), c.answered);
    if (!request) continue;
    EXPECT_EQ(request->target, c.target);
    if (c.target != OauthTarget::SendToken) continue;
    EXPECT_EQ(request->query.well_formed, c.well_formed);
    // A malformed query with an empty expected token leaves the token unchecked, as for the one of
    // 513 characters; with a token in the row, such as def for a key given twice, it is compared
    // even then.
    if (c.well_formed || std::string_view(c.token).size() > 0) {
      EXPECT_EQ(request->query.token, c.token);
    }
    EXPECT_EQ(request->query.state, c.state);
  }
}

TEST(OauthRequest, TheHostHeaderIsReadFromTheHeadOnly) {
  const struct {
    const char* name;
    std::string text;
    // No value is expected both when Host is missing and when it comes twice: neither of two hosts
    // is picked.
    std::optional<std::string> host;
  } cases[] = {
      {"one Host", "GET /token.html HTTP/1.1\r\nHost: localhost:29521\r\n\r\n", "localhost:29521"},
      {"any letter case, spaces around", "GET /token.html HTTP/1.1\r\nAccept: */*\r\nhOST: \t127.0.0.1:29521 \r\n\r\n",
       "127.0.0.1:29521"},
      {"none", "GET /token.html HTTP/1.1\r\nAccept: */*\r\n\r\n", std::nullopt},
      {"two", "GET /token.html HTTP/1.1\r\nHost: localhost:29521\r\nHost: evil.example:29521\r\n\r\n",
       std::nullopt},
      {"after the head is body", "GET /token.html HTTP/1.1\r\n\r\nHost: localhost:29521\r\n", std::nullopt},
      {"not the request line", "GET /Host:x HTTP/1.1\r\n\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto request = read(c.text);
    ASSERT_TRUE(request) << c.name;
    EXPECT_EQ(request->host, c.host) << c.name;
  }
  EXPECT_TRUE(net::oauth_host_is_ours(std::string("localhost:29521"), 29521));
  EXPECT_TRUE(net::oauth_host_is_ours(std::string("[::1]:29521"), 29521));
  // Name and port both have to match: the right name with port 29522 is refused, as are an empty
  // name in front of the right port and a request without a host.
  EXPECT_FALSE(net::oauth_host_is_ours(std::string("localhost:29521"), 29522));
  EXPECT_FALSE(net::oauth_host_is_ours(std::string("evil.example:29521"), 29521));
  EXPECT_FALSE(net::oauth_host_is_ours(std::string(":29521"), 29521));
  EXPECT_FALSE(net::oauth_host_is_ours(std::nullopt, 29521));
}

TEST(OauthRequest, PercentDecoding) {
  EXPECT_EQ(net::percent_decode("a%2Fb%2f"), "a/b/");
  // A plus sign stays a plus sign here and does not become a blank, and %25 gives one percent sign
  // that is not decoded again.
  EXPECT_EQ(net::percent_decode("100%25+1"), "100%+1");
  EXPECT_EQ(net::percent_decode(""), "");
  // An escape needs two hex digits behind the percent sign; %-1 makes sure that a sign is not
  // taken for part of a number.
  for (const char* broken : {"%", "%4", "a%", "%zz", "%-1"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(net::percent_decode(broken).has_value());
  }
}

}  // namespace
