// Fetches of Send OBS Request on both protocols: the pending records in
// `fetch_obs_data`, the answer's value going into the variable that waits
// for it, and records that no answer can reach any more.
#pragma once

#include <string>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// What a fetch without a fetch path stores of a failed answer: the answer
// itself (protocol 4) or a copy of it, leaving the answer to its caller.
enum class FailedWholeAnswer { Take, Copy };

// The answer of the pending fetch under `id`, if any: the value its fetch
// path names (undefined for a failed answer), or the whole answer when the
// path is empty, goes to the asking run's variables, else its button's
// persistent variables, else a "global." target. Returns true when the
// answer map itself went into a variable (the caller must detach it).
bool obs_fetch_answered(const ObsServices& s, rt::Handle answer, const rt::Value& id, bool succeeded,
                        FailedWholeAnswer failed_whole);

// Forgets the pending fetches sent on the socket: its connection ended, so
// no answer will come.
void obs_forget_fetches(const ObsServices& s, double socket);
// Has every connection's close forget its pending fetches. The services
// must outlive the connections.
void obs_expire_fetches_on_close(const ObsServices& s);

// One fetch as Send OBS Request sends it.
struct ObsFetchRequest {
  rt::Value connection;  // the OBS connection's name
  std::string text;      // the whole message the user typed
  std::string fetch;     // the fetch path, may be empty
  std::string variable;  // the target path
  double run = -1;       // the asking run's instance id
  rt::Value button_id;
};
// Gives the typed message the next fetch id, records the fetch and sends
// the message. Nothing happens when the connection has no socket; a
// message with no place for the id (no "{", on protocol 5 no "d" before
// one) goes out as typed, unrecorded, since no answer could name it.
void obs_send_fetch(const ObsServices& s, const ObsFetchRequest& request);

}  // namespace integrations::obs
