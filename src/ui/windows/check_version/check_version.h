// The update window (`obj_check_version`): which versions of DRUVO Core,
// DRUVO Deck and DRUVO Bridge are installed, which the latest or the
// previous release offers, one action per product (update or revert,
// download, verify), the release checkbox, "View Patch Notes" and "Done".
// While a product is downloaded it shows only the progress and the close
// mark.
//
// The window draws over the updater's state record (CheckVersion) and acts
// only through the updater's face; the record outlives nothing: closing the
// window closes the record, and a record the updater closes takes its
// window with it at the next frame.
//
// Closing during a download stops the update: the transfer in flight ends,
// nothing is installed and the installed version stays as it is; the files
// fetched so far are removed (a new try fetches every file again).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/utils/result.h"
#include "integrations/updates/update_state.h"
#include "integrations/updates/updater.h"
#include "ui/frame/tool_window.h"
#include "ui/paint/colour.h"

namespace ui::check_version {

// The line height that puts rows two line feeds apart 42 px apart, level
// with their icons and buttons.
inline constexpr double kRowLineHeight = 21;
inline constexpr double kNoWrapping = -1;

// Another way than the updater's to ask for the latest patch notes, and to
// learn whether the request still waits (patch_notes::Services); unset:
// the updater's.
struct Services {
  std::function<core::Result<std::int64_t>()> request_patch_notes;
  std::function<bool(std::int64_t id)> patch_notes_awaited;
};

class ObjCheckVersion final : public frame::ToolWindow {
 public:
  ObjCheckVersion(Context& context, integrations::updates::Updater& updater,
                  integrations::updates::CheckVersion& record, Services services);
  std::string object_name() const override { return "obj_check_version"; }

  // The record while the updater keeps it, else null (the window then
  // closes at its next step).
  integrations::updates::CheckVersion* record() const;
  // Done, the close mark and Escape: the updater closes the record (and
  // stops a download), then the window goes.
  void close_window();

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_step() override;
  void on_draw() override;
  void on_escape() override { close_window(); }

 private:
  integrations::updates::UpdateServices& update_services() { return updater_.services(); }

  // The first half of the pass: start-up states, frame, progress, close
  // mark, checkbox, labels, installed versions, Beta marks. False when the
  // pass ends there.
  bool draw_frame_and_installed(integrations::updates::CheckVersion& r);
  void draw_progress(const integrations::updates::CheckVersion& r);
  void draw_beta_mark(double dx, double dy);
  // The second half: offered versions, icons, actions, headings, border,
  // the bottom buttons and the last failure.
  void draw_available_and_actions(integrations::updates::CheckVersion& r);
  // False when the pass ends (the beta question was declined).
  bool draw_action_button(integrations::updates::CheckVersion& r, int product, double button_y,
                          const std::string& update_caption);
  void draw_failure(const integrations::updates::CheckVersion& r);
  void open_patch_notes();

  integrations::updates::Updater& updater_;
  integrations::updates::CheckVersion* record_;
  Services services_;
};

// What the interface's window host reaches outside the Context.
struct HostHooks {
  // The updater, which is made after the host and with it.
  std::function<integrations::updates::Updater*()> updater;
  // The main controller and its input flag: the update window holds it
  // deaf unless the check started itself at start-up.
  std::function<rt::Instance*()> obj_main;
  double* main_allow_click = nullptr;
  Services services;
};

// The updater's windows in the interface: an update window over each record
// the updater makes, and the patch notes handed on to their windows.
std::unique_ptr<integrations::updates::UpdateWindowHost> make_window_host(Context& context, HostHooks hooks);

}  // namespace ui::check_version
