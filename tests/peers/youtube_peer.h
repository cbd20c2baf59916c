// A fake YouTube Data API v3 and token service on loopback, over real HTTP.
//
// The token service answers GET /main/accesstoken: the request must carry
// the service's API key in X-API-Key, a known refresh token in
// Authorization and its signature in Token (HMAC-SHA-256 of the refresh
// token after the configured cut and character swaps, as 64 lowercase hex
// digits, computed here with OpenSSL); it grants the access token given
// for that refresh token, else answers 401.
//
// Every Data API request below /youtube/v3/ must carry "Authorization:
// Bearer <granted access token>" (else 401 with YouTube's authError body).
// Each endpoint has a default answer (no broadcast, an empty chat page, no
// subscribers, one video, the channel of the token, a few categories,
// created messages and bans); a test scripts answers per endpoint, in
// order, and a scripted answer with an ETag answers 304 to a request that
// sends that ETag as If-None-Match.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "peers/loopback_peers.h"

namespace test_peers {

// How the program signs its token requests; the fake checks the same.
struct YouTubeSigning {
  std::string api_key = "Rk7PqW2mZt9LbVx4NcJ8hYs3GfD6uE1aTo5iKw0Q";
  std::string key;  // the HMAC key
  int cut_at = 1;   // first character removed, from 1
  int cut_length = 0;
  std::string swaps;  // pairs of characters: from, to, from, to ...
};

// One answer of the Data API as a test scripts it.
struct YouTubeAnswer {
  int status = 200;
  std::string body;
  // Sent as the ETag header; a request whose If-None-Match equals it gets
  // 304 with no body instead.
  std::string etag;
  int delay_ms = 0;
};

class YouTubePeer {
 public:
  explicit YouTubePeer(YouTubeSigning signing = {});
  ~YouTubePeer();
  YouTubePeer(const YouTubePeer&) = delete;
  YouTubePeer& operator=(const YouTubePeer&) = delete;

  // "http://127.0.0.1:<port>/youtube/v3/", the Data API base.
  std::string api_base() const;
  // "http://127.0.0.1:<port>", the token service's base.
  std::string token_base() const;

  // The token service grants `access_token` for `refresh_token`; the Data
  // API then takes that access token for the channel `channel_item` (one
  // item of a channels reply, a JSON object; empty: a channel "UC-test").
  void add_refresh_token(const std::string& refresh_token, const std::string& access_token, int expires_in = 3600,
                         const std::string& channel_item = "");
  // An access token the Data API takes, with no refresh token.
  void add_access_token(const std::string& access_token, const std::string& channel_item = "");
  // The token service grants this access token from now on for the refresh
  // token (a renewal).
  void set_grant(const std::string& refresh_token, const std::string& access_token, int expires_in = 3600);

  // Queues an answer for "METHOD path" below /youtube/v3/ ("GET
  // liveBroadcasts", "GET liveChat/messages", "POST liveChat/bans"), or for
  // the token service ("GET /main/accesstoken"). Queued answers are used in
  // order; once they run out, the last one of the key repeats when
  // `repeat` was set, else the default answer comes. A key may name query
  // parameters as sent ("GET subscriptions?forChannelId=UC1"): its answers
  // go only to requests that carry all of them, ahead of the bare key's.
  void queue(const std::string& method_and_path, YouTubeAnswer answer, bool repeat = false);
  // The next request to the key gets no answer: the connection is closed.
  void drop_next(const std::string& method_and_path);

  std::vector<PeerRequest> requests() const;
  // The requests of "METHOD path" (path without the query, below
  // /youtube/v3/ for the Data API).
  std::vector<PeerRequest> requests_to(const std::string& method_and_path) const;
  std::size_t count(const std::string& method_and_path) const { return requests_to(method_and_path).size(); }

  // Bodies as YouTube writes them.
  // A liveBroadcasts list with one active broadcast, or none when `id` is
  // empty.
  static std::string broadcast_list(const std::string& id, const std::string& live_chat_id,
                                    const std::string& etag = "bl-etag");
  // A liveChat/messages page with the items (a JSON array's members, comma
  // joined), the next page token and the polling interval (omitted when
  // negative).
  static std::string chat_page(const std::string& items, const std::string& next_page_token,
                               int polling_interval_millis = 5000);
  // One chat item of snippet type `type` ("textMessageEvent" ...), with
  // the details object of that type (a JSON object text, may be empty).
  static std::string chat_item(const std::string& id, const std::string& type, const std::string& details = "",
                               const std::string& author_channel_id = "UCviewer", const std::string& author_name = "Viewer");
  // A subscriptions list of new subscribers (channel id and title pairs).
  static std::string subscribers(const std::vector<std::pair<std::string, std::string>>& channels,
                                 const std::string& etag = "subs-etag");
  // The error object YouTube answers with: {"error": {"code", "message",
  // "errors": [{"reason", "message", "domain"}]}}.
  static std::string error_body(int code, const std::string& reason, const std::string& message = "scripted");
  // 403 quotaExceeded.
  static YouTubeAnswer quota_exceeded();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<HttpPeer> http_;
};

}  // namespace test_peers
