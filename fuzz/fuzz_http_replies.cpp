// Reply bodies as the program shows them: the traffic log with the access
// token hidden, and the patch notes with their bullets, also when the
// download limit cut them anywhere.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "net/http/http_router.h"
#include "integrations/updates/release_host.h"

namespace {

// Every lead byte is followed by as many continuation bytes as it announces.
bool whole_characters(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t size = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (size == 0 || at + size > text.size()) return false;
    for (std::size_t i = 1; i < size; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    at += size;
  }
  return true;
}

}  // namespace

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

  // Cut at every length a limit could leave: never longer than what came,
  // and a text whose characters were whole keeps only whole ones.
  const bool whole = whole_characters(body);
  for (std::size_t cut = body.size(), step = 0; step < 8 && cut > 0; ++step, cut = cut * 3 / 4) {
    const std::string shown = integrations::updates::notes_cut_with(body.substr(0, cut), "(cut)");
    fuzz::check(shown.size() <= cut + 7 && shown.size() + 3 + 7 >= cut + 7);
    fuzz::check(shown.ends_with("\n\n(cut)"));
    if (whole) fuzz::check(whole_characters(shown));
  }
  return 0;
}
