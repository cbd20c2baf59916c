// Outgoing HTTP requests, in their least form until the runtime's HTTP
// service and the reply routing land: each request gets its id and is kept
// in order; no reply comes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace net {

struct HttpRequest {
  std::int64_t id = 0;
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class HttpRequests {
 public:
  // The request's id, from 1.
  std::int64_t http_get(const std::string& url) { return request("GET", url, {}, {}); }
  std::int64_t request(const std::string& method, const std::string& url,
                       std::vector<std::pair<std::string, std::string>> headers, const std::string& body);
  const std::vector<HttpRequest>& sent() const { return sent_; }

 private:
  std::int64_t next_id_ = 1;
  std::vector<HttpRequest> sent_;
};

}  // namespace net
