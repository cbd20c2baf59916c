// The one folding of a stranger's text and every reader that asks it: the
// log's '?' form, the developer log's escapes, a folded line, a joined
// name, a toast and the crash question's chat line. For any bytes: the folding reads each
// byte once; what each reader writes is well-formed UTF-8 in which the
// folding keeps every character (the log forms and the folded line fold to
// themselves), within a bound of the input's size; a toast keeps the lines
// it was given and the crash summary's chat line stays on its line.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/crash/crash_texts.h"
#include "core/utils/dev_log.h"
#include "core/utils/log_text.h"
#include "core/utils/text_folding.h"
#include "fuzz_support.h"
#include "runtime/text/text.h"
#include "ui/widgets/alert.h"

namespace {

// Well-formed, and every character kept where `also` allows it: the
// toast's own line breaks.
void check_all_kept(std::string_view text, std::uint32_t also = 0xFFFFFFFF) {
  fuzz::check(rt::text::well_formed(text));
  core::TextFolding folding(text);
  for (core::FoldedChar c; folding.next(c);) fuzz::check(c.fold == core::Fold::Kept || c.code_point == also);
}

void check_the_folding(std::string_view text) {
  core::TextFolding folding(text);
  std::size_t read = 0;
  // The two characters before the run of tag characters being read.
  std::uint32_t before_tags[2] = {0, 0};
  for (core::FoldedChar c; folding.next(c);) {
    fuzz::check(!c.bytes.empty() && c.bytes.data() == text.data() + read);
    read += c.bytes.size();
    // Tags are kept only right after the waving black flag, alone or with
    // its emoji selector.
    if (c.code_point >= 0xE0000 && c.code_point <= 0xE007F) {
      if (c.fold == core::Fold::Kept)
        fuzz::check(before_tags[1] == 0x1F3F4 || (before_tags[1] == 0xFE0F && before_tags[0] == 0x1F3F4));
    } else {
      before_tags[0] = before_tags[1];
      before_tags[1] = c.code_point;
    }
    if (c.ill_formed) fuzz::check(c.code_point == 0xFFFD && c.bytes.size() == 1 && c.fold == core::Fold::Kept);
    const std::optional<core::LineControl> control = core::line_control(c.code_point);
    if (control == core::LineControl::Break) fuzz::check(c.fold == core::Fold::Break);
    // Of the formatting characters only the joiners, the Mongolian vowel
    // separator and a flag's tags are kept.
    if (control == core::LineControl::Format && c.fold == core::Fold::Kept)
      fuzz::check(c.code_point == 0x200C || c.code_point == 0x200D || c.code_point == 0x180E ||
                  (c.code_point >= 0xE0061 && c.code_point <= 0xE007A) ||
                  (c.code_point >= 0xE0030 && c.code_point <= 0xE0039) || c.code_point == 0xE007F);
  }
  fuzz::check(read == text.size());
}

void check_the_dev_log(std::string_view text) {
  const std::string written = core::dev_log_text(text);
  fuzz::check(written.size() <= 10 * text.size());
  check_all_kept(written);
  // No bar but an escaped one: each part of the line stays its own.
  for (std::size_t at = 0; at < written.size(); ++at) {
    if (written[at] == '\\')
      ++at;
    else
      fuzz::check(written[at] != '|');
  }
}

void check_a_toast(std::string_view text) {
  if (text.size() > ui::AlertState::kMaxTextBytes / 3) return;
  ui::AlertState alerts;
  alerts.scr_alert(text);
  fuzz::check(alerts.alerts.size() == 1 && alerts.toasts().size() == 1);
  const std::string& shown = alerts.alerts[0];
  check_all_kept(shown, '\n');
  const auto lines = [](std::string_view t) { return std::count(t.begin(), t.end(), '\n') + 1; };
  fuzz::check(lines(shown) == lines(text) && alerts.toasts()[0].line_count == lines(text));
}

void check_the_crash_summary(std::string_view text) {
  const std::string summary = app::crash::chat_context(text).summary;
  constexpr std::string_view kBefore = "Twitch Chat Error\rMessage: ", kAfter = "...\r";
  fuzz::check(summary.starts_with(kBefore) && summary.ends_with(kAfter));
  const std::string_view line = std::string_view(summary).substr(kBefore.size(), summary.size() - kBefore.size() - kAfter.size());
  check_all_kept(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string_view text = fuzz::text_of(data, size);
  check_the_folding(text);

  const std::string logged = core::log_safe(text);
  fuzz::check(logged.size() <= 3 * text.size());
  check_all_kept(logged);
  fuzz::check(core::log_safe(logged) == logged);

  const std::string line = core::folded_line(text);
  fuzz::check(line.size() <= 3 * text.size());
  check_all_kept(line);
  fuzz::check(core::folded_line(line) == line);

  // A name joined: no break either, and one line whatever it is cut to.
  const std::string joined = core::joined_line(text, SIZE_MAX);
  fuzz::check(joined.size() <= 3 * text.size());
  check_all_kept(joined);
  fuzz::check(core::joined_line(joined, SIZE_MAX) == joined);
  const std::string joined_cut = core::joined_line(text, size % 32);
  check_all_kept(joined_cut);
  fuzz::check(joined.starts_with(joined_cut));

  check_the_dev_log(text);
  check_a_toast(text);
  check_the_crash_summary(text);
  return 0;
}
