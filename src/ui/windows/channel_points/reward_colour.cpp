#include "ui/windows/channel_points/reward_colour.h"

#include "ui/context.h"

namespace ui::channel_points {

void apply_reward_colour(Context& context, const std::function<bool(double colour)>& set_colour, double colour) {
  if (!set_colour || !set_colour(colour))
    context.alert(context.text("programAlerts", "colourNotKeptRewardClosed"));
}

}  // namespace ui::channel_points
