// HTTP Request with texts inserted into its URL: an insert stays in the part
// of the address it stands in.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command_world.h"

namespace http_commands_test {
namespace {

struct SentRequests : engine::RunNetwork {
  std::vector<std::string> urls;
  std::int64_t http_request(const std::string&, const std::string& url, std::vector<std::pair<std::string, std::string>>,
                            const std::string&, rt::Handle) override {
    urls.push_back(url);
    return static_cast<std::int64_t>(urls.size());
  }
  std::int64_t send_udp(const std::string&, int, rt::Handle, std::int64_t) override { return -1; }
};

struct UrlCase {
  std::string url;       // "b0" as the user wrote it; /$v$/ inserts the variable v
  std::string v;
  std::string expected;  // empty: not sent
};

// Each URL in a fresh world: the one address sent, or an alert and none.
void expect_urls(const std::vector<UrlCase>& cases) {
  for (const UrlCase& c : cases) {
    commands_test::CommandWorld world;
    SentRequests network;
    world.services.network = &network;
    world.maps.set(world.run.local_variable, "v", c.v);
    (void)world.run_command(model::CommandType::HttpRequest, {{"b0", c.url}, {"b1", "GET"}, {"b4", "reply"}});
    if (c.expected.empty()) {
      EXPECT_TRUE(network.urls.empty()) << c.url << " with " << c.v << " sent " << network.urls.front();
      EXPECT_EQ(world.alerts.texts.size(), 1u) << c.url << " with " << c.v;
    } else {
      EXPECT_EQ(network.urls, std::vector<std::string>{c.expected}) << c.url << " with " << c.v;
      EXPECT_TRUE(world.alerts.texts.empty()) << c.url << " with " << c.v;
    }
  }
}

TEST(HttpRequestUrl, AnInsertInThePathAddsNoQueryOrFragmentAndCannotClimb) {
  expect_urls({
      {"https://api.example.com/users//$v$/?key=abc", "x?key=EVIL&", "https://api.example.com/users/x%3Fkey=EVIL&?key=abc"},
      {"https://api.example.com/users//$v$/?key=abc", "x#", "https://api.example.com/users/x%23?key=abc"},
      {"https://api.example.com/users//$v$/", "Ann Lee", "https://api.example.com/users/Ann%20Lee"},
      {"https://api.example.com/users//$v$//posts", "12345", "https://api.example.com/users/12345/posts"},
      {"https://api.example.com/files//$v$/", "a/b/c.txt", "https://api.example.com/files/a/b/c.txt"},
      {"https://api.example.com/files//$v$/", "...", "https://api.example.com/files/..."},
      {"https://api.example.com/files//$v$/", "..x", "https://api.example.com/files/..x"},
      {"https://api.example.com/files//$v$/", "%2e%2e%2fadmin", "https://api.example.com/files/%252e%252e%252fadmin"},
      {"https://api.example.com/files//$v$/", "a;b\\c", "https://api.example.com/files/a%3Bb%5Cc"},
      {"https://api.example.com/files//$v$/", "../admin/delete", ""},
      {"https://api.example.com/files//$v$/", "..", ""},
      {"https://api.example.com/files//$v$/", "a/./b", ""},
      {"https://api.example.com/files//$v$/", "..\\admin", ""},
      {"https://api.example.com/files/v/$v$/", "1/../../admin", ""},
      {"https://api.example.com/files/./$v$/", ".", ""},
      {"https://api.example.com/files/../$v$/", "x", "https://api.example.com/files/..x"},
  });
}

TEST(HttpRequestUrl, AnInsertAfterTheQueryOrFragmentIsOneValue) {
  expect_urls({
      {"https://h/search?q=/$v$/&page=2", "a&b=c#d", "https://h/search?q=a%26b%3Dc%23d&page=2"},
      {"https://h/page#/$v$/", "a b&c/d", "https://h/page#a%20b%26c%2Fd"},
  });
}

TEST(HttpRequestUrl, AnInsertCannotChangeAHostTheWrittenTextGives) {
  expect_urls({
      {"https:///$v$/.example.com/x", "eu.west-1", "https://eu.west-1.example.com/x"},
      {"https:///$v$/.example.com/x", "evil.com/", ""},
      {"https:///$v$/.example.com/x", "evil.com#", ""},
      {"https:///$v$/.example.com/x", "evil.com?", ""},
      {"https:///$v$/.example.com/x", "evil.com@", ""},
      {"https:///$v$/.example.com/x", "evil.com:1", ""},
      {"https:///$v$/.example.com/x", "evil%2Ecom", ""},
      {"https://api.example.com/$v$/", "/v1/users", "https://api.example.com/v1/users"},
      {"https://api.example.com/$v$//more", "", "https://api.example.com/more"},
      {"https://api.example.com/$v$/", ".evil.com", ""},
      {"https://api.example.com/$v$/", "@evil.com", ""},
      {"https://api.example.com/$v$/", ":8443", ""},
      {"https://api.example.com/$v$/", "evil/", ""},
      {"https://api.example.com/$v$/", "/../admin", ""},
      {"https://api.example.com/$v$/", "/x?key=EVIL", "https://api.example.com/x%3Fkey=EVIL"},
      {"http://192.168.1./$v$/:8080/api", "5", "http://192.168.1.5:8080/api"},
      {"http://192.168.1./$v$/:8080/api", "5.evil.com", ""},
      {"http://localhost:/$v$//api", "8080", "http://localhost:8080/api"},
      {"http://localhost:/$v$//api", "80@evil.com", ""},
      {"https://bot:/$v$/@api.example.com/", "p@ss/w:rd#", "https://bot:p%40ss%2Fw%3Ard%23@api.example.com/"},
  });
}

// The template lets a variable give the address: only what may never stand
// in a URL is escaped, as the address is the user's own choice.
TEST(HttpRequestUrl, AnInsertThatGivesTheAddressKeepsItsDelimiters) {
  expect_urls({
      {"/$v$/", "https://example.com/a/../b?x=1#y", "https://example.com/a/../b?x=1#y"},
      {"/$v$/", "http://h/a b", "http://h/a%20b"},
      {"/$v$//api", "https://h:8080/base", "https://h:8080/base/api"},
      {"http:///$v$/:8080/api", "192.168.1.5", "http://192.168.1.5:8080/api"},
      {"https:///$v$//api", "user@h.example.com", "https://user@h.example.com/api"},
      {"http/$v$/://example.com/", "s", "https://example.com/"},
  });
}

}  // namespace
}  // namespace http_commands_test
