// Command lists as a deck file, a share string or a clipboard brings them:
// any JSON array. Every walk over the list as it came must end without
// reading outside it; after the normaliser, every edit of the editor must
// leave a list the normaliser accepts as it is.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "model/catalogue/command_list.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/command_list_check.h"
#include "model/command_lists/command_list_edits.h"
#include "model/command_lists/command_moves.h"
#include "model/command_lists/command_verify.h"
#include "runtime/json/json.h"

namespace {

rt::Handle list_of(rt::Runtime& runtime, std::string_view text) {
  const rt::Handle root = rt::json::decode(runtime, "{\"list\": " + std::string(text) + "}");
  if (root == rt::kNoHandle) return rt::kNoHandle;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle list = maps.is_list(root, "list") ? maps.take(root, "list") : rt::kNoHandle;
  maps.destroy(root);
  return list;
}

void check_normal(rt::Runtime& runtime, rt::Handle list) { fuzz::check(model::command_list_is_normal(runtime, list)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::Runtime& runtime = scope.runtime;
  const rt::Handle list = list_of(runtime, fuzz::text_of(data, size));
  if (list == rt::kNoHandle) return 0;
  const auto rows = static_cast<std::ptrdiff_t>(runtime.lists().size(list));

  // The walks that meet a list as it came.
  model::verify_commands(runtime, list);
  for (std::ptrdiff_t i = 0; i <= rows; ++i) {
    const rt::Handle row = model::command_at(runtime.lists(), list, i);
    if (row != rt::kNoHandle) model::block_span(runtime.maps(), row, static_cast<std::size_t>(rows - i));
  }

  model::normalise_command_list(runtime, list);
  check_normal(runtime, list);
  const rt::Handle catalogue = model::scr_command_list(runtime, scope.core);
  const rt::Handle clipboard = runtime.lists().create();
  {
    model::CommandHistory history(runtime.lists(), list);
    const auto size = [&] { return static_cast<std::ptrdiff_t>(runtime.lists().size(history.commands())); };
    model::verify_commands(runtime, history.commands());
    check_normal(runtime, history.commands());
    // Pastes of whole blocks double a list quickly; past a few hundred rows
    // nothing new is reached.
    for (std::ptrdiff_t i = 0; i < std::min<std::ptrdiff_t>(size(), 12) && size() < 300; ++i) {
      model::step_down(runtime, history, catalogue, i);
      check_normal(runtime, history.commands());
      model::step_up(runtime, history, catalogue, i);
      check_normal(runtime, history.commands());
      model::copy_command_block(runtime, history.commands(), i, clipboard);
      for (int placement = 0; placement < 3; ++placement) {
        (void)model::paste_into_block(runtime, history, clipboard, size() - 1 - i, model::placement_of(placement));
        check_normal(runtime, history.commands());
        model::drop_rows(runtime, history, i, size() / 2, model::placement_of(placement));
        check_normal(runtime, history.commands());
      }
      model::set_row_selected(runtime, history, i, i % 3 == 0);
      (void)model::remove_entry(runtime, history, i, 1);
      (void)model::add_case_value(runtime, history, i);
    }
    model::scr_copy_selected(runtime, history.commands(), clipboard);
    (void)model::scr_paste_commands(runtime, clipboard, history.commands(), size() / 3, model::Placement::Before);
    check_normal(runtime, history.commands());
    model::scr_delete_selected(runtime, history.commands());
    check_normal(runtime, history.commands());
    model::verify_commands(runtime, history.commands());
    while (history.undo()) check_normal(runtime, history.commands());
  }
  runtime.lists().destroy(clipboard);
  runtime.lists().destroy(catalogue);
  fuzz::check(runtime.maps().count() == 0 && runtime.lists().count() == 0);
  return 0;
}
