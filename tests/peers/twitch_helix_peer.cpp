/*
 * Answers Helix and OAuth requests from tables that a test can change while the server runs.
 * HttpPeer hands each request to State::answer, which locks the state, uses up a scripted fault
 * for the path if there is one, and otherwise goes on to validation, revocation or the Helix
 * tables. Any delay for the path is then put on the reply. Helix answers come from fixed bodies
 * keyed by method and path: a POST or PATCH changes nothing that a later GET returns, unless the
 * test calls set_body.
 */
#include "peers/twitch_helix_peer.h"

#include <deque>
#include <utility>

namespace test_peers {

namespace {

// Twitch's documented example answers, one per endpoint the program calls.
std::map<std::string, std::string> documented_bodies() {
  // The same poll object goes into the GET, POST and PATCH answers, so its id and choices agree
  // across them.
  const std::string poll =
      R"({"id":"ed961efd-8a3f-4cf5-a9d0-e616c590cd2a","broadcaster_id":"141981764","broadcaster_name":"TwitchDev",)"
      R"("broadcaster_login":"twitchdev","title":"Heads or Tails?","choices":[)"
      R"({"id":"4c123012-1351-4f33-84b7-43856e7a0f47","title":"Heads","votes":0,"channel_points_votes":0,"bits_votes":0},)"
      R"({"id":"279087e3-54a7-467e-bcd0-c1393fcea4f0","title":"Tails","votes":0,"channel_points_votes":0,"bits_votes":0}],)"
      R"("bits_voting_enabled":false,"bits_per_vote":0,"channel_points_voting_enabled":false,"channel_points_per_vote":0,)"
      R"("status":"ACTIVE","duration":1800,"started_at":"2021-03-19T06:08:33.871278372Z"})";
  const std::string prediction =
      R"({"id":"bc637af0-7766-4525-9308-4112f4cbf178","broadcaster_id":"141981764","broadcaster_name":"TwitchDev",)"
      R"("broadcaster_login":"twitchdev","title":"Any leeks in the stream?","winning_outcome_id":null,"outcomes":[)"
      R"({"id":"73085848-a94d-4040-9d21-2cb7a89374b7","title":"Yes, give it time.","users":0,"channel_points":0,)"
      R"("top_predictors":null,"color":"BLUE"},)"
      R"({"id":"906b70ba-1f12-47ea-9e95-e5f93d20e9cc","title":"Definitely not.","users":0,"channel_points":0,)"
      R"("top_predictors":null,"color":"PINK"}],"prediction_window":120,"status":"ACTIVE",)"
      R"("created_at":"2021-04-28T16:03:06.320848689Z","ended_at":null,"locked_at":null})";
  const std::string reward =
      R"({"broadcaster_name":"TwitchDev","broadcaster_login":"twitchdev","broadcaster_id":"141981764",)"
      R"("id":"afaa7e34-6b17-49f0-a19a-d1e76eaaf673","image":null,"background_color":"#9147FF","is_enabled":true,)"
      R"("cost":50000,"title":"game analysis 1v1","prompt":"","is_user_input_required":false,)"
      R"("max_per_stream_setting":{"is_enabled":false,"max_per_stream":0},)"
      R"("max_per_user_per_stream_setting":{"is_enabled":false,"max_per_user_per_stream":0},)"
      R"("global_cooldown_setting":{"is_enabled":false,"global_cooldown_seconds":0},"is_paused":false,)"
      R"("is_in_stock":true,"default_image":{"url_1x":"https://static-cdn.jtvnw.net/custom-reward-images/default-1.png"},)"
      R"("should_redemptions_skip_request_queue":false,"redemptions_redeemed_current_stream":null,"cooldown_expires_at":null})";
  // This redemption names a reward id other than that of the reward above, so the two default
  // bodies do not refer to each other.
  const std::string redemption =
      R"({"broadcaster_name":"TwitchDev","broadcaster_login":"twitchdev","broadcaster_id":"141981764",)"
      R"("id":"17fa2df1-ad76-4804-bfa5-a40ef63efe63","user_id":"274637212","user_name":"Torpedo09",)"
      R"("user_login":"torpedo09","user_input":"","status":"CANCELED","redeemed_at":"2020-07-01T18:37:32Z",)"
      R"("reward":{"id":"92af127c-7326-4483-a52b-b0da0be61c01","title":"game analysis","prompt":"","cost":50000}})";
  // Keys are the method, a space and the path below /helix, without a query. An empty body is a
  // value of its own: helix() answers it with 204 and no content, as for PATCH /channels.
  return {
      {"GET /users/follows",
       R"({"total":12345,"data":[{"from_id":"171003792","from_login":"iiisutha067iii","from_name":"IIIsutha067III",)"
       R"("to_id":"23161357","to_name":"LIRIK","followed_at":"2017-08-22T22:55:24Z"}],)"
       R"("pagination":{"cursor":"eyJiIjpudWxsLCJhIjp7Ik9mZnNldCI6MX19"}})"},
      {"GET /subscriptions",
       R"({"data":[{"broadcaster_id":"141981764","broadcaster_login":"twitchdev","broadcaster_name":"TwitchDev",)"
       R"("gifter_id":"12826","gifter_login":"twitch","gifter_name":"Twitch","is_gift":true,"tier":"1000",)"
       R"j("plan_name":"Channel Subscription (twitchdev)","user_id":"527115020","user_name":"twitchgaming",)j"
       R"("user_login":"twitchgaming"}],"pagination":{"cursor":"xxxx"},"total":13,"points":13})"},
      {"GET /polls", R"({"data":[)" + poll + R"(],"pagination":{}})"},
      {"POST /polls", R"({"data":[)" + poll + "]}"},
      {"PATCH /polls", R"({"data":[)" + poll + "]}"},
      {"GET /predictions", R"({"data":[)" + prediction + R"(],"pagination":{}})"},
      {"POST /predictions", R"({"data":[)" + prediction + "]}"},
      {"PATCH /predictions", R"({"data":[)" + prediction + "]}"},
      {"GET /channel_points/custom_rewards", R"({"data":[)" + reward + "]}"},
      {"POST /channel_points/custom_rewards", R"({"data":[)" + reward + "]}"},
      {"PATCH /channel_points/custom_rewards", R"({"data":[)" + reward + "]}"},
      {"DELETE /channel_points/custom_rewards", ""},
      {"PATCH /channel_points/custom_rewards/redemptions", R"({"data":[)" + redemption + "]}"},
      {"GET /channels",
       R"({"data":[{"broadcaster_id":"141981764","broadcaster_login":"twitchdev","broadcaster_name":"TwitchDev",)"
       R"("broadcaster_language":"en","game_id":"509670","game_name":"Science & Technology",)"
       R"("title":"TwitchDev Monthly Update // May 6, 2021","delay":0}]})"},
      {"PATCH /channels", ""},
      {"GET /games",
       R"({"data":[{"box_art_url":"https://static-cdn.jtvnw.net/ttv-boxart/33214-{width}x{height}.jpg",)"
       R"("id":"33214","name":"Fortnite","igdb_id":"1905"}],"pagination":{}})"},
      {"GET /streams",
       R"({"data":[{"id":"40952121085","user_id":"101051819","user_login":"afro","user_name":"Afro",)"
       R"("game_id":"32982","game_name":"Grand Theft Auto V","type":"live","title":"Jacob: Digital Den",)"
       R"("viewer_count":1490,"started_at":"2021-03-10T03:18:11Z","language":"en",)"
       R"("thumbnail_url":"https://static-cdn.jtvnw.net/previews-ttv/live_user_afro-{width}x{height}.jpg",)"
       R"("tag_ids":[],"is_mature":false}],"pagination":{"cursor":"eyJiIjp7IkN1cnNvciI6ImV5SnpJam8zT0RNMk5USXpNeTR6TkRjMk5URTJOaXdpWkNJNlptRnNjMlVzSW5RaU9uUnlkV1Y5In0sImEiOnsiQ3Vyc29yIjoiZXlKeklqb3hOVGsxTGpNME1USXdNVE0xTlRjd05pd2laQ0k2Wm1Gc2MyVXNJblFpT25SeWRXVjkifX0"}})"},
      {"POST /streams/markers",
       R"({"data":[{"id":"123","created_at":"2018-08-20T20:10:03Z","description":"hello, this is a marker!",)"
       R"("position_seconds":244}]})"},
      {"POST /clips", R"({"data":[{"id":"FiveWordsForClipSlug","edit_url":"http://clips.twitch.tv/FiveWordsForClipSlug/edit"}]})"},
  };
}

// Without a question mark, find gives npos and substr returns the whole target.
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// The value of a query key, still percent-encoded; empty when absent.
std::string query_value(const std::string& target, const std::string& key) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return {};
  std::size_t at = question + 1;
  // The position may equal the size, which gives one last empty pair; the step after it goes past
  // the end and stops the loop. For "/polls?id=1&first=5" and the key "first", the pairs start at
  // 7 and 12, and the second yields "5".
  while (at <= target.size()) {
    const std::size_t end = std::min(target.find('&', at), target.size());
    const std::string pair = target.substr(at, end - at);
    // The "=" is part of the comparison, so the key "id" does not match "idx=1". When a key is
    // repeated, the first value wins.
    if (pair.compare(0, key.size() + 1, key + "=") == 0) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return {};
}

// An absent header reads as empty, and the callers here treat it like one sent empty: no token or
// no client id.
std::string header(const PeerRequest& request, const std::string& name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

// Returns the text with its surrounding quotes. Just quotes and backslashes are escaped, so the
// text must hold no line breaks or other control characters.
std::string json_text(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Builds one element of the "data" array for GET /users. Fields that TwitchUser does not carry are
// constant.
std::string user_json(const TwitchUser& user) {
  return R"({"id":)" + json_text(user.id) + R"(,"login":)" + json_text(user.login) + R"(,"display_name":)" +
         json_text(user.display_name) + R"(,"type":"","broadcaster_type":)" + json_text(user.broadcaster_type) +
         R"(,"description":"","profile_image_url":)" + json_text(user.profile_image_url) +
         R"(,"offline_image_url":"","view_count":0,"created_at":"2016-12-14T20:32:28Z"})";
}

// Builds the error object with the status both in the reply and in the body. A status outside the
// table, such as 502, is named "Error".
PeerReply error(int status, const std::string& message) {
  static const std::map<int, std::string> names = {{400, "Bad Request"},  {401, "Unauthorized"},
                                                   {403, "Forbidden"},    {404, "Not Found"},
                                                   {429, "Too Many Requests"}, {500, "Internal Server Error"}};
  const auto name = names.find(status);
  return PeerReply{status,
                   {{"Content-Type", "application/json"}},
                   R"({"error":")" + (name == names.end() ? std::string("Error") : name->second) +
                       R"(","status":)" + std::to_string(status) + R"(,"message":)" + json_text(message) + "}",
                   0};
}

}  // namespace

// The id and title go in as they stand, unlike the texts passed through json_text, so they must
// hold no quotes or backslashes. The result is a bare object; the caller wraps it in a "data"
// array.
std::string custom_reward_json(const std::string& id, const std::string& title, int cost) {
  return R"({"broadcaster_id":"141981764","broadcaster_login":"twitchdev","broadcaster_name":"TwitchDev","id":")" +
         id + R"(","title":")" + title + R"(","prompt":"","cost":)" + std::to_string(cost) +
         R"(,"image":null,"default_image":null,)"
         R"("background_color":"#9147FF","is_enabled":true,"is_user_input_required":false,)"
         R"("max_per_stream_setting":{"is_enabled":false,"max_per_stream":0},)"
         R"("max_per_user_per_stream_setting":{"is_enabled":false,"max_per_user_per_stream":0},)"
         R"("global_cooldown_setting":{"is_enabled":false,"global_cooldown_seconds":0},)"
         R"("is_paused":false,"is_in_stock":true,"should_redemptions_skip_request_queue":false,)"
         R"("redemptions_redeemed_current_stream":null,"cooldown_expires_at":null})";
}

// Everything a request reads or a test changes, under one mutex. answer() takes it for the request
// side and the public setters for the test side; the other methods here expect it to be held
// already.
struct TwitchHelixPeer::State {
  mutable std::mutex mutex;
  std::map<std::string, TwitchUser> tokens;
  std::map<std::string, std::string> bodies = documented_bodies();
  // The status matters for HelixFault::Status alone, and ratelimit_reset just when that status is
  // 429.
  struct Scripted {
    std::string path;
    HelixFault fault;
    int status;
    int ratelimit_reset;
  };
  std::deque<Scripted> scripted;
  std::vector<std::string> revoked;
  std::map<std::string, int> delays;

  // The lock covers the whole answer, because the methods called from here walk the tables and
  // keep pointers into them. They must not lock again, as the mutex is not recursive.
  PeerReply answer(const PeerRequest& request) {
    std::lock_guard lock(mutex);
    const std::string path = path_of(request.target);
    PeerReply reply = answer_now(request, path);
    const auto delayed = delays.find(path);
    // The delay is noted on the reply and not slept here, so the lock is not held for it. It
    // applies to scripted faults and errors too.
    if (delayed != delays.end()) reply.delay_ms = delayed->second;
    return reply;
  }

  PeerReply answer_now(const PeerRequest& request, const std::string& path) {
    // Faults come before any check of method, token or client id, so a request that would have got
    // 401 uses one up as well. With faults queued for polls, games and polls again, a games
    // request takes the second and leaves the two for polls in their order.
    for (auto it = scripted.begin(); it != scripted.end(); ++it) {
      if (it->path != path) continue;
      // Copied first, since erase destroys the element the iterator points to.
      const Scripted fault = *it;
      scripted.erase(it);
      return broken(fault);
    }
    if (path == "/oauth2/validate") return validate(request);
    if (path == "/oauth2/revoke") return revoke(request);
    // Drops the 6 characters of "/helix" but keeps the slash after it: "/helix/polls" becomes
    // "/polls", the form used in the body table.
    if (path.rfind("/helix/", 0) == 0) return helix(request, path.substr(6));
    return error(404, "no such endpoint");
  }

  // Starts from a 200 reply with a JSON content type and an empty body; each case changes what its
  // fault needs.
  static PeerReply broken(const Scripted& fault) {
    PeerReply reply{200, {{"Content-Type", "application/json"}}, {}, 0};
    switch (fault.fault) {
      case HelixFault::Status:
        reply = error(fault.status, "scripted failure");
        // The reset value is sent exactly as the test gave it to fail_next, with no clock added.
        if (fault.status == 429) {
          reply.headers.emplace_back("Ratelimit-Limit", "800");
          reply.headers.emplace_back("Ratelimit-Remaining", "0");
          reply.headers.emplace_back("Ratelimit-Reset", std::to_string(fault.ratelimit_reset));
        }
        break;
      case HelixFault::EmptyData:
        reply.body = R"({"data":[]})";
        break;
      // The status stays 200 although the page speaks of a 502, so a client that looks at the
      // status alone takes this for a success.
      case HelixFault::NotJson:
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = "<html><body>502 Bad Gateway</body></html>";
        break;
      case HelixFault::CutOff:
        // The text stops inside a string, so what does arrive cannot be parsed as JSON either.
        reply.body = R"({"data":[{"id":"141981764","login":"twitchdev","display_name":"Twi)";
        reply.cut_off = true;
        break;
    }
    return reply;
  }

  // The token of "Authorization: Bearer <token>" ("OAuth <token>" too for
  // the validation, as Twitch takes both there).
  const TwitchUser* bearer(const PeerRequest& request, bool oauth_too) const {
    // The scheme is matched with its exact case and one space. Any other form leaves the token
    // empty, which counts as unknown even if an empty token was added.
    const std::string value = header(request, "authorization");
    std::string token;
    if (value.rfind("Bearer ", 0) == 0) token = value.substr(7);
    else if (oauth_too && value.rfind("OAuth ", 0) == 0) token = value.substr(6);
    const auto found = tokens.find(token);
    // The pointer leads into the token map, so it is good only while the lock is held and the
    // entry is not erased.
    return token.empty() || found == tokens.end() ? nullptr : &found->second;
  }

  PeerReply validate(const PeerRequest& request) const {
    if (request.method != "GET") return error(404, "no such endpoint");
    const TwitchUser* user = bearer(request, true);
    if (!user) return error(401, "invalid access token");
    std::string scopes = "[";
    // The text starts as "[", so a size above 1 means that a scope is already there and a comma is
    // due. Two scopes a and b give ["a","b"], with the closing bracket added in the reply below;
    // no scopes give [].
    for (const std::string& scope : user->scopes) scopes += (scopes.size() > 1 ? "," : "") + json_text(scope);
    return PeerReply{200,
                     {{"Content-Type", "application/json"}},
                     R"({"client_id":)" + json_text(user->client_id) + R"(,"login":)" + json_text(user->login) +
                         R"(,"scopes":)" + scopes + R"(],"user_id":)" + json_text(user->id) + R"(,"expires_in":)" +
                         std::to_string(user->expires_in) + "}",
                     0};
  }

  PeerReply revoke(const PeerRequest& request) {
    if (request.method != "POST") return error(404, "no such endpoint");
    // Twitch takes the form in the body or in the query.
    const std::string form = request.body.empty() ? request.target : "?" + request.body;
    const std::string token = query_value(form, "token");
    const auto found = tokens.find(token);
    // An unknown token and a wrong client id get the same 400, and in the second case the token
    // stays valid. Values are compared as sent, without percent-decoding.
    if (found == tokens.end() || query_value(form, "client_id") != found->second.client_id)
      return error(400, "Invalid token");
    // The local token is a copy taken from the form, so it can still be recorded after its entry
    // is gone.
    tokens.erase(found);
    revoked.push_back(token);
    return PeerReply{200, {}, "", 0};
  }

  // Checks the token first, then that a client id is present, then that it is the one the token
  // was issued to, so a request wrong in several ways gets the first of these errors. Scopes are
  // not checked: a token without the scope for an endpoint is still answered, and a test that
  // wants 403 scripts it with fail_next.
  PeerReply helix(const PeerRequest& request, const std::string& path) const {
    const TwitchUser* user = bearer(request, false);
    if (!user) return error(401, "Invalid OAuth token");
    const std::string client = header(request, "client-id");
    if (client.empty()) return error(401, "Client ID is missing");
    if (client != user->client_id) return error(401, "Client ID and OAuth token do not match");
    // The defaults have no entry for GET /users, so the answer describes the user of the token
    // that was sent. A body given through set_body replaces it for every token. The query is not
    // looked at, so asking for another user by id returns the token's own.
    if (request.method == "GET" && path == "/users") {
      const auto found = bodies.find("GET /users");
      return PeerReply{200, {{"Content-Type", "application/json"}},
                       found != bodies.end() ? found->second : R"({"data":[)" + user_json(*user) + "]}", 0};
    }
    // The method is part of the key, so a known path with an unlisted method, such as DELETE
    // /polls, is a 404.
    const auto found = bodies.find(request.method + " " + path);
    if (found == bodies.end()) return error(404, "Not Found");
    if (found->second.empty()) return PeerReply{204, {}, "", 0};
    // Twitch accepts a clip before it is cut.
    const int status = request.method == "POST" && path == "/clips" ? 202 : 200;
    return PeerReply{status, {{"Content-Type", "application/json"}}, found->second, 0};
  }
};

TwitchHelixPeer::TwitchHelixPeer() : state_(std::make_shared<State>()) {
  std::shared_ptr<State> state = state_;
  // The handler holds its own shared pointer to the state instead of this object, so the state
  // lives at least as long as the handler does.
  http_ = std::make_unique<HttpPeer>([state](const PeerRequest& request) { return state->answer(request); });
}

// Members go in reverse order of declaration: the HTTP peer first, then this object's share of the
// state its handler uses.
TwitchHelixPeer::~TwitchHelixPeer() = default;

std::string TwitchHelixPeer::base() const { return http_->url(""); }

void TwitchHelixPeer::add_token(const std::string& token, const TwitchUser& user) {
  std::lock_guard lock(state_->mutex);
  // Adding a known token replaces its user. Adding a revoked one makes it valid again, though
  // revoked() still lists it.
  state_->tokens[token] = user;
}

void TwitchHelixPeer::set_body(const std::string& method_and_path, const std::string& body) {
  std::lock_guard lock(state_->mutex);
  // An empty body turns the answer into a 204. The key takes no "/helix" prefix, unlike the paths
  // given to fail_next and delay; with the prefix it would never match.
  state_->bodies[method_and_path] = body;
}

void TwitchHelixPeer::fail_next(const std::string& path, HelixFault fault, int status, int ratelimit_reset) {
  std::lock_guard lock(state_->mutex);
  // The fault waits until a request for the path comes, whatever its method, and is then used
  // once.
  state_->scripted.push_back({path, fault, status, ratelimit_reset});
}

void TwitchHelixPeer::delay(const std::string& path, int milliseconds) {
  std::lock_guard lock(state_->mutex);
  // Stays in force for later requests; a new value replaces the old one, and 0 takes the delay
  // away.
  state_->delays[path] = milliseconds;
}

// The HTTP peer keeps the requests, so the state's mutex is not needed here.
std::vector<PeerRequest> TwitchHelixPeer::requests() const { return http_->requests(); }

std::vector<PeerRequest> TwitchHelixPeer::requests_to(const std::string& path) const {
  std::vector<PeerRequest> matching;
  for (PeerRequest& request : http_->requests())
    if (path_of(request.target) == path) matching.push_back(std::move(request));
  return matching;
}

std::vector<std::string> TwitchHelixPeer::revoked() const {
  std::lock_guard lock(state_->mutex);
  return state_->revoked;
}

void add_reward_manager(TwitchHelixPeer& twitch, const std::string& token) {
  TwitchUser user;
  // Replaces the default poll scopes, so the validation answer lists just these two.
  user.scopes = {"channel:read:redemptions", "channel:manage:redemptions"};
  user.profile_image_url = twitch.base() + "/helix/profile.png";
  twitch.add_token(token, user);
  // Bodies belong to the endpoint and not to a token, so every token known to this peer now sees
  // this list. POST and PATCH on rewards still answer with the documented reward.
  twitch.set_body("GET /channel_points/custom_rewards",
                  R"({"data":[)" + custom_reward_json("r-1", "Hydrate", 500) + "]}");
}

}  // namespace test_peers
