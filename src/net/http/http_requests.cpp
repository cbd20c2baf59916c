#include "net/http/http_requests.h"

namespace net {

std::int64_t NumberedHttpRequests::request(const std::string& /*method*/, const std::string& /*url*/,
                                           HttpHeaders /*headers*/, const std::string& /*body*/) {
  return next_id_++;
}

}  // namespace net
