// The settings window: the app server's switch, port and password, five
// options, the language, the frame rate, the interface size, Reset, the
// update check, and Save, which checks the ports and then writes
// settings.ini, applies the options and opens or closes the local servers.
// It edits a copy read from settings.ini when it opens (the password and
// the interface size come from the running program); the interface size
// and developer mode act while it is open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/texts/languages.h"
#include "integrations/settings.h"
#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/settings/settings_rules.h"

namespace core {
struct CoreState;
}
namespace integrations {
struct Settings;
}
namespace net {
struct Network;
}

namespace ui::settings {

struct Services {
  core::CoreState& core;
  // The settings in force: the password and salt, the ports the servers use,
  // the options and developer mode.
  integrations::Settings& settings;
  // The local servers and the app clients.
  net::Network& network;
  // obj_main's reset; the update check of start-up.
  std::function<void()> reset;
  std::function<void()> check_updates;
  // Closes every client of the app server: its password changed or it goes.
  std::function<void()> close_app_clients;
  // The id of the restart question asked last.
  rt::Value& lan_restart;
  // After a save: the program takes up what it copied from the settings.
  std::function<void()> applied = {};
};

// Box indexes in the window's text_box.
inline constexpr int kPortBox = 0, kRawPortBox = 1, kFrameRateBox = 2, kPasswordBox = 3;
inline constexpr std::int64_t kZoomSlider = 429381;
inline constexpr std::int64_t kLanguageField = 3;

struct Language {
  std::string name;  // empty: no file offers the stored code
  std::string code;
};

class ObjSettings final : public frame::ToolWindow {
 public:
  ObjSettings(Context& context, Services services);
  std::string object_name() const override { return "obj_settings"; }

  // The working copy.
  double open_tuvimpanel = integrations::settings_table::open_tuvimpanel.number;
  double open_server = integrations::settings_table::open_server.number;
  double tu_port = integrations::settings_table::tuvimpanel_port.number;
  double s_port = integrations::settings_table::server_port.number;
  double fps_speed = integrations::settings_table::fps_speed.number;
  double minimize_totray = integrations::settings_table::minimize_totray.number;
  double autoRestart = integrations::settings_table::autoRestart.number;
  std::string kv_language{core::kBuiltInLanguage};
  double autoCheckUpdates = integrations::settings_table::autoCheckUpdates.number;
  double autoWrap = integrations::settings_table::autoWrap.number;
  double enhancedProtection = integrations::settings_table::enhancedProtection.number;
  double currentEnhancedProtection = integrations::settings_table::enhancedProtection.number;
  std::vector<Language> lan_dropDown;
  std::string shown_language;   // lanMap "language"
  bool language_changed = false;  // lanMap "change"
  double zoom = 10;
  double old_zoom = 1;
  ResetCount resets;
  // [0] the app server's port, [1] the raw server's, [2] the frame rate,
  // [3] the password, in clear; shown masked.
  text_box::BoxOwner boxes;

  // The language menu's choice (the menu answer event hands it in).
  void choose_language(const std::string& code);

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_user_event(int index) override;
  void draw_content() override;
  bool picture_inputs(frame::PictureInputs& inputs) const override;
  void write_back() override;

 private:
  // Each returns false when it ended the pass.
  bool draw_server_and_options();
  bool draw_size_and_reset();
  bool draw_bottom_buttons();
  void draw_info_tips();
  void ask_protection();
  // Save's checks; the message and false when one fails.
  bool ports_pass();
  void apply_servers(bool password_changed);

  Services services_;
  MenuAsks asks_;
  double reset_caption_width_ = 0;
};

// Opens the window in front of the main window (depth -100).
inline ObjSettings* open(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjSettings>(opener, -100, context, std::move(services));
}

}  // namespace ui::settings
