// A stranger's text as a question shows it (a trigger's text, an
// extension's or deck's name), of any bytes: one well-formed line in one
// first-strong isolate, nothing in it that breaks a line or is never drawn,
// no longer than asked and the "..." of the cut, and a second folding of
// what it shows shows the same.
#include <string>
#include <string_view>

#include "core/utils/shown_text.h"
#include "fuzz_support.h"
#include "runtime/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  // The first byte: how many characters may be shown.
  const std::size_t most = data[0];
  const std::string_view text = fuzz::text_of(data + 1, size - 1);
  const std::string shown = core::isolated_line(text, most);
  if (shown.empty()) return 0;
  constexpr std::string_view kOpen = "\u2068", kClose = "\u2069";
  fuzz::check(shown.size() >= kOpen.size() + kClose.size() && shown.starts_with(kOpen) && shown.ends_with(kClose));
  const std::string_view inside =
      std::string_view(shown).substr(kOpen.size(), shown.size() - kOpen.size() - kClose.size());
  fuzz::check(rt::text::well_formed(inside));
  std::size_t characters = 0;
  for (std::size_t at = 0; at < inside.size(); ++characters) {
    std::size_t length = 1;
    fuzz::check(!core::line_control(rt::text::decode_char(inside, at, &length)));
    at += length;
  }
  fuzz::check(characters > 0 && characters <= most + 3);
  // What is shown folds to itself: the isolate's marks go, the rest stays,
  // a cut text is cut at the same place.
  fuzz::check(core::isolated_line(inside, most) == shown);
  return 0;
}
