// An extension file as the installer reads it. A file read has a name that
// is safe to use as a file name and in the page, and sections that are
// pieces of the file; a refusal carries the text to show.
#include "extensions/extension_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  fuzz::Scope scope;
  const auto read = extensions::read_extension_file(text, scope.core, scope.runtime);
  if (!read) {
    fuzz::check(!read.reason().empty());
    return 0;
  }
  const extensions::ExtensionFile& file = read.value();
  fuzz::check(!file.name.empty() && !extensions::unsafe_name_reason(file.name));
  for (const std::string* section : {&file.name, &file.external, &file.command, &file.hook, &file.script})
    fuzz::check(text.find(*section) != std::string_view::npos);
  fuzz::check(text.ends_with(file.over_text));
  return 0;
}
