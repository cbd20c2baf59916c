// A deck as a long button holds it, written as the program's decks file: 200
// buttons, ten to a row, the first of them with a long command list.
#pragma once

#include <string>
#include <string_view>

namespace bench_support {

// COUNT commands as a long button holds them: every tenth a Repeat over the
// next four, the first of them an If, the rest local variables set.
inline std::string long_command_list(int count) {
  std::string json;
  for (int i = 0; i < count; ++i) {
    if (i > 0) json += ", ";
    const std::string n = std::to_string(i);
    json += "{\"pos\": " + n + ", \"ms\": 0, ";
    if (i % 10 == 0 && i + 4 < count)
      json += "\"cmd\": 9, \"b0\": \"3\", \"v0\": 4, \"vis\": 1}";
    else if (i % 10 == 1 && i + 3 < count)
      json += "\"cmd\": 7, \"b0\": \"counter_" + n + "\", \"b1\": \">\", \"b2\": \"2\", \"v0\": 1, \"v1\": 1, \"vis\": 1}";
    else
      json += "\"cmd\": 15, \"b0\": \"variable_" + n + "\", \"b1\": \"=\", \"b2\": \"some value of a parameter\"}";
  }
  return json;
}

// One deck of 200 buttons with this unique_id and name; the first button
// holds `commands` commands.
inline std::string long_button_deck_json(std::string_view unique_id, std::string_view name, int commands) {
  std::string json = "{\"default\": [{\"deck_name\": \"" + std::string(name) + "\", \"unique_id\": \"" +
                     std::string(unique_id) + "\", \"on\": true, \"button_list\": [";
  for (int b = 0; b < 200; ++b) {
    if (b > 0) json += ", ";
    json += "{\"button_id\": \"ID" + std::to_string(b) + "\", \"text\": \"Button " + std::to_string(b) +
            "\", \"color\": 12632256, \"x\": " + std::to_string((b % 10) / 10.0) +
            ", \"y\": " + std::to_string((b / 10) * 0.05) + ", \"width\": 0.09, \"height\": 0.04, \"triggers\": [], ";
    json += "\"command_list\": [" + (b == 0 ? long_command_list(commands) : std::string("{\"cmd\": 1}")) +
            "], \"release_list\": []}";
  }
  return json + "]}], \"crc_list\": {}, \"image_list\": []}\n";
}

}  // namespace bench_support
