/*
 * Turns the program's requests into the runtime's own and passes them to its HTTP service. The id
 * each request returns is the one that cancel, pending and refusal take; no state is kept here.
 */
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

// Sets the four bounds that a plain request leaves at the runtime's defaults. A secret request
// becomes one that follows redirects within the same host only.
std::int64_t RuntimeHttpRequests::request_within(const HttpLimits& limits, const std::string& method,
                                                 const std::string& url, HttpHeaders headers, const std::string& body) {
  rt::HttpRequest request;
  request.method = method;
  request.url = url;
  request.headers = std::move(headers);
  request.body = body;
  request.max_body_bytes = limits.max_body_bytes;
  request.timeout_ms = limits.timeout_ms;
  request.same_host_redirects_only = limits.secret;
  request.bulk = limits.bulk;
  return http_.request(std::move(request));
}

// Bounds the size alone: method and timeout stay at the runtime's defaults, so kServiceTimeoutMs
// is not applied here.
std::int64_t RuntimeHttpRequests::http_get_at_most(const std::string& url, std::uint64_t max_body_bytes) {
  rt::HttpRequest request;
  request.url = url;
  request.max_body_bytes = max_body_bytes;
  return http_.request(std::move(request));
}

void RuntimeHttpRequests::cancel(std::int64_t id) { http_.cancel(id); }

bool RuntimeHttpRequests::pending(std::int64_t id) const { return http_.pending(id); }

std::string RuntimeHttpRequests::refusal(std::int64_t id) const { return http_.refusal(id); }

}  // namespace net
