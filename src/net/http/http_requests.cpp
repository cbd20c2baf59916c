#include "net/http/http_requests.h"

#include <utility>

namespace net {

std::int64_t HttpRequests::request(const std::string& method, const std::string& url,
                                   std::vector<std::pair<std::string, std::string>> headers,
                                   const std::string& body) {
  const std::int64_t id = next_id_++;
  sent_.push_back({id, method, url, std::move(headers), body});
  return id;
}

}  // namespace net
