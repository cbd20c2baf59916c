// The deck editor's import of a button's JSON text from the clipboard, which
// anyone may have put there: the button joins the working copy only whole
// and only after one question of bounded length, every way out frees what
// was read, a picture is written only into image/ under a bare file name and
// within the share string's picture limits, and the history stays sound.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "fuzz_support.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_share.h"
#include "model/decks/decks.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/image.h"
#include "runtime/system/clipboard.h"
#include "ui/context.h"
#include "ui/windows/deck_editor/deck_actions.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace {

class QuietAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace de = ui::deck_editor;
  fuzz::Scope scope;
  rt::Runtime& runtime = scope.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::string folder = fuzz::scratch_folder() + "program/";
  std::filesystem::create_directories(folder + "image");
  runtime.files().set_program_directory(folder);
  scope.core.kv_lan_default = core::src_lan_default();
  scope.core.real_directory = folder;

  model::Decks decks;
  decks.main_json = lists.create();
  decks.loaded_sprites = maps.create();
  const rt::Handle deck = maps.create();
  maps.set(deck, model::deck_keys::unique_id, "fuzz");
  maps.set(deck, model::deck_keys::grid_x, 10.0);
  maps.set(deck, model::deck_keys::grid_y, 10.0);
  maps.set(deck, model::deck_keys::snap_grid, true);
  maps.set_list(deck, model::deck_keys::button_list, lists.create());
  lists.add(decks.main_json, deck);
  lists.mark_map(decks.main_json, 0);
  const std::size_t maps_before = maps.count(), lists_before = lists.count();

  QuietAlerts alerts;
  de::WorkingCopy copy(runtime);
  fuzz::check(copy.open(decks, "fuzz"));
  // Texts and toasts reach the actions through the Context, as in the program.
  ui::Context context(runtime);
  context.texts = [&scope](std::string_view section, std::string_view key) {
    return core::src_lan_message(scope.core, section, key);
  };
  context.set_alerts(alerts);
  de::ActionServices services{runtime, context, decks, rt::kNoHandle};
  // The user agrees: what a yes lets in is what needs checking.
  auto backend = std::make_unique<rt::ScriptedDialogBackend>();
  rt::ScriptedDialogBackend& dialogs = *backend;
  dialogs.push_answer({true, ""});
  runtime.dialogs().set_backend(std::move(backend));
  runtime.clipboard().set_text(std::string(fuzz::text_of(data, size)));
  const bool imported = de::import_button(services, copy, 0.35, 0.35);
  fuzz::check(copy.button_count() == (imported ? 1u : 0u));
  // One question before it joins, short enough to read whatever it holds.
  fuzz::check(dialogs.asked().size() <= 1 && (!imported || dialogs.asked().size() == 1));
  for (const rt::DialogRequest& asked : dialogs.asked()) fuzz::check(asked.text.size() < 4096);
  fuzz::check(copy.undo_steps() == (imported ? 1u : 0u));
  if (imported) {
    const rt::Handle button = copy.button(0);
    fuzz::check(!maps.has(button, "imageb64"));
    fuzz::check(maps.find(button, model::button_keys::x).real() == 0.3);
    fuzz::check(fuzz::whole(runtime, button, rt::Mark::Map));
    fuzz::check(copy.undo());
    fuzz::check(copy.redo());
  }
  // Nothing lands beside image/, and a picture there is within the limits.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    fuzz::check(entry.path().filename() == "image");
  for (const auto& entry : std::filesystem::directory_iterator(folder + "image")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fuzz::check(bytes.size() <= model::kMaxShareImageBytes);
    const std::optional<rt::ImageSize> claimed =
        rt::read_image_size(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    fuzz::check(!claimed || (claimed->width <= model::kMaxShareImageSide &&
                             claimed->height <= model::kMaxShareImageSide &&
                             claimed->pixels() <= model::kMaxShareImagePixels));
  }
  copy.close();
  fuzz::check(maps.count() == maps_before && lists.count() == lists_before);
  std::filesystem::remove_all(folder + "image");
  // The loaded pictures' map keeps the names it was given; sprites go with the runtime.
  return 0;
}
