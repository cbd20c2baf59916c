/*
 * Carries out the editor's edits on one button, working on maps in the runtime's store and on the
 * WorkingCopy. An edit first passes its refusals (selection, grid, collision), then calls push()
 * to record the undo step, and changes the copy after that, so a refused edit leaves no step
 * behind. Buttons travel by two paths: the internal clipboard map, filled by copy_button and read
 * by paste_button, and JSON text, written by export_button and read by import_button. A button
 * arriving by either path gets a new id and a place tested against the buttons already there.
 */
#include "ui/windows/deck_editor/deck_actions.h"

#include <array>
#include <cstdio>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "core/texts/texts.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_edit.h"
#include "model/decks/deck_records.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_share_checks.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/context.h"
#include "ui/widgets/click.h"
#include "ui/windows/deck_editor/deck_geometry.h"
#include "ui/windows/deck_editor/import_question.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace ui::deck_editor {

namespace keys = model::button_keys;

namespace {

// Exists only in the shared text: export_button sets it on a throwaway copy, weigh_picture reads
// it, and import_button removes it before the button joins the deck, so decks do not carry picture
// bytes.
constexpr const char* kImageB64 = "imageb64";

void toast(ActionServices& s, const char* key) { s.context.alert(s.context.text("DeckEditor", key)); }

// Both conditions must hold: a protected button in a deck that was not opened encrypted can still
// be copied and exported.
bool protected_in_protected_deck(ActionServices& s, const WorkingCopy& copy, rt::Handle button) {
  return copy.opened_encrypted() && s.runtime.maps().find(button, keys::protected_button).truthy();
}

// A place made from a press: on the grid, and on a grid that has cells.
bool placeable(ActionServices& s, const WorkingCopy& copy, double click_x, double click_y) {
  // The grid is tested before the point, since a grid without cells gives no cell to snap a press
  // to.
  const Grid grid = copy.grid();
  if (check_grid_size(grid.columns, grid.rows) == GridSizeCheck::TooSmall) {
    toast(s, "gridSizeSmall");
    return false;
  }
  // Positions are fractions of the grid and both ends belong to it: 0 and 1 are accepted, 1.2 is
  // refused with a toast.
  const bool on_grid = !number_less(click_x, 0) && !number_less(1, click_x) && !number_less(click_y, 0) &&
                       !number_less(1, click_y);
  if (!on_grid) toast(s, "placeOffGrid");
  return on_grid;
}

// A pasted or imported map still carries the id of the button it came from; this replaces it with
// one generated for the copy's deck, so the two can be told apart.
void set_new_button_id(ActionServices& s, const WorkingCopy& copy, rt::Handle button) {
  s.runtime.maps().set(button, keys::button_id, model::scr_get_new_buttonid(s.runtime, s.decks, copy.deck()));
}

// Loads the picture of image/<name> afresh under its name.
void reload_picture(ActionServices& s, const std::string& name) {
  rt::MapStore& maps = s.runtime.maps();
  rt::Display& display = s.runtime.display();
  if (!maps.exists(s.decks.loaded_sprites)) return;
  const rt::Value old = maps.find(s.decks.loaded_sprites, name);
  // The old sprite is deleted before its entry is overwritten, because the map holds the handle by
  // which it is found here. A missing entry or a negative number is not treated as a handle.
  if (old.is_number() && old.real() >= 0 && display.sprite_exists(old.handle())) display.sprite_delete(old.handle());
  maps.set(s.decks.loaded_sprites, name, display.sprite_add(s.runtime.files().program_directory() + "image/" + name, 1, 0, 0));
}

// What an imported button's picture comes to, decided before the question
// and before anything is written.
struct IncomingPicture {
  std::string name;                  // its file name in image/
  std::optional<std::string> bytes;  // to write there: image/ lacks the file
  bool reload = false;               // its sprite is loaded afresh from the file
  bool left_out = false;             // told with left_out_text
  std::string left_out_text;
};

// The file-name part of `image` names the picture in image/; the text's
// bytes are taken over as they are, extension and content alike, and only
// when image/ lacks the file. A name that is no bare file name is never
// written, and a picture past the share string's limits (weighed from its
// header, before a pixel is decoded) is left out: the button comes without
// it.
IncomingPicture weigh_picture(ActionServices& s, rt::Handle read) {
  rt::MapStore& maps = s.runtime.maps();
  IncomingPicture picture;
  const rt::Value image = maps.find(read, keys::image);
  if (!image.is_string() || image.string().empty()) return picture;
  picture.name = picture_name(image.string());
  // Undoes whatever was decided so far, so a picture that is left out is neither written nor
  // reloaded, even when it is refused after its bytes were decoded.
  const auto leave_out = [&](std::string text) {
    picture.bytes.reset();
    picture.reload = false;
    picture.left_out = true;
    picture.left_out_text = std::move(text);
    return picture;
  };
  if (!model::is_image_file_name(picture.name)) return leave_out(s.context.text("DeckEditor", "importImageName"));
  // From here on the sprite is reloaded even if nothing is written: image/ may already hold a
  // picture of this name, and the button then shows that one.
  picture.reload = true;
  if (s.runtime.files().file_exists("image/" + picture.name) || !maps.has(read, kImageB64)) return picture;
  const rt::Value sent = maps.find(read, kImageB64);
  const auto too_large = [&] {
    return leave_out(s.context.text("DeckEditor", "importImageTooLarge", model::kMaxShareImageSide,
                                    model::kMaxShareImageSide));
  };
  if (!sent.is_string()) return leave_out(s.context.text("DeckEditor", "importImageData"));
  // Estimates the decoded size from the text's length, as four base64 characters stand for three
  // bytes: 4000 characters give 3000. An oversized text is thus refused before memory is spent on
  // decoding it.
  if (sent.string().size() / 4 * 3 > model::kMaxShareImageBytes) return too_large();
  picture.bytes = model::bytes_of_base64(s.runtime.buffers(), sent.string());
  if (!picture.bytes) return leave_out(s.context.text("DeckEditor", "importImageData"));
  const auto* raw = reinterpret_cast<const std::uint8_t*>(picture.bytes->data());
  // The sides and the pixel count have separate limits, so a picture whose sides both pass can
  // still be refused for its area.
  if (const std::optional<rt::ImageSize> size = rt::read_image_size(raw, picture.bytes->size());
      size && (size->width > model::kMaxShareImageSide || size->height > model::kMaxShareImageSide ||
               size->pixels() > model::kMaxShareImagePixels))
    return too_large();
  return picture;
}

}  // namespace

std::string picture_name(std::string_view image) {
  // Cuts at either separator, whichever comes last: "pics\old/cat.png" gives "cat.png", a name
  // without separators stays whole, and "pics/" gives an empty name, which callers have to expect.
  const std::size_t cut = image.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? image : image.substr(cut + 1));
}

// Compares against a list instead of casting, so 100.5 or an unlisted number gives none rather
// than an invalid Action. An action added to the enum has to be added here as well, or menu
// answers with its code are dropped.
std::optional<Action> action_of(double code) {
  for (const Action action :
       {Action::EditAppearance, Action::EditCommands, Action::EditTriggers, Action::EditSettings,
        Action::EditReleaseCommands, Action::EditInitVariables, Action::CopyButton, Action::ExportJson,
        Action::DeleteButton, Action::CreateButton, Action::PasteButton, Action::ImportJson, Action::CopyGroupId,
        Action::CopyButtonId, Action::ProtectButton}) {
    if (code == static_cast<double>(action)) return action;
  }
  return std::nullopt;
}

void copy_button(ActionServices& s, const WorkingCopy& copy, int selected) {
  const rt::Handle button = copy.button(static_cast<std::size_t>(selected));
  if (selected < 0 || button == rt::kNoHandle) return;
  if (protected_in_protected_deck(s, copy, button)) {
    toast(s, "buttonProtectedCopy");
    return;
  }
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.copy_button)) return;
  // The clipboard map is refilled in place, because ActionServices carries its handle by value and
  // a new map would not be seen by the program. Clearing first keeps keys of the previously copied
  // button from surviving into this one.
  maps.clear(s.copy_button);
  for (const rt::MapStore::Item item : maps.items(button)) {
    // A nested map or list is held by handle, so it is copied in depth; sharing the handle would
    // let later edits of the button change the clipboard too.
    if (item.mark == rt::Mark::Map) {
      maps.set_map(s.copy_button, item.key, maps.deep_copy(item.value.handle()));
    } else if (item.mark == rt::Mark::List) {
      maps.set_list(s.copy_button, item.key, s.runtime.lists().deep_copy(item.value.handle()));
    } else {
      maps.set(s.copy_button, item.key, item.value);
    }
  }
  toast(s, "buttonCopiedInternally");
}

void delete_button(WorkingCopy& copy, int& selected) {
  // Out-of-range positions are turned away before the push, so they take no undo step.
  if (selected < 0 || static_cast<std::size_t>(selected) >= copy.button_count()) return;
  copy.push();
  copy.remove_button(static_cast<std::size_t>(selected));
  // Buttons are addressed by position, and after a removal the old number could name a different
  // button.
  selected = -1;
}

int create_button(ActionServices& s, WorkingCopy& copy, double click_x, double click_y) {
  if (!placeable(s, copy, click_x, click_y)) return -1;
  const Place place = cell_place(copy.grid(), click_x, click_y);
  if (!place_free(copy.places(), place)) {
    toast(s, "collision");
    return -1;
  }
  copy.push();
  const rt::Handle button = model::scr_generate_button(s.runtime, s.decks, copy.deck());
  set_place(s.runtime, button, place);
  copy.append_button(button);
  // The new button is the last in the list: with 4 buttons after the append, the result is 3.
  return static_cast<int>(copy.button_count()) - 1;
}

bool paste_button(ActionServices& s, WorkingCopy& copy, double click_x, double click_y) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.copy_button) || maps.size(s.copy_button) == 0) return false;
  if (!placeable(s, copy, click_x, click_y)) return false;
  const Place cell = cell_place(copy.grid(), click_x, click_y);
  // The press decides only the corner; the size is the copied button's own, which may span several
  // cells, so both the collision and the grid's edge are tested with it.
  Place place{cell.x, cell.y, maps.find(s.copy_button, keys::width).real(), maps.find(s.copy_button, keys::height).real()};
  const std::vector<Place> places = copy.places();
  if (!place_free(places, place)) {
    toast(s, "pasteCollides");
    return false;
  }
  // Checks the right and bottom edges only, since placeable has already held the press to the
  // grid. A button 0.4 wide at x 0.7 ends at 1.1 and does not fit.
  auto fits = [](const Place& p) { return !number_less(1, p.x + p.width) && !number_less(1, p.y + p.height); };
  if (!fits(place)) {
    if (!s.context.dialogs().show_question(s.context.text("DeckEditor", "pasteOffGrid"))) {
      toast(s, "pasteRefused");
      return false;
    }
    // The shrunken button is a new size at the same corner: it must still
    // be free and fit.
    place.width = place.height = 0.1;
    if (!place_free(places, place) || !fits(place)) {
      toast(s, "pasteRefused");
      return false;
    }
  }
  copy.push();
  // The clipboard keeps its own map, so the same button can be pasted again; the deck gets a copy
  // with its own place and id.
  const rt::Handle button = maps.deep_copy(s.copy_button);
  set_place(s.runtime, button, place);
  set_new_button_id(s, copy, button);
  copy.append_button(button);
  return true;
}

void export_button(ActionServices& s, const WorkingCopy& copy, int selected) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle button = copy.button(static_cast<std::size_t>(selected));
  if (selected < 0 || button == rt::kNoHandle) return;
  if (protected_in_protected_deck(s, copy, button)) {
    toast(s, "buttonProtectedExport");
    return;
  }
  // The picture travels on a copy, so the working copy never holds it.
  const rt::Handle sent = maps.deep_copy(button);
  const rt::Value image = maps.find(button, keys::image);
  const std::string name = image.is_string() ? picture_name(image.string()) : std::string();
  // A name that is not a plain image file name is never used to read from disk. In that case, or
  // when the file cannot be read, the button is exported without picture bytes, which
  // weigh_picture accepts.
  if (!name.empty() && model::is_image_file_name(name)) {
    if (std::optional<std::string> bytes = s.runtime.files().read_file("image/" + name))
      maps.set(sent, kImageB64, model::base64_of(s.runtime.buffers(), *bytes));
  }
  s.runtime.clipboard().set_text(rt::json::encode_map(s.runtime, sent));
  // The copy is temporary and belongs to this function; it is freed once its text has been made.
  maps.destroy(sent);
  toast(s, "jsonCopied");
}

bool import_button(ActionServices& s, WorkingCopy& copy, double click_x, double click_y) {
  rt::MapStore& maps = s.runtime.maps();
  // A clipboard that could not be read has said so already.
  const std::optional<std::string> pasted = s.runtime.clipboard().read_text();
  if (!pasted) return false;
  const rt::Handle read = rt::json::decode(s.runtime, *pasted);
  if (read == rt::kNoHandle) {
    s.context.alert(s.context.text("generalAlerts", "notProperJSON"));
    return false;
  }
  // Every way out before the button joins the deck frees what was read.
  struct Owned {
    rt::MapStore& maps;
    rt::Handle map;
    // Covers every early return below. Setting map to kNoHandle turns it off, which import_button
    // does when the deck takes the map over.
    ~Owned() {
      if (map != rt::kNoHandle && maps.exists(map)) maps.destroy(map);
    }
  } owned{maps, read};

  static constexpr std::array<const char*, 17> kRequired = {
      keys::text,        keys::color,        keys::overlappable, keys::persistent,   keys::x,         keys::y,
      keys::width,       keys::height,       keys::image,        keys::border,       keys::press_type,
      keys::switch_deck, keys::group_id,     keys::triggers,     keys::command_list, keys::release_list,
      keys::functions};
  bool complete = true;
  // Goes through all keys instead of stopping at the first gap, so the user is told of each
  // missing one in a single attempt. The list check below works the same way.
  for (const char* key : kRequired) {
    if (maps.has(read, key)) continue;
    s.context.alert(s.context.text("DeckEditor", "importMissing", key));
    complete = false;
  }
  if (!complete) return false;
  bool lists = true;
  for (const auto& [key, shown] : {std::pair{keys::triggers, "Triggers"}, std::pair{keys::command_list, "command_list"},
                                   std::pair{keys::release_list, "release_list"}}) {
    if (maps.is_list(read, key)) continue;
    s.context.alert(s.context.text("DeckEditor", "importNotList", shown));
    lists = false;
  }
  if (!lists) return false;

  if (!placeable(s, copy, click_x, click_y)) return false;
  const Place place = cell_place(copy.grid(), click_x, click_y);
  if (!place_free(copy.places(), place)) {
    toast(s, "collision");
    return false;
  }

  // The picture is weighed before anything is asked or written.
  const IncomingPicture picture = weigh_picture(s, read);

  // Until this is answered with yes, the deck, the image folder and the loaded sprites are
  // unchanged, so declining needs nothing but the release of the decoded map.
  if (!s.context.dialogs().show_question(import_question(s.context, read))) return false;

  copy.push();
  // Replaces the position and size from the text with the one free cell found above.
  set_place(s.runtime, read, place);
  set_new_button_id(s, copy, read);
  maps.remove(read, kImageB64);
  if (picture.left_out) s.context.alert(picture.left_out_text);
  if (picture.bytes) {
    std::string error;
    // A failed write is reported on stderr but does not stop the import: the undo step is already
    // taken and the button still joins the deck.
    if (!s.runtime.files().directory_create("image", &error) ||
        !s.runtime.files().write_file("image/" + picture.name, *picture.bytes, &error)) {
      std::fprintf(stderr, "druvo: the imported button's picture was not written: %s\n", error.c_str());
    }
  }
  // Has to follow the write, because the sprite is loaded from the file in image/.
  if (picture.reload) reload_picture(s, picture.name);
  // Ownership passes to the working copy here; without this, the destructor would destroy a map
  // the deck now refers to.
  owned.map = rt::kNoHandle;
  copy.append_button(read);
  return true;
}

// Unlike copying or exporting the whole button, taking an id is not refused for a protected
// button; the same goes for copy_button_id.
void copy_group_id(ActionServices& s, const WorkingCopy& copy, int selected) {
  const rt::Handle button = copy.button(static_cast<std::size_t>(selected));
  if (selected < 0 || button == rt::kNoHandle) return;
  s.runtime.clipboard().set_text(s.runtime.maps().find(button, keys::group_id).to_text());
  toast(s, "groupIDCopied");
}

void copy_button_id(ActionServices& s, const WorkingCopy& copy, int selected) {
  const rt::Handle button = copy.button(static_cast<std::size_t>(selected));
  if (selected < 0 || button == rt::kNoHandle) return;
  s.runtime.clipboard().set_text(s.runtime.maps().find(button, keys::button_id).to_text());
  toast(s, "buttonIDCopied");
}

void protect_button(ActionServices& s, WorkingCopy& copy, int selected) {
  if (selected < 0 || copy.button(static_cast<std::size_t>(selected)) == rt::kNoHandle) return;
  copy.push();
  rt::MapStore& maps = s.runtime.maps();
  // The handle is fetched after the push and through writable_button, so the change is made to the
  // state that follows the recorded step.
  const rt::Handle button = copy.writable_button(static_cast<std::size_t>(selected));
  const auto functions = static_cast<std::int64_t>(maps.find(button, keys::functions).real());
  // The bit is joined with OR, which leaves the other function flags as they were. Both marks are
  // set together, since protected_in_protected_deck looks at the `protected` key and not at this
  // bit.
  maps.set(button, keys::functions, static_cast<double>(functions | model::button_flag::kProtected));
  maps.set(button, keys::protected_button, true);
}

}  // namespace ui::deck_editor
