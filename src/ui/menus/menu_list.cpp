/*
 * Builds menu entries and tells their kinds apart; the kind is not stored but derived from
 * sub-list, code and text, so the builders must fill these in matching combinations.
 */
#include "ui/menus/menu_list.h"

#include <utility>

namespace ui::menus {

RowKind MenuEntry::kind() const {
  // Tested first because a sub-menu item carries kNoChoice too and would otherwise count as a
  // label.
  if (sub) return RowKind::SubMenu;
  // A code holding no double gives null here, which makes the entry a plain item.
  const double* number = std::get_if<double>(&code);
  if (number && *number == kNoChoice) return text.empty() ? RowKind::Separator : RowKind::Label;
  return RowKind::Item;
}

MenuList& MenuList::add(std::string text, MenuCode code) & {
  entries.push_back(MenuEntry{std::move(text), std::move(code), nullptr});
  return *this;
}

MenuList& MenuList::label(std::string text) & { return add(std::move(text), kNoChoice); }

MenuList& MenuList::separator() & { return add(std::string(), kNoChoice); }

MenuList& MenuList::sub_menu(std::string text, MenuList list) & {
  entries.push_back(MenuEntry{std::move(text), kNoChoice, std::make_unique<MenuList>(std::move(list))});
  return *this;
}

bool is_label_or_separator(const MenuList& list, long long position) {
  if (position < 0 || position >= static_cast<long long>(list.size())) return false;
  const RowKind kind = list.entries[static_cast<std::size_t>(position)].kind();
  return kind == RowKind::Label || kind == RowKind::Separator;
}

}  // namespace ui::menus
