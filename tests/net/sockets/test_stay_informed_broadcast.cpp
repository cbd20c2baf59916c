// The stay-informed notices over the runtime's real WebSocket server: one
// encoding, shared by every client's write.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ws_test_client.h"
#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace {

// Every accepted client gets its record and asks to stay informed.
class InformEveryClient : public rt::Instance {
 public:
  // Both pointers are set by the test right after create() and before any frame runs, because
  // on_async_network() uses them without a check for null.
  net::ConnectionRecords* connections = nullptr;
  net::StayInformed* informed = nullptr;
  std::vector<double> sockets;

 protected:
  void on_async_network(rt::Handle map) override {
    rt::MapStore& maps = runtime().maps();
    // Other network events, such as a client's leaving, end here, so a record once made is not
    // taken back by this class.
    if (maps.find(map, rt::net_key::kType).real() != static_cast<int>(rt::NetworkEvent::Accept)) return;
    const double socket = maps.find(map, rt::net_key::kSocket).real();
    connections->add_record(socket, net::ConnectionKind::AppClient);
    informed->set_informed(socket, true);
    sockets.push_back(socket);
  }
};

TEST(StayInformedBroadcast, EveryClientGetsTheSameNoticeThoughOneHasGone) {
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  net::ConnectionRecords connections(runtime);
  net::StayInformed informed(runtime, connections);
  auto& accepting = runtime.instances().create<InformEveryClient>();
  accepting.connections = &connections;
  accepting.informed = &informed;
  // Port 0 lets the system choose a free port, which local_port() then tells the clients.
  const rt::SocketId server = runtime.sockets().listen_websocket(0, 8, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  const auto step = [&runtime] { runtime.instances().run_frame(); };

  std::vector<std::unique_ptr<app_test::WsTestClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<app_test::WsTestClient>(runtime.sockets().local_port(server), step));
    ASSERT_TRUE(clients.back()->open());
  }
  // Frames go on until there are as many accepted sockets as clients; the bound of 400 turns a
  // lost accept into a failure instead of a hang.
  for (int i = 0; i < 400 && accepting.sockets.size() < clients.size(); ++i) step();
  ASSERT_EQ(accepting.sockets.size(), clients.size());

  // One client goes away before the program has heard of it.
  clients[1].reset();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "SIButtonTriggered");
  maps.set(notice, "ButtonId", "b1");
  informed.button_run_notice(notice);
  // The same map serves for the second notice with one key changed, so the first must already have
  // been encoded when button_run_notice() returned.
  maps.set(notice, "upd", "SIButtonOver");
  informed.button_run_notice(notice);
  maps.destroy(notice);

  std::optional<std::string> first;
  // Index 1 is the client that has gone. The others must still get both notices, in the order they
  // were sent.
  for (const std::size_t i : {0u, 2u, 3u}) {
    const auto triggered = clients[i]->receive();
    ASSERT_TRUE(triggered) << "client " << i;
    // The first client's text is the measure for the rest, so equality is checked without fixing
    // the exact encoding.
    if (!first) first = triggered;
    EXPECT_EQ(*triggered, *first) << "client " << i;
    const auto over = clients[i]->receive();
    ASSERT_TRUE(over) << "client " << i;
    EXPECT_NE(over->find("SIButtonOver"), std::string::npos) << *over;
  }
  EXPECT_NE(first->find("SIButtonTriggered"), std::string::npos) << *first;
}

}  // namespace
