/*
 * Converts the scope flags between stored text and numbers, and builds the link address from them.
 */
#include "ui/windows/twitch/twitch_scopes.h"

namespace ui::twitch {

std::vector<double> read_scope_flags(std::string_view stored) {
  std::vector<double> flags;
  flags.reserve(stored.size());
  // Through unsigned char, as a byte above 127 could otherwise turn negative and read as off.
  for (const char c : stored) flags.push_back(static_cast<double>(static_cast<unsigned char>(c)) - 48);
  return flags;
}

bool scope_on(const std::vector<double>& flags, std::size_t index) { return index < flags.size() && flags[index] > 0.5; }

std::string scope_flags_text(const std::vector<double>& flags) {
  std::string text;
  text.reserve(flags.size());
  for (std::size_t i = 0; i < flags.size(); ++i) text += scope_on(flags, i) ? '1' : '0';
  return text;
}

std::string authorization_address(const std::string& url, const std::vector<double>& flags) {
  std::string address = url;
  bool first = true;
  for (std::size_t i = 0; i < kAddressFlags; ++i) {
    if (!scope_on(flags, i)) continue;
    address += first ? "&scope=" : "+";
    first = false;
    // The table is shorter than the flags read, so this guards its end. Flags "101" append
    // "&scope=bits:read+user:edit".
    if (i < kScopeRows) address += kScopeTable[i].scope_text;
  }
  return address;
}

}  // namespace ui::twitch
