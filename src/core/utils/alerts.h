// Toast alerts as every layer shows them; the interface layer draws them.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

class Alerts {
 public:
  virtual ~Alerts() = default;
  // Shows a toast with the text; never fails.
  virtual void scr_alert(std::string_view text) = 0;
  // Closes every toast still open, so the next one stands alone. A form
  // that keeps no toasts has nothing to close.
  virtual void close_all_alerts() {}
};

// The text cut to at most max_bytes, never inside a UTF-8 character: what a
// peer sends may be megabytes long, and a toast, a log line or a trigger
// keeps its own copy.
inline std::string_view cut_text(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the
  // character that would be split; ill-formed runs are cut after three.
  for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) --end;
  return text.substr(0, end);
}

}  // namespace core
