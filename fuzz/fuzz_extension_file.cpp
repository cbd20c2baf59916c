// An extension file as the installer reads it. A file read has a name that
// is safe to use as a file name and in the page, and sections that are
// pieces of the file; a refusal carries the text to show. The deck its
// over_data carries is read for the question before the install, which
// names the extension on its first line and holds no line break a name
// brought in.
#include "core/texts/texts.h"
#include "extensions/extension_deck.h"
#include "extensions/extension_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  fuzz::Scope scope;
  scope.core.kv_lan_default = core::src_lan_default();
  const auto read = extensions::read_extension_file(text, scope.core, scope.runtime);
  if (!read) {
    fuzz::check(!read.reason().empty());
    return 0;
  }
  const extensions::ExtensionFile& file = read.value();
  fuzz::check(!file.name.empty() && !extensions::name_problem(file.name));
  for (const std::string* section : {&file.name, &file.external, &file.command, &file.hook, &file.script})
    fuzz::check(text.find(*section) != std::string_view::npos);
  fuzz::check(text.ends_with(file.over_text));
  if (const auto fence = extensions::fence_in_sections(file)) fuzz::check(!fence->section.empty());

  const extensions::DeckSummary deck = extensions::summarize_deck(scope.runtime, file.over_text);
  fuzz::check(deck.present || (deck.buttons == 0 && deck.effects.reaches_nothing()));
  const std::string question = extensions::install_question(scope.core, file, deck);
  fuzz::check(question.starts_with("Install extension "));
  const std::size_t first_break = question.find('\n');
  fuzz::check(first_break != std::string::npos && question.compare(first_break, 2, "\n\n") == 0);
  std::size_t breaks = 0;
  for (char c : question) breaks += c == '\n';
  // The first line, an empty one, the deck's line, the line before the
  // classes and at most a line a class.
  fuzz::check(breaks >= 2 && breaks <= 3 + static_cast<std::size_t>(model::kEffectCount));
  return 0;
}
