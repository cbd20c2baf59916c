// The entries a popup menu shows: pairs of a text and a code, and a nested
// list for a sub-menu. The opener builds the list and hands it to the menu,
// which owns it from then on and frees the whole tree when it closes.
//
//   MenuList list;
//   list.label("Deck").add("Rename", 3.0).separator();
//   list.sub_menu("Move to", MenuList().add("Top", 10.0).add("Bottom", 11.0));
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/context.h"

namespace ui::menus {

// The code of a label or a separator: never highlighted, never chosen.
inline constexpr double kNoChoice = -1;

enum class RowKind { Item, SubMenu, Label, Separator };

struct MenuList;

struct MenuEntry {
  std::string text;
  MenuCode code = kNoChoice;
  // Set for a sub-menu item, whose code then means nothing.
  std::unique_ptr<MenuList> sub;

  RowKind kind() const;
  bool is_item() const { return kind() == RowKind::Item || kind() == RowKind::SubMenu; }
};

struct MenuList {
  std::vector<MenuEntry> entries;

  MenuList() = default;
  MenuList(MenuList&&) = default;
  MenuList& operator=(MenuList&&) = default;
  MenuList(const MenuList&) = delete;  // a tree has one owner
  MenuList& operator=(const MenuList&) = delete;

  // A plain item: choosing it hands its text and code to the opener.
  MenuList& add(std::string text, MenuCode code) &;
  MenuList& label(std::string text) &;
  MenuList& separator() &;
  MenuList& sub_menu(std::string text, MenuList list) &;
  // The same on a list being built in place.
  MenuList&& add(std::string text, MenuCode code) && { return std::move(add(std::move(text), std::move(code))); }
  MenuList&& label(std::string text) && { return std::move(label(std::move(text))); }
  MenuList&& separator() && { return std::move(separator()); }
  MenuList&& sub_menu(std::string text, MenuList list) && {
    return std::move(sub_menu(std::move(text), std::move(list)));
  }

  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
};

// Whether an entry at this position is a label or separator; a position
// outside the list holds none.
bool is_label_or_separator(const MenuList& list, long long position);

}  // namespace ui::menus
