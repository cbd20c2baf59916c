/*
 * Keeps one list per connection in a map keyed by socket number, and passes sends and closes on to
 * the runtime's sockets. add_record fills the list, the field methods look it up anew through
 * record on each call, and scr_close_socket takes it apart and then tells the listeners. The map
 * owns the lists, but a send buffer is a separate object known only by its handle in the list, so
 * it has to be destroyed before the list goes.
 */
#include "net/sockets/connections.h"

#include "net/websocket/ws_client.h"

#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace net {

namespace {

constexpr std::int64_t kSerialLimit = 2000000000;
constexpr std::int64_t kSendBufferSize = 256;

rt::Value handle_value(rt::Handle handle) { return rt::Value(static_cast<double>(handle)); }

}  // namespace

ConnectionRecords::ConnectionRecords(rt::Runtime& runtime) : runtime_(runtime), connection_list_(runtime.maps().create()) {}

ConnectionRecords::~ConnectionRecords() {
  rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(connection_list_)) return;
  std::vector<rt::Value> sockets;
  for (rt::Value key = maps.first(connection_list_); !key.is_undefined(); key = maps.next(connection_list_, key))
    sockets.push_back(key);
  // Only the send buffers are freed one by one; no socket is closed and no listener is told here.
  for (const rt::Value& socket : sockets) {
    const rt::Handle list = maps.find(connection_list_, socket).handle();
    if (!runtime_.lists().exists(list)) continue;
    const rt::Handle buffer = runtime_.lists().get(list, slot::kSendBuffer).handle();
    if (runtime_.buffers().exists(buffer)) runtime_.buffers().destroy(buffer);
  }
  maps.destroy(connection_list_);
}

rt::Handle ConnectionRecords::add_record(double socket, ConnectionKind kind) {
  // Replacing the entry alone would lose the handle of the old send buffer, and the listeners
  // would keep what they hold for the old connection.
  if (record(socket) != rt::kNoHandle) scr_close_socket(socket, true);
  rt::ListStore& lists = runtime_.lists();
  const rt::Handle list = lists.create();
  // Every position exists from the start, so a field can be set in any order and reads 0 until
  // then.
  for (int i = 0; i < slot::kCount; ++i) lists.add(list, 0);
  lists.set(list, slot::kSocket, socket);
  lists.set(list, slot::kKind, static_cast<int>(kind));
  lists.set(list, slot::kSendBuffer, handle_value(runtime_.buffers().create(kSendBufferSize, rt::BufferKind::Grow, 1)));
  lists.set(list, slot::kAlive, 1);
  std::int64_t serial = 0;
  // The secure source, as for the challenges: nothing outside can predict
  // which id a connection gets.
  do {
    // The remainder lies between 0 and 1999999999, which a double holds exactly, so the stored
    // serial compares equal later. A number already used is drawn again.
    serial = static_cast<std::int64_t>(runtime_.random().secure_u64() % static_cast<std::uint64_t>(kSerialLimit));
  } while (serials_used_.contains(serial));
  // Serials stay in the set after a close, so code that kept a socket and its serial can tell a
  // later connection on the same socket number from the one it knew.
  serials_used_.insert(serial);
  lists.set(list, slot::kSerial, static_cast<double>(serial));
  runtime_.maps().add_list(connection_list_, socket, list);
  return list;
}

rt::Handle ConnectionRecords::record(double socket) const {
  // A socket without an entry and an entry whose list is gone both end as kNoHandle.
  const rt::Handle list = runtime_.maps().find_if_exists(connection_list_, socket).handle();
  return runtime_.lists().exists(list) ? list : rt::kNoHandle;
}

rt::Value ConnectionRecords::field(double socket, int position) const {
  const rt::Handle list = record(socket);
  if (list == rt::kNoHandle) return {};
  return runtime_.lists().get(list, position);
}

void ConnectionRecords::set_field(double socket, int position, rt::Value value) {
  // A write to a socket without a record is dropped silently.
  const rt::Handle list = record(socket);
  if (list != rt::kNoHandle) runtime_.lists().set(list, position, std::move(value));
}

double ConnectionRecords::serial(double socket) const {
  const rt::Handle list = record(socket);
  return list == rt::kNoHandle ? -1 : runtime_.lists().get(list, slot::kSerial).real();
}

void ConnectionRecords::scr_close_socket(double socket, bool no_reconnect) {
  const rt::Handle list = record(socket);
  // A second close of the same socket ends here, so the listeners hear of each record's end once.
  if (list == rt::kNoHandle) return;
  // The kind is read now because the list is gone by the time the listeners are told.
  const auto kind = static_cast<ConnectionKind>(static_cast<int>(runtime_.lists().get(list, slot::kKind).real()));
  const rt::Handle buffer = runtime_.lists().get(list, slot::kSendBuffer).handle();
  if (runtime_.buffers().exists(buffer)) runtime_.buffers().destroy(buffer);
  if (socket == twitch_chat_socket) twitch_chat_socket = -1;
  if (socket == twitch_pubsub_socket) twitch_pubsub_socket = -1;
  runtime_.maps().remove(connection_list_, socket);  // frees the nested record
  runtime_.sockets().destroy(static_cast<rt::SocketId>(socket));
  // Comes last, so a listener that looks the socket up finds no record, and a Twitch socket that
  // closed already reads -1.
  tell_closed(socket, kind, no_reconnect);
}

void ConnectionRecords::scr_send_websocket(double socket, rt::Handle buffer) {
  // The qualifier is needed: the bare name would find this method, which takes no runtime.
  net::scr_send_websocket(runtime_, socket, buffer);
}

void ConnectionRecords::send_raw(double socket, rt::Handle buffer, std::size_t length, bool /*as_text*/) {
  // The socket decides the form: raw on TCP, a binary message to a WebSocket
  // server's client, a text message on the secure client.
  runtime_.sockets().send(static_cast<rt::SocketId>(socket), buffer, static_cast<std::int64_t>(length));
}

void ConnectionRecords::send_raw_to_each(std::span<const double> sockets, rt::Handle buffer, std::size_t length) {
  std::vector<rt::SocketId> ids(sockets.begin(), sockets.end());
  runtime_.sockets().send_to_each(ids, buffer, static_cast<std::int64_t>(length));
}

}  // namespace net
