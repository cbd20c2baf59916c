#include "core/utils/log_text.h"

#include "core/utils/text_folding.h"

namespace core {

std::string log_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  TextFolding folding(text);
  for (FoldedChar c; folding.next(c);) {
    if (c.fold == Fold::Kept)
      c.append_shown(out);
    else
      out += '?';
  }
  return out;
}

}  // namespace core
