// Outgoing HTTP requests as the program asks for them. Replies are routed
// back by the request's id.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace net {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpRequests {
 public:
  virtual ~HttpRequests() = default;
  // The request's id, from 1.
  std::int64_t http_get(const std::string& url) { return request("GET", url, {}, {}); }
  virtual std::int64_t request(const std::string& method, const std::string& url, HttpHeaders headers,
                               const std::string& body) = 0;
};

// The least form until the runtime's HTTP service and the reply routing
// land: each request gets its id; nothing is sent and no reply comes.
class NumberedHttpRequests : public HttpRequests {
 public:
  std::int64_t request(const std::string& method, const std::string& url, HttpHeaders headers,
                       const std::string& body) override;

 private:
  std::int64_t next_id_ = 1;
};

}  // namespace net
