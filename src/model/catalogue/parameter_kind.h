// How a command parameter is shown and edited in the command editor, and
// what it stores: the number under "ud" + i of a catalogue entry or of an
// extension command definition. Kinds 3 and 12 do not exist; the catalogue
// uses every other kind but ExtensionCommandChoice, which only extension
// definitions bring.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace model {

enum class ParameterKind : std::uint8_t {
  TextArea = 0,
  BottomTextLine = 1,
  Toggle = 2,
  ObsScene = 4,
  ObsSource = 5,
  ObsFilter = 6,
  KeyboardKey = 7,
  ComparisonOperator = 8,
  AssignmentOperator = 9,
  SoundFile = 10,
  VolumeSlider = 11,
  BottomValueLine = 13,
  TextLine = 14,
  ValueLine = 15,
  Easing = 16,
  Colour = 17,
  Option = 18,
  OptionText = 19,
  EditableOptionText = 20,
  TriggerPullField = 21,
  FilePath = 22,
  ButtonImage = 23,
  TwitchReward = 24,
  ExtensionCommandChoice = 25,
  YouTubeCategory = 26,
  YouTubeAccount = 27,
  SourceSettingsFetch = 28,
  FilterSettingsFetch = 29,
  Note = 30,
};

struct ParameterKindName {
  ParameterKind kind;
  std::string_view name;
};

// Every kind with its short name, in the order of their numbers. A kind
// added to the enum gets its row here.
inline constexpr ParameterKindName kParameterKindNames[] = {
    {ParameterKind::TextArea, "text area"},
    {ParameterKind::BottomTextLine, "bottom text line"},
    {ParameterKind::Toggle, "toggle"},
    {ParameterKind::ObsScene, "OBS scene"},
    {ParameterKind::ObsSource, "OBS source"},
    {ParameterKind::ObsFilter, "OBS filter"},
    {ParameterKind::KeyboardKey, "keyboard key"},
    {ParameterKind::ComparisonOperator, "comparison operator"},
    {ParameterKind::AssignmentOperator, "assignment operator"},
    {ParameterKind::SoundFile, "sound file"},
    {ParameterKind::VolumeSlider, "volume slider"},
    {ParameterKind::BottomValueLine, "bottom value line"},
    {ParameterKind::TextLine, "text line"},
    {ParameterKind::ValueLine, "value line"},
    {ParameterKind::Easing, "easing"},
    {ParameterKind::Colour, "colour"},
    {ParameterKind::Option, "option"},
    {ParameterKind::OptionText, "option text"},
    {ParameterKind::EditableOptionText, "editable option text"},
    {ParameterKind::TriggerPullField, "trigger pull field"},
    {ParameterKind::FilePath, "file path"},
    {ParameterKind::ButtonImage, "button image"},
    {ParameterKind::TwitchReward, "Twitch reward"},
    {ParameterKind::ExtensionCommandChoice, "extension command choice"},
    {ParameterKind::YouTubeCategory, "YouTube category"},
    {ParameterKind::YouTubeAccount, "YouTube account"},
    {ParameterKind::SourceSettingsFetch, "source settings fetch"},
    {ParameterKind::FilterSettingsFetch, "filter settings fetch"},
    {ParameterKind::Note, "note"},
};

// The number stored under "ud" + i.
constexpr int parameter_kind_number(ParameterKind kind) { return static_cast<int>(kind); }

// The kind's short name ("text area", "OBS scene", ...); empty for a value
// that names no kind.
constexpr std::string_view parameter_kind_name(ParameterKind kind) {
  for (const ParameterKindName& row : kParameterKindNames)
    if (row.kind == kind) return row.name;
  return {};
}

// The kind a stored number names; nothing for 3, 12, a fraction or any
// number outside the table.
constexpr std::optional<ParameterKind> parameter_kind_of(double number) {
  for (const ParameterKindName& row : kParameterKindNames)
    if (static_cast<double>(parameter_kind_number(row.kind)) == number) return row.kind;
  return std::nullopt;
}

// Kinds whose value is picked from the parameter's choice map ("ud_o" + i).
constexpr bool takes_options(ParameterKind kind) {
  return kind == ParameterKind::Option || kind == ParameterKind::OptionText ||
         kind == ParameterKind::EditableOptionText;
}

}  // namespace model
