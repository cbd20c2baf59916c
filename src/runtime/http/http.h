// Asynchronous HTTP requests, driven once a frame on the frame thread.
//
// A request returns its id (from 1, never reused) at once. Its reply, and
// each progress report of a download to a file, arrives as an
// AsyncEvent::Http event whose map holds (http_key):
//   "id"                the request's id
//   "status"            1 progress report of a download; 0 finished with a
//                       body of at least one byte, or with the file written;
//                       -1 finished without a usable result (no reply, an
//                       empty body, or the file could not be written)
//   "http_status"       the server's status code; 200 when no reply came
//   "result"            the body as text, or the written file's path
//   "url"               the requested URL
//   "response_headers"  a map of header name to value, owned by the event
//                       map (copy it to keep it); -1 when no reply came
//   "sizeDownloaded", "contentLength"  progress reports only: bytes so far,
//                       and the announced total (-1 when none was)
//   "too_large"         true on a final reply whose body passed the request's
//                       limit: it was cut off there and the request failed
//                       (or, with keep_cut_text, succeeded with the cut text)
//
// Only http and https are spoken, and the peer's certificate is always
// checked. Redirects are followed (up to 10): the caller's headers go only to
// the host it named, and a request to an https address never goes on to
// plain http. A download to a file asks for no content
// encoding and decodes none: what the server sends is what the file holds,
// so the limit bounds the disk it takes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {
class Runtime;

namespace http_key {
constexpr std::string_view kId = "id";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kHttpStatus = "http_status";
constexpr std::string_view kResult = "result";
constexpr std::string_view kUrl = "url";
constexpr std::string_view kResponseHeaders = "response_headers";
constexpr std::string_view kSizeDownloaded = "sizeDownloaded";
constexpr std::string_view kContentLength = "contentLength";
constexpr std::string_view kTooLarge = "too_large";
}  // namespace http_key

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Bytes, text or not. Empty: the request carries no body, and no
  // Content-Type unless the caller gives one (POST, PUT and PATCH still say
  // "Content-Length: 0", which some servers require).
  std::string body;
  // Where the reply's body goes; empty to deliver it as text. The file is
  // replaced only once the whole body has arrived.
  std::string download_path;
  // Largest body taken; a longer one is cut off and the request fails (the
  // reply says "too_large"). 0: kMaxTextReply for a text reply, no limit for
  // a file.
  std::uint64_t max_body_bytes = 0;
  // A text reply longer than the limit is delivered cut at it (with
  // "too_large" set) instead of failing.
  bool keep_cut_text = false;
  // Redirects may lead only to https addresses: a request that must stay
  // on verified TLS is never sent on in the clear. A request to an https
  // address keeps to https whatever this says.
  bool https_redirects_only = false;
  // A redirect to another host is not followed (the request fails), for a
  // request whose address or body carries a secret. Without it such a
  // redirect is followed without the caller's headers, and a body goes
  // along only where the method stays.
  bool same_host_redirects_only = false;
  // The whole request, redirects and the wait for a free place included,
  // may take this long; 0 for no limit (a stalled transfer still ends).
  int timeout_ms = 60000;
  // One of many that may come at once (the buttons' own): at most
  // kMaxBulkRunning of them run together, so that the program's own calls
  // always find a place; the rest wait their turn.
  bool bulk = false;
};

class Http {
 public:
  // Largest body delivered as text; a larger reply fails.
  static constexpr std::size_t kMaxTextReply = std::size_t{64} << 20;

  explicit Http(Runtime& runtime);
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // Starts the request. One that cannot even start (a method that is no
  // token, a header with a line break, an unsupported address, no place left
  // to wait) still gets its id and fails at the next frame.
  std::int64_t request(HttpRequest request);
  std::int64_t get(const std::string& url) {
    HttpRequest plain;
    plain.url = url;
    return request(std::move(plain));
  }
  // Transfers run at once; later ones wait for a place, and past
  // kMaxWaiting waiting a new request fails. Bulk ones take at most
  // kMaxBulkRunning of the places to run and kMaxBulkWaiting of those to
  // wait, so a burst of them never shuts the program's own calls out.
  static constexpr std::size_t kMaxRunning = 64;
  static constexpr std::size_t kMaxBulkRunning = 32;
  static constexpr std::size_t kMaxWaiting = 1024;
  static constexpr std::size_t kMaxBulkWaiting = kMaxWaiting - kMaxRunning;

  // Requests not finished yet.
  std::size_t active() const;
  // The request has not finished yet.
  bool pending(std::int64_t id) const;
  // Why the request could not even start, for a log; empty when it did.
  std::string refusal(std::int64_t id) const;
  // Ends the request without a reply: no event comes for it, and a
  // download leaves its file as it was. False when it had finished.
  bool cancel(std::int64_t id);
  // Sends the request at once on a transfer of its own, which neither waits
  // behind the others nor moves them on, and waits for its reply within the
  // request's time limit: for what must go out when no frame will come
  // again. The server's status code; 0 when no reply came.
  long send_alone(HttpRequest request);

  // The certificates (a PEM file) trusted instead of the system's; empty
  // for the system's again. Requests made afterwards use them.
  void set_trusted_certificates(const std::string& pem_path) { trusted_pem_ = pem_path; }

  // Moves every transfer on and queues the events of what finished. Runs by
  // itself at the frame's socket-poll point.
  void poll();

 private:
  struct Transfer;
  struct Multi;
  std::unique_ptr<Transfer> prepare(HttpRequest request);
  void finish(Transfer& transfer, int curl_code);
  void start_waiting();
  bool set_time_left(Transfer& transfer);
  bool add_to_multi(Transfer& transfer);
  // Points the transfer at the address its redirect names, when that may
  // be followed; false when the reply is no redirect or it may not.
  bool redirect(Transfer& transfer);
  void report_progress(Transfer& transfer);

  Runtime& runtime_;
  std::unique_ptr<Multi> multi_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::int64_t next_id_ = 1;
  std::string trusted_pem_;
  bool hooked_ = false;
};

}  // namespace rt
