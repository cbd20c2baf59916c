// The field of every parameter kind: one row per kind, in kind order.
#include <array>
#include <cstddef>

#include "ui/windows/command_editor/parameters/field_kinds.h"
#include "ui/windows/command_editor/parameters/picker_kinds.h"

namespace ui::command_editor::parameters {

namespace {

using model::ParameterKind;

// Pairs a kind with the function that handles it; the kind's numeric value later becomes an array
// index.
struct FieldRow {
  ParameterKind kind;
  FieldFunction field;
};

// Row order does not affect lookup, since by_number places each row by its kind. If two rows named
// the same kind, the later one would win without an error.
constexpr FieldRow kFieldTable[] = {
    {ParameterKind::TextArea, text_area_field},
    {ParameterKind::BottomTextLine, bottom_text_line_field},
    {ParameterKind::Toggle, toggle_field},
    {ParameterKind::ObsScene, obs_scene_field},
    {ParameterKind::ObsSource, obs_source_field},
    {ParameterKind::ObsFilter, obs_filter_field},
    {ParameterKind::KeyboardKey, keyboard_key_field},
    {ParameterKind::ComparisonOperator, comparison_operator_field},
    {ParameterKind::AssignmentOperator, assignment_operator_field},
    {ParameterKind::SoundFile, sound_file_field},
    {ParameterKind::VolumeSlider, volume_slider_field},
    {ParameterKind::BottomValueLine, bottom_value_line_field},
    {ParameterKind::TextLine, text_line_field},
    {ParameterKind::ValueLine, value_line_field},
    {ParameterKind::Easing, easing_field},
    {ParameterKind::Colour, colour_field},
    {ParameterKind::Option, option_number_field},
    {ParameterKind::OptionText, option_text_field},
    {ParameterKind::EditableOptionText, source_type_field},
    {ParameterKind::TriggerPullField, trigger_pull_field},
    {ParameterKind::FilePath, file_path_field},
    {ParameterKind::ButtonImage, image_field},
    {ParameterKind::TwitchReward, twitch_reward_field},
    {ParameterKind::ExtensionCommandChoice, extension_command_field},
    {ParameterKind::YouTubeCategory, youtube_category_field},
    {ParameterKind::YouTubeAccount, youtube_account_field},
    {ParameterKind::SourceSettingsFetch, source_settings_fetch_field},
    {ParameterKind::FilterSettingsFetch, filter_settings_fetch_field},
    {ParameterKind::Note, note_field},
};

// One more than the highest kind number that fits: 30 is the last valid index. A kind numbered 31
// or above needs this raised.
constexpr std::size_t kKindSlots = 31;

// The braces start every slot at nullptr, so numbers without a row can be told apart afterwards.
constexpr std::array<FieldFunction, kKindSlots> by_number() {
  std::array<FieldFunction, kKindSlots> fields{};
  for (const FieldRow& row : kFieldTable) fields[static_cast<std::size_t>(row.kind)] = row.field;
  return fields;
}

// Being constexpr, the table is built during compilation, and a row whose kind lies outside the
// array stops the build instead of writing past the end.
constexpr std::array<FieldFunction, kKindSlots> kFieldsByNumber = by_number();

// Every kind has its row.
constexpr bool every_kind_listed() {
  // Walks kParameterKindNames, so a new kind is checked only once it is listed there. The range
  // test comes first because it guards the indexing after it.
  for (const model::ParameterKindName& kind : model::kParameterKindNames)
    if (static_cast<std::size_t>(kind.kind) >= kKindSlots || kFieldsByNumber[static_cast<std::size_t>(kind.kind)] == nullptr)
      return false;
  return true;
}
static_assert(every_kind_listed(), "a parameter kind has no row in kFieldTable");

}  // namespace

// Never returns null, so the result can be called without a check. A kind number of 31, for
// instance, fails the range test and gets one_line_fallback_field, as does a number inside the
// range whose slot is empty.
FieldFunction field_function(ParameterKind kind) {
  // A negative number would become a huge unsigned one here, so the single upper bound below
  // covers both ends.
  const auto slot = static_cast<std::size_t>(kind);
  if (slot >= kKindSlots || kFieldsByNumber[slot] == nullptr) return one_line_fallback_field;
  return kFieldsByNumber[slot];
}

}  // namespace ui::command_editor::parameters
