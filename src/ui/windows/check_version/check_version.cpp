#include "ui/windows/check_version/check_version.h"

#include <algorithm>

#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace ui::check_version {

namespace {

namespace updates = integrations::updates;

constexpr double kDepth = -600;
constexpr int kWidth = 660;
constexpr int kHeight = 220;

}  // namespace

ObjCheckVersion::ObjCheckVersion(Context& context, updates::Updater& updater, updates::CheckVersion& record,
                                 Services services)
    : ToolWindow(context, frame::DragStrip::BodyWidth, frame::EscapeRule::Own), updater_(updater), record_(&record), services_(std::move(services)) {
  w_width = kWidth;
  w_height = kHeight;
  window_name = text("VersionCheck", "name");
}

updates::CheckVersion* ObjCheckVersion::record() const {
  for (const auto& open : updater_.windows())
    if (open.get() == record_) return record_;
  return nullptr;
}

void ObjCheckVersion::on_create() { ToolWindow::on_create(); }

void ObjCheckVersion::on_step() {
  ToolWindow::on_step();
  if (!record()) destroy();
}

namespace {

// Closing stops an update that waits for a download: the transfer ends,
// what the update fetched so far goes, and nothing is installed. Checks and
// installations run within one step, so no frame ever sees one under way.
bool close_record(updates::Updater& updater, updates::CheckVersion& record) {
  if (record.update_on != -1 && record.download_request != 0) updates::stop_update(record, updater.services());
  return updater.close(record);
}

}  // namespace

void ObjCheckVersion::close_window() {
  if (updates::CheckVersion* r = record(); r && !close_record(updater_, *r)) return;
  destroy();
}

void ObjCheckVersion::on_destroy() {
  ToolWindow::on_destroy();
  // Destroyed some other way (a reset): the record goes with it.
  if (updates::CheckVersion* r = record()) close_record(updater_, *r);
}

namespace {

class WindowHost final : public updates::UpdateWindowHost {
 public:
  WindowHost(Context& context, HostHooks hooks) : context_(context), hooks_(std::move(hooks)) {}

  void update_window_opened(updates::CheckVersion& record) override;
  void show_patch_notes(const std::string& text) override {
    patch_notes::show_notes(context_.runtime().instances(), text);
  }
  void patch_notes_failed(const std::string& reason) override {
    patch_notes::show_failure(context_.runtime().instances(), reason);
  }

 private:
  Context& context_;
  HostHooks hooks_;
};

void WindowHost::update_window_opened(updates::CheckVersion& record) {
  updates::Updater* updater = hooks_.updater ? hooks_.updater() : nullptr;
  if (!updater) return;
  rt::InstanceSystem& instances = context_.runtime().instances();
  rt::Instance* obj_main = hooks_.obj_main ? hooks_.obj_main() : nullptr;
  const auto opener_of = [&](rt::Instance& instance) {
    if (&instance == obj_main && hooks_.main_allow_click) return frame::Opener(instance, *hooks_.main_allow_click);
    if (auto* window = dynamic_cast<frame::Window*>(&instance)) return frame::Opener(*window, window->allow_click);
    return frame::Opener::keeping_input(instance);
  };
  // A menu open now closes without a choice, and its opener, still deaf,
  // reports to the update window instead: it hears again only once the
  // update window goes, never beside it.
  bool menu_open = false;
  rt::InstanceId menu_master = 0;
  instances.each<menus::ObjShowMenu>([&](menus::ObjShowMenu& menu) {
    menu_open = true;
    menu_master = menu.state().master_id;
    menu.destroy();
  });
  if (menu_open) {
    rt::Instance* master = instances.find(menu_master);
    if (master) master->set_alarm(frame::kInputAlarm, rt::kAlarmOff);
    frame::open_window<ObjCheckVersion>(master ? opener_of(*master) : frame::Opener::nobody(instances), kDepth,
                                        context_, *updater, record, hooks_.services);
    return;
  }
  const double& startup = updater->services().checkVersionStartup;
  // A check the user asked for holds the window that takes input now
  // deaf; one that started itself at start-up leaves it alone.
  const bool hold = !(startup > 0.5 || startup < -0.5);
  // The opener is the front window that takes input, else the main window
  // if it does. Should two hear (a hidden start-up window beside the main
  // window), both are held.
  frame::Opener opener = frame::Opener::nobody(instances);
  const auto consider = [&](rt::Instance& hearing, auto& allow_click) {
    if (hold && opener.id() != 0) opener.take_input();
    opener = hold ? frame::Opener(hearing, allow_click) : frame::Opener::keeping_input(hearing);
  };
  if (obj_main && hooks_.main_allow_click && *hooks_.main_allow_click > 0.5)
    consider(*obj_main, *hooks_.main_allow_click);
  instances.each<frame::Window>([&](frame::Window& window) {
    if (window.allow_click) consider(window, window.allow_click);
  });
  frame::open_window<ObjCheckVersion>(opener, kDepth, context_, *updater, record, hooks_.services);
}

}  // namespace

std::unique_ptr<updates::UpdateWindowHost> make_window_host(Context& context, HostHooks hooks) {
  return std::make_unique<WindowHost>(context, std::move(hooks));
}

}  // namespace ui::check_version
