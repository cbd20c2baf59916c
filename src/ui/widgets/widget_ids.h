// The widget ids that windows pass to the widgets which hold a drag: each
// number named once, here. Scroll bars share one id space (Context::
// scroller_id marks the dragged bar), so no two bars of the program may share
// a number. Sliders have a space of their own (Context::slider_id).
//
// A text box's own bars take 2 x its box key and 2 x its box key + 1
// (text_box_draw.cpp); box keys of box 0 are the small window numbers, so
// they stay far below the numbers here.
#pragma once

#include <array>
#include <cstdint>

namespace ui::widget_ids {

// ---- Scroll bars ----
inline constexpr std::int64_t kDeckListScrollBar = 43120;         // main window, the deck list
inline constexpr std::int64_t kObsConnectionsScrollBar = 10000;   // OBS connections window
inline constexpr std::int64_t kOngoingButtonsScrollBar = 82337;   // running buttons window
inline constexpr std::int64_t kVariableViewerScrollBar = 837827;  // variable viewer
inline constexpr std::int64_t kTriggerEditorScrollBar = 981328;   // trigger editor
inline constexpr std::int64_t kChannelPointsScrollBar = 7364712;  // Twitch rewards window
inline constexpr std::int64_t kTwitchAccountsScrollBar = 827397;  // Twitch window, the accounts
inline constexpr std::int64_t kYouTubeChatScrollBar = 923397;      // YouTube window, the chat
inline constexpr std::int64_t kYouTubeAccountsScrollBar = 927397;  // YouTube window, the accounts
inline constexpr std::int64_t kCommandEditorScrollBar = 1000000;  // command editor, the rows

inline constexpr std::array kScrollBars{kDeckListScrollBar,     kObsConnectionsScrollBar, kOngoingButtonsScrollBar,
                                        kVariableViewerScrollBar, kTriggerEditorScrollBar, kChannelPointsScrollBar,
                                        kTwitchAccountsScrollBar, kYouTubeChatScrollBar,
                                        kYouTubeAccountsScrollBar, kCommandEditorScrollBar};

constexpr bool all_different(const auto& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j)
      if (ids[i] == ids[j]) return false;
  return true;
}
static_assert(all_different(kScrollBars), "two scroll bars share an id: a drag of one would move both");

}  // namespace ui::widget_ids
