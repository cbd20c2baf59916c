// The app clients that asked to stay informed (`stayinformed_list`) and the
// notices they get: the decks were saved ("SIDecksUpdated"), a button's look
// changed ("SIModification") and the button changes were dropped
// ("SIModifyClear").
#pragma once

#include <string>

#include "engine/runs/run_services.h"
#include "model/decks/deck_services.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace net {

class Connections;

// The notice the stay-informed clients get at a Reset, byte for byte.
inline constexpr const char* kModifyClearNotice = R"({ "upd": "SIModifyClear" })";

class StayInformed final : public model::DeckNotices, public engine::RunNotices {
 public:
  StayInformed(rt::Runtime& runtime, Connections& connections);
  ~StayInformed() override;
  StayInformed(const StayInformed&) = delete;
  StayInformed& operator=(const StayInformed&) = delete;

  // `stayinformed_list`: the sockets of those clients, in the order they asked.
  rt::Handle stayinformed_list() const { return stayinformed_list_; }

  // Adds the socket at the end (once) or takes it out.
  void set_informed(double socket, bool informed);

  void decks_updated(rt::Handle data) override;
  void button_run_notice(rt::Handle notice) override;
  void button_modified(rt::Handle notice) override;
  void modify_clear();
  // "SIDeckDisableStatus": the user switched the deck off or on.
  void deck_disable_status(const std::string& unique_id, bool disabled);

 private:
  // Sends the notice map as JSON text to every client; frees the map.
  void send_to_all(rt::Handle notice);

  rt::Runtime& runtime_;
  Connections& connections_;
  rt::Handle stayinformed_list_;
};

}  // namespace net
