/*
 * Plays the YouTube Data API and its token service over HTTP. HttpPeer passes each request to
 * State::answer, which records it, checks its credentials and then picks a scripted answer or,
 * failing that, a default one. The test scripts answers and tokens through YouTubePeer, which
 * changes the same State under its mutex. The static helpers build the JSON bodies, both for the
 * defaults and for answers a test queues.
 */
#include "peers/youtube_peer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace test_peers {

namespace youtube_fake {

constexpr const char* kApiPrefix = "/youtube/v3/";

// Without a '?' find returns npos, and substr then gives the whole target.
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// An absent header reads as empty, so the checks in answer() treat it like one sent without a
// value.
std::string header_of(const PeerRequest& request, const std::string& name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The key an answer is scripted under: "GET liveChat/messages" for the
// Data API, "GET /main/accesstoken" for the token service.
std::string key_of(const PeerRequest& request) {
  // "GET /youtube/v3/channels?part=snippet" becomes "GET channels". The query is dropped, and a
  // path outside the API keeps its leading '/'.
  std::string path = path_of(request.target);
  if (path.rfind(kApiPrefix, 0) == 0) path = path.substr(std::string(kApiPrefix).size());
  return request.method + " " + path;
}

// Whether every "name=value" of `wanted` (as sent, '&' joined) is among
// the request's query parameters.
bool query_has(const std::string& target, const std::string& wanted) {
  const std::size_t mark = target.find('?');
  // The query is wrapped in '&' so that only whole pairs match: "id=1" is not found in "id=12".
  // The order of the pairs does not matter, but their encoding must be the same on both sides.
  const std::string query = "&" + (mark == std::string::npos ? std::string() : target.substr(mark + 1)) + "&";
  for (std::size_t at = 0; at < wanted.size();) {
    std::size_t end = wanted.find('&', at);
    if (end == std::string::npos) end = wanted.size();
    if (query.find("&" + wanted.substr(at, end - at) + "&") == std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

// The hex HMAC-SHA256 of the text after a cut and character swaps. The cut counts from 1: with
// cut_at 2 and cut_length 3, "abcdef" becomes "aef". A cut_at below 1 or beyond the text leaves it
// whole.
std::string signature(const YouTubeSigning& signing, std::string text) {
  if (signing.cut_at >= 1 && static_cast<std::size_t>(signing.cut_at) <= text.size())
    text.erase(static_cast<std::size_t>(signing.cut_at - 1), static_cast<std::size_t>(signing.cut_length));
  // Each pair runs over the whole text before the next, so a later pair also changes what an
  // earlier one wrote: swaps "abbc" turn 'a' into 'c'. An odd character at the end is ignored.
  for (std::size_t i = 0; i + 1 < signing.swaps.size(); i += 2)
    for (char& c : text)
      if (c == signing.swaps[i]) c = signing.swaps[i + 1];
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), signing.key.data(), static_cast<int>(signing.key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // The high half of each byte comes first, so 0xa5 gives "a5" and the 32-byte digest gives 64
  // characters.
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// The ETag header is sent only when a tag is given, so a client has nothing to send back for the
// other answers.
PeerReply json_reply(int status, std::string body, const std::string& etag = "") {
  PeerReply reply{status, {{"Content-Type", "application/json; charset=UTF-8"}}, std::move(body), 0};
  if (!etag.empty()) reply.headers.emplace_back("ETag", etag);
  return reply;
}

std::string default_channel(const std::string& id) {
  return R"({"kind":"youtube#channel","etag":"ch-etag","id":)" + quoted(id) +
         R"(,"snippet":{"title":"Test Channel","description":"","country":"DE","thumbnails":{"default":)"
         R"({"url":"https://yt3.ggpht.com/test=s88"}}},"statistics":{"viewCount":"1200","subscriberCount":"34",)"
         R"("hiddenSubscriberCount":false,"videoCount":"5"}})";
}

}  // namespace youtube_fake

// Everything the fake knows and has seen, shared by the peer and the HTTP handler. answer() holds
// the mutex from start to end, so its helpers use the maps without locking; locking again inside
// them would deadlock.
struct YouTubePeer::State {
  explicit State(YouTubeSigning s) : signing(std::move(s)) {}
  mutable std::mutex mutex;
  YouTubeSigning signing;
  struct Grant {
    std::string access_token;
    int expires_in = 3600;
  };
  // The two maps form a chain: a refresh token leads to an access token, and that one to a
  // channel. The Data API looks only at the second map, so an access token counts as valid exactly
  // while it is a key there.
  std::map<std::string, Grant> grants;           // refresh token -> grant
  std::map<std::string, std::string> channels;   // access token -> channel item
  // The script for one key. Answers are used from the front, `last` remembers the one sent most
  // recently, `repeat` says whether it goes on once the queue is empty, and `drops` counts the
  // replies still to be cut off.
  struct Queued {
    std::deque<YouTubeAnswer> answers;
    bool repeat = false;
    std::optional<YouTubeAnswer> last;
    int drops = 0;
  };
  // Must be an ordered map: queued_for relies on keys with a common prefix standing next to each
  // other.
  std::map<std::string, Queued> queued;
  std::vector<PeerRequest> seen;

  PeerReply answer(const PeerRequest& request) {
    std::lock_guard lock(mutex);
    // Recorded before any check, so requests that are refused or cut off show up in requests()
    // too.
    seen.push_back(request);
    const std::string key = youtube_fake::key_of(request);
    auto found = queued_for(request, key);
    // Comes before the credential checks and the script, so a cut-off reply ignores the tokens
    // sent and uses up no scripted answer.
    if (found != queued.end() && found->second.drops > 0) {
      --found->second.drops;
      PeerReply cut{200, {{"Content-Type", "application/json"}}, "{", 0};
      cut.cut_off = true;
      return cut;
    }
    const bool token_service = youtube_fake::path_of(request.target) == "/main/accesstoken";
    // The token service checks its own headers; the Data API its bearer.
    if (token_service) {
      // Credentials are checked before the script is touched, so a request refused here leaves the
      // queued answers for the next one.
      if (youtube_fake::header_of(request, "x-api-key") != signing.api_key)
        return youtube_fake::json_reply(401, R"({"error":"unknown api key"})");
      const std::string refresh = youtube_fake::header_of(request, "authorization");
      // The signature covers the refresh token as sent in the authorization header, so the right
      // signature for another token is refused as well.
      if (youtube_fake::header_of(request, "token") != youtube_fake::signature(signing, refresh))
        return youtube_fake::json_reply(401, R"({"error":"bad signature"})");
      if (!grants.count(refresh)) return youtube_fake::json_reply(400, R"({"error":"invalid_grant"})");
    } else if (youtube_fake::path_of(request.target).rfind(youtube_fake::kApiPrefix, 0) == 0) {
      const std::string authorization = youtube_fake::header_of(request, "authorization");
      // "Bearer " is 7 characters long; the rest must be a known access token. An expiry time is
      // not tracked here: expires_in is only reported to the client.
      if (authorization.rfind("Bearer ", 0) != 0 || !channels.count(authorization.substr(7)))
        return youtube_fake::json_reply(401, error_body(401, "authError", "Invalid Credentials"));
    } else {
      return youtube_fake::json_reply(404, error_body(404, "notFound", "no such endpoint"));
    }

    // `found` is still valid, because the mutex has been held since the lookup and nothing was
    // added to the map or removed from it.
    if (found != queued.end()) {
      Queued& q = found->second;
      std::optional<YouTubeAnswer> next;
      // With A and B queued and repeat set, the requests get A, B, B and so on. Without repeat the
      // third request falls through to the default answer.
      if (!q.answers.empty()) {
        next = q.answers.front();
        q.answers.pop_front();
        q.last = next;
      } else if (q.repeat && q.last) {
        next = q.last;
      }
      if (next) {
        const std::string sent_tag = youtube_fake::header_of(request, "if-none-match");
        // A matching tag gives an empty 304 whatever status was scripted. The scripted answer is
        // used up all the same, since it was taken from the queue above, and its delay still
        // applies.
        PeerReply reply = !next->etag.empty() && sent_tag == next->etag
                              ? PeerReply{304, {{"ETag", next->etag}}, "", 0}
                              : youtube_fake::json_reply(next->status, next->body, next->etag);
        reply.delay_ms = next->delay_ms;
        return reply;
      }
    }
    return default_answer(request, key);
  }

  // Answers scripted for some query parameters come before those for the
  // bare key: concurrent requests to one path may arrive in either order.
  std::map<std::string, Queued>::iterator queued_for(const PeerRequest& request, const std::string& key) {
    // The '?' keeps longer paths out: for "GET videos" the scan visits "GET videos?id=1" but not
    // "GET videosX". The first entry in key order whose pairs are all in the request wins, even
    // when its answers are used up; the default answer then follows, not the bare key's script.
    const std::string prefix = key + "?";
    for (auto it = queued.lower_bound(prefix); it != queued.end() && it->first.starts_with(prefix); ++it)
      if (youtube_fake::query_has(request.target, it->first.substr(prefix.size()))) return it;
    return queued.find(key);
  }

  // The answer when nothing is scripted. It depends on the checks in answer() having run first,
  // because at() throws for a token that is not in the map.
  PeerReply default_answer(const PeerRequest& request, const std::string& key) {
    if (key == "GET /main/accesstoken") {
      const Grant& grant = grants.at(youtube_fake::header_of(request, "authorization"));
      return youtube_fake::json_reply(200, R"({"access_token":)" + youtube_fake::quoted(grant.access_token) +
                                               R"(,"expires_in":)" + std::to_string(grant.expires_in) +
                                               R"(,"scope":"https://www.googleapis.com/auth/youtube","token_type":"Bearer"})");
    }
    // Skips the 7 characters of "Bearer " to get the access token, whose channel item goes into
    // the "GET channels" answer.
    const std::string channel = channels.at(youtube_fake::header_of(request, "authorization").substr(7));
    if (key == "GET channels")
      return youtube_fake::json_reply(200, R"({"kind":"youtube#channelListResponse","etag":"chl-etag",)"
                                           R"("pageInfo":{"totalResults":1,"resultsPerPage":5},"items":[)" +
                                               channel + "]}");
    if (key == "GET videoCategories")
      return youtube_fake::json_reply(
          200, R"({"kind":"youtube#videoCategoryListResponse","etag":"cat-etag","items":[)"
               R"({"kind":"youtube#videoCategory","etag":"c1","id":"20","snippet":{"title":"Gaming","assignable":true,"channelId":"UCBR8-60-B28hp2BmDPdntcQ"}},)"
               R"({"kind":"youtube#videoCategory","etag":"c2","id":"18","snippet":{"title":"Short Movies","assignable":false,"channelId":"UCBR8-60-B28hp2BmDPdntcQ"}}]})");
    // By default nothing is live: the list has no items and a total of 0. It carries the tag
    // "bl-etag" in its header, but a default answer is sent in full even when the client returns
    // that tag.
    if (key == "GET liveBroadcasts") return youtube_fake::json_reply(200, broadcast_list("", ""), "bl-etag");
    // An empty page that still names a next page and asks for 5000 ms between polls, so a polling
    // client can go on indefinitely.
    if (key == "GET liveChat/messages") return youtube_fake::json_reply(200, chat_page("", "page-1", 5000));
    if (key == "GET subscriptions") return youtube_fake::json_reply(200, subscribers({}), "subs-etag");
    if (key == "GET videos")
      return youtube_fake::json_reply(
          200, R"({"kind":"youtube#videoListResponse","etag":"v-etag","items":[{"kind":"youtube#video","etag":"v1",)"
               R"("id":"bc-1","snippet":{"title":"Live","categoryId":"20"},"statistics":{"viewCount":"120",)"
               R"("likeCount":"7","dislikeCount":"0"},"liveStreamingDetails":{"concurrentViewers":"4"}}]})");
    if (key == "POST liveChat/messages")
      return youtube_fake::json_reply(200, R"({"kind":"youtube#liveChatMessage","etag":"m","id":"sent-1"})");
    if (key == "POST liveChat/bans")
      return youtube_fake::json_reply(200, R"({"kind":"youtube#liveChatBan","etag":"b","id":"ban-1"})");
    if (key == "DELETE liveChat/bans") return PeerReply{204, {}, "", 0};
    if (key == "PUT videos")
      return youtube_fake::json_reply(200, R"({"kind":"youtube#video","etag":"v2","id":"bc-1"})");
    return youtube_fake::json_reply(404, error_body(404, "notFound", "no such endpoint"));
  }
};

// The handler captures its own shared pointer rather than the peer, so State lives as long as the
// handler does, in whatever order the peer's members are destroyed.
YouTubePeer::YouTubePeer(YouTubeSigning signing) : state_(std::make_shared<State>(std::move(signing))) {
  std::shared_ptr<State> state = state_;
  http_ = std::make_unique<HttpPeer>([state](const PeerRequest& request) { return state->answer(request); });
}

YouTubePeer::~YouTubePeer() = default;

std::string YouTubePeer::api_base() const { return http_->url(youtube_fake::kApiPrefix); }
std::string YouTubePeer::token_base() const { return http_->url(""); }

// Fills both maps, so the refresh token can be exchanged and the access token it yields is
// accepted right away. An empty channel_item stands for the default channel "UC-test".
void YouTubePeer::add_refresh_token(const std::string& refresh_token, const std::string& access_token,
                                    int expires_in, const std::string& channel_item) {
  std::lock_guard lock(state_->mutex);
  state_->grants[refresh_token] = {access_token, expires_in};
  state_->channels[access_token] = channel_item.empty() ? youtube_fake::default_channel("UC-test") : channel_item;
}

// Makes the token valid for the Data API only. No grant leads to it, so the token service does not
// hand it out.
void YouTubePeer::add_access_token(const std::string& access_token, const std::string& channel_item) {
  std::lock_guard lock(state_->mutex);
  state_->channels[access_token] = channel_item.empty() ? youtube_fake::default_channel("UC-test") : channel_item;
}

// Changes what a refresh token yields while keeping its channel: if it gave "a1" with some
// channel, the new token "a2" gets that same channel. "a1" stays in the map and is still accepted.
// A refresh token not known before gets the default channel.
void YouTubePeer::set_grant(const std::string& refresh_token, const std::string& access_token, int expires_in) {
  std::lock_guard lock(state_->mutex);
  std::string channel = youtube_fake::default_channel("UC-test");
  const auto old = state_->grants.find(refresh_token);
  // The channel must be copied before the grant is overwritten below, because the old access
  // token, its key, is lost there.
  if (old != state_->grants.end() && state_->channels.count(old->second.access_token))
    channel = state_->channels[old->second.access_token];
  state_->grants[refresh_token] = {access_token, expires_in};
  state_->channels[access_token] = channel;
}

// The key has the form key_of builds, such as "GET liveChat/messages", optionally followed by '?'
// and the query pairs the request must carry. Answers line up behind those already queued.
void YouTubePeer::queue(const std::string& method_and_path, YouTubeAnswer answer, bool repeat) {
  std::lock_guard lock(state_->mutex);
  State::Queued& q = state_->queued[method_and_path];
  q.answers.push_back(std::move(answer));
  // The flag belongs to the whole queue, so the latest call decides for the earlier answers too.
  q.repeat = repeat;
}

void YouTubePeer::drop_next(const std::string& method_and_path) {
  std::lock_guard lock(state_->mutex);
  // Calls add up: two of them cut off the next two replies. A key without a script gets an entry
  // with no answers, so after the drops the default answer is back.
  ++state_->queued[method_and_path].drops;
}

std::vector<PeerRequest> YouTubePeer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

// Compares the key without its query, so this takes "GET videos" but finds nothing for "GET
// videos?id=1", even where queue() accepts that form.
std::vector<PeerRequest> YouTubePeer::requests_to(const std::string& method_and_path) const {
  std::lock_guard lock(state_->mutex);
  std::vector<PeerRequest> matching;
  for (const PeerRequest& request : state_->seen)
    if (youtube_fake::key_of(request) == method_and_path) matching.push_back(request);
  return matching;
}

std::string YouTubePeer::broadcast_list(const std::string& id, const std::string& live_chat_id, const std::string& etag) {
  std::string items;
  // An empty id means no broadcast: no items and a total of 0. Otherwise there is exactly one item
  // and the total is 1.
  if (!id.empty())
    items = R"({"kind":"youtube#liveBroadcast","etag":"b1","id":)" + youtube_fake::quoted(id) +
            R"(,"snippet":{"title":"Live now","liveChatId":)" + youtube_fake::quoted(live_chat_id) +
            R"(},"contentDetails":{"enableAutoStart":true}})";
  return R"({"kind":"youtube#liveBroadcastListResponse","etag":)" + youtube_fake::quoted(etag) +
         R"(,"pageInfo":{"totalResults":)" + std::string(id.empty() ? "0" : "1") +
         R"(,"resultsPerPage":5},"items":[)" + items + "]}";
}

// The items go in as they are, so they must be finished JSON objects, joined by commas when there
// are several. The totals stay at 1 however many are given.
std::string YouTubePeer::chat_page(const std::string& items, const std::string& next_page_token,
                                   int polling_interval_millis) {
  std::string page = R"({"kind":"youtube#liveChatMessageListResponse","etag":"cp",)";
  // A negative interval leaves the member out, while 0 is written. An empty token likewise leaves
  // out nextPageToken, which gives a page without a successor.
  if (polling_interval_millis >= 0) page += R"("pollingIntervalMillis":)" + std::to_string(polling_interval_millis) + ",";
  if (!next_page_token.empty()) page += R"("nextPageToken":)" + youtube_fake::quoted(next_page_token) + ",";
  return page + R"("pageInfo":{"totalResults":1,"resultsPerPage":1},"items":[)" + items + "]}";
}

std::string YouTubePeer::chat_item(const std::string& id, const std::string& type, const std::string& details,
                                   const std::string& author_channel_id, const std::string& author_name) {
  // Each kind carries its details under its own member name.
  static const std::map<std::string, std::string> detail_names = {
      {"textMessageEvent", "textMessageDetails"},
      {"superChatEvent", "superChatDetails"},
      {"superStickerEvent", "superStickerDetails"},
      {"newSponsorEvent", "newSponsorDetails"},
      {"memberMilestoneChatEvent", "memberMilestoneChatDetails"},
      {"membershipGiftingEvent", "membershipGiftingDetails"},
      {"giftMembershipReceivedEvent", "giftMembershipReceivedDetails"},
      {"messageDeletedEvent", "messageDeletedDetails"},
      {"userBannedEvent", "userBannedDetails"},
  };
  std::string snippet = R"({"type":)" + youtube_fake::quoted(type) +
                        R"(,"liveChatId":"chat-1","authorChannelId":)" + youtube_fake::quoted(author_channel_id) +
                        R"(,"publishedAt":"2023-05-01T12:00:00.000Z","hasDisplayContent":true)";
  const auto name = detail_names.find(type);
  // The details must be a finished JSON value. For "superChatEvent" they go under
  // "superChatDetails"; for a type missing from the table they are dropped and the snippet goes
  // out without them.
  if (!details.empty() && name != detail_names.end()) snippet += ",\"" + name->second + "\":" + details;
  snippet += "}";
  // The author's channel id is quoted as a member but also put into the URL as it is, so it must
  // hold nothing that JSON would need escaped.
  return R"({"kind":"youtube#liveChatMessage","etag":"e","id":)" + youtube_fake::quoted(id) + R"(,"snippet":)" +
         snippet + R"(,"authorDetails":{"channelId":)" + youtube_fake::quoted(author_channel_id) +
         R"(,"channelUrl":"http://www.youtube.com/channel/)" + author_channel_id + R"(","displayName":)" +
         youtube_fake::quoted(author_name) +
         R"(,"profileImageUrl":"https://yt3.ggpht.com/a.jpg","isVerified":false,"isChatOwner":false,)"
         R"("isChatSponsor":false,"isChatModerator":false}})";
}

// Takes pairs of channel id and title. The title is escaped, but the id also goes unescaped into
// the subscription id and the image URL, so it must be plain text. An empty list gives a valid
// page with a total of 0.
std::string YouTubePeer::subscribers(const std::vector<std::pair<std::string, std::string>>& channels,
                                     const std::string& etag) {
  std::string items;
  for (const auto& [id, title] : channels) {
    // The comma goes before every item but the first, so the array has none at its end.
    if (!items.empty()) items += ",";
    items += R"({"kind":"youtube#subscription","etag":"s","id":"sub-)" + id +
             R"(","snippet":{"title":"Test Channel","resourceId":{"kind":"youtube#channel","channelId":"UC-test"}},)"
             R"("subscriberSnippet":{"title":)" + youtube_fake::quoted(title) + R"(,"description":"","channelId":)" +
             youtube_fake::quoted(id) + R"(,"thumbnails":{"default":{"url":"https://yt3.ggpht.com/)" + id + R"(.jpg"}}}})";
  }
  return R"({"kind":"youtube#subscriptionListResponse","etag":)" + youtube_fake::quoted(etag) +
         R"(,"pageInfo":{"totalResults":)" + std::to_string(channels.size()) + R"(,"resultsPerPage":50},"items":[)" +
         items + "]}";
}

// The code here is only the one in the body; the HTTP status is set separately by the caller, and
// the two should agree. The message appears twice, and the reason only inside the errors list.
std::string YouTubePeer::error_body(int code, const std::string& reason, const std::string& message) {
  return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":)" + youtube_fake::quoted(message) +
         R"(,"errors":[{"message":)" + youtube_fake::quoted(message) + R"(,"domain":"youtube.api","reason":)" +
         youtube_fake::quoted(reason) + "}]}}";
}

// Meant to be queued: the status and the body's code are both 403. The tag is empty, so
// If-None-Match cannot turn this answer into a 304.
YouTubeAnswer YouTubePeer::quota_exceeded() {
  return {403, error_body(403, "quotaExceeded", "The request cannot be completed because you have exceeded your quota."),
          "", 0};
}

}  // namespace test_peers
