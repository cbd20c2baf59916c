// The channel points window's side of the colour picker: the colour the
// picker hands back becomes the reward's colour.
#pragma once

#include <functional>

namespace ui {
class Context;
}

namespace ui::channel_points {

// `set_colour` sets the open window's reward colour, false when none is
// open; the user is told the colour was not kept.
void apply_reward_colour(Context& context, const std::function<bool(double colour)>& set_colour, double colour);

}  // namespace ui::channel_points
