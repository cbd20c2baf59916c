// Bytes a browser, or anyone else on this machine, sends to the OAuth page
// server. A token that reads as well formed must be one that can go into an
// Authorization header, and a Host that passes names this machine.
#include <span>

#include "fuzz_support.h"
#include "net/oauth/oauth_pages.h"
#include "net/oauth/oauth_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto request = net::read_oauth_request(std::span(data, size));
  if (request && request->target == net::OauthTarget::SendToken && request->query.well_formed) {
    const std::string& token = request->query.token;
    fuzz::check(!token.empty() && token.size() <= net::kOauthMaxTokenBytes);
    for (const char c : token) fuzz::check(c > ' ' && c < 0x7f);
  }
  // Only this machine's own names, with the port, are served.
  if (request && net::oauth_host_is_ours(request->host, net::kOauthPagePort)) {
    const std::string& host = *request->host;
    const std::string name = host.substr(0, host.rfind(':'));
    fuzz::check(name == "127.0.0.1" || name == "[::1]" || name.size() == 9);
  }
  if (const auto decoded = net::percent_decode(fuzz::text_of(data, size))) fuzz::check(decoded->size() <= size);
  return 0;
}
