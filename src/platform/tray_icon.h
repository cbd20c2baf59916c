// The tray icon as a desktop shows it. Where the desktop has a tray, the
// icon is there with its menu and the user's choices reach the program as
// TrayChoice values; where it has none there is no icon and no choice ever
// comes, while the program keeps its own hidden/shown state the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The values of "Type" in the tray's System events.
enum class TrayChoice : int {
  Toggle = 2,         // a click on the icon: hide to the tray or show again
  Close = 4,          // the window's close button
  Information = 6,    // the information box
  Quit = 7,           // the Quit entry
  CheckUpdates = 8,   // the update check
  Documentation = 9,  // the documentation page
  Show = 10,          // the Show entry
};

// The menu's entries as the user reads them (the program gives them in its
// language; these stand until it does).
struct TrayLabels {
  std::string show = "Show";
  std::string information = "Information";
  std::string check_updates = "Check for Updates";
  std::string documentation = "Documentation";
  std::string quit = "Quit";
};

// The icon's picture: width × height pixels, each A, R, G, B bytes.
struct TrayPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Puts the icon up, or takes it down; the desktop shows it when it can.
  virtual void show() = 0;
  virtual void remove() = 0;
  // Whether a desktop's tray holds the icon now.
  virtual bool on_desktop() const = 0;
  // Shows a balloon as a desktop notification where the desktop has a
  // notification service; elsewhere nothing shows and nothing waits.
  virtual void notify(const std::string& title, const std::string& text) = 0;
  // A tray that shows the menu is told its entries changed.
  virtual void set_labels(const TrayLabels& labels) = 0;
  // Frame thread, once a frame: takes what the desktop sent without waiting
  // and hands the user's choices to the chooser the icon was made with.
  virtual void poll() = 0;
  // Whether poll() has a desktop to read from now; while not, nothing can
  // come and the frame need not call it.
  virtual bool connected() const { return true; }
};

// Where no tray can be had: nothing shows, nothing comes.
class NoTrayIcon final : public TrayIcon {
 public:
  void show() override {}
  void remove() override {}
  bool on_desktop() const override { return false; }
  void notify(const std::string&, const std::string&) override {}
  void set_labels(const TrayLabels&) override {}
  void poll() override {}
  bool connected() const override { return false; }
};

using TrayChooser = std::function<void(TrayChoice)>;

// The StatusNotifierItem icon on the D-Bus session bus at `bus_address`
// (the desktop's own session bus when empty; no tray when there is none).
// The icon shows in a tray once a StatusNotifierWatcher is on that bus,
// also one that comes later.
std::unique_ptr<TrayIcon> make_status_notifier_icon(TrayChooser choose, TrayPicture picture,
                                                    std::string bus_address = {});

// The icon's answer to one marshalled D-Bus message, off any bus (the
// fuzz target's way in): the choices it made.
std::vector<TrayChoice> tray_choices_for_message(const std::uint8_t* data, std::size_t size);

}  // namespace platform
