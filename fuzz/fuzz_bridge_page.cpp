// A Bridge page and an extension file (the input split at its first NUL)
// as the installer edits the one with the other. The page is refused, or
// the new page holds every byte of the old one outside the cut blocks of an
// earlier copy and the four blocks inserted, in place. An extension the
// installer takes (no section that would break the page) into a page that
// held none of its fence lines is found again at exactly its blocks, and
// cutting them gives the page back.
#include "extensions/bridge_page.h"
#include "extensions/extension_file.h"
#include "fuzz_support.h"

namespace {

// The page with the spans removed must be what the cut gives.
void check_cut(std::string_view page, const extensions::Blocks& blocks, std::string_view cut) {
  std::size_t from = 0, at = 0;
  for (const extensions::Span& span : blocks) {
    fuzz::check(span.begin >= from && span.end <= page.size() && span.begin < span.end);
    fuzz::check(cut.substr(at, span.begin - from) == page.substr(from, span.begin - from));
    at += span.begin - from;
    from = span.end;
  }
  fuzz::check(cut.substr(at) == page.substr(from));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  const std::size_t split = input.find('\0');
  const std::string_view page = input.substr(0, split);
  const std::string_view extension = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  fuzz::Scope scope;
  (void)extensions::read_installed_names(page);
  const auto read = extensions::read_extension_file(extension, scope.core, scope.runtime);
  if (!read) return 0;
  const extensions::ExtensionFile& file = read.value();

  std::string base(page);
  if (extensions::holds_line(page, extensions::block_header(extensions::BlockKind::External, file.name))) {
    const auto blocks = extensions::find_blocks(page, file.name);
    if (!std::holds_alternative<extensions::Blocks>(blocks)) return 0;
    base = extensions::cut_blocks(page, std::get<extensions::Blocks>(blocks));
    check_cut(page, std::get<extensions::Blocks>(blocks), base);
  }
  const auto points = extensions::insertion_points(base);
  if (!std::holds_alternative<std::array<std::size_t, 4>>(points)) return 0;
  const auto& at = std::get<std::array<std::size_t, 4>>(points);
  const std::string written = extensions::insert_blocks(base, at, file);

  const std::string sections[] = {file.external, file.command, file.hook, file.script};
  std::size_t from = 0, offset = 0;
  for (std::size_t k = 0; k < at.size(); ++k) {
    fuzz::check(at[k] >= from && at[k] <= base.size());
    fuzz::check(std::string_view(written).substr(from + offset, at[k] - from) ==
                std::string_view(base).substr(from, at[k] - from));
    const std::string block = extensions::block_text(extensions::kBlockKinds[k], file.name, sections[k]);
    fuzz::check(std::string_view(written).substr(at[k] + offset, block.size()) == block);
    offset += block.size();
    from = at[k];
  }
  fuzz::check(std::string_view(written).substr(from + offset) == std::string_view(base).substr(from));
  fuzz::check(written.size() == base.size() + offset);
  (void)extensions::read_installed_names(written);

  if (extensions::fence_in_sections(file)) return 0;
  for (const extensions::BlockKind kind : extensions::kBlockKinds)
    if (extensions::holds_line(base, extensions::block_header(kind, file.name)) ||
        extensions::holds_line(base, extensions::block_ender(kind, file.name)))
      return 0;
  const auto found = extensions::find_blocks(written, file.name);
  fuzz::check(std::holds_alternative<extensions::Blocks>(found));
  const extensions::Blocks& blocks = std::get<extensions::Blocks>(found);
  offset = 0;
  for (std::size_t k = 0; k < at.size(); ++k) {
    const std::size_t length = extensions::block_text(extensions::kBlockKinds[k], file.name, sections[k]).size();
    fuzz::check(blocks[k].begin == at[k] + offset && blocks[k].end == at[k] + offset + length);
    offset += length;
  }
  fuzz::check(extensions::cut_blocks(written, blocks) == base);
  return 0;
}
