// The program's HTTP requests passed on to the runtime, each recorded with
// the bounds it was sent within, so a test can see what every call of a
// service went out with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/http/http_requests.h"

namespace test_support {

class RecordedHttp final : public net::HttpRequests {
 public:
  struct Call {
    std::string method;
    std::string url;
    // Absent for a request sent without bounds of its own.
    std::optional<net::HttpLimits> limits;
  };

  explicit RecordedHttp(rt::Http& http) : runtime_(http) {}

  std::int64_t request(const std::string& method, const std::string& url, net::HttpHeaders headers,
                       const std::string& body) override {
    calls.push_back({method, url, std::nullopt});
    return runtime_.request(method, url, std::move(headers), body);
  }
  std::int64_t request_within(const net::HttpLimits& limits, const std::string& method, const std::string& url,
                              net::HttpHeaders headers, const std::string& body) override {
    calls.push_back({method, url, limits});
    return runtime_.request_within(limits, method, url, std::move(headers), body);
  }
  std::int64_t http_get_at_most(const std::string& url, std::uint64_t max_body_bytes) override {
    calls.push_back({"GET", url, std::nullopt});
    return runtime_.http_get_at_most(url, max_body_bytes);
  }
  void cancel(std::int64_t id) override { runtime_.cancel(id); }
  bool pending(std::int64_t id) const override { return runtime_.pending(id); }
  std::string refusal(std::int64_t id) const override { return runtime_.refusal(id); }

  std::vector<Call> calls;

 private:
  net::RuntimeHttpRequests runtime_;
};

}  // namespace test_support
