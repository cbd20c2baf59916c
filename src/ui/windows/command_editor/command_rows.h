// The rows of the command editor's list, drawn and hit-tested in the same
// call every frame. One pass walks the list top-down: `draw_command` draws
// one row and returns the height it took; a block command's row draws the
// rows of its block itself and leaves `count` on the last row it covered,
// so the pass's loop goes on after the block. Nothing a row does acts on
// the list at once: icons fill the pass's RowRequest, carried out once all
// rows are drawn, and menus are answered by the editor's user event 15.
//
// The families of rows live in their own files: the frame, the row box and
// the block frame (command_rows_frame.cpp), notes, block headers and the If
// bodies (command_rows_blocks.cpp), condition rows
// (command_rows_conditions.cpp), and the rows of parameter fields: ordinary,
// extension and chat message rows (command_rows_fields.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/command_lists/command_menus.h"
#include "runtime/value.h"
#include "ui/paint/colour.h"
#include "ui/widgets/click.h"

namespace rt {
class Display;
class ListStore;
class MapStore;
class Runtime;
}  // namespace rt

namespace ui {
class RowWalk;
struct FieldLook;
struct PlacedField;
}  // namespace ui
namespace ui::menus {
struct MenuList;
}

namespace ui::command_editor {

class ObjEditCommands;
struct RowRequest;

// Command type ids the rows tell apart.
namespace row_types {
inline constexpr int kSendToExtension = 0;
inline constexpr int kWarningImportant = 4, kInstruction = 5, kInformation = 6;
inline constexpr int kIf = 7, kReEnable = 8, kRepeat = 9, kBreak = 11, kExit = 12;
inline constexpr int kSwitch = 24, kCase = 26;
inline constexpr int kSendChatMessage = 148;
inline constexpr int kUnknownCommand = 238;
}  // namespace row_types

// Smallest width a row is drawn at.
inline constexpr double kRowMinWidth = 500;
// The content of a row starts this far right of it, and further by this
// much when the row offers the OBS connection choice.
inline constexpr double kContentOffset = 154, kObsChoiceOffset = 98;
inline constexpr std::int64_t kRowHoverMs = 700, kBlockHoverMs = 300;
inline constexpr double kGapHeight = 22;
// A row's text boxes are told apart by the row's key x 100 plus: 0 the OBS
// connection, 1 the name, 2 an extension command's name over it, 10 + n
// parameter field n, 99 the delay. A box of its own for each name keeps
// every box's drawing the same from frame to frame.
inline constexpr int kNameBox = 1, kExtensionNameBox = 2, kDelayBox = 99;
// Row keys stay below this, so every box number stays below the Tab
// search's bound (999999).
inline constexpr int kRowKeyLimit = 9999;

// The row colour: the type's colour, lighter on odd rows, darker when
// selected, redder when disabled, summed on the whole BGR number.
Colour row_colour(double type_colour, std::size_t index, bool selected, bool disabled);

// The width of parameter field i of a row's grid: the cell width (the
// space before the delay column shared by the parameters) times its weight.
double grid_cell_width(double width, double content_offset, double amount);

// The text a row's name field can show in `width` in the current font: the
// name itself, or as many of its words as fit and an ellipsis (as many
// letters when not even the first word fits).
std::string fit_name(rt::Display& display, const std::string& name, double width);
// The disable box stands this far left of a row's right end, so the whole
// 17-pixel box shows inside the row, under the row's "Off".
inline constexpr double kDisableBoxInset = 19;
// The width inside a name field the name may take.
inline constexpr double kNameFieldWidth = 130, kNameTextWidth = 124;

class RowPass {
 public:
  // The rows of the list's walk, which hear the pointer in its band.
  RowPass(ObjEditCommands& editor, RowRequest& request, const RowWalk& walk);
  // A ghost: the rows carried by a drag or sliding into place, drawn over
  // the list; they take no input and open no zone.
  RowPass(ObjEditCommands& editor, RowRequest& request);
  ~RowPass();
  RowPass(const RowPass&) = delete;
  RowPass& operator=(const RowPass&) = delete;

  // Draws row `index` at (x, y) and returns the height it took.
  double draw_command(std::size_t index, double x, double y, double width, bool selected_only);

  // The row counter: the index of the row being drawn, left on the last
  // row of a block after the block's row.
  std::size_t count = 0;
  // Some zone held the pointer in this pass.
  bool hovering_set = false;

 private:
  // What the frame works out for a row and hands to its family.
  struct Row {
    std::size_t index = 0;
    double x = 0, y = 0, width = 0;
    bool selected_only = false;
    rt::Handle record = rt::kNoHandle;
    int type = 0;
    rt::Handle entry = rt::kNoHandle;  // the catalogue's, of `type`
    double height = 0;
    double offset = kContentOffset;
    int key = 0;  // its boxes' (ObjEditCommands::row_key)
  };

  // The caller the row widgets take: the editor hearing now (a menu opened
  // by an earlier row deafens the rest) and the pointer in the list's band.
  Caller caller() const;
  bool hearing() const { return caller().allow_click; }
  bool pointer_in_band() const;
  void set_font(int font) const;
  // The editor's alert of that text.
  void alert(const char* section, const char* key) const;
  // On a protected button of a protected deck a note can be neither
  // deleted nor collapsed.
  bool note_protected(int type) const;

  // The frame (command_rows_frame.cpp).
  void row_zone(const Row& row, double& y, double& gap);
  void progress_bar(double left, double bottom, double right, std::int64_t t, double alpha, double height_per_ms);
  void draw_para_box(const Row& row, double height, rt::Handle type_entry);
  // The block of a block command under its header; the height of the
  // header and block, as the row takes it.
  double statement_block(const Row& row, double height);
  // One part of a block (its rows, or the strip that hides them) and its
  // insertion zone; returns the height below the header so far.
  struct BlockPart {
    std::size_t size = 0;
    int statement = 1;  // the zone's kind: 1 the end of the block or then part, 2 of the else part
    const char* disabled_key = "commandsAreDisabled";
    bool zone_needs_hearing = false;
    bool strip_only_on_screen = false;
  };
  double block_part(const Row& row, double h, const BlockPart& part);
  void top_piece(double x, double y);
  bool on_screen(double top, double height) const;

  // The families (command_rows_blocks.cpp, command_rows_conditions.cpp,
  // command_rows_fields.cpp).
  double note_row(const Row& row);
  double header_row(const Row& row);
  double case_row(const Row& row);
  void condition_row(const Row& row);
  double if_bodies(const Row& row, double h);
  void ordinary_row(const Row& row);
  double extension_row(const Row& row);
  void chat_row(const Row& row);

  void delay_label(const Row& row);
  void delay_box(const Row& row);
  void obs_chooser(const Row& row);
  // The fields side by side from the content offset, each as wide as its
  // weight in cells; `fill_defaults` gives a missing value its default first.
  void parameter_grid(const Row& row, rt::Handle source, double height, bool fill_defaults);
  // One parameter field: parameter n of the row's record as `source`
  // declares it, in the area at (x, y), w wide, h high.
  void draw_field(const Row& row, int n, double x, double y, double w, double h, rt::Handle source);
  // A text box over record[key], box `id`, the field placed from (x, y);
  // its edits mark the list changed.
  void record_box(rt::Handle map, const std::string& key, int id, double x, double y, const PlacedField& field,
                  const FieldLook& look);
  // The read-only name field at the row's left, showing `name` fitted to it.
  void name_box(const Row& row, int id, const rt::Value& name);
  // Opens a row's menu; the editor's user event 15 applies the pick.
  void open_menu(model::CommandMenu menu, std::size_t index, double box, menus::MenuList list);

  ObjEditCommands& editor_;
  Context& ui_;
  rt::Runtime& runtime_;
  rt::Display& d_;
  rt::MapStore& maps_;
  rt::ListStore& lists_;
  RowRequest& request_;
  rt::Handle list_;
  std::size_t size_;
  std::int64_t now_;
  bool ghost_;
  bool band_;             // the pointer lies in the list's band
  bool protected_;        // the edited button is protected in a protected deck
  // The label parameter 1 shows on the chat message row being drawn.
  std::optional<std::string> channel_label_;
  // Holds the fitted names the name fields show; made on first use.
  rt::Handle name_map_ = rt::kNoHandle;
};

}  // namespace ui::command_editor
