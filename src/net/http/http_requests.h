// Outgoing HTTP requests as the program asks for them. Replies are routed
// back by the request's id (http_router.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rt {
class Http;
}

namespace net {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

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
};

// The runtime's HTTP service: the reply comes as the asynchronous HTTP
// event of the request's id.
class RuntimeHttpRequests final : public HttpRequests {
 public:
  explicit RuntimeHttpRequests(rt::Http& http) : http_(http) {}
  std::int64_t request(const std::string& method, const std::string& url, HttpHeaders headers,
                       const std::string& body) override;
  std::int64_t http_get_at_most(const std::string& url, std::uint64_t max_body_bytes) override;

 private:
  rt::Http& http_;
};

}  // namespace net
