// Reading what a browser sends to the OAuth page server. The bytes come from
// anyone who can reach the port, so every size is bounded and nothing is
// trusted beyond the request line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace net {

// Only this much of a chunk is read; a request line longer than that gets
// no answer.
inline constexpr std::size_t kOauthMaxRequestBytes = 8192;
// A token longer than this, or holding anything but visible ASCII, is not a
// token: it would end up in an Authorization header.
inline constexpr std::size_t kOauthMaxTokenBytes = 512;
inline constexpr std::size_t kOauthMaxQueryParameters = 64;

enum class OauthTarget { TokenPage, SendToken, Other };

// What the token query of /sendtoken.html? carried.
struct OauthTokenQuery {
  std::string token;
  std::string state;  // empty when the query had none
  // False when the query cannot be trusted as a whole: a broken percent
  // escape, a key given twice, too many parameters, an unusable token.
  bool well_formed = true;
};

struct OauthRequest {
  OauthTarget target = OauthTarget::Other;
  // Set for SendToken only.
  OauthTokenQuery query;
  // The value of the request's one Host header, white space trimmed;
  // nothing when it has none, or more than one.
  std::optional<std::string> host;
};

// The request of one chunk: the path behind the first "GET " up to the next
// blank or line end, and the Host header of the lines after it. Nothing (no
// answer at all) without "GET " or without an end to the path.
// /sendtoken.html? with no `access_token` in its query is an Other.
std::optional<OauthRequest> read_oauth_request(std::span<const std::uint8_t> bytes);

// Whether a Host header names this machine's page server: "localhost",
// "127.0.0.1" or "[::1]" with the port. A page of another name that the
// browser was made to send here (DNS rebinding) names its own host.
bool oauth_host_is_ours(const std::optional<std::string>& host, int port);

// RFC 3986 percent-decoding; nothing for a broken escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace net
