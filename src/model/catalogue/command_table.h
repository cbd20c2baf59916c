// The command catalogue as data: one row per command type, one row per
// parameter and one row per option of a parameter's choice map.
// scr_command_list turns these rows into the runtime's command_list maps;
// nothing else should need them, but tests read them to check the maps.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/catalogue/command_types.h"
#include "model/catalogue/parameter_kind.h"

namespace model {

// Where a label's text comes from. A label of the text table is looked up
// when the catalogue is built, so it follows the language chosen at start.
struct LabelDef {
  std::string_view section;  // empty: `text` is a literal label, never translated
  std::string_view text;     // the literal, or the key within `section`
  std::string_view fill;     // the value of the text's one placeholder, or empty
};

// An OBS request name that may be absent (absent and empty differ).
struct RequestName {
  bool present = false;
  std::string_view name;
};

struct CommandTypeDef {
  CommandType type;  // the row's own id, checked against its position
  std::string_view name;
  std::uint32_t color;  // 0xBBGGRR
  int height;
  bool allow_obs_id;
  RequestName obs_ws4;
  RequestName obs_ws5;
};

enum class DefaultKind : std::uint8_t { None, Text, Number, Boolean };

struct DefaultDef {
  DefaultKind kind = DefaultKind::None;
  std::string_view text;
  double number = 0;  // also the boolean, as 0 or 1
};

// Parameter `number` of command type `command`. Rows are sorted by command
// and number, and an entry's numbers run from 0 without a gap.
struct ParameterDef {
  int command;
  int number;
  std::string_view slot;  // b<k> text slot, v<k> number slot of the command record
  ParameterKind kind;
  LabelDef label;
  DefaultDef fallback;
  double width;  // width factor; 1 is left to the closing pass, like an unset one
  // -1, or the earlier command type whose choice map of the same parameter
  // number this parameter shares (the very map, not a copy).
  int options_of = -1;
};

// One pair of a parameter's choice map. Rows are sorted by command,
// parameter and value; the values of one map run from 0 without a gap.
struct OptionDef {
  int command;
  int parameter;
  int value;
  LabelDef label;
};

std::span<const CommandTypeDef> command_types();      // by type id
std::span<const ParameterDef> command_parameters();
std::span<const OptionDef> command_options();

}  // namespace model
