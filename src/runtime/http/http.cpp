#include "runtime/http/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>

#include "runtime/containers/maps.h"
#include "runtime/files/atomic_write.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

constexpr long kConnectTimeoutMs = 10000;
// A transfer that moves less than a byte a second for this long has stalled.
constexpr long kStallSeconds = 30;
constexpr int kMaxRedirects = 10;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool header_is_clean(const std::pair<std::string, std::string>& header) {
  const auto& [name, value] = header;
  const auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  return !name.empty() && std::none_of(name.begin(), name.end(), [&](char c) { return bad(c) || c == ':' || c == ' '; }) &&
         std::none_of(value.begin(), value.end(), bad);
}

// The token characters of RFC 9110 (5.6.2), which a method is made of: a
// space or a line break in it would write a request of its own.
bool is_token(std::string_view text) {
  static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           kMarks.find(c) != std::string_view::npos;
  });
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// Where an address leads: its scheme, host and port (the scheme's own when
// none is given).
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

std::optional<Origin> origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<Origin> origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      origin = Origin{lower(scheme), lower(host), port};
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

// The same host, or the same name moving from plain http to TLS on the
// schemes' own ports.
bool same_host(const Origin& from, const Origin& to) {
  if (from.host != to.host) return false;
  if (from.scheme == to.scheme) return from.port == to.port;
  return from.scheme == "http" && to.scheme == "https" && from.port == "80" && to.port == "443";
}

}  // namespace

struct Http::Multi {
  Multi() {
    global_init();
    handle = curl_multi_init();
  }
  ~Multi() { curl_multi_cleanup(handle); }
  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;
  CURLM* handle;
};

struct Http::Transfer {
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(bare_headers);
  }

  std::int64_t id = 0;
  std::string url;
  CURL* easy = nullptr;
  // What is sent to the host the caller named, and what goes to any other
  // host a redirect leads to: none of the caller's headers.
  curl_slist* headers = nullptr;
  curl_slist* bare_headers = nullptr;
  bool refused = false;  // could not start: fails at the next poll
  std::string_view refusal;  // why, for a log
  bool bulk = false;
  bool in_multi = false;
  bool waiting = false;  // not started yet: too many transfers run
  bool done = false;  // its reply is queued
  // Redirects are followed here, not by curl, which would send every
  // header to every host of the chain.
  Origin origin;
  std::string method;
  bool has_body = false;
  bool https_only = false;
  bool same_host_only = false;
  bool off_origin = false;
  bool redirect_refused = false;
  bool timed_out = false;
  int redirects = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // A text reply, or the file a download goes to.
  std::string reply;
  std::uint64_t limit = 0;  // most body bytes taken; 0 for no limit
  bool too_large = false;
  bool keep_cut_text = false;
  std::string path;
  std::unique_ptr<AtomicWriter> file;
  curl_off_t received = 0;
  curl_off_t reported = 0;

  // A redirect's own body is no part of the reply. Curl knows where a
  // redirect leads only once its transfer is over: while its body comes,
  // the head's Location field tells.
  bool at_redirect() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_header* location = nullptr;
    return code >= 300 && code < 400 && curl_easy_header(easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK;
  }

  // No error may cross curl: one that did would leave the multi handle
  // inside its callback for good, and refuse every later request. Taking no
  // bytes fails the transfer instead.
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    try {
      return take_body(*static_cast<Transfer*>(user), data, size * count);
    } catch (...) {
      return 0;
    }
  }
  // At the end of a head: an announced length past the limit fails before
  // any byte is taken, unless the head of the text is wanted. A redirect's
  // page, never taken, is not measured.
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    Transfer& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const bool end_of_head = std::string_view(data, length).find_first_not_of("\r\n") == std::string_view::npos;
    if (!end_of_head || transfer.limit == 0 || transfer.keep_cut_text) return length;
    long code = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (code >= 200 && !transfer.at_redirect() && announced > 0 &&
        static_cast<std::uint64_t>(announced) > transfer.limit) {
      transfer.too_large = true;
      return 0;
    }
    return length;
  }
  static std::size_t take_body(Transfer& transfer, char* data, std::size_t length) {
    if (transfer.at_redirect()) return length;
    if (transfer.limit != 0 && static_cast<std::uint64_t>(transfer.received) + length > transfer.limit) {
      transfer.too_large = true;
      if (transfer.keep_cut_text && !transfer.file)
        transfer.reply.append(data, static_cast<std::size_t>(transfer.limit - static_cast<std::uint64_t>(transfer.received)));
      return 0;
    }
    if (transfer.file) {
      if (!transfer.file->write(std::string_view(data, length))) return 0;
    } else {
      transfer.reply.append(data, length);
    }
    transfer.received += static_cast<curl_off_t>(length);
    return length;
  }
};

Http::Http(Runtime& runtime) : runtime_(runtime), multi_(std::make_unique<Multi>()) {}

Http::~Http() {
  for (auto& transfer : transfers_)
    if (transfer->in_multi) curl_multi_remove_handle(multi_->handle, transfer->easy);
  transfers_.clear();
}

std::size_t Http::active() const { return transfers_.size(); }

bool Http::pending(std::int64_t id) const {
  return std::any_of(transfers_.begin(), transfers_.end(), [id](const auto& t) { return t->id == id && !t->done; });
}

std::string Http::refusal(std::int64_t id) const {
  const auto found = std::find_if(transfers_.begin(), transfers_.end(), [id](const auto& t) { return t->id == id; });
  return found != transfers_.end() && (*found)->refused ? std::string((*found)->refusal) : std::string();
}

bool Http::cancel(std::int64_t id) {
  const auto found = std::find_if(transfers_.begin(), transfers_.end(), [id](const auto& t) { return t->id == id; });
  if (found == transfers_.end() || (*found)->done) return false;
  Transfer& transfer = **found;
  if (transfer.in_multi) curl_multi_remove_handle(multi_->handle, transfer.easy);
  transfer.in_multi = false;
  if (transfer.file) transfer.file->abort();
  transfers_.erase(found);
  return true;
}

std::int64_t Http::request(HttpRequest request) {
  if (!hooked_) {
    runtime_.instances().add_hook(FramePoint::SocketPoll, [this] { poll(); });
    hooked_ = true;
  }
  const std::size_t waiting = static_cast<std::size_t>(
      std::count_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return t->waiting; }));
  std::unique_ptr<Transfer> transfer = prepare(std::move(request));
  if (waiting >= (transfer->bulk ? kMaxBulkWaiting : kMaxWaiting) && !transfer->refused) {
    transfer->refused = true;
    transfer->refusal = "no place left among the requests waiting";
  }
  transfer->waiting = !transfer->refused;
  transfers_.push_back(std::move(transfer));
  start_waiting();
  return transfers_.back()->id;
}

long Http::send_alone(HttpRequest request) {
  const std::unique_ptr<Transfer> transfer = prepare(std::move(request));
  if (transfer->refused) return 0;
  while (true) {
    if (!set_time_left(*transfer) || curl_easy_perform(transfer->easy) != CURLE_OK) return 0;
    if (!redirect(*transfer)) break;
  }
  if (transfer->redirect_refused) return 0;
  long http_status = 0;
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &http_status);
  return http_status;
}

std::unique_ptr<Http::Transfer> Http::prepare(HttpRequest request) {
  auto transfer = std::make_unique<Transfer>();
  transfer->id = next_id_++;
  transfer->url = request.url;
  transfer->path = request.download_path;
  transfer->keep_cut_text = request.keep_cut_text;
  transfer->limit = request.max_body_bytes != 0 ? request.max_body_bytes
                    : transfer->path.empty()    ? std::uint64_t{kMaxTextReply}
                                                : 0;
  CURL* easy = transfer->easy = curl_easy_init();
  transfer->bulk = request.bulk;
  const std::string method = transfer->method = request.method.empty() ? "GET" : request.method;
  const bool clean = std::all_of(request.headers.begin(), request.headers.end(), header_is_clean);
  const std::optional<Origin> origin = origin_of(request.url);
  transfer->refusal = !easy               ? "no transfer could be made"
                      : !is_token(method) ? "the method is not one word of letters, digits and !#$%&'*+-.^_`|~"
                      : !clean            ? "a header holds a line break, or its name a colon or a space"
                      : !origin           ? "the address cannot be read"
                                          : "";
  if (!transfer->refusal.empty()) {
    transfer->refused = true;
    return transfer;
  }
  if (!transfer->path.empty()) {
    transfer->file = std::make_unique<AtomicWriter>();
    if (!transfer->file->open(transfer->path)) {
      transfer->refused = true;
      transfer->refusal = "the file cannot be written";
    }
  }

  transfer->origin = *origin;
  // A request made over TLS never goes on in the clear.
  transfer->https_only = request.https_redirects_only || origin->scheme == "https";
  transfer->same_host_only = request.same_host_redirects_only;
  if (request.timeout_ms > 0)
    transfer->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeout_ms);

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!trusted_pem_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, trusted_pem_.c_str());
  if (transfer->file) {
    // A small compressed body may decode to any size: a file takes the bytes
    // as sent.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  } else {
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());

  // Methods whose servers may ask for a length even when there is no body.
  const bool states_length = method == "POST" || method == "PUT" || method == "PATCH";
  const bool given_type = std::any_of(request.headers.begin(), request.headers.end(),
                                      [](const auto& header) { return same_name(header.first, "Content-Type"); });
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (!request.body.empty() || states_length) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    transfer->has_body = !request.body.empty();
    // curl would call an empty body a form.
    if (request.body.empty() && !given_type) {
      transfer->headers = curl_slist_append(transfer->headers, "Content-Type:");
      transfer->bare_headers = curl_slist_append(transfer->bare_headers, "Content-Type:");
    }
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // Without this curl waits for a "100 Continue" before sending a large body.
  transfer->headers = curl_slist_append(transfer->headers, "Expect:");
  transfer->bare_headers = curl_slist_append(transfer->bare_headers, "Expect:");
  for (const auto& [name, value] : request.headers) {
    // "Name;" is how curl is told to send a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    transfer->headers = curl_slist_append(transfer->headers, line.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  return transfer;
}

void Http::start_waiting() {
  std::size_t running = static_cast<std::size_t>(
      std::count_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return t->in_multi; }));
  std::size_t bulk_running = static_cast<std::size_t>(
      std::count_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return t->in_multi && t->bulk; }));
  for (auto& transfer : transfers_) {
    if (running >= kMaxRunning) return;
    if (!transfer->waiting || (transfer->bulk && bulk_running >= kMaxBulkRunning)) continue;
    transfer->waiting = false;
    if (!add_to_multi(*transfer)) continue;
    ++running;
    if (transfer->bulk) ++bulk_running;
  }
}

bool Http::set_time_left(Transfer& transfer) {
  if (!transfer.deadline) return true;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*transfer.deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    transfer.timed_out = true;
    return false;
  }
  curl_easy_setopt(transfer.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  return true;
}

bool Http::add_to_multi(Transfer& transfer) {
  if (!set_time_left(transfer)) return false;
  transfer.in_multi = curl_multi_add_handle(multi_->handle, transfer.easy) == CURLM_OK;
  if (!transfer.in_multi) {
    transfer.refused = true;
    transfer.refusal = "the transfer could not be started";
  }
  return transfer.in_multi;
}

bool Http::redirect(Transfer& transfer) {
  long code = 0;
  char* location = nullptr;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
  if (code < 300 || code >= 400 || location == nullptr) return false;
  const std::string next(location);
  const std::optional<Origin> to = origin_of(next);
  if (!to || (to->scheme != "https" && (to->scheme != "http" || transfer.https_only))) {
    transfer.redirect_refused = true;
    return false;
  }
  if (++transfer.redirects > kMaxRedirects) {
    transfer.redirect_refused = true;
    return false;
  }
  // 303, and 301 and 302 after a POST, ask again with a GET (as browsers
  // do); 307 and 308 send the same request again, body and all.
  const bool to_get = (code == 303 && transfer.method != "HEAD") ||
                      ((code == 301 || code == 302) && transfer.method == "POST");
  const bool foreign = !same_host(transfer.origin, *to);
  // A body or headers meant for the named host never reach another.
  if (foreign && (transfer.same_host_only || (transfer.has_body && !to_get))) {
    transfer.redirect_refused = true;
    return false;
  }
  curl_easy_setopt(transfer.easy, CURLOPT_URL, next.c_str());
  if (to_get) {
    curl_easy_setopt(transfer.easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(transfer.easy, CURLOPT_CUSTOMREQUEST, nullptr);
    transfer.method = "GET";
    transfer.has_body = false;
  }
  if (foreign && !transfer.off_origin) {
    transfer.off_origin = true;
    curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.bare_headers);
  }
  transfer.reply.clear();
  transfer.received = 0;
  transfer.reported = 0;
  transfer.too_large = false;
  return true;
}

void Http::poll() {
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(multi_->handle, &running);

  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_->handle, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto found = std::find_if(transfers_.begin(), transfers_.end(),
                              [easy = message->easy_handle](const auto& t) { return t->easy == easy; });
    if (found == transfers_.end()) continue;
    Transfer& transfer = **found;
    const CURLcode code = message->data.result;
    if (code == CURLE_OK && transfer.at_redirect()) {
      // Options change only on a transfer outside the multi handle.
      curl_multi_remove_handle(multi_->handle, transfer.easy);
      transfer.in_multi = false;
      if (redirect(transfer) && add_to_multi(transfer)) continue;
    }
    finish(transfer, transfer.redirect_refused ? CURLE_TOO_MANY_REDIRECTS
                     : transfer.timed_out      ? CURLE_OPERATION_TIMEDOUT
                                               : code);
  }
  for (auto& transfer : transfers_) {
    if (transfer->done || transfer->waiting) continue;
    if (transfer->refused || transfer->timed_out)
      finish(*transfer, transfer->refused ? CURLE_FAILED_INIT : CURLE_OPERATION_TIMEDOUT);
    else if (transfer->file && transfer->received != transfer->reported)
      report_progress(*transfer);
  }
  std::erase_if(transfers_, [](const auto& t) { return t->done; });
  start_waiting();
}

void Http::report_progress(Transfer& transfer) {
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.reported = transfer.received;
  auto& maps = runtime_.maps();
  const Handle event = maps.create();
  maps.set(event, http_key::kId, transfer.id);
  maps.set(event, http_key::kStatus, 1);
  maps.set(event, http_key::kUrl, transfer.url);
  maps.set(event, http_key::kSizeDownloaded, static_cast<std::int64_t>(transfer.received));
  maps.set(event, http_key::kContentLength, static_cast<std::int64_t>(length));
  runtime_.instances().queue_async(AsyncEvent::Http, event);
}

void Http::finish(Transfer& transfer, int curl_code) {
  long http_status = 0;
  if (!transfer.refused) curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &http_status);
  const bool completed = curl_code == CURLE_OK && http_status != 0;
  if (curl_code == CURLE_FILESIZE_EXCEEDED) transfer.too_large = true;

  auto& maps = runtime_.maps();
  const Handle event = maps.create();
  maps.set(event, http_key::kId, transfer.id);
  bool usable = false;
  if (transfer.file) {
    usable = completed && transfer.file->commit();
    if (!usable) transfer.file->abort();
    maps.set(event, http_key::kResult, transfer.path);
  } else {
    const bool cut = transfer.too_large && transfer.keep_cut_text && http_status != 0;
    usable = (completed || cut) && !transfer.reply.empty();
    maps.set(event, http_key::kResult, completed || cut ? std::move(transfer.reply) : std::string());
  }
  maps.set(event, http_key::kStatus, usable ? 0 : -1);
  // No reply at all reads as 200: the routing above tells a failure by that.
  maps.set(event, http_key::kHttpStatus, http_status != 0 ? static_cast<double>(http_status) : 200.0);
  maps.set(event, http_key::kUrl, transfer.url);
  if (transfer.too_large) maps.set(event, http_key::kTooLarge, true);
  if (http_status != 0) {
    const Handle headers = maps.create();
    curl_header* previous = nullptr;
    while (curl_header* header = curl_easy_nextheader(transfer.easy, CURLH_HEADER, -1, previous)) {
      previous = header;
      const Value known = maps.find(headers, header->name);
      // A repeated header reads as one, its values joined as HTTP allows.
      maps.set(headers, header->name,
               known.is_undefined() ? std::string(header->value) : known.string() + ", " + header->value);
    }
    maps.set_map(event, http_key::kResponseHeaders, headers);
  } else {
    maps.set(event, http_key::kResponseHeaders, kNoHandle);
  }
  runtime_.instances().queue_async(AsyncEvent::Http, event);

  if (transfer.in_multi) curl_multi_remove_handle(multi_->handle, transfer.easy);
  transfer.in_multi = false;
  transfer.done = true;
}

}  // namespace rt
