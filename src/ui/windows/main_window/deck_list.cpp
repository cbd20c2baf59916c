#include "ui/windows/main_window/deck_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/frame/picture.h"
#include "ui/menus/menu_list.h"
#include "ui/paint/colour.h"
#include "ui/paint/deck_button.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_draw.h"

namespace ui::main_window {

namespace {

constexpr double kLockIcon = 37;
constexpr Colour kSlotTop = Colour::rgb(0x444444);
constexpr Colour kSlotBottom = Colour::rgb(0x252525);
constexpr Colour kNameBottom = Colour::rgb(0xC0C0C0);
constexpr Colour kOff = Colour::rgb(0xFF0000);

struct DeckLook {
  std::string name;
  std::string unique_id;
  Colour colour;
  bool stretch = false;
  bool on = true;
  bool encrypted = false;
};

DeckLook look_of(rt::Runtime& runtime, rt::Handle deck) {
  rt::MapStore& maps = runtime.maps();
  DeckLook look;
  if (!maps.exists(deck)) return look;
  // Read in every drawn frame for every deck in view: the keys are made
  // (and their hashes worked out) once, and found in one lookup.
  enum { kName, kUniqueId, kColour, kStretch, kOn, kEncrypted, kLookKeys };
  static const std::array<rt::Value, kLookKeys> kKeys{rt::Value("deck_name"),        rt::Value("unique_id"),
                                                      rt::Value("background_color"), rt::Value("stretch"),
                                                      rt::Value("on"),               rt::Value("encrypted")};
  std::array<rt::Value, kLookKeys> found;
  maps.find_each(deck, kKeys, found);
  look.name = found[kName].to_text();
  look.unique_id = found[kUniqueId].to_text();
  look.colour = Colour::from_number(found[kColour].real());
  look.stretch = found[kStretch].truthy();
  // A deck without the key was never switched off.
  look.on = found[kOn].is_undefined() || found[kOn].truthy();
  look.encrypted = found[kEncrypted].truthy();
  return look;
}

// The thumbnails by deck, where the list exists.
const rt::ListData* thumbnails(const Context& context, const MainWindowState& state) {
  rt::ListStore& lists = context.runtime().lists();
  return lists.exists(state.deck_picture) ? &lists.elements(state.deck_picture) : nullptr;
}

// The deck's own thumbnail, or -1 where it has none that exists.
rt::Handle thumbnail_of(const Context& context, const rt::ListData* pictures, std::size_t index) {
  if (!pictures || index >= pictures->size()) return -1;
  const rt::Handle sprite = (*pictures)[index].value.handle();
  return sprite >= 0 && context.display().sprite_exists(sprite) ? sprite : -1;
}

paint::DeckButtonPicture placeholder(const Context& context) {
  const Assets* assets = context.assets();
  return assets ? assets->sprite(SpriteId::placeholder_thumbnail) : paint::kNoPicture;
}

// The deck's thumbnail, or the placeholder.
paint::DeckButtonPicture picture_of(const Context& context, const MainWindowState& state, double index) {
  const rt::ListData* pictures = thumbnails(context, state);
  const bool listed = pictures && index >= 0 && index < static_cast<double>(pictures->size());
  const rt::Handle sprite = listed ? thumbnail_of(context, pictures, static_cast<std::size_t>(index)) : -1;
  return sprite >= 0 ? paint::DeckButtonPicture(sprite) : placeholder(context);
}

// The name over the tile, shrunk to fit 176 units, at most half size.
void draw_name(const Context& context, const std::string& name, double x, double y) {
  rt::Display& display = context.display();
  use_font(context, FontId::button);
  display.set_halign(rt::HAlign::Center);
  display.set_valign(rt::VAlign::Middle);
  const double width = display.string_width(name);
  const double scale = width > 0 ? std::clamp(176 / width, 0.0, 0.5) : 0.5;
  display.set_colour(kBlack.runtime());
  // Shrunk smoothly: every pixel of the name counts, not every other one.
  const bool filtered = display.texture_filter();
  display.set_texture_filter(true);
  display.draw_text_transformed(x + 2, y + 2, name, scale, scale, 0);
  display.draw_text_gradient_transformed(x, y, name, scale, scale, 0, kWhite.runtime(), kNameBottom.runtime(), 1);
  display.set_texture_filter(filtered);
  use_font(context, FontId::normal);
  display.set_halign(rt::HAlign::Left);
  display.set_valign(rt::VAlign::Top);
}

// A deck's thumbnail clears the box's rounded corners, so a button in a
// deck's corner shows whole.
void draw_box(Context& context, double x, double y, double border, paint::DeckButtonPicture picture, Colour colour,
              bool stretch, bool thumbnail) {
  paint::DeckButton button;
  button.width = 160;
  button.height = 120;
  button.border = border;
  button.picture = picture;
  button.colour = colour;
  button.stretch = stretch;
  button.clear_corners = thumbnail;
  paint::draw_deck_button(context, x, y, button);
}

void open_tile_menu(Context& context, MainWindowServices& services) {
  menus::MenuList list;
  list.add(context.text("sideMenu", "editDeck"), 2.0);
  list.add(context.text("sideMenu", "deleteDeck"), 3.0);
  list.add(context.text("sideMenu", "copyDeck"), 4.0);
  list.add(context.text("sideMenu", "duplicate"), 5.0);
  services.show_menu(std::move(list));
}

void open_add_menu(Context& context, MainWindowServices& services) {
  menus::MenuList list;
  list.add(context.text("sideMenu", "addNewDeck"), 0.0);
  list.add(context.text("sideMenu", "pasteDeck"), 1.0);
  services.show_menu(std::move(list));
}

// The deck's enable box was pressed: the clients hear of it before the
// saved deck list.
void switch_deck(MainWindowServices& services, rt::Handle deck, const DeckLook& look, bool on) {
  rt::Runtime& runtime = services.runtime();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle disabled = services.disabled_deck_list();
  if (maps.exists(disabled)) {
    if (on)
      maps.remove(disabled, look.unique_id);
    else
      maps.set(disabled, look.unique_id, true);
  }
  services.deck_disable_status(look.unique_id, !on);
  maps.set(deck, "on", on ? 1 : 0);
  services.save_project();
}

}  // namespace

void draw_slot(rt::Display& display, double x, double y) {
  // The plain fill shows only in the ring the shaded fill leaves free;
  // filling just that ring looks the same at a fifth of the pixels.
  display.set_colour(palette::kBody.runtime());
  display.draw_rectangle(x - 15, y, x + 175, y + 1, false);
  display.draw_rectangle(x - 15, y + 204, x + 175, y + 205, false);
  display.draw_rectangle(x - 15, y + 2, x - 14, y + 203, false);
  display.draw_rectangle(x + 174, y + 2, x + 175, y + 203, false);
  display.draw_rectangle_colour(x - 13, y + 2, x + 173, y + 203, kSlotTop.runtime(), palette::kBody.runtime(),
                                kSlotBottom.runtime(), palette::kBody.runtime(), false);
  display.set_colour(kBlack.runtime());
  display.draw_rectangle(x - 15, y, x + 175, y + 205, true);
  display.set_colour(palette::kLightLine.runtime());
  display.draw_rectangle(x - 16, y - 1, x + 174, y + 204, true);
}

bool deck_tile(Context& context, MainWindowState& state, MainWindowServices& services, rt::Handle deck, double x,
               double y, bool in_hit_box) {
  rt::Display& display = context.display();
  const double index = state.count;
  const DeckLook look = look_of(services.runtime(), deck);
  if (in_hit_box) {
    display.draw_rectangle_colour(x - 15, y, x + 174, y + 204, Colour::rgb(0x666666).runtime(),
                                  Colour::rgb(0x555555).runtime(), Colour::rgb(0x454545).runtime(),
                                  Colour::rgb(0x555555).runtime(), false);
    if (right_pressed(context)) {
      open_tile_menu(context, services);
      state.selected_deck = index;
    }
    if (left_pressed(context)) {
      state.selected_deck = index;
      state.drag_x = context.m_x - x;
      state.drag_y = context.m_y - y;
    }
    if (context.LMBDoubleTap && state.selected_deck == index && state.previously_selected_deck == index) {
      state.allow_click = 0;
      // The press that opens the editor also grabbed the tile; a release
      // over another slot must not move the deck under the editor.
      state.drag_x = -1;
      state.drag_y = -1;
      services.open_deck_editor(look.unique_id);
    }
  }
  if (state.selected_deck == index) {
    if (const Assets* assets = context.assets()) {
      // Pulses by the clock alone: the kept picture makes it again each frame.
      state.picture.live(context, [glow = assets->sprite(SpriteId::selection_glow), x, y](Context& now) {
        const double t = static_cast<double>(now.runtime().instances().current_time());
        now.display().draw_sprite_ext(glow, 0, x, y + 40, 1, 1, 0, kWhite.runtime(),
                                      0.2 + std::abs(std::cos(t / 700) * 0.6));
      });
    }
  }
  draw_box(context, x, y + 40, 1, picture_of(context, state, index), look.colour, look.stretch, true);
  draw_name(context, look.name, x + 80, y + 20);
  if (!look.on) {
    display.set_colour(kOff.runtime());
    display.set_alpha(0.4);
    display.draw_rectangle(x - 15, y, x + 174, y + 204, false);
    display.set_alpha(1);
  }
  use_font(context, FontId::label);
  const bool now_off = draw_checkbox(context, main_caller(state), x + kEnableBoxX, y + kEnableBoxY, look.on ? 0 : 1,
                                     context.text("sideMenu", "disable"));
  if (look.encrypted && draw_icon(context, main_caller(state), x + 148, y + 178, kLockIcon, kWhite, "")) {
    state.drag_x = -1;
    state.drag_y = -1;
    use_font(context, FontId::normal);
    services.unlock_deck(look.unique_id);
    return false;
  }
  if (now_off == look.on) switch_deck(services, deck, look, !now_off);
  use_font(context, FontId::normal);
  return true;
}

void after_walk(Context& context, MainWindowState& state, MainWindowServices& services, double x, double y) {
  rt::Display& display = context.display();
  const double decks = state.count;
  // A dragged deck drops before the add tile whatever the window's input.
  if (pointer_over(context, HitBox::open(x - 15, y, x + 175, y + 205)) && state.selected_deck != decks &&
      state.drag_x != -1 && state.selected_deck != decks - 1) {
    state.drop_at = decks;
    display.set_colour(kWhite.runtime());
    display.set_alpha(0.25);
    display.draw_rectangle(x - 15, y, x + 175, y + 185, false);
    display.set_alpha(1);
    x += 40;
  }
  const Assets* assets = context.assets();
  const paint::DeckButtonPicture add_image = assets ? assets->sprite(SpriteId::add_image) : paint::kNoPicture;
  draw_box(context, x, y + 40, -1, add_image, kBlack, false, false);
  if (hovers(context, main_caller(state), HitBox::open(x - 15, y, x + 175, y + 185)) &&
      pointer_over(context, above_bottom_bar(context))) {
    display.set_blend_mode(rt::BlendMode::Additive);
    draw_box(context, x, y + 40, -1, add_image, kBlack, false, false);
    display.set_blend_mode(rt::BlendMode::Normal);
    if (left_pressed(context) || right_pressed(context)) open_add_menu(context, services);
  }
  if (state.drag_x == -1) return;
  rt::ListStore& lists = services.runtime().lists();
  const rt::Handle main_json = services.main_json();
  const double k = state.selected_deck;
  if (!lists.exists(main_json) || k < 0 || k >= static_cast<double>(lists.size(main_json)) ||
      !lists.is_map(main_json, static_cast<std::ptrdiff_t>(k)))
    return;
  const DeckLook look = look_of(services.runtime(), lists.get(main_json, static_cast<std::ptrdiff_t>(k)).handle());
  const double anchor_x = context.m_x - state.drag_x, anchor_y = context.m_y - state.drag_y;
  draw_box(context, anchor_x, anchor_y + 40, -1, picture_of(context, state, k), look.colour, look.stretch, true);
  draw_name(context, look.name, anchor_x + 80, anchor_y + 18);
}

void add_tile_inputs(const Context& context, MainWindowState& state, MainWindowServices& services,
                     frame::PictureInputs& inputs) {
  rt::Runtime& runtime = services.runtime();
  rt::ListStore& lists = runtime.lists();
  const rt::MapStore& maps = runtime.maps();
  const rt::Display& display = context.display();
  const rt::Handle decks = services.main_json();
  const rt::ListData* elements = lists.exists(decks) ? &lists.elements(decks) : nullptr;
  const std::size_t count = elements ? elements->size() : 0;
  inputs.add(decks, count);
  // No tile, no dragged tile: nothing the pass draws reads a thumbnail.
  if (count == 0) return;
  const rt::ListData* pictures = thumbnails(context, state);
  // A tile without a thumbnail of its own shows the placeholder.
  const rt::Handle fallback = placeholder(context).value_or(-2);
  inputs.add(fallback, pictures != nullptr);
  if (fallback >= 0 && display.sprite_exists(fallback)) inputs.add(display.sprite_content(fallback));
  // The decks in view, with a row to spare on each side: rows only go down
  // the window, so they are one run of positions. Which positions those are
  // follows from inputs the window adds already (the count, the window's
  // size, the layout and the scroll), and so does each one's place below.
  const auto per_row = static_cast<std::size_t>(tiles_per_row(context.window_width, state.bigger));
  const double height = context.window_height;
  std::size_t from = count, to = count;
  for (std::size_t first = 0; first < count; first += per_row) {
    const double y = tile_anchor(context.window_width, state.bigger, state.position_y, first).y;
    if (y >= height + 220) {
      to = first;
      break;
    }
    if (y > -440 && from == count) from = first;
  }
  if (from > to) from = to;
  // All a tile shows of its deck are entries of the deck's own map, which
  // a write from anywhere changes through the map store; the sprite's
  // content too, as a thumbnail replaced in place keeps its handle. Taken
  // a batch at a time and compared as one: each deck's reads are
  // independent of the others', so they overlap.
  constexpr std::size_t kBatch = 32;
  unsigned char packed[kBatch * (3 * sizeof(std::uint64_t) + 1)];
  MainWindowState::TileRevisions& kept = state.tile_revisions;
  const std::uint64_t changes = maps.changes_beside_reals();
  if (kept.changes != changes || kept.by_tile.size() != count) {
    kept.changes = changes;
    kept.by_tile.assign(count, {rt::kNoHandle, 0});
  }
  auto add_decks = [&](std::size_t first, std::size_t last) {
    for (; first < last; first += kBatch) {
      const std::size_t n = std::min(kBatch, last - first);
      const rt::ListElement* tiles = elements->data() + first;
      std::size_t at = 0;
      for (std::size_t k = 0; k < n; ++k, at += 8) {
        std::uint64_t revision = 0;
        if (tiles[k].mark == rt::Mark::Map) {
          auto& [deck, deck_revision] = kept.by_tile[first + k];
          const rt::Handle handle = tiles[k].value.handle();
          if (deck != handle) {
            deck = handle;
            deck_revision = maps.revision(deck);
          }
          revision = deck_revision;
        }
        std::memcpy(packed + at, &revision, 8);
      }
      for (std::size_t k = 0; pictures && k < n; ++k, at += 16) {
        const rt::Handle sprite = thumbnail_of(context, pictures, first + k);
        const std::uint64_t content = sprite >= 0 ? display.sprite_content(sprite) : 0;
        std::memcpy(packed + at, &sprite, 8);
        std::memcpy(packed + at + 8, &content, 8);
      }
      for (std::size_t k = 0; k < n; ++k) packed[at++] = tiles[k].mark == rt::Mark::Map ? 1 : 0;
      inputs.add(std::string_view(reinterpret_cast<const char*>(packed), at));
    }
  };
  add_decks(from, to);
  const double dragged = state.selected_deck;
  if (state.drag_x != -1 && dragged >= 0 && dragged < static_cast<double>(count)) {
    inputs.add(static_cast<std::size_t>(dragged));
    add_decks(static_cast<std::size_t>(dragged), static_cast<std::size_t>(dragged) + 1);
  }
}

}  // namespace ui::main_window
