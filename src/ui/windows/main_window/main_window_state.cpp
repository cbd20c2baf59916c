/*
 * Copies the bottom bar's labels from the loaded texts into bottom_option, so other texts show
 * there only after open runs again. Slot 1 has a null key and gets its fixed label without a
 * lookup.
 */
#include "ui/windows/main_window/main_window_state.h"

#include "ui/context.h"

namespace ui::main_window {

namespace {

// Keys in section "mainMenu"; null for the fixed label.
constexpr const char* kBottomLabels[kBottomEntries] = {"settings",          nullptr,          "obsConnections",
                                                       "twitchConnections", "youtubeConnection", "variableViewer",
                                                       "activeButtons"};

}  // namespace

void MainWindowState::open(const Context& context) {
  for (int i = 0; i < kBottomEntries; ++i)
    bottom_option[i] = kBottomLabels[i] ? context.text("mainMenu", kBottomLabels[i]) : "Quest Tutorial";
}

}  // namespace ui::main_window
