// Outgoing HTTP requests as the program asks for them. Replies are routed
// back by the request's id (http_router.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rt {
class Http;
}

namespace net {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The most a kind of reply may bring, counted on the decoded bytes: well
// past what the service sends, far below what would hold the frame thread.
// A Helix page (100 items), a YouTube page (a chat page of up to 2,000
// messages), a token reply.
inline constexpr std::uint64_t kMaxHelixReply = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMaxYoutubeReply = std::uint64_t{8} << 20;
inline constexpr std::uint64_t kMaxTokenReply = std::uint64_t{64} << 10;
// The most values (objects, arrays, scalars) a reply's JSON may make: a
// small compressed body may inflate to millions of empty objects.
inline constexpr std::size_t kMaxReplyValues = std::size_t{1} << 18;
// The longest any call to these services may take, redirects included.
inline constexpr int kServiceTimeoutMs = 30000;

// How one request is bounded.
struct HttpLimits {
  // Most body bytes taken; 0 for the runtime's limit of a text reply.
  std::uint64_t max_body_bytes = 0;
  // The whole request, in milliseconds.
  int timeout_ms = kServiceTimeoutMs;
  // Its address, headers or body carry a secret: a redirect to another host
  // is not followed.
  bool secret = false;
  // One of many that may come at once (the buttons' requests): they share
  // a part of the places, and the rest wait their turn.
  bool bulk = false;
};

class HttpRequests {
 public:
  virtual ~HttpRequests() = default;
  // The request's id, from 1.
  std::int64_t http_get(const std::string& url) { return request("GET", url, {}, {}); }
  // A GET whose reply may bring at most `max_body_bytes`; a longer one
  // fails. A fake that sends nothing may take it as a plain GET.
  virtual std::int64_t http_get_at_most(const std::string& url, std::uint64_t max_body_bytes) {
    (void)max_body_bytes;
    return http_get(url);
  }
  virtual std::int64_t request(const std::string& method, const std::string& url, HttpHeaders headers,
                               const std::string& body) = 0;
  // The request within `limits`; a fake that sends nothing may take it as
  // a plain request.
  virtual std::int64_t request_within(const HttpLimits& limits, const std::string& method, const std::string& url,
                                      HttpHeaders headers, const std::string& body) {
    (void)limits;
    return request(method, url, std::move(headers), body);
  }
  // Ends a request whose reply nobody will read; no reply comes for it.
  virtual void cancel(std::int64_t id) { (void)id; }
  // The request has not finished yet.
  virtual bool pending(std::int64_t id) const {
    (void)id;
    return false;
  }
  // Why the request could not even start (it fails at the next frame), for
  // a log; empty when it did.
  virtual std::string refusal(std::int64_t id) const {
    (void)id;
    return {};
  }
};

// The runtime's HTTP service: the reply comes as the asynchronous HTTP
// event of the request's id.
class RuntimeHttpRequests final : public HttpRequests {
 public:
  explicit RuntimeHttpRequests(rt::Http& http) : http_(http) {}
  std::int64_t request(const std::string& method, const std::string& url, HttpHeaders headers,
                       const std::string& body) override;
  std::int64_t request_within(const HttpLimits& limits, const std::string& method, const std::string& url,
                              HttpHeaders headers, const std::string& body) override;
  std::int64_t http_get_at_most(const std::string& url, std::uint64_t max_body_bytes) override;
  void cancel(std::int64_t id) override;
  bool pending(std::int64_t id) const override;
  std::string refusal(std::int64_t id) const override;

 private:
  rt::Http& http_;
};

}  // namespace net
