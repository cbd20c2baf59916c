#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "net/oauth/oauth_pages.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/loopback_listeners.h"
#include "support/network_watcher.h"
#include "support/recording_services.h"

namespace {

using net::OauthPage;

// Connection records whose sends and closes reach the real sockets.
class LoopbackConnections final : public net::ConnectionRecords {
 public:
  using ConnectionRecords::ConnectionRecords;
  void send_raw(double socket, rt::Handle buffer, std::size_t length, bool /*as_text*/) override {
    runtime().sockets().send(static_cast<rt::SocketId>(socket), buffer, static_cast<std::int64_t>(length));
  }
  void scr_close_socket(double socket, bool no_reconnect) override {
    ConnectionRecords::scr_close_socket(socket, no_reconnect);
    runtime().sockets().destroy(static_cast<rt::SocketId>(socket));
  }
};

// The least of the network router and of the begin step: page clients get
// their record and their bytes go to the page server; due closes run.
class Router final : public rt::Instance, public core::TimerActions {
 public:
  Router(net::Connections& connections, net::OauthPages& pages, core::TimerQueue& timers)
      : connections_(connections), pages_(pages), timers_(timers) {}

  std::int64_t last_request_ms = -1;

  void run_timer_action(core::TimerAction kind, core::TimerArguments& arguments) override {
    if (kind == core::TimerAction::CloseSocket) connections_.scr_close_socket(arguments.a2.real(), true);
  }

 protected:
  void on_begin_step() override { timers_.drain(*this); }
  void on_async_network(rt::Handle map) override {
    auto& maps = runtime().maps();
    const auto type = static_cast<rt::NetworkEvent>(maps.find(map, rt::net_key::kType).real());
    const double id = maps.find(map, rt::net_key::kId).real();
    if (type == rt::NetworkEvent::Accept && id == pages_.server_socket()) {
      const double socket = maps.find(map, rt::net_key::kSocket).real();
      connections_.add_record(socket, net::ConnectionKind::OauthPage);
      pages_.accepted(socket);
    } else if (type == rt::NetworkEvent::Disconnect) {
      const double socket = maps.find(map, rt::net_key::kSocket).real();
      if (connections_.record(socket) != rt::kNoHandle) connections_.scr_close_socket(socket, false);
    } else if (type == rt::NetworkEvent::Data && connections_.record(id) != rt::kNoHandle) {
      const auto buffer = static_cast<rt::Handle>(maps.find(map, rt::net_key::kBuffer).real());
      const auto size = static_cast<std::size_t>(maps.find(map, rt::net_key::kSize).real());
      last_request_ms = timers_.current_time();
      pages_.receive(id, runtime().buffers().bytes(buffer).first(size));
    }
  }

 private:
  net::Connections& connections_;
  net::OauthPages& pages_;
  core::TimerQueue& timers_;
};

constexpr std::string_view kAuthorize =
    "https://id.twitch.tv/oauth2/authorize?client_id=abc&redirect_uri=http://localhost:29521/token.html"
    "&response_type=token&scope=chat:read";

class OauthPagesTest : public net_tests::NetworkTest {
 protected:
  OauthPagesTest() {
    core_.kv_lan_default = core::src_lan_default();
    router_ = &runtime_.instances().create<Router>(connections_, pages_, timers_);
  }

  rt::ManualClock& clock() { return static_cast<rt::ManualClock&>(runtime_.instances().clock()); }
  bool gone(rt::SocketId client) const { return watcher_->count(rt::NetworkEvent::Disconnect, client) > 0; }

  rt::SocketId connect() {
    const rt::SocketId client = sockets().connect_tcp("127.0.0.1", pages_.port());
    EXPECT_NE(client, rt::kNoSocket) << sockets().last_error();
    return client;
  }
  // What the server answered: head and page, once the head's length is in.
  std::string answer_of(rt::SocketId client) {
    frames_until([&] {
      const std::string got = watcher_->data_of(client);
      const std::size_t head_end = got.find("\r\n\r\n");
      if (head_end == std::string::npos) return false;
      const std::size_t length_at = got.find("Content-Length: ");
      const std::size_t length = std::stoul(got.substr(length_at + 16));
      return got.size() >= head_end + 4 + length;
    });
    return watcher_->data_of(client);
  }
  // One request on a fresh connection and its answer.
  std::string exchange(std::string_view request) {
    const rt::SocketId client = connect();
    send_text(client, request);
    return answer_of(client);
  }
  std::string expected(OauthPage page) {
    const std::string text = net::oauth_page(page, pages_.port());
    return net::oauth_reply_head(text.size()) + text;
  }
  // The Host line a browser sends for the page.
  std::string host_line(std::string_view name = "localhost") {
    return "Host: " + std::string(name) + ":" + std::to_string(pages_.port()) + "\r\n";
  }
  std::string token_request(std::string_view state, std::string_view host = "localhost") {
    return "GET /sendtoken.html?access_token=tok3n&scope=chat%3Aread&state=" + std::string(state) +
           "&token_type=bearer HTTP/1.1\r\n" + host_line(host) + "\r\n";
  }

  Router* router_ = nullptr;
  core::CoreState core_;
  test_support::RecordingAlerts alerts_;
  core::TimerQueue timers_{runtime_, core_.dev_log};
  LoopbackConnections connections_{runtime_};
  std::vector<std::string> tokens_;
  net::OauthPages pages_{{runtime_, core_, alerts_, timers_, connections_},
                         [this](const std::string& token) { tokens_.push_back(token); }};
};

TEST(OauthPageTexts, AreTheProgramsPagesByteForByte) {
  const std::string token_page = net::oauth_page(OauthPage::TokenPage);
  EXPECT_EQ(token_page.size(), 746u);
  EXPECT_EQ(net::oauth_page(OauthPage::SavedPage).size(), 319u);
  EXPECT_EQ(net::oauth_page(OauthPage::NotFoundPage).size(), 230u);
  EXPECT_NE(token_page.find("\r\nthis.document.location.href = \"http://localhost:29521/sendtoken.html?\"+str\r\n"),
            std::string::npos);
  EXPECT_NE(token_page.find("<title>DRUVO access token grab</title>"), std::string::npos);
  EXPECT_TRUE(net::oauth_page(OauthPage::SavedPage)
                  .ends_with("<p id=\"state\">Twitch token successfully saved, you can return to DRUVO Core "
                             "now.</p>\r\n    </body>\r\n</html>"));
  EXPECT_EQ(net::oauth_reply_head(746),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 746\r\n"
            "Last-Modified: Mon, 10 Feb 2020 05:12:26 GMT\r\nConnection: Keep-Alive\r\n"
            "Keep-Alive: timeout=150000, max=10\r\n\r\n");
}

TEST_F(OauthPagesTest, ServesTheTokenPageAndClosesOneSecondLater) {
  ASSERT_TRUE(pages_.open(0)) << runtime_.sockets().last_error();
  const rt::SocketId client = connect();
  send_text(client, "GET /token.html\r\n" + host_line() + "\r\n");
  EXPECT_EQ(answer_of(client), expected(OauthPage::TokenPage));
  EXPECT_EQ(alerts_.texts, std::vector<std::string>{"Token delivery underway."});

  // Frames move the clock on, so the close is checked by its due time; the
  // idle close of the connection comes later.
  ASSERT_EQ(timers_.pending(), 2u);
  EXPECT_EQ(runtime_.priority_queues().min_priority(timers_.timer_action_list()).real(),
            static_cast<double>(router_->last_request_ms + 1000));
  EXPECT_FALSE(gone(client));
  clock().advance_ms(1000);
  EXPECT_TRUE(frames_until([&] { return gone(client); }));
  EXPECT_EQ(connections_.record(client), rt::kNoHandle);
}

// A local program that holds every place does not keep the browser out:
// the browser waits in the queue and is served once the idle ones go.
TEST_F(OauthPagesTest, ClientsThatAskNothingMakeWayForTheBrowser) {
  ASSERT_TRUE(pages_.open(0));
  std::vector<rt::SocketId> idle;
  for (int i = 0; i < net::kOauthPageMaxClients; ++i) idle.push_back(connect());
  // One sends half a request, which is no request either.
  send_text(idle.back(), "GET /token.html");
  ASSERT_TRUE(frames_until([&] {
    return runtime_.maps().size(connections_.connection_list()) == static_cast<std::size_t>(net::kOauthPageMaxClients);
  }));
  const rt::SocketId browser = connect();
  send_text(browser, "GET /token.html HTTP/1.1\r\n" + host_line() + "\r\n");
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_FALSE(gone(browser));
  EXPECT_EQ(watcher_->data_of(browser), "");

  // Well within two seconds the places held for nothing are given back.
  EXPECT_LE(net::kOauthPageIdleTimeoutMs, 2000);
  clock().advance_ms(net::kOauthPageIdleTimeoutMs);
  EXPECT_TRUE(frames_until([&] { return std::ranges::all_of(idle, [&](rt::SocketId client) { return gone(client); }); }));
  EXPECT_EQ(answer_of(browser), expected(OauthPage::TokenPage));
}

TEST_F(OauthPagesTest, AnyOtherPathGetsTheNotFoundPageAndNoGetNoAnswer) {
  ASSERT_TRUE(pages_.open(0));
  EXPECT_EQ(exchange("GET /favicon.ico HTTP/1.1\r\n\r\n"), expected(OauthPage::NotFoundPage));
  EXPECT_EQ(exchange("GET /token.html?x=1 HTTP/1.1\r\n\r\n"), expected(OauthPage::NotFoundPage));
  EXPECT_EQ(exchange("GET /sendtoken.html?scope=x HTTP/1.1\r\n\r\n"), expected(OauthPage::NotFoundPage));
  const std::size_t scheduled = timers_.pending();

  // A chunk without "GET " is no request: only the one behind it is answered
  // and schedules a close (besides the idle close of every connection).
  const rt::SocketId client = connect();
  send_text(client, "POST /token.html HTTP/1.1\r\n\r\n");
  send_text(client, "GET /favicon.ico HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer_of(client), expected(OauthPage::NotFoundPage));
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(watcher_->data_of(client), expected(OauthPage::NotFoundPage));
  EXPECT_EQ(timers_.pending(), scheduled + 2);
  EXPECT_TRUE(tokens_.empty());
}

TEST_F(OauthPagesTest, HandsOverTheTokenOfThePendingLinkOnce) {
  ASSERT_TRUE(pages_.open(0));
  const net::OauthLink link = pages_.begin_link(kAuthorize);
  EXPECT_EQ(link.state.size(), 32u);
  EXPECT_EQ(link.address, std::string(kAuthorize) + "&state=" + link.state);
  EXPECT_TRUE(pages_.link_pending());

  EXPECT_EQ(exchange(token_request(link.state)), expected(OauthPage::SavedPage));
  EXPECT_EQ(tokens_, std::vector<std::string>{"tok3n"});
  EXPECT_EQ(alerts_.texts, std::vector<std::string>{"Received Twitch Token, fetching token info!"});
  EXPECT_FALSE(pages_.link_pending());

  // The same request again finds its link used up, and is told so.
  EXPECT_EQ(exchange(token_request(link.state)), expected(OauthPage::StaleLinkPage));
  EXPECT_EQ(tokens_.size(), 1u);
}

// The window gives every address it shows, copies or opens a state of its
// own: any of them brings one token, and the next account needs a new one.
TEST_F(OauthPagesTest, OnlyThisMachinesNamesWithThePortAreServed) {
  ASSERT_TRUE(pages_.open(0));
  const std::string port = std::to_string(pages_.port());
  for (const std::string name : {"localhost", "LocalHost", "127.0.0.1", "[::1]"}) {
    EXPECT_EQ(exchange("GET /token.html HTTP/1.1\r\nHost: " + name + ":" + port + "\r\n\r\n"),
              expected(OauthPage::TokenPage))
        << name;
  }
  const std::size_t alerts = alerts_.texts.size();
  // A page the browser was made to send here by another name (DNS
  // rebinding) gets neither the token page nor its alert, nor a delivery
  // with the right state.
  const std::string refused[] = {
      "Host: evil.example:" + port + "\r\n",
      "Host: localhost\r\n",
      "Host: localhost:1" + port + "\r\n",
      "Host: localhost.evil.example:" + port + "\r\n",
      "Host: 127.0.0.2:" + port + "\r\n",
      "Host: localhost:" + port + "\r\nHost: evil.example:" + port + "\r\n",
      "",
  };
  for (const std::string& host : refused) {
    EXPECT_EQ(exchange("GET /token.html HTTP/1.1\r\n" + host + "\r\n"), expected(OauthPage::NotFoundPage)) << host;
  }
  const net::OauthLink link = pages_.begin_link(kAuthorize);
  EXPECT_EQ(exchange(token_request(link.state, "evil.example")), expected(OauthPage::NotFoundPage));
  EXPECT_EQ(alerts_.texts.size(), alerts);
  EXPECT_TRUE(tokens_.empty());
  EXPECT_TRUE(pages_.link_pending());
  EXPECT_EQ(exchange(token_request(link.state)), expected(OauthPage::SavedPage));
}

TEST_F(OauthPagesTest, EveryStateGivenOutIsGoodUntilATokenComes) {
  ASSERT_TRUE(pages_.open(0));
  const std::string shown = pages_.begin_link(kAuthorize).state;
  const std::string copied = pages_.begin_link(kAuthorize).state;
  const std::string opened = pages_.begin_link(kAuthorize).state;
  EXPECT_NE(shown, copied);
  EXPECT_NE(copied, opened);
  EXPECT_EQ(exchange(token_request(copied)), expected(OauthPage::SavedPage));
  // Used up with the token: the browser is told the link is out of date.
  EXPECT_EQ(exchange(token_request(shown)), expected(OauthPage::StaleLinkPage));
  EXPECT_EQ(exchange(token_request(opened)), expected(OauthPage::StaleLinkPage));
  EXPECT_EQ(tokens_.size(), 1u);

  const std::string next = pages_.begin_link(kAuthorize).state;
  EXPECT_EQ(exchange(token_request(next)), expected(OauthPage::SavedPage));
  EXPECT_EQ(tokens_.size(), 2u);

  // Only so many are kept: the oldest goes.
  const std::string oldest = pages_.begin_link(kAuthorize).state;
  for (std::size_t i = 0; i < net::kOauthPendingLinks; ++i) pages_.begin_link(kAuthorize);
  EXPECT_EQ(exchange(token_request(oldest)), expected(OauthPage::StaleLinkPage));
  EXPECT_EQ(tokens_.size(), 2u);
}

TEST_F(OauthPagesTest, RefusesATokenWithoutItsLink) {
  ASSERT_TRUE(pages_.open(0));
  const std::string state = pages_.begin_link(kAuthorize).state;
  std::string wrong = state;
  wrong.back() = wrong.back() == '0' ? '1' : '0';

  int stale_told = 0;
  pages_.set_stale_link_receiver([&] { ++stale_told; });

  // A state shaped like ours that no pending link holds is a link out of
  // date (the window was opened again meanwhile): the browser and the window
  // are told. Anything else is nothing of ours.
  struct Refusal {
    const char* name;
    std::string request;
    OauthPage page;
  };
  const Refusal refusals[] = {
      {"no state", "GET /sendtoken.html?access_token=tok3n HTTP/1.1\r\n\r\n", OauthPage::NotFoundPage},
      {"empty state", token_request(""), OauthPage::NotFoundPage},
      {"wrong state", token_request(wrong), OauthPage::StaleLinkPage},
      {"state as a prefix", token_request(state.substr(0, 16)), OauthPage::NotFoundPage},
      {"state in capitals", token_request("0123456789ABCDEF0123456789ABCDEF"), OauthPage::NotFoundPage},
      {"token given twice", "GET /sendtoken.html?access_token=a&access_token=b&state=" + state + " HTTP/1.1\r\n\r\n",
       OauthPage::NotFoundPage},
      {"broken escape", "GET /sendtoken.html?access_token=t%zz&state=" + state + " HTTP/1.1\r\n\r\n",
       OauthPage::NotFoundPage},
      {"header in the token", "GET /sendtoken.html?access_token=t%0D%0AX:1&state=" + state + " HTTP/1.1\r\n\r\n",
       OauthPage::NotFoundPage},
  };
  int stale_pages = 0;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(exchange(refusal.request), expected(refusal.page));
    stale_pages += refusal.page == OauthPage::StaleLinkPage;
  }
  EXPECT_EQ(stale_told, stale_pages);
  EXPECT_TRUE(tokens_.empty());
  EXPECT_TRUE(alerts_.texts.empty());
  // None of them used the link up.
  EXPECT_TRUE(pages_.link_pending());

  pages_.cancel_link();
  EXPECT_EQ(exchange(token_request(state)), expected(OauthPage::StaleLinkPage));
  EXPECT_TRUE(tokens_.empty());
  EXPECT_EQ(stale_told, stale_pages + 1);
}

TEST_F(OauthPagesTest, NoLinkNoToken) {
  ASSERT_TRUE(pages_.open(0));
  EXPECT_EQ(exchange(token_request("0123456789abcdef0123456789abcdef")), expected(OauthPage::StaleLinkPage));
  EXPECT_EQ(exchange(token_request("")), expected(OauthPage::NotFoundPage));
  EXPECT_TRUE(tokens_.empty());
}

// The listening sockets of the kernel's table (/proc/net/tcp or tcp6) on
// the port, as their local addresses in the table's hexadecimal form.
std::vector<std::string> listeners_on(const char* table, int port) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);
  std::vector<std::string> found;
  char port_hex[8];
  std::snprintf(port_hex, sizeof port_hex, "%04X", port);
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const std::size_t colon = local.rfind(':');
    if (state == "0A" && local.substr(colon + 1) == port_hex) found.push_back(local.substr(0, colon));
  }
  return found;
}

TEST_F(OauthPagesTest, ListensOnBothLoopbacksOnlyAndClosesEverything) {
  ASSERT_TRUE(pages_.open(0));
  ASSERT_GT(pages_.port(), 0);
  EXPECT_EQ(listeners_on("/proc/net/tcp", pages_.port()), std::vector<std::string>{"0100007F"});
  if (test_support::ipv6_loopback_available())
    EXPECT_EQ(listeners_on("/proc/net/tcp6", pages_.port()),
              std::vector<std::string>{"00000000000000000000000001000000"});
  else
    EXPECT_TRUE(listeners_on("/proc/net/tcp6", pages_.port()).empty());

  // A client still waiting goes with the server.
  pages_.begin_link(kAuthorize);
  const rt::SocketId client = connect();
  ASSERT_TRUE(frames_until([&] { return runtime_.maps().size(connections_.connection_list()) == 1; }));
  const int port = pages_.port();
  pages_.close();
  EXPECT_FALSE(pages_.is_open());
  EXPECT_FALSE(pages_.link_pending());
  EXPECT_EQ(runtime_.maps().size(connections_.connection_list()), 0u);
  EXPECT_TRUE(frames_until([&] { return gone(client); }));
  EXPECT_TRUE(listeners_on("/proc/net/tcp", port).empty());
  EXPECT_TRUE(listeners_on("/proc/net/tcp6", port).empty());
}

// A browser may send "localhost" to ::1: a program listening there would
// get the token, so the page does not open beside it.
TEST_F(OauthPagesTest, AnotherListenerOnTheIpv6LoopbackKeepsThePageShut) {
  if (!test_support::ipv6_loopback_available())
    GTEST_SKIP() << "this machine has no IPv6 loopback (::1): nobody can listen there";
  test_support::Ipv6Squatter squatter;
  ASSERT_TRUE(squatter.held());
  const int port = squatter.port();
  const auto opened = pages_.open(port);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.failure().reason.find("[::1]:" + std::to_string(port)), std::string::npos)
      << opened.failure().reason;
  EXPECT_FALSE(pages_.is_open());
  EXPECT_TRUE(listeners_on("/proc/net/tcp", port).empty());

  // Once it has gone, both are held, and a browser's "localhost" reaches
  // the page whichever address it picks.
  squatter.release();
  ASSERT_TRUE(pages_.open(port));
  for (const rt::SocketId client : {sockets().connect_tcp("::1", pages_.port()), connect()}) {
    ASSERT_NE(client, rt::kNoSocket);
    send_text(client, "GET /token.html HTTP/1.1\r\n" + host_line() + "\r\n");
    EXPECT_EQ(answer_of(client), expected(OauthPage::TokenPage));
  }
}

TEST_F(OauthPagesTest, APortInUseIsReported) {
  ASSERT_TRUE(pages_.open(0));
  net::OauthPages second({runtime_, core_, alerts_, timers_, connections_}, {});
  const auto opened = second.open(pages_.port());
  ASSERT_FALSE(opened);
  EXPECT_FALSE(opened.failure().reason.empty());
  EXPECT_FALSE(second.is_open());
}

}  // namespace
