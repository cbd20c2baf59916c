#include "net/http/http_requests.h"

#include "runtime/http/http.h"

namespace net {

std::int64_t RuntimeHttpRequests::request(const std::string& method, const std::string& url, HttpHeaders headers,
                                          const std::string& body) {
  rt::HttpRequest request;
  request.method = method;
  request.url = url;
  request.headers = std::move(headers);
  request.body = body;
  return http_.request(std::move(request));
}

}  // namespace net
