// The channel points window (obj_channel_points): the custom rewards of one
// linked account. It asks for both reward lists when it opens, shows them
// merged and sorted in a table of 20 rows, and edits the rewards the
// program may manage in a form: create, change, delete, switch on or off;
// any other reward can be copied into one of the program's own. Each change
// is one request; a deleted reward leaves the list at once, a created or
// changed one when Twitch's reply brings it, always found by its id.
//
// The replies reach the window through the integration's reward windows,
// where it is registered while it is open.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "integrations/twitch/reward_windows.h"
#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/rows_view.h"
#include "ui/windows/channel_points/reward_form.h"
#include "ui/windows/channel_points/reward_list.h"

namespace integrations::twitch {
class HelixCalls;
}

namespace ui::channel_points {

// Its own targets; texts, dialogs and toasts are the Context's.
struct ChannelPointsServices {
  integrations::twitch::RewardWindows& windows;
  // The reward requests, for the account the window shows.
  std::shared_ptr<integrations::twitch::HelixCalls> helix;
};

class ObjChannelPoints final : public frame::ToolWindow, public integrations::twitch::RewardWindow {
 public:
  ObjChannelPoints(Context& context, ChannelPointsServices services);
  std::string object_name() const override { return "obj_channel_points"; }

  static constexpr double kWidth = 820, kHeight = 600;
  static constexpr int kRows = 20;

  // Set by the opener right after creation.
  std::string user_id;
  RewardList list;
  // 0 the table, 1 the form holds the reward `editing_id`, 2 a new reward.
  int edit = 0;
  std::string editing_id;
  RewardForm form;
  double position_y = 0;
  text_box::BoxOwner boxes;

  // Asks for both lists (the opener does, once user_id is set).
  void request_lists();
  // The reward colour the picker chose.
  void set_colour(double colour) { form.color = colour; }

  // RewardWindow
  std::string broadcaster_id() const override { return user_id; }
  void list_arrived(integrations::twitch::RewardListKind kind, rt::Handle list) override;
  void reward_created(rt::Handle reward) override;
  void reward_edited(rt::Handle reward) override;
  void reward_deleted(const std::string& reward_id) override;

  // The actions of the table and the form, as their controls run them.
  void open_reward(rt::Handle reward);
  void switch_reward(rt::Handle reward);
  // False (and the user told) when the channel has the most rewards Twitch allows.
  bool duplicate_reward(rt::Handle reward);
  void start_new_reward();
  // Save: false when the title is empty (the user is told).
  bool save_form();
  void delete_reward();

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void draw_content() override;

 private:
  void draw_table();
  // The table's rows and bar.
  RowsView reward_rows() const;
  void draw_form();
  void open_picker();

  ChannelPointsServices s_;
};

// Opens the window for the account `user_id` from `opener`, which goes deaf
// until it closes, and asks for the account's rewards.
ObjChannelPoints* open_channel_points(const frame::Opener& opener, Context& context, ChannelPointsServices services,
                                      const std::string& user_id);

}  // namespace ui::channel_points
