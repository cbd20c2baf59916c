/*
 * Runs the socket service's secure WebSocket connects against a TLS peer on loopback, covering a
 * talk that works and connects that must be refused. The suite holds one certificate: the peer is
 * built on it, and each test decides through set_trusted_certificates whether the client accepts
 * it. A blocking connect answers through the returned id and last_error, a non-blocking one
 * through a ConnectResult event, so the test then runs frames until the fixture's watcher has
 * recorded it.
 */
#include "peers/loopback_peers.h"
#include "support/network_watcher.h"
#include "support/tcp_options.h"

using rt::NetworkEvent;
using net_tests::NetworkTest;

namespace {

class SecureWebSocketTest : public NetworkTest {
 protected:
  // Shared by the whole suite: made once before the first test and freed after the last, so it may
  // only be used in between.
  static void SetUpTestSuite() { certificate_ = new test_peers::TestCertificate(); }
  static void TearDownTestSuite() {
    delete certificate_;
    certificate_ = nullptr;
  }
  static test_peers::TestCertificate* certificate_;
};
test_peers::TestCertificate* SecureWebSocketTest::certificate_ = nullptr;

}  // namespace

TEST_F(SecureWebSocketTest, ATrustedPeerTalksInTextMessages) {
  auto owned_peer = std::make_unique<test_peers::SecureWebSocketPeer>(*certificate_);
  test_peers::SecureWebSocketPeer& peer = *owned_peer;
  sockets().set_trusted_certificates(certificate_->certificate_pem());
  const rt::SocketId socket = sockets().connect_secure_websocket("localhost", peer.port(), "/listen");
  ASSERT_NE(socket, rt::kNoSocket) << sockets().last_error();
  EXPECT_EQ(test_support::tcp_no_delay(sockets().local_port(socket), peer.port()), true);
  // 15 is the length of the JSON text alone, without what WebSocket framing and TLS add to it.
  EXPECT_EQ(send_text(socket, "{\"type\":\"PING\"}"), 15);
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Data, socket) == 1; }));
  EXPECT_EQ(watcher_->data_of(socket), "echo:{\"type\":\"PING\"}");
  ASSERT_EQ(peer.received().size(), 1u);
  EXPECT_TRUE(peer.received()[0].second) << "sent as a text message";
  EXPECT_EQ(peer.paths(), std::vector<std::string>{"/listen"});

  // Non-blocking, the same connect reports its result as an event.
  sockets().set_nonblocking(true);
  const rt::SocketId later = sockets().connect_secure_websocket("localhost", peer.port(), "");
  ASSERT_TRUE(frames_until_events(NetworkEvent::ConnectResult, 1));
  EXPECT_EQ(watcher_->of_type(NetworkEvent::ConnectResult)[0].id, later);
  EXPECT_TRUE(watcher_->of_type(NetworkEvent::ConnectResult)[0].succeeded);
  send_text(later, "again");
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(later) == "echo:again"; }));

  // A peer that goes away is reported for each connection to it.
  owned_peer.reset();
  // The peer is destroyed by now, so the reference to it must not be used from here on.
  ASSERT_TRUE(frames_until([&] {
    return watcher_->count(NetworkEvent::Disconnect, socket) == 1 && watcher_->count(NetworkEvent::Disconnect, later) == 1;
  }));
  EXPECT_FALSE(sockets().exists(socket));
}

TEST_F(SecureWebSocketTest, AnUntrustedOrMisnamedPeerIsRefused) {
  test_peers::SecureWebSocketPeer peer(*certificate_);
  // The system's certificates do not know the test's own.
  EXPECT_EQ(sockets().connect_secure_websocket("localhost", peer.port(), "/"), rt::kNoSocket);
  // Naming TLS in the error shows that the handshake was refused, not that the peer could not be
  // reached.
  EXPECT_NE(sockets().last_error().find("TLS"), std::string::npos) << sockets().last_error();

  // Trusted, but made out for another name than the one dialled.
  sockets().set_trusted_certificates(certificate_->certificate_pem());
  EXPECT_EQ(sockets().connect_secure_websocket("127.0.0.1", peer.port(), "/"), rt::kNoSocket);

  sockets().set_trusted_certificates({});
  sockets().set_nonblocking(true);
  const rt::SocketId refused = sockets().connect_secure_websocket("localhost", peer.port(), "/");
  ASSERT_TRUE(frames_until_events(NetworkEvent::ConnectResult, 1));
  EXPECT_EQ(watcher_->of_type(NetworkEvent::ConnectResult)[0].id, refused);
  EXPECT_FALSE(watcher_->of_type(NetworkEvent::ConnectResult)[0].succeeded);
  EXPECT_FALSE(sockets().exists(refused));
  EXPECT_TRUE(peer.received().empty());
}
