#include "integrations/youtube/youtube_requests.h"

#include "core/utils/percent_encoding.h"
#include "model/connections/youtube_account_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

// A value as it goes into a body: texts as JSON strings, numbers as
// numbers, anything the account lacks as null.
void put_value(std::string& out, const rt::Value& value) {
  if (value.is_string())
    rt::json::encode_text_into(value.string(), out);
  else if (value.is_number() || value.is_bool())
    rt::json::encode_value_into(value, out);
  else
    out += "null";
}

void body_member(std::string& out, std::string_view name, const rt::Value& value, bool first = false) {
  if (!first) out += ',';
  rt::json::encode_text_into(name, out);
  out += ':';
  put_value(out, value);
}

std::string query_text(const rt::Value& value) { return value.is_string() ? value.string() : value.to_text(); }

std::int64_t send_request(const YouTubeServices& s, const rt::Value& account_key, double quota, const std::string& method,
                  const std::string& path_and_query, const std::string& body, const char* type) {
  const rt::Handle account = find_youtube_account(s, account_key);
  if (account == rt::kNoHandle) return -1;
  count_youtube_quota(s, account, quota);
  YouTubeRequest request;
  request.method = method;
  request.path_and_query = path_and_query;
  request.headers = {{"Authorization", youtube_bearer(s, account)}};
  // YouTube reads a body only as JSON; left out, the HTTP layer would label
  // it a form.
  if (!body.empty()) request.headers.emplace_back("Content-Type", "application/json");
  request.body = body;
  request.type = type;
  request.account_key = account_key;
  return start_youtube_request(s, request).first;
}

}  // namespace

std::int64_t youtubeapi_send_message(const YouTubeServices& s, const rt::Value& account_key,
                                     const rt::Value& live_chat_id, const rt::Value& message) {
  std::string body = R"({"snippet":{)";
  body_member(body, "liveChatId", live_chat_id, true);
  body_member(body, "type", rt::Value("textMessageEvent"));
  body += R"(,"textMessageDetails":{)";
  body_member(body, "messageText", message, true);
  body += "}}}";
  return send_request(s, account_key, kSendMessageQuota, "POST", "liveChat/messages?part=snippet", body,
              "youtube send message");
}

std::int64_t youtubeapi_ban(const YouTubeServices& s, const rt::Value& account_key, const rt::Value& ban_type,
                            double duration_seconds, const rt::Value& channel_id) {
  const rt::Handle account = find_youtube_account(s, account_key);
  if (account == rt::kNoHandle) return -1;
  std::string body = R"({"snippet":{"bannedUserDetails":{)";
  body_member(body, "channelId", channel_id, true);
  body += '}';
  body_member(body, "liveChatId", s.runtime.maps().find(account, keys::chat_ID));
  body_member(body, "type", ban_type);
  if (ban_type.is_string() && ban_type.string() == "temporary") {
    // Not a number (a value box that held text) counts as below 1.
    const double duration = duration_seconds >= 1 ? duration_seconds : 1;
    body_member(body, "banDurationSeconds", rt::Value(duration));
  }
  body += "}}";
  return send_request(s, account_key, kBanQuota, "POST", "liveChat/bans?part=snippet", body, "youtube ban");
}

std::int64_t youtubeapi_unban(const YouTubeServices& s, const rt::Value& account_key, const rt::Value& ban_id) {
  return send_request(s, account_key, kUnbanQuota, "DELETE", "liveChat/bans?id=" + core::percent_encode(query_text(ban_id)), "",
              "test");
}

std::int64_t youtubeapi_sub_status(const YouTubeServices& s, const rt::Value& account_key, const rt::Value& channel_id) {
  return send_request(s, account_key, kSubStatusQuota, "GET",
              "subscriptions?part=subscriberSnippet&part=snippet&forChannelId=" +
                  core::percent_encode(query_text(channel_id)) + "&channelId=" +
                  core::percent_encode(query_text(account_key)) + "&maxResults=50",
              "", "youtube sub status");
}

std::int64_t youtubeapi_change_status(const YouTubeServices& s, const rt::Value& account_key, const rt::Value& title,
                                      const rt::Value& description, const rt::Value& category_id) {
  const rt::Handle account = find_youtube_account(s, account_key);
  if (account == rt::kNoHandle) return -1;
  std::string body = R"({"snippet":{)";
  body_member(body, "categoryId", category_id, true);
  body_member(body, "title", title);
  body_member(body, "description", description);
  body += '}';
  body_member(body, "id", s.runtime.maps().find(account, keys::broadcast_ID));
  body += '}';
  return send_request(s, account_key, kChangeStatusQuota, "PUT", "videos?part=id,snippet", body, "youtube change status");
}

}  // namespace integrations::youtube
