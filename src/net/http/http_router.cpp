#include "net/http/http_router.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/text_files.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace net {

namespace {

bool equal(double a, double b) { return std::fabs(a - b) <= 0.00001; }

std::ptrdiff_t row_of(const rt::Value& type) {
  if (!type.is_string()) return -1;
  const auto found = std::find(kHttpDemandTypes.begin(), kHttpDemandTypes.end(), type.string());
  return found == kHttpDemandTypes.end() ? -1 : found - kHttpDemandTypes.begin();
}

// Types whose handler must hear of a request that got no reply at all, to
// try again or to reset what waits for it: a revocation, the YouTube token
// renewals (the polling waits for them) and update downloads (the update
// window waits for them).
bool hears_no_reply(const rt::Value& type) {
  if (!type.is_string()) return false;
  const std::string& name = type.string();
  // The YouTube polls come every few seconds: their polling tells an outage
  // once, not at every poll.
  return name == "Revoking" || name == "youtube first token" || name == "youtube token followup" ||
         name == "Updating" || name == "youtube broadcast list" || name == "youtube get chat" ||
         name == "youtube new subs" || name == "youtube live stats";
}

bool token_service_reply(const rt::Value& type) {
  return type.is_string() && (type.string() == "youtube first token" || type.string() == "youtube token followup");
}

}  // namespace

std::string hide_access_token(std::string_view body) {
  static constexpr std::string_view kKey = "\"access_token\"";
  std::string shown;
  std::size_t from = 0;
  for (std::size_t at = body.find(kKey); at != std::string_view::npos; at = body.find(kKey, from)) {
    std::size_t value = at + kKey.size();
    while (value < body.size() && (body[value] == ' ' || body[value] == '\t' || body[value] == '\r' || body[value] == '\n'))
      ++value;
    if (value >= body.size() || body[value] != ':') {
      shown.append(body.substr(from, value - from));
      from = value;
      continue;
    }
    ++value;
    while (value < body.size() && (body[value] == ' ' || body[value] == '\t' || body[value] == '\r' || body[value] == '\n'))
      ++value;
    if (value >= body.size() || body[value] != '"') {
      shown.append(body.substr(from, value - from));
      from = value;
      continue;
    }
    // The string value up to its closing quote, escapes skipped.
    std::size_t end = value + 1;
    while (end < body.size() && body[end] != '"') end += body[end] == '\\' ? 2 : 1;
    shown.append(body.substr(from, value + 1 - from));
    shown += "***";
    from = std::min(end, body.size());
  }
  shown.append(body.substr(from));
  return shown;
}

void HttpReplyRouter::set_handler(std::string_view type, HttpReplyHandler handler) {
  const std::ptrdiff_t row = row_of(rt::Value(std::string(type)));
  if (row < 0) {
    std::fprintf(stderr, "no HTTP demand type \"%.*s\"\n", static_cast<int>(type.size()), type.data());
    std::abort();
  }
  handlers_[static_cast<std::size_t>(row)] = std::move(handler);
}

void HttpReplyRouter::route(rt::Handle reply) {
  rt::MapStore& maps = services_.runtime.maps();
  const rt::Handle demands = services_.http_demands;
  if (!maps.exists(demands) || !maps.exists(reply)) return;
  const rt::Value id = maps.find(reply, rt::http_key::kId);
  const rt::Value held = maps.find(demands, id);
  if (held.is_undefined()) return;
  const rt::Handle demand = held.handle();
  if (!maps.exists(demand)) {
    maps.remove(demands, id);
    return;
  }
  const rt::Value type = maps.find(demand, "type");
  const double status = maps.find(reply, rt::http_key::kStatus).real();
  const bool final = !(status > 0.5);

  const std::ptrdiff_t row = row_of(type);
  const bool handled = row >= 0 && handlers_[static_cast<std::size_t>(row)];
  // No reply at all looks like an empty 200: told here, unless the handler
  // itself must act on it.
  if (equal(status, -1) && !(handled && hears_no_reply(type)) &&
      equal(maps.find(reply, rt::http_key::kHttpStatus).real(), 200)) {
    maps.remove(demands, id);
    services_.alerts.scr_alert(core::src_lan_message(services_.core, "generalAlerts", "fetchFailed"));
    return;
  }

  services_.error_type = 1;
  current_reply_ = reply;
  if (services_.record_http && final) log(reply, type);
  if (handled) {
    // The handler may replace this very row (and with it its own closure).
    const HttpReplyHandler handler = handlers_[static_cast<std::size_t>(row)];
    handler(HttpReply{reply, demand, final});
  }
  services_.error_type = -1;
  current_reply_ = rt::kNoHandle;
  if (final && maps.exists(services_.http_demands) && maps.has(services_.http_demands, id))
    maps.remove(services_.http_demands, id);
}

void HttpReplyRouter::log(rt::Handle reply, const rt::Value& type) {
  rt::Runtime& runtime = services_.runtime;
  rt::MapStore& maps = runtime.maps();
  double since_2020 = 0;
  if (maps.exists(services_.global_variable)) since_2020 = maps.find(services_.global_variable, "since_2020").real();
  const double stamp = since_2020 + static_cast<double>(runtime.instances().current_time() % 1000) / 1000.0;
  char stamp_text[64];
  std::snprintf(stamp_text, sizeof stamp_text, "%.3f", stamp);
  std::string body = maps.find(reply, rt::http_key::kResult).to_text();
  if (token_service_reply(type)) body = hide_access_token(body);

  rt::TextFiles& files = runtime.files().text();
  const rt::Handle file = files.open_append(services_.core.real_directory + "record_http.txt");
  if (file == rt::kNoHandle) return;  // the log is a help, never a reason to stop
  files.write_string(file, std::string("<----") + stamp_text + "---->\r\nStatus code:" +
                               rt::number_to_text(maps.find(reply, rt::http_key::kHttpStatus).real()) + "\r\n" +
                               body + "\r\n");
  files.close(file);
}

}  // namespace net
