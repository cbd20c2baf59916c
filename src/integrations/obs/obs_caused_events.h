// What the program's own requests will make OBS tell. OBS answers every
// change with an event to all its clients, the one that asked among them;
// an OBS trigger on such an event runs on the side of the run whose request
// caused it, so a viewer's scene switch stays a viewer's however many hops
// it takes. An event no request of ours is waiting for (the streamer
// clicking in OBS, another client, a custom event) is an event's.
//
// Awaited events are kept per connection, at most kMostAwaited of them (the
// oldest let go first: what it awaited is then told as an event's, bounded
// as a stranger's), each for kLifetimeMs: OBS may leave out an event (a
// switch to the scene already shown), and a stale wait must not claim what
// comes much later. A scene switch awaits four events; a few hundred
// requests within one frame still find theirs.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/side.h"
#include "runtime/value.h"

namespace rt {
class MapStore;
}

namespace integrations::obs {

class ObsCausedEvents {
 public:
  static constexpr std::size_t kMostAwaited = 1024;
  static constexpr double kLifetimeMs = 10000;

  // A protocol 5 request (op 6) or batch (op 8), as the struct that goes
  // out on `socket` at `now` (ms), sent by a run of `side`. An event's side
  // is what an unawaited event gets anyway: nothing is kept for it.
  void sent(double socket, const rt::Value& message, rt::Side side, double now);
  // The side of the run whose request the event answers, that wait taken
  // away; Side::Event when no request of ours is waiting for it.
  rt::Side side_of(double socket, std::string_view type, const rt::MapStore& maps, rt::Handle data, double now);
  // Waits kept for the connection; a closed one's go as they expire.
  std::size_t awaited(double socket) const;

 private:
  struct Awaited {
    std::string_view event;
    // Members of the request's data the event carries with the same value.
    std::vector<std::pair<std::string_view, rt::Value>> fields;
    rt::Side side;
    double expires;
  };
  void await(double socket, Awaited awaited);
  void drop_expired(double now);

  std::map<double, std::deque<Awaited>> awaited_;
};

}  // namespace integrations::obs
