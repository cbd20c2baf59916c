// Reply bodies as the HTTP traffic log shows them: hiding the access token
// keeps every byte around it and never grows the text by more than "***"
// per token.
#include "fuzz_support.h"
#include "net/http/http_router.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(fuzz::text_of(data, size));
  const std::string shown = net::hide_access_token(body);
  fuzz::check(shown.size() <= body.size() + 3 * (body.size() / 14 + 1));
  if (body.find("access_token") == std::string::npos) fuzz::check(shown == body);
  return 0;
}
