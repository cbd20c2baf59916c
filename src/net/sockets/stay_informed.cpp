/*
 * Keeps a list of client sockets and sends all of them the same JSON text for each notice. The
 * public notice methods build a map or copy the one they are given, and send_to_all encodes it,
 * sends it and destroys it. A socket stays listed until set_informed is called for it with false.
 */
#include "net/sockets/stay_informed.h"

#include <vector>

#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace net {

StayInformed::StayInformed(rt::Runtime& runtime, Connections& connections)
    : runtime_(runtime), connections_(connections), stayinformed_list_(runtime.lists().create()) {}

StayInformed::~StayInformed() {
  if (runtime_.lists().exists(stayinformed_list_)) runtime_.lists().destroy(stayinformed_list_);
}

void StayInformed::set_informed(double socket, bool informed) {
  rt::ListStore& lists = runtime_.lists();
  const std::size_t count = lists.size(stayinformed_list_);
  for (std::size_t i = 0; i < count; ++i) {
    // With 5 and 7 listed, asking again for 5 changes nothing, and taking 5 out leaves 7.
    // Returning right after the removal keeps the count read above from going stale.
    if (lists.get(stayinformed_list_, static_cast<std::ptrdiff_t>(i)) == rt::Value(socket)) {
      if (!informed) lists.remove(stayinformed_list_, static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  if (informed) lists.add(stayinformed_list_, socket);
}

void StayInformed::decks_updated(rt::Handle data) {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle notice = maps.create();
  // The notice owns the list it is given and is destroyed after sending, so the caller's data goes
  // in as a copy.
  maps.set_list(notice, "Data", runtime_.lists().deep_copy(data));
  maps.set(notice, "upd", "SIDecksUpdated");
  send_to_all(notice);
}

void StayInformed::modify_clear() {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "SIModifyClear");
  send_to_all(notice);
}

void StayInformed::deck_disable_status(const std::string& unique_id, bool disabled) {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "SIDeckDisableStatus");
  maps.set(notice, "DeckId", unique_id);
  maps.set(notice, "Disabled", disabled);
  send_to_all(notice);
}

// send_to_all destroys the map it gets, and this one still belongs to the caller.
void StayInformed::button_run_notice(rt::Handle notice) { send_to_all(runtime_.maps().deep_copy(notice)); }

void StayInformed::button_modified(rt::Handle notice) { send_to_all(runtime_.maps().deep_copy(notice)); }

void StayInformed::send_to_all(rt::Handle notice) {
  rt::ListStore& lists = runtime_.lists();
  rt::BufferStore& buffers = runtime_.buffers();
  const rt::Handle buffer = buffers.create(128, rt::BufferKind::Grow, 1);
  buffers.write(buffer, rt::BufferType::Text, rt::json::encode_map(runtime_, notice));
  // The write position after the text is the message length; the buffer itself may be larger.
  const std::size_t length = buffers.tell(buffer);
  // With the list gone the count is 0, and the buffer and the notice are still freed below.
  const std::size_t count = lists.exists(stayinformed_list_) ? lists.size(stayinformed_list_) : 0;
  std::vector<double> sockets;
  sockets.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    sockets.push_back(lists.get(stayinformed_list_, static_cast<std::ptrdiff_t>(i)).real());
  // Encoded once; every client's write shares the one copy.
  connections_.send_raw_to_each(sockets, buffer, length);
  buffers.destroy(buffer);
  runtime_.maps().destroy(notice);
}

}  // namespace net
