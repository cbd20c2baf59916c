// The connected DRUVO Bridge as the extension commands reach it, through
// the program's app server.
#pragma once

#include "engine/commands/command_services.h"

namespace net {

struct Network;

class BridgeForRuns final : public engine::RunBridge {
 public:
  explicit BridgeForRuns(Network& network) : network_(network) {}
  rt::Handle extension_commands() const override;
  void send_to_bridge(rt::Handle notice) override;

 private:
  Network& network_;
};

}  // namespace net
