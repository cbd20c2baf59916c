// Texts and sought texts of any bytes, as chat and replies bring them: the
// linear search finds every occurrence the plain one (std::string_view::find)
// finds, for each way a caller goes on after one, and the text functions and
// the case-insensitive ones built on it end without fault.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/utils/strings.h"
#include "fuzz_support.h"
#include "runtime/text/text.h"
#include "runtime/text/text_search.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// After an occurrence at `at`: overlapping, not overlapping, or `skip`
// bytes on.
void check_series(std::string_view text, std::string_view sought, std::size_t skip) {
  rt::text::Occurrences occurrences(text, sought);
  std::size_t from = 0;
  for (;;) {
    const std::size_t found = occurrences.next(from);
    check(found == (from > text.size() ? std::string_view::npos : text.find(sought, from)));
    if (found == std::string_view::npos) return;
    from = found + skip;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The plain search costs the product of the lengths: kept small here.
  if (size < 1 || size > 4096) return 0;
  const std::string_view input = fuzz::text_of(data, size);
  // The first byte tells how long the sought text is; the text follows it.
  const std::size_t sought_size = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 64, size - 1);
  const std::string_view sought = input.substr(1, sought_size);
  const std::string_view text = input.substr(1 + sought_size);
  if (!sought.empty())
    for (const std::size_t skip : {std::size_t{1}, sought.size(), std::size_t{3}}) check_series(text, sought, skip);
  check(rt::text::count(sought, text) <= text.size());
  (void)rt::text::pos_from(sought, text, 2);
  (void)rt::text::replace_all(text, sought, "x");
  check(core::scr_count_insensitive(sought, text) >= 0);
  (void)core::scr_position_insensitive(sought, text, 1);
  (void)core::scr_replace_all_insensitive(text, sought, "x");
  (void)core::string_all_pos(text, sought);
  return 0;
}
