// The first bytes a client sends the WebSocket app server, read as its
// handshake request as far as they go: a whole request is one whatever
// follows it, the parser never takes more than it was given, and a request
// cut anywhere short of its end is no whole one.
#include <span>

#include "fuzz_support.h"
#include "runtime/net/handshake_request.h"

namespace {

rt::net_detail::RequestSoFar read(std::span<const std::uint8_t> bytes, std::size_t& used) {
  rt::net_detail::RequestParser parser;
  rt::net_detail::ready_request_parser(parser);
  const rt::net_detail::RequestSoFar so_far = rt::net_detail::request_so_far(parser, bytes, used);
  fuzz::check(used <= bytes.size());
  if (so_far == rt::net_detail::RequestSoFar::Whole) fuzz::check(parser.is_done());
  return so_far;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2 * rt::net_detail::kRequestHeaderLimit) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t used = 0;
  if (read(bytes, used) != rt::net_detail::RequestSoFar::Whole) return 0;
  // The whole request alone is read the same, and anything short of it is not whole.
  std::size_t again = 0;
  fuzz::check(read(bytes.first(used), again) == rt::net_detail::RequestSoFar::Whole && again == used);
  if (used > 0) {
    std::size_t shorter = 0;
    fuzz::check(read(bytes.first(used - 1), shorter) != rt::net_detail::RequestSoFar::Whole);
  }
  return 0;
}
