// The OBS connections window on the window bench: the OBS side's services
// over the bench's runtime (recording alerts and connections, a program
// folder of its own), the bench's opener standing for the main controller,
// and a connector that only notes the names it is asked to connect.
//
//   ObsWindowWorld w;                      // 900 x 660, "Main" alone
//   w.open();                              // the window, hearing
//   w.world.click(w.connect_button(0));    // row 0's Connect
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../../integrations/obs/obs_world.h"
#include "core/texts/texts.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/obs/obs_connection_records.h"
#include "runtime/files/files.h"
#include "ui/window_world.h"
#include "ui/windows/obs/obs_window.h"

namespace obs_window_test {

// Notes every connect it is asked for.
class NotingConnector final : public integrations::obs::ObsConnector {
 public:
  void scr_connect_obs(const rt::Value& name) override { asked.push_back(name.to_text()); }
  std::vector<std::string> asked;
};

struct Point {
  int x, y;
};

class ObsWindowWorld {
 public:
  explicit ObsWindowWorld(int width = 900, int height = 660) : world(width, height) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "druvo-obswindow-XXXXXX").string();
    home = std::string(::mkdtemp(pattern.data())) + "/";
    world.runtime().files().set_program_directory(home);
    main = world.opener;
    world.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(obs.core, section, key);
    };
    world.context().set_alerts(obs.alerts);
    // The bench's size reaches the Context in a frame's begin step.
    world.step();
    // As start-up leaves it without a file: "Main" alone.
    integrations::obs::load_obs_connection_data(obs.services());
  }
  ~ObsWindowWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  // Writes json/obsinfo.json and reads it as start-up does.
  void stored(const std::string& text) {
    std::filesystem::create_directories(home + "json");
    std::ofstream(home + "json/obsinfo.json", std::ios::binary) << text;
    integrations::obs::load_obs_connection_data(obs.services());
  }
  std::string file_text() const {
    std::ifstream in(home + "json/obsinfo.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Opens the window and steps until it hears (2 frames).
  ui::obs_window::ObjObsConnectionData& open(int frames = 2) {
    services_ = std::make_unique<integrations::obs::ObsServices>(obs.services());
    window = ui::obs_window::open(main->opener(), world.context(),
                                  ui::obs_window::ObsWindowServices{*services_, connector, tuvimpanel_port});
    world.step(frames);
    return *window;
  }
  bool window_open() { return world.instances().exists<ui::obs_window::ObjObsConnectionData>(); }

  // Places in the open window, for a row's slot.
  Point at(double dx, double dy, int slot = 0) const {
    return {static_cast<int>(window->x + dx), static_cast<int>(window->y + dy + slot * ui::obs_window::kRowPitch)};
  }
  Point connect_button(int slot) const { return at(100, 97, slot); }
  Point delete_button(int slot) const { return at(100, 57, slot); }
  Point protocol_field(int slot) const { return at(570, 53, slot); }
  // Right of the text: the caret goes to its end.
  Point name_box(int slot) const { return at(420, 53, slot); }
  Point ip_box(int slot) const { return at(420, 79, slot); }
  Point port_box(int slot) const { return at(570, 79, slot); }
  Point checkbox(int slot, int which) const { return at(632, 58 + 26 * which, slot); }
  Point add_icon(int slot) const { return at(417, 85, slot); }
  Point cancel_button() const { return at(90, 544); }
  Point save_button() const { return at(740, 544); }
  Point close_icon() const { return at(870 - 10 + 11, -17 + 11); }

  // The pointer reaches m_x and m_y at a frame's begin, so it moves first.
  void click(Point p) {
    world.move(p.x, p.y);
    world.click(p.x, p.y);
  }
  // Text typed as the system delivers it: with a key that goes down in the
  // same frame and up in the next.
  void type(const std::string& typed) {
    world.input().inject_key_down(kTypingKey);
    world.type(typed);
    world.input().inject_key_up(kTypingKey);
    world.step();
  }
  void key(int code) { world.key(code); }
  static constexpr int kTypingKey = 75;  // K

  rt::MapStore& maps() { return world.runtime().maps(); }
  rt::ListStore& lists() { return world.runtime().lists(); }
  rt::Handle list() { return obs.state.obs_connection_data; }
  rt::Handle record(std::size_t i) { return lists().get(list(), static_cast<std::ptrdiff_t>(i)).handle(); }
  rt::Value field(std::size_t i, const char* key) { return maps().find(record(i), key); }
  std::vector<std::string> names() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < lists().size(list()); ++i) all.push_back(field(i, "name").to_text());
    return all;
  }
  void live(const std::string& name, double socket) {
    maps().set(obs.state.obs_connection_list, name, socket);
    maps().set(obs.state.obs_connection_list, socket, name);
  }
  void pending(const std::string& name, double socket) { maps().set(obs.waiting_connection, name, socket); }
  const std::vector<std::string>& alerts() { return obs.alerts.texts; }

  ui_test::WindowWorld world;
  std::string home;
  obs_test::ObsWorld obs{world.runtime()};
  NotingConnector connector;
  double tuvimpanel_port = 9425;
  ui_test::OpenerDouble* main = nullptr;
  ui::obs_window::ObjObsConnectionData* window = nullptr;

 private:
  std::unique_ptr<integrations::obs::ObsServices> services_;
};

}  // namespace obs_window_test
