// Extension files and Bridge pages as the extension tests write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/decks/deck_cipher.h"
#include "model/decks/deck_share.h"

namespace extension_test {

// A least usable page: the header and the four markers, LF line ends.
inline const std::string kPage =
    "<!DOCTYPE html>\n<!--Bridge V7 test page-->\n<body>\n<div id=\"tabs\"></div>\n<!--INSERT PART 1-->\n"
    "</body>\n<script>\nconst x = 1;\n/*INSERT PART 2*/\n// hooks\n/*INSERT PART 3*/\n/*INSERT PART 4*/\n"
    "run();\n</script>\n";

struct Sections {
  std::string name = "My Ext";
  std::string info = "Made for the tests.";
  std::string external = "<p>Pane</p>";
  std::string command = "Bridge.command({name: 'go'}, run);";
  std::string hook = "Bridge.hook(function (m) {});";
  std::string script = " // my script\r\nlet started = true;";
  std::string over = "{}";
};

// The file text, each header on its own line, CR LF line ends.
inline std::string extension_text(const Sections& s) {
  return "[extension_name]\r\n" + s.name + "\r\n[extension_info]\r\n" + s.info + "\r\n[insert_external]\r\n" +
         s.external + "\r\n[insert_command]\r\n" + s.command + "\r\n[insert_hook]\r\n" + s.hook +
         "\r\n[insert_script]" + s.script + "\r\n[insert_over]" + s.over;
}

// A deck record as a share string carries it: one button per command list
// (a JSON array of command maps).
inline std::string deck_record(const std::string& name, const std::string& unique_id,
                               const std::vector<std::string>& command_lists) {
  std::string buttons;
  for (std::size_t i = 0; i < command_lists.size(); ++i) {
    if (i) buttons += ", ";
    buttons += R"({"text": "B)" + std::to_string(i) + R"(", "color": 0, "x": 0, "y": 0, "width": 0.1, "height": 0.1,
      "image": "", "border": 2, "button_id": "ID)" + std::to_string(i + 1) + R"(", "group_id": "", "persistent": false,
      "functions": 0, "triggers": [], "release_list": [], "command_list": )" + command_lists[i] + "}";
  }
  return R"({"deck_name": ")" + name + R"(", "background_color": 0, "on": true, "grid_x": 10, "grid_y": 10,
    "snap_grid": true, "adaptive_resizing": true, "background_image": "", "unique_id": ")" + unique_id +
         R"(", "kv_version": "2022.4.0.alpha", "button_list": [)" + buttons + "]}";
}

// An over_data text: the deck's share string (scrambled when protected)
// and the extension's keys after it.
inline std::string share_over(rt::BufferStore& buffers, const std::string& deck, const std::string& extra_keys,
                              bool protect = false) {
  std::string data = deck;
  if (protect) data = model::cipher::scr_encrypt_deck(buffers, deck, true);
  const std::string code =
      model::deck_verification_code(buffers, protect ? model::cipher::scr_encrypt_deck(buffers, data, false) : deck);
  auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "\"";
  };
  return R"({"unique_id": "20300101000000000000001", "deck_verification_code": ")" + code +
         R"(", "deck_data": )" + quoted(data) + R"(, "include_image": {})" + (protect ? R"(, "encrypted": true)" : "") +
         (extra_keys.empty() ? "" : ", " + extra_keys) + "}";
}

}  // namespace extension_test
