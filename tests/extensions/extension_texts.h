// Extension files and Bridge pages as the extension tests write them.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace extension_test
