// Toast alerts as every layer shows them; the interface layer draws them.
#pragma once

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

}  // namespace core
