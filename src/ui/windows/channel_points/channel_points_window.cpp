/*
 * Runs the channel points window apart from its drawing: its lifetime, the requests to Twitch and
 * the replies that change the list. open_channel_points sets the user and asks for the lists, and
 * list_arrived hands them to the list state. The form works on a copy: opening fills form and
 * boxes, saving gathers the boxes back and sends a request. Created and edited rewards reach the
 * table only through their replies, whereas a deletion removes the row at once. edit tells which
 * view is open and which request a save makes.
 */
#include "ui/windows/channel_points/channel_points_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "integrations/twitch/helix_calls.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/context.h"
#include "ui/windows/channel_points/reward_colour.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace ui::channel_points {

namespace {

// One for each 24-bit colour, 256 * 256 * 256. Flooring a random number below it gives a whole
// colour value up to 16777215.
constexpr double kColourCount = 16777216;
constexpr double kPickerDepth = -300;

}  // namespace

ObjChannelPoints::ObjChannelPoints(Context& context, ChannelPointsServices services)
    : ToolWindow(context), s_(std::move(services)) {
  w_width = kWidth;
  w_height = kHeight;
  window_name = text("channelPointsWindow", "name");
}

void ObjChannelPoints::on_create() {
  ToolWindow::on_create();
  boxes.window_id = box_window_id();
  // The boxes need their full count of texts from the start, because open_reward and
  // start_new_reward copy into them without resizing.
  boxes.text_box.assign(kFormBoxCount, "");
  s_.windows.add(*this);
}

void ObjChannelPoints::on_destroy() {
  ToolWindow::on_destroy();
  // Leaves the window registry before its lists are freed, so nobody finding it there meets freed
  // lists.
  s_.windows.remove(*this);
  free_lists(runtime(), list);
}

void ObjChannelPoints::request_lists() {
  if (s_.helix) s_.helix->get_rewards(rt::Value(user_id), true);
}

void ObjChannelPoints::on_mouse_wheel_up() { position_y = wheel_rows(reward_rows(), caller(), position_y, -1); }

void ObjChannelPoints::on_mouse_wheel_down() { position_y = wheel_rows(reward_rows(), caller(), position_y, 1); }

void ObjChannelPoints::list_arrived(integrations::twitch::RewardListKind kind, rt::Handle reply) {
  receive_list(runtime(), list, kind, reply);
}

void ObjChannelPoints::reward_created(rt::Handle reward) { add_created(runtime(), list, reward); }

void ObjChannelPoints::reward_edited(rt::Handle reward) { replace_edited(runtime(), list, reward); }

// editing_id keeps its old value after a form closes, so the test for edit 1 is what stops a late
// deletion from closing the form of a new reward.
void ObjChannelPoints::reward_deleted(const std::string& reward_id) {
  (void)remove_reward(runtime(), list, reward_id);
  // The form of a reward that is gone has nothing left to save.
  if (edit == 1 && editing_id == reward_id) edit = 0;
}

void ObjChannelPoints::open_reward(rt::Handle reward) {
  edit = 1;
  // Keeps the id and not the handle, so the open form does not depend on the row's map staying in
  // the list.
  editing_id = reward_id(runtime(), reward);
  load_reward(runtime(), reward, form);
  std::copy(form.text_box.begin(), form.text_box.end(), boxes.text_box.begin());
}

// Only sends the request; the row's icon follows the map, which is left as it is here.
void ObjChannelPoints::switch_reward(rt::Handle reward) {
  if (s_.helix) (void)s_.helix->edit_reward(rt::Value(user_id), reward_id(runtime(), reward), switch_body(runtime(), reward));
}

bool ObjChannelPoints::duplicate_reward(rt::Handle reward) {
  // The limit is checked before anything is sent. True means only that it did not stop the
  // request, not that Twitch accepted it.
  if (reward_count(runtime(), list) >= kMaxRewards) {
    (void)context().dialogs().show_message_async(text("channelPointsWindow", "rewardMax"), rt::Side::Program);
    return false;
  }
  if (s_.helix) (void)s_.helix->create_reward(rt::Value(user_id), duplicate_body(runtime(), reward));
  return true;
}

void ObjChannelPoints::start_new_reward() {
  form = new_reward_form(std::floor(runtime().random().random_real(kColourCount)));
  std::copy(form.text_box.begin(), form.text_box.end(), boxes.text_box.begin());
  edit = 2;
}

bool ObjChannelPoints::save_form() {
  // Typed text lives in the boxes until now, so it must be gathered before the title test and
  // before the body is built.
  std::copy(boxes.text_box.begin(), boxes.text_box.end(), form.text_box.begin());
  if (form.text_box[kTitleBox].empty()) {
    (void)context().dialogs().show_message_async(text("channelPointsWindow", "rewardNameEmpty"),
                                                 rt::Side::Program);
    return false;
  }
  const std::string body = reward_request_body(runtime(), form);
  if (s_.helix) {
    if (edit == 1)
      (void)s_.helix->edit_reward(rt::Value(user_id), editing_id, body);
    else if (edit == 2)
      (void)s_.helix->create_reward(rt::Value(user_id), body);
  }
  // Closes the form without waiting for the reply.
  edit = 0;
  return true;
}

void ObjChannelPoints::delete_reward() {
  // The row goes now; the reply is not waited for, and a refusal is not told.
  if (s_.helix) s_.helix->delete_reward(rt::Value(user_id), editing_id);
  (void)remove_reward(runtime(), list, editing_id);
  edit = 0;
}

void ObjChannelPoints::open_picker() {
  // The picker may outlive this window, so the callback holds the id and looks the window up
  // again; it returns false if the window is gone.
  const rt::InstanceId self = id();
  rt::InstanceSystem& all = instances();
  Context& ui = context();
  colour_picker::Opening opening;
  opening.colour = form.color;
  // The colour comes back to this window only, if it still exists.
  opening.on_save = [self, &all, &ui](double colour) {
    apply_reward_colour(ui, [self, &all](double chosen) {
      ObjChannelPoints* window = all.find<ObjChannelPoints>(self);
      if (!window) return false;
      window->set_colour(chosen);
      return true;
    }, colour);
  };
  (void)colour_picker::open_colour_picker(frame::Opener(*this, allow_click), kPickerDepth, ui, std::move(opening));
}

ObjChannelPoints* open_channel_points(const frame::Opener& opener, Context& context, ChannelPointsServices services,
                                      const std::string& user_id) {
  ObjChannelPoints* window = frame::open_window<ObjChannelPoints>(opener, -200, context, std::move(services));
  if (!window) return nullptr;
  // Must come before request_lists, which sends this id.
  window->user_id = user_id;
  window->request_lists();
  return window;
}

}  // namespace ui::channel_points
