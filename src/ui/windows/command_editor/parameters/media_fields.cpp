// The fields of files and colours: a sound file with its test play, a
// colour swatch that opens the colour picker, any file, and an image that
// goes into the image folder when it is picked.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "ui/context.h"
#include "ui/frame/window.h"
#include "ui/image_import/image_import.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/colour_picker/colour_picker.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/parameter_colour.h"
#include "ui/windows/command_editor/parameters/picker_kinds.h"
#include "ui/windows/command_editor/parameters/picker_services.h"

namespace ui::command_editor::parameters {

namespace {

constexpr double kTestPlayIcon = 16, kTestStopIcon = 17;
constexpr const char* kSoundFilter = "OGG Files|*.ogg";
constexpr const char* kAnyFileFilter = "Any File|*.*;";
// Above the command editor.
constexpr double kColourPickerDepth = -300;

// The chosen file's full path, as the dialog gives it, goes in unchanged.
void browse(FieldCall& call, const char* filter) {
  const std::string path = call.ui().dialogs().get_open_filename(filter, "");
  if (!path.empty()) store_value(call, rt::Value(path));
}

// The test's loudness: the next parameter's value (the volume level), 0 to
// 1; full without a number there.
double test_gain(const FieldCall& call) {
  const rt::MapStore& maps = call.ui().runtime().maps();
  const auto& declared = call.frame.state.descriptors.of(maps, call.entry).parameters;
  const auto next = static_cast<std::size_t>(call.i) + 1;
  if (next >= declared.size() || declared[next].value_key.empty()) return 1;
  const rt::Value level = maps.find(call.record, declared[next].value_key);
  if (level.is_string() || !level.is_number() || !std::isfinite(level.real())) return 1;
  return std::clamp(level.real(), 0.0, 1.0);
}

bool test_playing(const FieldCall& call) {
  return call.frame.test_audio && call.ui().runtime().sound().playing(*call.frame.test_audio);
}

void end_test(FieldCall& call) {
  rt::Sound& sound = call.ui().runtime().sound();
  if (call.frame.test_audio) sound.stop(*call.frame.test_audio);
  call.frame.test_audio.reset();
  if (call.frame.state.test_stream) sound.destroy_stream(*call.frame.state.test_stream);
  call.frame.state.test_stream.reset();
}

// Play stops any test that plays, whichever field started it; only a play
// with nothing playing starts this field's sound.
void play_or_stop(FieldCall& call) {
  FieldEditorState& state = call.frame.state;
  rt::Sound& sound = call.ui().runtime().sound();
  if (test_playing(call)) {
    state.audio_from = -1;
    end_test(call);
    return;
  }
  end_test(call);
  const rt::Value path = stored_value(call);
  if (!path.is_string() || path.string().empty()) return;
  state.audio_from = call.field_id();
  state.test_stream = sound.create_stream(path.string());
  if (!state.test_stream) return;
  call.frame.test_audio = sound.play(*state.test_stream, 0, false);
  if (call.frame.test_audio) sound.set_gain(*call.frame.test_audio, test_gain(call), 0);
}

}  // namespace

void picker_box(FieldCall& call, double dx, double dy, double less, double height, int style,
                std::string_view forbidden) {
  FieldEditorState& state = call.frame.state;
  state.boxes.allow_click = call.caller().allow_click;
  text_box::BoxLayout layout;
  layout.box_index = static_cast<int>(call.field_id());
  layout.x = call.box.x + dx;
  layout.y = call.box.y + dy;
  layout.width = call.box.w - less;
  layout.height = height;
  layout.editable = !call.parameter.value_key.empty();
  layout.style = style;
  layout.forbidden_chars = forbidden;
  const rt::Value before = stored_value(call);
  text_box::scr_text_box_from_map(call.ui(), state.boxes, call.record, call.parameter.value_key, layout);
  if (!(stored_value(call) == before)) call.frame.history.mark_changed();
}

void sound_file_field(FieldCall& call) {
  Context& ui = call.ui();
  const FieldBox& b = call.box;
  draw_label(call);
  picker_box(call, 1, 20, 73, 25, kPickerDarkStyle, "");
  if (draw_icon(ui, call.caller(), b.x + b.w - 60, b.y + 20, kPickerBrowseIcon, kWhite, "")) browse(call, kSoundFilter);
  FieldEditorState& state = call.frame.state;
  // The owner follows its test: the volume parameter's changes are heard at
  // once, and an ended test gives the play icon back.
  if (state.audio_from == call.field_id()) {
    if (test_playing(call))
      ui.runtime().sound().set_gain(*call.frame.test_audio, test_gain(call), 0);
    else
      state.audio_from = -1;
  }
  const double icon = state.audio_from == call.field_id() ? kTestStopIcon : kTestPlayIcon;
  if (draw_icon(ui, call.caller(), b.x + b.w - 25, b.y + 20, icon, kWhite, "")) play_or_stop(call);
}

void colour_field(FieldCall& call) {
  Context& ui = call.ui();
  rt::Display& d = ui.display();
  const FieldBox& b = call.box;
  draw_label(call);
  const rt::Value stored = stored_value(call);
  d.set_colour(Colour::from_number(stored.real()).runtime());
  d.draw_rectangle(b.x + 5, b.y + 20, b.x + b.w - 7, b.y + 42, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(b.x + 5, b.y + 20, b.x + b.w - 7, b.y + 42, true);
  d.set_colour(palette::kLightLine.runtime());
  d.draw_rectangle(b.x + 4, b.y + 19, b.x + b.w - 8, b.y + 41, true);
  const DropDownZone zone{HitBox::open(b.x + 5, b.y + 20, b.x + b.w - 7, b.y + 42), b.x + 5, b.y + 20, b.x + b.w - 8,
                          b.y + 41};
  if (!drop_down_zone(ui, call.caller(), zone)) return;
  // The picker hands the colour back when it is saved; the row and the
  // parameter are looked up then, the list may have changed meanwhile.
  const ParameterColourTarget target{call.frame.history.commands(), call.frame.services.sources.command_list,
                                     call.frame.services.sources.tuvimpanel_connection, static_cast<double>(call.count),
                                     static_cast<double>(call.i)};
  rt::InstanceSystem& instances = ui.runtime().instances();
  const std::int64_t editor = call.frame.window.id();
  colour_picker::Opening opening{stored.real(), [&ui, &instances, editor, target](double colour) {
                                   apply_parameter_colour(ui, target, colour);
                                   if (auto* open = instances.find<ObjEditCommands>(editor)) open->mark_changed();
                                 }};
  if (colour_picker::ObjColorPicker* picker = colour_picker::open_colour_picker(
          frame::Opener(call.frame.window, call.frame.window.allow_click), kColourPickerDepth, ui, std::move(opening)))
    call.frame.state.inst = picker->id();
}

void file_path_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  picker_box(call, 2, 20, 28, 23, kPickerLightStyle);
  if (draw_icon(call.ui(), call.caller(), b.x + b.w - 26, b.y + 21, kPickerMenuIcon, kWhite, "")) browse(call, kAnyFileFilter);
}

// A picked picture goes into the image folder at once; the parameter keeps
// the path it was picked from.
void image_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  picker_box(call, 1, 20, 28, 25, kPickerDarkStyle, "");
  if (!draw_icon(call.ui(), call.caller(), b.x + b.w - 25, b.y + 20, kPickerBrowseIcon, kWhite, "")) return;
  const PickerServices& services = call.frame.services.pickers;
  if (!services.decks) return;
  if (const auto imported = image_import::choose_and_import(call.ui(), *services.decks, services.sprite_resize_length))
    store_value(call, rt::Value(imported->parameter_value()));
}

}  // namespace ui::command_editor::parameters
