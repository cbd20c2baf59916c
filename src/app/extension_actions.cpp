#include "app/extension_actions.h"

#include "app/subsystems.h"
#include "runtime/containers/lists.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "model/decks/deck_share.h"
#include "ui/menus/menu_list.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/main_window/menu_actions.h"

namespace app {

extensions::ExtensionServices extension_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& s) {
  extensions::ExtensionServices services(runtime, core, s.interface.alerts);
  services.bridge_path = s.settings.bridge_path;
  services.global_variable = s.runs.global_variable;
  services.install_deck = [&runtime, &core, &s](const std::string& over_text, bool force) {
    model::DeckServices decks = deck_services(runtime, core, s);
    model::scr_install_deck(decks, s.decks, over_text, force ? rt::Value(true) : rt::Value(),
                            model::DeckArrival::AsCarried);
  };
  services.reset_bridge = [&s] {
    if (s.network.app_server) s.network.app_server->scr_reset_bridge();
  };
  services.fire_extension_trigger = [&runtime, &s](rt::Handle event) {
    if (s.runs.triggers)
      // The streamer installed it: not an extension's own event.
      s.runs.triggers->scr_trigger_system(model::TriggerType::Extension, event, rt::Value(), rt::Side::Streamer);
    else if (runtime.maps().exists(event))
      runtime.maps().destroy(event);
  };
  return services;
}

void extension_action(rt::Runtime& runtime, core::CoreState& core, Subsystems& s, rt::Instance& obj_main, int code,
                      const std::string& text) {
  namespace menu_code = ui::main_window::menu_code;
  extensions::ExtensionServices services = extension_services(runtime, core, s);
  switch (code) {
    case menu_code::kInstallExtension: extensions::menu_install_extension(services); break;
    case menu_code::kInstalledExtensions: {
      const auto names = extensions::scr_get_installed_extensions(services);
      if (!names) break;
      ui::menus::MenuList list;
      list.label(core::src_lan_message(core, "Bridge", "installedExtensions"));
      for (const std::string& name : *names) list.add(name, static_cast<double>(menu_code::kUninstallExtension));
      ui::menus::open_menu(s.context, std::move(list), obj_main);
      s.interface.main_window.allow_click = 0;
      break;
    }
    case menu_code::kUninstallExtension: extensions::scr_delete_extension(services, text); break;
    case menu_code::kReinstallExtensions: extensions::menu_reinstall_extensions(services); break;
    case menu_code::kInstallExtensionFolder: extensions::menu_install_extension_folder(services); break;
    default: break;
  }
}

void report_extensions_without_copies(rt::Runtime& runtime, core::CoreState& core, Subsystems& s) {
  extensions::ExtensionServices services = extension_services(runtime, core, s);
  for (const std::string& name : extensions::listed_without_copy(services))
    core.dev_log.log("the Bridge lists an extension without its kept copy; reinstalling all passes it over",
                     rt::json::encode_value(rt::Value(name)),
                     runtime.files().program_directory() + std::string(extensions::kInstalledCopies));
}

namespace {

class ProgramBridgeExtensions : public integrations::updates::BridgeExtensions {
 public:
  ProgramBridgeExtensions(rt::Runtime& runtime, core::CoreState& core, Subsystems& s)
      : runtime_(runtime), core_(core), s_(s) {}

  rt::Handle installed_extensions() override {
    // Made at each use: an installation may have moved `bridge_path`.
    extensions::ExtensionServices services = extension_services(runtime_, core_, s_);
    const auto names = extensions::scr_get_installed_extensions(services);
    if (!names) return rt::kNoHandle;
    rt::ListStore& lists = runtime_.lists();
    const rt::Handle list = lists.create();
    for (const std::string& name : *names) lists.add(list, name);
    return list;
  }

  void reinstall_extensions(rt::Handle names) override {
    rt::ListStore& lists = runtime_.lists();
    // No list (-1) still reaches the reinstall: it tells that there was
    // nothing to put back, or that the new page is missing.
    std::optional<std::vector<std::string>> kept;
    if (lists.exists(names)) {
      kept.emplace();
      for (std::size_t i = 0; i < lists.size(names); ++i)
        kept->push_back(lists.get(names, static_cast<std::ptrdiff_t>(i)).to_text());
      lists.destroy(names);
    }
    extensions::ExtensionServices services = extension_services(runtime_, core_, s_);
    extensions::scr_reinstall_allext(services, kept);
  }

 private:
  rt::Runtime& runtime_;
  core::CoreState& core_;
  Subsystems& s_;
};

}  // namespace

std::unique_ptr<integrations::updates::BridgeExtensions> make_bridge_extensions(rt::Runtime& runtime,
                                                                               core::CoreState& core, Subsystems& s) {
  return std::make_unique<ProgramBridgeExtensions>(runtime, core, s);
}

}  // namespace app
