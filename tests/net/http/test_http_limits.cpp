// The bounds the outside services' requests go out with, through the
// program's HTTP requests on loopback: a reply that inflates past its kind's
// size, and a redirect of a request that carries a secret.
#include <gtest/gtest.h>

#include <string>

#include "http_world.h"
#include "net/http/http_requests.h"
#include "peers/loopback_peers.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"

namespace http_tests {
namespace {

using test_peers::PeerReply;
using test_peers::PeerRequest;

class HttpLimitsTest : public HttpWorld {
 protected:
  HttpLimitsTest() {
    router->set_handler("Token Info", [this](const net::HttpReply& reply) {
      if (reply.final) bodies.push_back(runtime.maps().find(reply.reply, rt::http_key::kResult).to_text());
    });
  }
  void demand(std::int64_t id) {
    const rt::Handle map = runtime.maps().create();
    runtime.maps().set(map, "type", "Token Info");
    runtime.maps().set_map(network.http_demands, static_cast<double>(id), map);
  }
  std::vector<std::string> bodies;
};

TEST_F(HttpLimitsTest, ATokenReplyThatInflatesPastItsSizeIsNotTaken) {
  // Megabytes of empty objects in a few kilobytes of gzip.
  std::string page = R"({"data":[{})";
  while (page.size() < (std::size_t{8} << 20)) page += ",{}";
  page += "]}";
  const std::string bomb = test_peers::gzipped(page);
  test_peers::HttpPeer host([&bomb](const PeerRequest& request) {
    if (request.target == "/small") return PeerReply{200, {}, R"({"client_id":"c"})", 0};
    return PeerReply{200, {{"Content-Encoding", "gzip"}}, bomb, 0};
  });
  const net::HttpLimits token{net::kMaxTokenReply, net::kServiceTimeoutMs, true};
  demand(network.http->request_within(token, "GET", host.url("/validate"), {{"Authorization", "OAuth t"}}, ""));
  ASSERT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_TRUE(bodies.empty());
  EXPECT_EQ(alerts.texts, std::vector<std::string>{core::src_lan_message(core, "generalAlerts", "fetchFailed")});

  demand(network.http->request_within(token, "GET", host.url("/small"), {}, ""));
  ASSERT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_EQ(bodies, std::vector<std::string>{R"({"client_id":"c"})"});
}

TEST_F(HttpLimitsTest, ARequestCarryingASecretFollowsNoRedirectToAnotherHost) {
  test_peers::HttpPeer other([](const PeerRequest&) { return PeerReply{200, {}, R"({"access_token":"x"})", 0}; });
  // Another name of this machine, or the same name on another port.
  for (const std::string& elsewhere :
       {"http://localhost:" + std::to_string(other.port()) + "/token", other.url("/token")}) {
    SCOPED_TRACE(elsewhere);
    test_peers::HttpPeer service(
        [&elsewhere](const PeerRequest&) { return PeerReply{302, {{"Location", elsewhere}}, "", 0}; });
    const net::HttpLimits secret{net::kMaxTokenReply, net::kServiceTimeoutMs, true};
    demand(network.http->request_within(secret, "GET", service.url("/main/accesstoken"),
                                        {{"X-API-Key", "key"}, {"Token", "signature"}}, ""));
    ASSERT_TRUE(frames_until([&] { return demands_settled(); }));
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(bodies.empty() || bodies[0].empty());
  }
}

TEST_F(HttpLimitsTest, AServiceCallEndsAtItsTimeLimit) {
  // A host that takes the request and never answers.
  test_peers::HttpPeer stalled([](const PeerRequest&) { return PeerReply{200, {}, "{}", 600000}; });
  net::HttpLimits limits{net::kMaxTokenReply, net::kServiceTimeoutMs, true};
  // The services' own limit, shortened so the test need not wait for it.
  limits.timeout_ms = 300;
  demand(network.http->request_within(limits, "GET", stalled.url("/validate"), {}, ""));
  ASSERT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_EQ(stalled.requests().size(), 1u);
  EXPECT_TRUE(bodies.empty());
  EXPECT_EQ(alerts.texts, std::vector<std::string>{core::src_lan_message(core, "generalAlerts", "fetchFailed")});
}

}  // namespace
}  // namespace http_tests
