// The add-command menu of the command editor: the categories with their
// heading rows and entries. The entry texts are the menu's own (English in
// every language, and for some types not the catalogue's name: "Comment"
// makes type 6); each code is the catalogue's type id. The Extension
// category is filled each time the menu opens, from the commands the
// connected app clients offer.
#pragma once

#include <span>
#include <string_view>

#include "runtime/value.h"
#include "ui/menus/menu_list.h"

namespace core {
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace ui::command_editor {

enum class Category { Extension, Utilities, NumbersTextVariables, Obs, YouTube, Twitch, Files, Developer };

// The code of a heading row (with a text) or a separator (without).
inline constexpr int kHeading = -1;

struct AddMenuRow {
  Category category;
  std::string_view text;
  int code;
};

// Every row of every category but Extension, in menu order.
std::span<const AddMenuRow> add_menu_rows();

// The menu: Extension first with `extension_layer`, then the six command
// categories, and Developer Special when `dev_mode` is 1. The category
// titles are the texts of the language in force.
menus::MenuList add_command_menu(core::CoreState& core, double dev_mode, menus::MenuList extension_layer);

// The Extension layer from the category list that
// model::number_extension_commands fills: a sub-menu per client, "Empty"
// as a row that cannot be chosen.
menus::MenuList extension_layer(rt::Runtime& runtime, rt::Handle category);

}  // namespace ui::command_editor
