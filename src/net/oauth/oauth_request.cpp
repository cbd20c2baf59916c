/*
 * Turns one received chunk into an OauthRequest, keeping no state between calls.
 * read_oauth_request cuts out the path, gives what follows it to host_header and the query of a
 * send-token path to read_token_query, which decodes keys and values with percent_decode. Parsing
 * walks views into the caller's bytes; the results are copied into strings and outlive them. A
 * query that breaks a rule is still returned, with well_formed false, so a caller has to look at
 * that flag too. oauth_host_is_ours is a separate test for the host found here.
 */
#include "net/oauth/oauth_request.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace net {

namespace {

constexpr std::string_view kGet = "GET ";
constexpr std::string_view kTokenPagePath = "/token.html";
constexpr std::string_view kSendTokenPath = "/sendtoken.html?";
constexpr std::string_view kTokenKey = "access_token";
constexpr std::string_view kStateKey = "state";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool usable_token(std::string_view token) {
  // Leaves 0x21 to 0x7e. A byte above 0x7f fails either way: as a signed char it is negative and
  // not above ' ', as an unsigned one it is not below 0x7f.
  return !token.empty() && token.size() <= kOauthMaxTokenBytes &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The query's parameters; nothing when it has no `access_token` key at all.
std::optional<OauthTokenQuery> read_token_query(std::string_view query) {
  OauthTokenQuery read;
  bool has_token = false;
  bool has_state = false;
  std::size_t parameters = 0;
  // Ends after the piece that has no '&' behind it. "state=x&&access_token=y" gives "state=x", an
  // empty piece that is skipped without being counted, and "access_token=y".
  while (true) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view parameter = query.substr(0, end);
    if (!parameter.empty()) {
      if (++parameters > kOauthMaxQueryParameters) read.well_formed = false;
      const std::size_t equals = parameter.find('=');
      // Keys are compared after decoding, so "access%5Ftoken" counts as the token key. Without '='
      // the whole piece is the key and its value is empty; with several, the first one splits, so
      // "state=a=b" gives "a=b".
      const auto key = percent_decode(parameter.substr(0, equals));
      const auto value =
          percent_decode(equals == std::string_view::npos ? std::string_view{} : parameter.substr(equals + 1));
      if (!key || !value) read.well_formed = false;
      if (key && (*key == kTokenKey || *key == kStateKey)) {
        bool& seen = *key == kTokenKey ? has_token : has_state;
        // A second token or state could be the one an attacker appended.
        if (seen) read.well_formed = false;
        seen = true;
        (*key == kTokenKey ? read.token : read.state) = value.value_or("");
      }
    }
    if (end == query.size()) break;
    query.remove_prefix(end + 1);
  }
  if (!has_token) return std::nullopt;
  if (!usable_token(read.token)) read.well_formed = false;
  return read;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The Host header of the lines after the request line, up to the blank
// line that ends the head (or the end of what came). Two of them read as
// none: the one a rebinding page chose could be either.
std::optional<std::string> host_header(std::string_view after_path) {
  const std::size_t line_end = after_path.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view lines = after_path.substr(line_end + 1);
  std::optional<std::string> host;
  bool twice = false;
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    // The last line may lack its '\n'; then end + 1 is one more than what is left, and
    // remove_prefix past the end is undefined.
    lines.remove_prefix(std::min(end + 1, lines.size()));
    if (trimmed(line).empty()) break;
    const std::size_t colon = line.find(':');
    // The name is compared untrimmed, so "Host : x" is passed over. The first colon splits, which
    // keeps the port of "Host: localhost:8080" in the value.
    if (colon == std::string_view::npos || !same_letters(line.substr(0, colon), "host")) continue;
    if (host) twice = true;
    host = std::string(trimmed(line.substr(colon + 1)));
  }
  if (twice) return std::nullopt;
  return host;
}

}  // namespace

// The port must be written out: with port 8080, "localhost:8080" leaves the name "localhost",
// while a bare "localhost" or ":8080" fails.
bool oauth_host_is_ours(const std::optional<std::string>& host, int port) {
  if (!host) return false;
  const std::string suffix = ":" + std::to_string(port);
  const std::string_view value = *host;
  if (value.size() <= suffix.size() || value.substr(value.size() - suffix.size()) != suffix) return false;
  const std::string_view name = value.substr(0, value.size() - suffix.size());
  return same_letters(name, "localhost") || name == "127.0.0.1" || name == "[::1]";
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" stops here, as 0 + 2 >= 2, while "%41" goes on to
    // 4 * 16 + 1 = 65, an 'A'. A '+' is kept as it is.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[i + 1]);
    const int low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

std::optional<OauthRequest> read_oauth_request(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kOauthMaxRequestBytes));
  text = text.substr(0, text.find('\0'));

  const std::size_t get = text.find(kGet);
  if (get == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(get + kGet.size());
  // The path has at least one character; a line end closes it as a blank
  // would, so "GET /token.html" CR LF without a version is still a request.
  std::size_t end = std::string_view::npos;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == ' ' || (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n')) {
      end = i;
      break;
    }
  }
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view path = rest.substr(0, end);

  OauthRequest request;
  request.host = host_header(rest.substr(end));
  // The page path must match whole, so "/token.html?x=1" is Other; the send-token path may have
  // other text before it.
  if (path == kTokenPagePath) {
    request.target = OauthTarget::TokenPage;
  } else if (const std::size_t at = path.find(kSendTokenPath); at != std::string_view::npos) {
    if (auto query = read_token_query(path.substr(at + kSendTokenPath.size()))) {
      request.target = OauthTarget::SendToken;
      request.query = std::move(*query);
    }
  }
  return request;
}

}  // namespace net
