// The OBS connections as button runs reach them: the commands' requests
// and fetches, the motions' requests, and the caches the commands read.
#pragma once

#include "engine/commands/command_services.h"

namespace integrations {
struct Integrations;
}

namespace integrations::obs {

// Reads the services at each use: start-up makes them after the runs.
// Without them no connection is open.
class ObsForRuns final : public engine::RunObs {
 public:
  explicit ObsForRuns(Integrations& integrations) : integrations_(integrations) {}

  std::optional<double> socket(const rt::Value& name) const override;
  bool speaks_v5(double socket) const override;
  void request(double socket, const rt::Value& name4, const rt::Value& name5, std::string_view id,
               std::span<const rt::Value> values, rt::Side side) override;
  void send_text(double socket, std::string_view text) override;
  void send_fetch(const rt::Value& connection, const std::string& text, const std::string& fetch,
                  const std::string& variable, double run, const rt::Value& button_id) override;
  rt::Handle scene_cache(double socket) const override;
  rt::Handle audio_cache(double socket) const override;

 private:
  Integrations& integrations_;
};

}  // namespace integrations::obs
