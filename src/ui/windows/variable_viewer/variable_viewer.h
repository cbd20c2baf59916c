// The variable viewer: a tool window that shows the program's variables
// while it runs, as a tree. Its top level offers the global variable map
// and the maps of the persistent buttons; below that it lists the entries of
// the map entered, by type or by name, filtered by the search text, opens
// nested maps, expands one array and one long string, copies a path, a value
// or the map as JSON, and deletes entries and array elements.
//
// It reads the live containers in every drawn frame, so a value a running
// button changes shows in the next frame; a map freed while shown (a run
// ended, a reset) sends it back to the top level before anything is read.
//
//   variable_viewer::toggle(frame::Opener(opener, opener.allow_click), context, services, std::nullopt);  // Ctrl+Tab
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/rows_view.h"
#include "ui/windows/variable_viewer/variable_list.h"

namespace ui::variable_viewer {

// The maps the viewer shows (texts, toasts, dialogs and the clipboard come
// from the Context). The handles are read at each use: a reset makes the
// maps anew.
struct Services {
  const rt::Handle* global_variable = nullptr;
  const rt::Handle* persistent_local = nullptr;
  const rt::Handle* button_id_list = nullptr;
  const rt::Handle* main_json = nullptr;
};

// Depths: opened by a key or a button, or from the main menu.
inline constexpr double kOpenedDepth = -500;
inline constexpr double kMenuDepth = -100;
// settings.ini: the sort order chosen last.
inline constexpr const char* kSortSetting = "sort_variables_type";

class ObjVariableWindow final : public frame::ToolWindow {
 public:
  ObjVariableWindow(Context& context, Services services);
  std::string object_name() const override { return "obj_variable_window"; }

  // ---- State ----
  text_box::BoxOwner boxes;  // box 0: the search text
  const std::string& search() const { return boxes.text_box[0]; }
  // The keys of the viewed map in display order, and its size when built.
  std::vector<rt::Value> variable_list;
  std::size_t amount = 0;
  // The persistent buttons, fixed when the window opens.
  std::vector<rt::Value> varNameArray;
  // The viewed map; kNoHandle at the top level.
  rt::Handle object = rt::kNoHandle;
  double position_y = 0;
  std::string variable_view;
  int variable_level = 0;
  // The level stack: element i holds the map entered as level i + 1.
  std::vector<rt::Handle> object_level;
  // The key of the one expanded array and of the one long string shown whole.
  std::string view_array;
  std::string view_string;
  // Opened from the command editor: that button's map opens by itself.
  bool fromCommandWin = false;
  rt::Value fromButtonID;
  bool sortByType = false;
  // The sort button's caption key: the order a press switches to.
  const char* sortVarsButton() const { return sortByType ? "sortVariablesAlpha" : "sortVariablesType"; }

  // ---- Actions ----
  // User event 0: the viewed map taken from the level stack and its keys
  // listed again; at level 0 (or when that map is gone) the top level.
  void rebuild();
  // Pushes a map as the next level with its path; the search is cleared.
  void enter(rt::Handle map, std::string path);
  // One level up (Back, Backspace); the search is cleared by Back only.
  void climb();
  void toggle_sort();
  // Deletes an entry of the viewed map, or an element of the array under
  // key, at once; a map or list the program keeps for itself is refused.
  // True when it deleted.
  bool delete_entry(const rt::Value& key);
  bool delete_element(const rt::Value& key, std::size_t position);

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_key_pressed(int code) override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void refit() override;
  void draw_content() override;
  bool picture_inputs(frame::PictureInputs& inputs) const override;

 private:
  void copy(const std::string& text, const char* confirmation) const;
  bool is_global_root() const;
  // Why a key may not be deleted, "" when it may.
  std::string refusal(const rt::Value& key) const;
  rt::Handle handle(const rt::Handle* target) const { return target ? *target : rt::kNoHandle; }

  // The draw pass, stage by stage; false when the stage ended the frame.
  bool draw_toolbar();
  void draw_list();
  bool draw_top_level(RowWalk& rows);
  bool draw_map_rows(RowWalk& rows);
  // placed: the height the row took in the walk.
  bool draw_row(RowWalk& rows, std::size_t count, const rt::Value& key, double& placed);
  // What the rows' heights follow; empty when they are not kept.
  std::string heights_key() const;
  // A number for each entry's kind and mark, and the text of each that is
  // neither a number, a boolean nor a container (what the rows' heights
  // follow of the viewed map): the same while they stay, new once they
  // changed. Looked at again only when the map changed.
  std::uint64_t kinds_and_texts() const;
  struct KindsAndTexts {
    rt::Handle object = rt::kNoHandle;
    std::uint64_t revision = 0;
    std::uint64_t layout = 0;
    std::uint64_t changes_beside_reals = 0;
    std::string bytes;
    std::uint64_t number = 0;
  };
  mutable KindsAndTexts kinds_and_texts_;
  // The list's band, bar and wheel step.
  RowsView list_view() const;
  // The text line of the next row (its place begins 6 px above).
  double next_yy(const RowWalk& rows) const;

  // The text lines of a row, 0 when only its text tells (a string, the
  // expanded array, a value of no plain kind): a row outside the band is
  // then placed without its text being made.
  double plain_lines(const rt::Value& key, const std::optional<rt::MapStore::Item>& item) const;
  // The number of lines of a string row wrapped at width, kept by the row's
  // name while its value and its expansion stay: measuring a long text is
  // slow, and rows are counted in every frame, drawn or not. `made` is the
  // row's text where the caller has made it already.
  double string_lines(const std::string& name, const rt::Value& value, bool whole, double width,
                      const std::string* made);
  struct WrappedText {
    rt::Value value;  // the text measured, shared with the map's value
    bool whole = false;
    double lines = 1;
    std::uint64_t frame = 0;  // last drawn frame that used it
  };
  // Found by a key's text in place.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, WrappedText, NameHash, std::equal_to<>> wrapped_;
  double wrapped_width_ = -1;
  std::uint64_t drawn_frames_ = 0;
  // "Content is hidden" in the chosen language, looked up once a pass.
  std::string hidden_note_;
  // The lists whose rows the last pass showed, and the expanded one: what
  // the rows show of them is the picture's input (the map does not change
  // with a change inside a nested list).
  std::vector<rt::Handle> shown_lists_;
  // The numbers and booleans in sight. One that changed between two passes
  // (the program's clock does in every frame) is drawn from the map in each
  // frame the kept picture is shown; the others' values are the picture's
  // inputs. Kept for the rows in sight alone.
  struct ShownNumber {
    rt::Value key;
    rt::Value value;
  };
  std::vector<ShownNumber> still_numbers_;
  std::vector<rt::Value> moving_numbers_, moving_drawn_;
  // The keys of still_numbers_ whose value differs now join moving_numbers_.
  void note_moving_numbers();
  // The height of each listed row in the last walk (0: not listed by the
  // search), and what they followed.
  std::vector<double> heights_;
  std::string heights_key_;
  // Lists of keys made so far: the heights are kept by their place in it.
  std::uint64_t list_builds_ = 0;
  rt::Handle expanded_list_ = rt::kNoHandle;

  Services services_;
};

// Ctrl+Tab, the command editor's button: opens the viewer in front of the
// opener while the opener takes input, or closes the one that is open
// (whoever asks). from_button is the command editor's button. Null when
// nothing opened.
ObjVariableWindow* toggle(const frame::Opener& opener, Context& context, Services services,
                          std::optional<rt::Value> from_button);
// The main menu's entry: a viewer in front of the main window, unless one
// is open (two would take the keyboard from each other).
ObjVariableWindow* open_from_menu(const frame::Opener& opener, Context& context, Services services);

}  // namespace ui::variable_viewer
