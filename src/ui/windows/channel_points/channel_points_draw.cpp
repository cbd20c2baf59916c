// The channel points window's drawn frame, after the window's own frame:
// the loading or failure text until the list is ready, then the reward
// table (sortable header, 20 striped rows, the scroll bar, Create Reward
// and Done) or the form (nine boxes, five checkboxes, the colour swatch,
// Delete, Cancel, Save). Clicks are handled in the same pass.
#include <cmath>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/click.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/rows_view.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/channel_points/channel_points_window.h"

namespace ui::channel_points {

namespace {

constexpr double kRowPitch = 25;
constexpr double kIconOn = 30;

constexpr Colour kStripeOdd = Colour::bgr(0x2F2F2F);
constexpr Colour kHoverLight = Colour::bgr(0x181818);

// One header cell: key is what the list is sorted by, text_key names the translated heading. The
// same entry places both the button and its text.
struct Column {
  std::string_view key;
  const char* text_key;
  double x, width;
};
// Cells touch: each x is the previous x plus its width, as 39 + 520 = 559. Row texts in draw_table
// use their own offsets and have to move along with these.
constexpr Column kColumns[] = {
    {kSortOn, "on", 9, 30},
    {kSortTitle, "title", 39, 520},
    {kSortCost, "cost", 559, 135},
    {kSortOwned, "owned", 694, 46},
};

// The form reads the digits boxes' texts, so they keep no number.
constexpr PlacedField form_digits(double x, double y, double width, int max_chars) {
  return {.x = x, .y = y, .width = width, .rule = TextRule::Digits, .max_chars = max_chars, .forbidden_chars = "",
          .keeps_number = false};
}
// Entries stand in the order of the box indexes, because draw_form uses one number for both the
// field and its text.
constexpr PlacedField kFormFields[kFormBoxCount] = {
    {.x = 25, .y = 60, .width = 388, .max_chars = 45, .forbidden_chars = "\n\t"},
    {.x = 25, .y = 116, .width = 388, .max_chars = 200, .height = 130, .forbidden_chars = "\t", .scroll_bars = 1},
    form_digits(436, 90, 44, 10),
    form_digits(436, 136, 44, 10),
    form_digits(436, 220, 44, 2),
    form_digits(486, 220, 44, 2),
    form_digits(536, 220, 44, 2),
    form_digits(586, 220, 44, 2),
    form_digits(25, 285, 120, 10),
};

int font_of(Context& ui, FontId id) { return ui.assets() ? ui.assets()->font(id) : 0; }

// Cell text for a reward's key: a string as it is, a real cut to its whole part (99.7 shows 99),
// and empty for anything else, such as a missing key.
std::string text_of(rt::Runtime& runtime, rt::Handle reward, std::string_view key) {
  const rt::Value value = runtime.maps().find(reward, key);
  if (value.is_string()) return value.string();
  return value.is_real() ? rt::number_to_text(std::trunc(value.real())) : std::string();
}

}  // namespace

// One of three views per frame: loading, failure, or the list with its form. edit picks within the
// last: 0 is the table, 1 the form of an existing reward, 2 that of a new one.
void ObjChannelPoints::draw_content() {
  Context& ui = context();
  rt::Display& d = ui.display();
  boxes.allow_click = allow_click;
  // Asked again each frame until the lists are checked. The frame that completes the check still
  // shows the loading text; the table or the failure comes with the next.
  if (!list.checked) {
    (void)check_lists(runtime(), list);
    d.set_colour(palette::kText.runtime());
    d.draw_text(x + 10, y + 10, text("channelPointsWindow", "loading"));
    return;
  }
  if (list.whole_state != ListState::Loaded) {
    d.set_colour(palette::kText.runtime());
    d.draw_text(x + 10, y + 10, text("channelPointsWindow", "loadFail"));
    return;
  }
  if (edit != 0)
    draw_form();
  else
    draw_table();
}

void ObjChannelPoints::draw_table() {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::ListStore& lists = runtime().lists();
  for (const Column& column : kColumns) {
    // The buttons carry no text; the headings are drawn over them afterwards in the label font.
    // Sorting happens before the rows are fetched below, so a click already counts for this
    // frame's rows.
    if (draw_basic_button(ui, caller(), x + column.x, y + 10, column.width, 18, "")) {
      list.sort_by = std::string(column.key);
      sort_rewards(runtime(), list);
    }
  }
  d.set_font(font_of(ui, FontId::label));
  d.set_colour(palette::kText.runtime());
  for (const Column& column : kColumns) d.draw_text(x + column.x + 3, y + 10, text("channelPointsWindow", column.text_key));

  const double n = static_cast<double>(reward_count(runtime(), list));
  // n - kRows is the last position that still fills the page: 50 rewards and 20 rows give 30. It
  // is negative when the list is shorter than a page.
  position_y = scroll_rows(ui, caller(), reward_rows(), n - kRows, position_y);
  d.set_font(font_of(ui, FontId::normal));
  const rt::Handle data = rewards(runtime(), list);
  const rt::Handle icons = ui.assets() ? ui.assets()->sprite(SpriteId::icon) : rt::kNoHandle;
  double row_y = y + 30;
  for (double count = position_y; count < position_y + kRows && count < n; ++count, row_y += kRowPitch) {
    const auto at = static_cast<std::ptrdiff_t>(count);
    // Tested for each row, so a list that is gone or shorter than the count ends the table instead
    // of being read past its end.
    if (data == rt::kNoHandle || !lists.exists(data) || at >= static_cast<std::ptrdiff_t>(lists.size(data))) break;
    // The loop still advances row_y, so an entry that is not a map leaves an empty line and the
    // others keep their places.
    if (!lists.is_map(data, at)) continue;
    const rt::Handle reward = lists.get(data, at).handle();
    const std::string title = text_of(runtime(), reward, "title");
    const std::string cost = text_of(runtime(), reward, "cost");
    const bool owned = runtime().maps().find(reward, "owned").truthy();
    const bool enabled = runtime().maps().find(reward, "is_enabled").truthy();
    // Striped by position in the list, not on the screen, so a row keeps its shade while
    // scrolling.
    d.set_colour((static_cast<long long>(count) % 2 ? kStripeOdd : palette::kBody).runtime());
    d.draw_rectangle(x + 10, row_y, x + 738, row_y + 24, false);
    d.set_colour(palette::kDarkLine.runtime());
    d.draw_rectangle(x + 10, row_y, x + 738, row_y + 24, true);
    // Subtracts a shade from the top 8 px of the row, strongest at the upper edge and fading to
    // black, which takes nothing away. The mode must go back to normal before the texts are drawn.
    d.set_blend_mode(rt::BlendMode::Subtractive);
    d.draw_rectangle_colour(x + 10, row_y, x + 738, row_y + 8, palette::kDarkLine.runtime(),
                            palette::kDarkLine.runtime(), kBlack.runtime(), kBlack.runtime(), false);
    d.set_blend_mode(rt::BlendMode::Normal);
    d.set_colour(kBlack.runtime());
    // Black copies one pixel right and down serve as shadows; the light texts are drawn over them
    // at the end of the row.
    d.draw_text(x + 41, row_y + 2, title);
    d.draw_text(x + 561, row_y + 2, cost);
    if (owned) {
      d.draw_text(x + 696, row_y + 2, "Yes");
      // The top edge belongs to the row and the bottom edge does not, so at a pitch of 25 the
      // pointer is never in two rows at once.
      const HitBox zone{{x + 10, x + 794, Edge::Exclusive, Edge::Exclusive},
                        {row_y, row_y + kRowPitch, Edge::Inclusive, Edge::Exclusive}};
      const bool in_zone = hovers(ui, caller(), zone);
      if (in_zone) {
        d.set_blend_mode(rt::BlendMode::Additive);
        d.set_colour(kHoverLight.runtime());
        d.draw_rectangle(x + 10, row_y, x + 737, row_y + 23, false);
        d.set_blend_mode(rt::BlendMode::Normal);
      }
      // The button is drawn whatever the pointer does, as it stands first in the condition. A
      // double tap anywhere in the row opens the reward as well; the form replaces the table from
      // the next frame.
      if (draw_basic_button(ui, caller(), x + 744, row_y, 50, 23, "Edit") || (in_zone && ui.LMBDoubleTap)) {
        open_reward(reward);
      }
      d.set_colour(palette::kLightText.runtime());
      d.draw_text(x + 695, row_y + 1, "Yes");
      if (draw_icon(ui, caller(), x + 12, row_y, kIconOn + (enabled ? 0 : 1), kWhite, "")) switch_reward(reward);
      // Set again because draw_icon was given white, while the title and cost below must come out
      // light.
      d.set_colour(palette::kLightText.runtime());
    } else {
      // Rewards that are not owned show the same on or off frame, but as a plain tinted sprite
      // that takes no clicks.
      if (icons != rt::kNoHandle)
        d.draw_sprite_ext(icons, kIconOn + (enabled ? 0 : 1), x + 12, row_y, 1, 1, 0, kDisabledIcon.runtime(), 1);
      d.set_colour(kBlack.runtime());
      d.draw_text(x + 696, row_y + 2, "No");
      d.set_colour(palette::kDimText.runtime());
      d.draw_text(x + 695, row_y + 1, "No");
      if (draw_basic_button(ui, caller(), x + 744, row_y, 50, 23, "Dupe")) (void)duplicate_reward(reward);
    }
    d.draw_text(x + 40, row_y + 1, title);
    d.draw_text(x + 560, row_y + 1, cost);
  }
  if (draw_basic_button(ui, caller(), x + 25, y + 550, 170, 26, text("channelPointsWindow", "createReward")))
    start_new_reward();
  if (draw_basic_button(ui, caller(), x + 735, y + 550, 60, 26, text("Menu", "done"))) destroy();
}

// The geometry shared by drawing and by both wheel handlers, so that they scroll the same area.
// Its 20 rows of 25 px end at y + 530, above the buttons at y + 550.
RowsView ObjChannelPoints::reward_rows() const {
  RowsView view;
  view.left = x + 10;
  view.top = y + 30;
  view.right = x + 794;
  view.bottom = y + 30 + kRows * kRowPitch;
  view.clip = false;
  view.bar = {widget_ids::kChannelPointsScrollBar, x + 796, y + 30, 16, kRows * kRowPitch, true};
  view.page = kRows;
  view.wheel_step = 2;
  // draw_table casts the position to a list index, so it has to stay whole.
  view.whole_positions = true;
  return view;
}

void ObjChannelPoints::draw_form() {
  Context& ui = context();
  rt::Display& d = ui.display();
  // The boxes are drawn ahead of the checkboxes and follow the flags as the frame began, so a tick
  // made below unlocks its box in the next frame.
  const bool flags_before[3] = {form.limit_per_user, form.limit_per_stream, form.cooldown};
  for (int box = 0; box < kFormBoxCount; ++box) {
    bool editable = true;
    if (box == kPerUserBox) editable = flags_before[0];
    if (box == kPerStreamBox) editable = flags_before[1];
    // Relies on the four cooldown boxes having consecutive indexes.
    if (box >= kDaysBox && box <= kSecondsBox) editable = flags_before[2];
    text_box::scr_text_box(ui, boxes,
                           placed_box(kFormFields[box], box, x, y,
                                      {.height = 23, .style = editable ? 0 : 4, .editable = editable}));
  }
  form.limit_per_user = draw_checkbox(ui, caller(), x + 488, y + 96, form.limit_per_user ? 1 : 0,
                                      text("channelPointsWindow", "limitUser"));
  form.limit_per_stream = draw_checkbox(ui, caller(), x + 488, y + 142, form.limit_per_stream ? 1 : 0,
                                        text("channelPointsWindow", "limitStream"));
  form.input_required = draw_checkbox(ui, caller(), x + 436, y + 30, form.input_required ? 1 : 0,
                                      text("channelPointsWindow", "inputRequired"));
  form.skip_reward = draw_checkbox(ui, caller(), x + 436, y + 63, form.skip_reward ? 1 : 0,
                                   text("channelPointsWindow", "skipQueue"));
  form.cooldown = draw_checkbox(ui, caller(), x + 436, y + 184, form.cooldown ? 1 : 0,
                                text("channelPointsWindow", "setCooldown"));
  d.draw_text(x + 25, y + 35, text("channelPointsWindow", "title"));
  d.draw_text(x + 25, y + 91, text("channelPointsWindow", "description"));
  d.draw_text(x + 25, y + 260, text("channelPointsWindow", "cost"));
  d.draw_text(x + 440, y + 276, text("channelPointsWindow", "color"));
  d.set_font(font_of(ui, FontId::label));
  d.draw_text(x + 436, y + 206, text("channelPointsWindow", "dayHourMinuteSeconds"));
  d.set_font(font_of(ui, FontId::normal));

  d.set_colour(Colour::bgr(static_cast<std::uint32_t>(form.color)).runtime());
  d.draw_rectangle(x + 436, y + 300, x + 530, y + 394, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 436, y + 300, x + 530, y + 394, true);
  d.set_colour(palette::kLightText.runtime());
  // A light outline one pixel up and left of the black one gives the swatch a raised edge.
  d.draw_rectangle(x + 435, y + 299, x + 529, y + 393, true);
  if (allow_click && left_pressed(ui) && HitBox::open(x + 435, y + 300, x + 530, y + 393).contains(ui.m_x, ui.m_y))
    open_picker();

  // A new reward has no id to delete yet, so the button is left out when edit is 2.
  if (edit != 2 && draw_basic_button(ui, caller(), x + 339, y + 284, 76, 26, text("Menu", "delete"))) {
    // Names the title as it now stands in the box, which may differ from the saved one.
    const std::string question = ui.text("channelPointsWindow", "deleteAlert", boxes.text_box[kTitleBox]);
    if (ui.dialogs().show_question(question, rt::QuestionDefault::No)) delete_reward();
  }
  if (draw_basic_button(ui, caller(), x + 25, y + 550, 100, 26, text("Menu", "cancel"))) {
    // Nothing needs restoring: open_reward and start_new_reward refill the form and the boxes
    // before the form shows again.
    edit = 0;
    return;
  }
  // The result can be dropped: when the title is empty, save_form shows the message itself and
  // leaves the form open.
  if (draw_basic_button(ui, caller(), x + 695, y + 550, 100, 26, text("Menu", "save"))) (void)save_form();
}

}  // namespace ui::channel_points
