// The WebSocket server's reading of a client's handshake request, as far
// as it has come.
#pragma once

#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <span>

namespace rt::net_detail {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::empty_body>;

// The longest request head a client may send.
constexpr std::uint32_t kRequestHeaderLimit = 16 * 1024;

// Readies a parser for a client's request: a head of kRequestHeaderLimit
// bytes at most, and no body.
void ready_request_parser(RequestParser& parser);

enum class RequestSoFar { Partial, Whole, Wrong };
// What the bytes come to, given to a parser that has taken none yet: the
// start of a request, a whole one (`used`: its bytes, which the parser has
// taken), or none (a head too long, a body, not HTTP).
RequestSoFar request_so_far(RequestParser& parser, std::span<const std::uint8_t> bytes, std::size_t& used);

}  // namespace rt::net_detail
