// A fake Twitch Helix API and OAuth service on loopback, over real HTTP.
// It knows tokens and the users they belong to; every Helix request must
// carry "Authorization: Bearer <known token>" and the client id of the
// token (else 401, as Twitch answers). It serves the endpoints the program
// calls with the bodies Twitch documents, validates and revokes tokens, and
// can be told to answer a path with a chosen status (401, 403, 404, 429
// with Ratelimit-Reset, 500), an empty "data", a body that is no JSON or a
// body cut off before its declared length.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/loopback_peers.h"

namespace test_peers {

struct TwitchUser {
  std::string id = "141981764";
  std::string login = "twitchdev";
  std::string display_name = "TwitchDev";
  std::string broadcaster_type = "partner";
  std::string profile_image_url = "https://static-cdn.jtvnw.net/user-default-pictures-uv/twitchdev.png";
  std::vector<std::string> scopes = {"channel:manage:polls", "channel:read:polls"};
  // The client the token was issued to.
  std::string client_id = "qm4kd7rtz2pw9hnvc61jyfaub3es0g";
  int expires_in = 5011271;
};

// How a scripted answer is broken.
enum class HelixFault {
  Status,     // the given status with Twitch's error object
  EmptyData,  // 200 with {"data":[]}
  NotJson,    // 200 with a body that is no JSON
  CutOff,     // 200 whose body ends before its Content-Length
};

// One custom reward as Helix lists it: the broadcaster twitchdev's, enabled,
// no limits, no cooldown.
std::string custom_reward_json(const std::string& id, const std::string& title, int cost);

class TwitchHelixPeer {
 public:
  TwitchHelixPeer();
  ~TwitchHelixPeer();
  TwitchHelixPeer(const TwitchHelixPeer&) = delete;
  TwitchHelixPeer& operator=(const TwitchHelixPeer&) = delete;

  // "http://127.0.0.1:<port>": the Helix and the OAuth base alike.
  std::string base() const;
  void add_token(const std::string& token, const TwitchUser& user);
  // The body of a successful answer to METHOD on a path below /helix
  // ("GET /polls"); every endpoint the program calls has Twitch's example.
  void set_body(const std::string& method_and_path, const std::string& body);
  // The next request whose path (without query) is `path` ("/helix/polls",
  // "/oauth2/revoke") is answered with the fault instead; queued in order.
  void fail_next(const std::string& path, HelixFault fault, int status = 500, int ratelimit_reset = 0);

  // Every answer to requests whose path is `path` comes this much later.
  void delay(const std::string& path, int milliseconds);

  std::vector<PeerRequest> requests() const;
  // The requests whose path (without query) is `path`.
  std::vector<PeerRequest> requests_to(const std::string& path) const;
  // Tokens revoked so far; a revoked token is unknown from then on.
  std::vector<std::string> revoked() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<HttpPeer> http_;
};

// Links `token` to a streamer (twitchdev) who may read and manage rewards,
// with one reward of the program's own listed: "Hydrate" (r-1, 500). The
// streamer's picture is the fake's, which refuses it: nothing leaves the
// machine.
void add_reward_manager(TwitchHelixPeer& twitch, const std::string& token);

}  // namespace test_peers
