// Reply bodies as the program shows them: the traffic log with the access
// token hidden, and the patch notes with their bullets.
#include <algorithm>

#include "fuzz_support.h"
#include "net/http/http_router.h"
#include "integrations/updates/release_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(fuzz::text_of(data, size));
  const std::string shown = net::hide_access_token(body);
  // Each hidden token adds at most "***" and there is room for one per key.
  fuzz::check(shown.size() <= body.size() + 3 * (body.size() / 14 + 1));
  if (body.find("access_token") == std::string::npos) fuzz::check(shown == body);

  const std::string notes = integrations::updates::lay_out_notes(body, integrations::updates::kRemoteNotesIndent);
  fuzz::check(notes.find('\t') == std::string::npos);
  const auto tabs = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\t'));
  fuzz::check(notes.size() <= body.size() + 4 * tabs);
  return 0;
}
