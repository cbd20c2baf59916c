// The deck editor's draw pass: the frame and the toolbar, whose controls act
// in the same pass, then the canvas with its background and grid lines, the
// buttons with their markers, the previews of a move or a resize, and the
// selection frames.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "core/texts/texts.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/decks.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/deck_button.h"
#include "ui/paint/palette.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/deck_editor/deck_background.h"
#include "ui/windows/deck_editor/deck_editor.h"

namespace ui::deck_editor {

namespace {

namespace keys = model::button_keys;
namespace deck_keys = model::deck_keys;

// Fills a button's stored rectangle while a drag has left the point of the press. It is drawn
// before the button itself, so it shows where the dragged one came from.
constexpr Colour kStoredPlace = Colour::bgr(16729122);
constexpr Colour kMoveTarget = Colour::bgr(2250239);
constexpr Colour kSelectedButton = Colour::bgr(128);
constexpr Colour kSelectedCell = Colour::bgr(0xFFFFFF);
// Markers are 16 pixels wide and start 18 apart, which leaves a gap of 2 pixels across and down.
constexpr double kMarkerPitch = 18;
constexpr double kMarkerSide = 16;
// Bits 0 to 12 of a button's functions value have a marker; a higher bit draws nothing. The bit's
// number is also the frame of the marker sprite, so the two orders must agree.
constexpr int kMarkerCount = 13;
constexpr double kModifiedIcon = 32;

// The toolbar's boxes, from the window's corner; the name box stands right
// of its label, whose width the font decides.
constexpr PlacedField kDeckNameField{.x = 35, .y = 24, .width = 300, .max_chars = 256};
constexpr PlacedField kGridColumnsField{.x = 44, .y = 75, .width = 40, .rule = TextRule::Digits, .max_chars = 2};
constexpr PlacedField kGridRowsField{.x = 114, .y = 75, .width = 40, .rule = TextRule::Digits, .max_chars = 2};
constexpr PlacedField kImageNameField{.x = 448, .y = 75, .width = 200, .max_chars = 2, .forbidden_chars = ""};
constexpr PlacedField kDeckPasswordField{.x = 565, .y = 24, .width = 250, .forbidden_chars = "\n\t "};
constexpr double kToolbarBoxHeight = 24;

}  // namespace

// For the corners (0, 0) and (100, 50) the outlines end at (100, 49), (99, 48) and (98, 47).
void draw_button_selected(rt::Display& d, double x1, double y1, double x2, double y2, Colour colour) {
  d.set_colour(colour.runtime());
  for (int i = 0; i < 3; ++i) d.draw_rectangle(x1 + i, y1 + i, x2 - i, y2 - 1 - i, true);
}

// Everything the pass reads besides the interface state every window shares
// and the window's own input flag.
bool ObjDeckEditor::picture_inputs(frame::PictureInputs& in) const {
  Context& ui = context();
  const rt::MapStore& maps = ui.runtime().maps();
  const rt::Display& d = ui.display();
  // The deck and its history: every write to them counts here.
  in.add(copy_.edits(), copy_.undo_steps(), copy_.redo_steps(), copy_.opened_encrypted());
  // The gesture; a preview stepping toward its target moves last_landing.
  const Gesture& g = gesture_;
  in.add(g.selected_button, g.previous_selected, g.stretch_allow, g.stretch, g.selected.left, g.selected.top,
         g.selected.right, g.selected.bottom, g.drag_x, g.drag_y, g.area_selected, g.last_landing_x,
         g.last_landing_y);
  // The flag goes in before the coordinates, so a missing area and a present one differ, and the
  // four numbers are read only when there are any.
  for (const std::optional<PixelRect>& area : {g.area, g.previous_area}) {
    in.add(area.has_value());
    if (area) in.add(area->left, area->top, area->right, area->bottom);
  }
  // The toolbar: the boxes' texts, the lock and the password's mask. A
  // focused box's caret blinks by itself.
  in.add(snap_drawn_, boxes.window_id, boxes.allow_click, boxes.text_box.size());
  in.add(std::span<const std::string>(boxes.text_box)).add(std::span<const double>(boxes.text_box_number));
  in.add(lock_deck, show_password, services_.dev_mode);
  // The pictures loaded: a sprite replaced under its name, or refilled in
  // place, draws anew.
  const rt::Handle sprites = services_.decks.loaded_sprites;
  const bool have_sprites = maps.exists(sprites);
  in.add(sprites).add(have_sprites);
  // Adds what can change about a sprite: whether the entry is a number, its handle, whether that
  // sprite still exists, and its content. The content is read only from a sprite that exists.
  auto add_sprite = [&](const rt::Value& sprite) {
    in.add(sprite.is_number());
    if (!sprite.is_number()) return;
    const rt::Handle handle = sprite.handle();
    const bool exists = handle >= 0 && d.sprite_exists(handle);
    in.add(handle).add(exists);
    if (exists) in.add(d.sprite_content(handle));
  };
  const rt::Value background = maps.find(copy_.deck(), deck_keys::background_image);
  if (background.is_string() && !background.string().empty() && have_sprites) {
    const std::string name = picture_name(background.string());
    add_sprite(maps.find(sprites, name));
    // Not loaded yet: the pass loads it once the file is there.
    if (!maps.has(sprites, name)) in.add(ui.runtime().files().file_exists("image/" + name));
  }
  // Each button's picture and modified mark.
  ButtonNames& names = button_names_;
  // The edit count is the key of this cache: a write to a button that did not raise it would leave
  // old names and ids here.
  if (!names.taken || names.edits != copy_.edits()) {
    names = {true, copy_.edits(), {}, {}};
    for (std::size_t i = 0; i < copy_.button_count(); ++i) {
      const rt::Handle button = copy_.button(i);
      if (button == rt::kNoHandle) continue;
      const rt::Value image = maps.find(button, keys::image);
      if (image.is_string() && !image.string().empty()) names.pictures.push_back(picture_name(image.string()));
      // Taken for buttons without a picture too, so the two lists can differ in length and must
      // not be matched by index.
      names.ids.push_back(maps.find(button, keys::button_id));
    }
  }
  // The buttons' pictures read the loaded map and the sprites alone: while
  // neither changed, each reads as it did, and hundreds of them are not
  // looked up in every frame.
  if (have_sprites && !names.pictures.empty()) in.add(maps.revision(sprites)).add(d.sprites_revision());
  const rt::Handle modified = services_.decks.modified_button_list;
  // With an empty list no button can carry the mark, so the lookups by id are left out and the
  // flag alone stands for them.
  const bool any_modified = maps.exists(modified) && maps.size(modified) > 0;
  in.add(modified).add(any_modified);
  if (any_modified)
    for (const rt::Value& id : names.ids) in.add(maps.has(modified, id));
  return true;
}

void ObjDeckEditor::on_draw() {
  if (!context().update_visual || !copy_.is_open()) return;
  draw_picture(new_picture_inputs(), [this] { draw_editor(); });
}

// The order matters: the toolbar and the grid size change the deck first, so the canvas and the
// buttons drawn after them show this pass's edits.
void ObjDeckEditor::draw_editor() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const double w = ui.window_width, h = ui.window_height;
  // Read before the toolbar runs, because its checkbox can change the deck's snapping in the
  // middle of the pass.
  snap_drawn_ = copy_.grid().snap;

  // The frame: a shadow, the main window dimmed under it, the body.
  d.set_alpha(1);
  d.set_colour(palette::kBody.runtime());
  d.draw_rectangle(15, 15, w, h, false);
  d.set_colour(Colour::bgr(0x777777).runtime());
  // Subtractive blending darkens what is already on the display. It goes back to normal before the
  // outline and the body, which would otherwise be subtracted as well.
  d.set_blend_mode(rt::BlendMode::Subtractive);
  d.draw_rectangle(5, 5, w - 5, h - 5, false);
  d.set_blend_mode(rt::BlendMode::Normal);
  d.set_colour(Colour::bgr(0x888888).runtime());
  d.draw_rectangle(5, 5, w - 5, h - 5, true);
  d.set_colour(palette::kBody.runtime());
  d.draw_rectangle(15, 15, w - 15, h - 15, false);
  d.draw_rectangle_colour(18, 18, w - 18, h - 18, Colour::bgr(0x444444).runtime(), palette::kBody.runtime(),
                          Colour::bgr(0x252525).runtime(), palette::kBody.runtime(), false);
  d.set_colour(palette::kText.runtime());

  // The window has closed, so the deck must not be read or drawn any more. The resets below are
  // not needed here, since draw_buttons is what changes the font and the alignment.
  if (!draw_toolbar()) return;
  apply_grid_size();
  draw_canvas();
  draw_buttons();

  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::normal));
  d.set_halign(rt::HAlign::Left);
  d.set_valign(rt::VAlign::Top);
  d.set_alpha(1);
}

bool ObjDeckEditor::draw_toolbar() {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = ui.runtime().maps();
  const rt::Handle deck = copy_.deck();
  // The boxes take over the window's input flag before the first of them is drawn, so they accept
  // clicks just when the window does.
  boxes.allow_click = allow_click;

  d.draw_text(450, 50, text("DeckEditor", "backgroundImage"));
  d.draw_text(30, 24, text("DeckEditor", "name"));
  const bool snap = maps.find(deck, deck_keys::snap_grid).truthy();
  const bool snap_now = draw_checkbox(ui, caller(), 30, 53, snap, text("DeckEditor", "gridSnapping"));
  const bool adaptive = maps.find(copy_.deck(), deck_keys::adaptive_resizing).truthy();
  const bool adaptive_now = draw_checkbox(ui, caller(), 170, 79, adaptive, text("DeckEditor", "adaptativeResizing"));
  // The options are edits like any other: Save stores them, Cancel asks.
  if (snap_now != snap || adaptive_now != adaptive) copy_.mark_changed();
  // Both keys are written back in each full pass, toggled or not; mark_changed is called only for
  // a real toggle.
  copy_.set_deck_key(deck_keys::snap_grid, snap_now);
  copy_.set_deck_key(deck_keys::adaptive_resizing, adaptive_now);
  d.draw_text(30, 79, "X");
  d.draw_text(100, 79, "Y");
  const double name_width = d.string_width(text("DeckEditor", "name"));

  text_box::scr_text_box(ui, boxes, placed_box(kDeckNameField, kNameBox, name_width, 0, {.height = kToolbarBoxHeight}));
  // While snapping is off, the grid boxes change style and take no typing. They follow the value
  // from the start of the pass, so a click on the checkbox reaches them one frame later.
  const FieldLook grid_look{.height = kToolbarBoxHeight, .style = snap_drawn_ ? 0 : 3, .editable = snap_drawn_};
  text_box::scr_text_box(ui, boxes, placed_box(kGridColumnsField, kColumnsBox, 0, 0, grid_look));
  text_box::scr_text_box(ui, boxes, placed_box(kGridRowsField, kRowsBox, 0, 0, grid_look));
  copy_.edit_deck_key(deck_keys::background_image, [&](rt::Handle deck) {
    text_box::scr_text_box_from_map(ui, boxes, deck, deck_keys::background_image,
                                    placed_box(kImageNameField, kImageNameBox, 0, 0,
                                               {.height = kToolbarBoxHeight, .style = 2, .editable = false}));
  });

  // The background picture: chosen into image/, never over another picture.
  if (draw_icon(ui, caller(), 652, 75, 0, kWhite, "")) {
    if (const std::optional<std::string> name = store_background_picture(ui, services_.decks)) {
      // The undo step is taken before the key changes, so it holds the old picture. When no
      // picture was stored, there is no step and no toast.
      copy_.push();
      copy_.set_deck_key(deck_keys::background_image, *name);
      toast("backgroundImageChanged");
    }
  }
  // Read again, since the picture may have been chosen just above. Only an empty string hides the
  // remove icon.
  const rt::Value image = maps.find(copy_.deck(), deck_keys::background_image);
  if (!(image.is_string() && image.string().empty()) && draw_icon(ui, caller(), 676, 75, 14, kWhite, "")) {
    if (ui.dialogs().show_question(text("DeckEditor", "backgroundImageRemove"))) {
      copy_.push();
      copy_.set_deck_key(deck_keys::background_image, "");
    }
  }

  if (draw_basic_button(ui, caller(), ui.window_width - 130, 30, 100, 30, text("Menu", "save"))) {
    save_deck_and_close();
    return false;
  }
  // The button is drawn first and cancel() asked only on a click. When the user keeps the editor
  // open, the rest of the toolbar is drawn as usual.
  if (draw_basic_button(ui, caller(), ui.window_width - 240, 30, 100, 30, text("Menu", "cancel")) && cancel())
    return false;

  d.set_colour(palette::kText.runtime());
  const std::string undo_text = text("ButtonEdit", "undo");
  d.draw_text(name_width + 345, 25, undo_text);
  const double undo_width = d.string_width(undo_text);
  d.draw_text(name_width + undo_width + 400, 25, text("ButtonEdit", "redo"));

  // The deck lock, in developer mode for a deck not yet protected.
  if (!copy_.opened_encrypted() && services_.dev_mode) {
    if (lock_deck) {
      // The lock needs its key in the deck's map. If the key is gone, the switch falls back to off
      // instead of showing a box with nothing behind it.
      if (maps.has(copy_.deck(), deck_keys::encryption_key)) {
        // The box writes straight into the map, so the text before and after is compared to mark
        // the deck as changed only on a real edit.
        const std::string before = maps.find(copy_.deck(), deck_keys::encryption_key).to_text();
        copy_.edit_deck_key(deck_keys::encryption_key, [&](rt::Handle deck) {
          text_box::scr_text_box_from_map(
              ui, boxes, deck, deck_keys::encryption_key,
              placed_box(kDeckPasswordField, kPasswordBox, 0, 0,
                         {.height = kToolbarBoxHeight, .style = show_password == 1 ? 0 : 6}));
        });
        if (maps.find(copy_.deck(), deck_keys::encryption_key).to_text() != before) copy_.mark_changed();
        // The frame is 11 while the password is masked and 10 while it is shown. The box is
        // already drawn by now, so a click shows in the next pass.
        if (draw_icon(ui, caller(), 820, 24, 11 - show_password, kWhite, "")) show_password ^= 1;
      } else {
        lock_deck = false;
      }
    }
    if (draw_icon(ui, caller(), 540, 24, 38, kWhite, "")) {
      lock_deck = !lock_deck;
      // Written when the lock goes on and when it goes off. Going on, this puts the key in the
      // map, which the branch above needs to draw the password box in the next pass.
      copy_.set_deck_key(deck_keys::encryption_key, "");
      boxes.text_box[kImageNameBox] = "";
      copy_.mark_changed();
      toast(lock_deck ? "enterPassword" : "lockedCancelled");
    }
  }

  // The icons stand between the two words. With label widths of 40 and 30, the undo text covers
  // 385 to 415, the icons start at 420 and 445, and the redo text at 470.
  const double icons_x = name_width + undo_width + 350;
  if (copy_.undo_steps() > 0) {
    if (draw_icon(ui, caller(), icons_x, 24, 1, kWhite, "")) undo();
  } else if (const Assets* assets = ui.assets()) {
    // With no step to take back, the icon is drawn greyed as a plain sprite, which cannot be
    // clicked.
    d.draw_sprite_ext(assets->sprite(SpriteId::icon), 1, icons_x, 24, 1, 1, 0, palette::kGreyed.runtime(), d.alpha());
  }
  // Counted after a possible undo() above, so the redo icon can light up in the same pass.
  if (copy_.redo_steps() > 0) {
    if (draw_icon(ui, caller(), icons_x + 25, 24, 2, kWhite, "")) redo();
  } else if (const Assets* assets = ui.assets()) {
    d.draw_sprite_ext(assets->sprite(SpriteId::icon), 2, icons_x + 25, 24, 1, 1, 0, palette::kGreyed.runtime(),
                      d.alpha());
  }
  return true;
}

void ObjDeckEditor::apply_grid_size() {
  Context& ui = context();
  if (focus_here()) return;  // not while a box of this window is being typed in
  const Grid grid = copy_.grid();
  const double columns = boxes.text_box_number[kColumnsBox], rows = boxes.text_box_number[kRowsBox];
  // The usual case: the boxes and the deck agree, and nothing is written.
  if (columns == grid.columns && rows == grid.rows) return;
  const GridSizeCheck check = check_grid_size(columns, rows);
  if (check != GridSizeCheck::Accepted) {
    toast(check == GridSizeCheck::TooLarge ? "gridSize" : "gridSizeSmall");
    // The boxes go back to the deck's size. Left alone, the refused numbers would be checked again
    // and bring up the toast in each pass.
    grid_boxes_from_deck();
    return;
  }
  rt::MapStore& maps = ui.runtime().maps();
  if (maps.find(copy_.deck(), deck_keys::adaptive_resizing).truthy()) {
    gesture_.selected_button = -1;
    // Keeps each button's size and position in cells: going from 8 to 10 columns, an x of 0.5
    // becomes 0.4, the fifth column both times. If one button does not fit, the whole change is
    // refused.
    const RescaleResult result = rescale(copy_.places(), grid.columns, grid.rows, columns, rows);
    if (result.outcome != Rescale::Accepted) {
      toast(result.outcome == Rescale::TooSmall ? "smallButtons" : "offButtons");
      grid_boxes_from_deck();
      return;
    }
    // Taken only once the new places are accepted, and before the first is written, so the step
    // holds the old places together with the old grid size.
    copy_.push();
    for (std::size_t i = 0; i < result.places.size(); ++i) set_place(ui.runtime(), copy_.writable_button(i), result.places[i]);
  } else {
    // Kept without rescaling: no undo step, but an edit all the same.
    copy_.mark_changed();
  }
  copy_.set_deck_key(deck_keys::grid_x, columns);
  copy_.set_deck_key(deck_keys::grid_y, rows);
}

void ObjDeckEditor::draw_canvas() {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = ui.runtime().maps();
  const Canvas c = canvas();
  const double right = ui.window_width - kGridBorder, bottom = ui.window_height - kGridBorder;
  d.set_colour(Colour::from_number(maps.find(copy_.deck(), deck_keys::background_color).real()).runtime());
  d.draw_rectangle(kGridBorder, kGridTop, right, bottom, false);
  const rt::Value image = maps.find(copy_.deck(), deck_keys::background_image);
  if (image.is_string() && !image.string().empty() && maps.exists(services_.decks.loaded_sprites)) {
    const std::string name = picture_name(image.string());
    const rt::Value sprite = maps.find(services_.decks.loaded_sprites, name);
    if (sprite.is_number() && sprite.real() >= 0 && d.sprite_exists(sprite.handle())) {
      // The picture is stretched to fill the canvas, each axis by its own factor: 400 pixels wide
      // on a canvas of 800 gives 2 across, whatever the height needs.
      d.draw_sprite_ext(sprite.handle(), 0, kGridBorder, kGridTop, c.width() / d.sprite_width(sprite.handle()),
                        c.height() / d.sprite_height(sprite.handle()), 0, kWhite.runtime(), 1);
    } else if (!maps.has(services_.decks.loaded_sprites, name) && ui.runtime().files().file_exists("image/" + name)) {
      // Drawn from the next pass on. The result is stored whatever it is, so the map then has the
      // name and the file is not loaded again in each pass.
      maps.set(services_.decks.loaded_sprites, name, d.sprite_add(ui.runtime().files().program_directory() + "image/" + name, 1, 0, 0));
    }
  }
  // Still in the background colour set above, as the sprite call carries its own colour: this is
  // the swatch of the deck's background.
  d.draw_rectangle(389, 58, 433, 102, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(389, 58, 433, 102, true);
  d.set_colour(palette::kLightLine.runtime());
  d.draw_rectangle(kGridBorder, kGridTop, right, bottom, true);
  d.draw_rectangle(388, 57, 432, 101, true);

  // Grid lines while the grid snaps, on the canvas but not on its edges.
  const Grid grid = copy_.grid();
  // The negated tests also catch a value that is not a number. A negative count would give a
  // negative step, and the loops below would not end.
  if (!snap_drawn_ || !(grid.columns >= 1) || !(grid.rows >= 1)) return;
  // The sum of the steps can end a hair short of the width; the slack keeps that from drawing a
  // line on the edge. A width of 800 with 8 columns gives lines at 100 to 700.
  for (double p = c.width() / grid.columns; p < c.width() - 0.00001; p += c.width() / grid.columns)
    d.draw_line(kGridBorder + p, kGridTop, kGridBorder + p, bottom);
  for (double q = c.height() / grid.rows; q < c.height() - 0.00001; q += c.height() / grid.rows)
    d.draw_line(kGridBorder, kGridTop + q, right, kGridTop + q);
}

void ObjDeckEditor::draw_buttons() {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = ui.runtime().maps();
  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::button));
  d.set_halign(rt::HAlign::Center);
  d.set_valign(rt::VAlign::Middle);
  const Canvas c = canvas();
  const Gesture& g = gesture_;
  const std::vector<Place> places = copy_.places();
  // False while the mouse still stands where it pressed, so a plain click shows no stored places
  // and no target.
  const bool moved = g.dragging() && !(ui.m_x == g.selected.left + g.drag_x && ui.m_y == g.selected.top + g.drag_y);
  std::optional<MovePreview> move;
  if (g.dragging() && g.selected_button >= 0) {
    move = move_preview(c, copy_.grid(), snap_drawn_, places, g.selected_button, ui.m_x, ui.m_y, g.drag_x, g.drag_y,
                        gesture_.last_landing_x, gesture_.last_landing_y);
    // The next pass continues from this landing. On a collision the button waits there or steps on
    // from it, so losing it would lose the last free position.
    gesture_.last_landing_x = move->landing_x;
    gesture_.last_landing_y = move->landing_y;
  }

  // Drawn in index order, later buttons over earlier ones; hit_test picks the last match, so a
  // click finds the button on top.
  for (std::size_t i = 0; i < places.size(); ++i) {
    const rt::Handle button = copy_.button(i);
    if (button == rt::kNoHandle) continue;
    const PixelRect stored = c.rect_of(places[i]);
    PixelBox box{stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top};
    if (moved) {
      d.set_colour(kStoredPlace.runtime());
      d.set_alpha(0.66);
      d.draw_rectangle(box.x, box.y, box.x + box.width, box.y + box.height, false);
      d.set_alpha(1);
    }
    const bool selected = static_cast<int>(i) == g.selected_button;
    if (selected && move) {
      box.x = move->landing_x;
      box.y = move->landing_y;
      if (moved) {
        d.set_colour(kMoveTarget.runtime());
        d.set_alpha(0.5);
        // The target follows the mouse, while the button is drawn at its landing. The two differ
        // when another button is in the way.
        d.draw_rectangle(move->target_x, move->target_y, move->target_x + box.width, move->target_y + box.height, false);
        d.set_alpha(1);
      }
    }
    if (selected && g.resizing()) box = resize_preview(c, copy_.grid(), snap_drawn_, box, g.stretch, ui.m_x, ui.m_y);

    paint::DeckButton look;
    look.width = box.width;
    look.height = box.height;
    look.border = maps.find(button, keys::border).real();
    look.colour = Colour::from_number(maps.find(button, keys::color).real());
    look.text = maps.find(button, keys::text).to_text();
    look.stretch = maps.find(button, keys::stretch).truthy();
    const rt::Value image = maps.find(button, keys::image);
    if (image.is_string() && !image.string().empty()) {
      const rt::Value sprite = maps.exists(services_.decks.loaded_sprites)
                                   ? maps.find(services_.decks.loaded_sprites, picture_name(image.string()))
                                   : rt::Value();
      look.picture = sprite.is_number() ? paint::DeckButtonPicture(sprite.handle()) : std::nullopt;
    }
    paint::draw_deck_button(ui, box.x, box.y, look);
    draw_button_markers(button, box.x, box.y, box.width, box.height);
    // The frame stays on the stored rectangle during a move or a resize, not on the preview.
    if (selected) draw_button_selected(d, stored.left, stored.top, stored.right, stored.bottom, kSelectedButton);
  }
  // Asks for the snapping as it is now, not as drawn, so switching it off removes the area's frame
  // in the same pass.
  if (g.selected_button == -1 && g.area_selected && g.area && copy_.grid().snap)
    draw_button_selected(d, g.area->left, g.area->top, g.area->right, g.area->bottom, kSelectedCell);
}

void ObjDeckEditor::draw_button_markers(rt::Handle button, double x, double y, double w, double h) {
  Context& ui = context();
  const Assets* assets = ui.assets();
  if (!assets) return;
  rt::Display& d = ui.display();
  rt::MapStore& maps = ui.runtime().maps();
  const double functions = maps.find(button, keys::functions).real();
  const double first_x = std::nearbyint(x + 10), first_y = std::nearbyint(y + 10);
  double px = first_x, py = first_y;
  if (functions > 0.5) {
    const auto bits = static_cast<std::int64_t>(functions);
    // A value of 5 has bits 0 and 2 set and draws frames 0 and 2 side by side; unset bits take up
    // no room.
    for (int i = 0; i < kMarkerCount; ++i) {
      if (!(bits & (std::int64_t{1} << i))) continue;
      d.draw_sprite(assets->sprite(SpriteId::function_marker), i, px, py);
      px += kMarkerPitch;
      // Checks the next marker, not the one just drawn, so the first appears even on a tiny
      // button. At 60 by 60 pixels two fit in a row and two rows in the height; the rest are
      // dropped.
      if (px + kMarkerSide > x + w - 10) {
        px = first_x;
        py += kMarkerPitch;
      }
      if (py + kMarkerSide > y + h - 10) break;
    }
  }
  // The mark takes the next position after the markers, or the first one when the button has none.
  if (maps.exists(services_.decks.modified_button_list) &&
      maps.has(services_.decks.modified_button_list, maps.find(button, keys::button_id)))
    d.draw_sprite(assets->sprite(SpriteId::icon), kModifiedIcon, px, py);
}

}  // namespace ui::deck_editor
