/*
 * Maps a truthy flag to green "Connected", everything else to red "Disconnected".
 */
#include "ui/widgets/status_label.h"

namespace ui {

ConnectInfo getConnectInfo(const rt::Value& connected) {
  if (connected.truthy()) return {Colour::bgr(0x00DD00), "Connected"};
  return {Colour::bgr(0x0033DD), "Disconnected"};
}

}  // namespace ui
