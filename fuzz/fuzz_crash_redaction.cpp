// The crash texts' redaction, over any text a chat line, a PubSub message,
// an HTTP reply or an error may bring. Nothing may crash; the result stays
// within three times the input (each value hidden is at least one byte and
// becomes "***"); a chat password planted after the text is hidden in the
// log's full form and leaves no piece in the cut summary.
#include <string>

#include "app/crash/crash_texts.h"
#include "core/utils/text_folding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::string hidden = app::crash::redact_secrets(text);
  fuzz::check(hidden.size() <= 3 * text.size() + 3);

  // The planted password must be the only source of its letters, in the
  // summary too, which shows the line without what its folding removes
  // ("Zq\09" is "Zq9" there).
  std::string kept;
  core::TextFolding folding(text);
  for (core::FoldedChar c; folding.next(c);)
    if (c.fold == core::Fold::Kept) c.append_shown(kept);
  if (text.find("Zq9") != std::string_view::npos || kept.find("Zq9") != std::string::npos) return 0;
  const std::string planted = std::string(text) + "\nPASS oauth:Zq9Zq9Zq9Zq9";
  const app::crash::ContextBlock block = app::crash::chat_context(planted);
  fuzz::check(block.detail.find("Zq9Zq9") == std::string::npos);
  fuzz::check(block.summary.find("Zq9Zq9") == std::string::npos);
  return 0;
}
