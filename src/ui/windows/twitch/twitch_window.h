// The Twitch window (obj_twitch): where the user links Twitch accounts and
// sets them up. While it is open the OAuth page server listens, so that the
// browser can hand the token of a link back; the address to open asks for
// the scopes chosen in its scope editor. It lists the linked accounts with
// their pictures, the chat account, the token's expiry and the listen
// options; opens the channel points window of an account; connects and
// disconnects Twitch chat. Closing saves the accounts and the scopes and
// restarts an open PubSub connection, so that it serves the new options.
//
// It reaches Twitch only through the linking face, the account store and
// the hooks of its services; it never touches a socket or a request.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "integrations/twitch/twitch_accounts.h"
#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/rows_view.h"
#include "ui/windows/channel_points/channel_points_window.h"

namespace core {
struct CoreState;
}
namespace integrations::twitch {
class TwitchLinking;
}

namespace ui::twitch {

// Its own targets; texts, toasts, dialogs, the clipboard and the launcher
// are the Context's.
struct TwitchWindowServices {
  // The clock of the expiry lines and the developer log.
  core::CoreState& core;
  integrations::twitch::TwitchLinking& linking;
  integrations::twitch::TwitchAccountServices accounts;
  // Where the token page listens; tests pick a free port with 0.
  int page_port = 29521;
  // `twitch_chat_socket` is 0 or more: the chat connection is open.
  std::function<bool()> chat_open;
  // `twitch_connect` with both wishes.
  std::function<void()> connect_chat;
  // Closes the chat and the PubSub connection.
  std::function<void()> disconnect_chat;
  // An open PubSub connection is closed now and made again 2 s later;
  // false when none was open.
  std::function<bool()> restart_pubsub;
  // `auto_connect_twitch_chat`, read at start-up.
  double& auto_connect_twitch_chat;
  // The picture at a web address (http or https only, never a file),
  // drawn once it is there; -1 for any other address. Freed with
  // free_picture.
  std::function<double(const std::string& address)> load_picture;
  std::function<void(double picture)> free_picture;
  // What the channel points windows opened from the rows use.
  channel_points::ChannelPointsServices channel_points;
};

class ObjTwitch final : public frame::ToolWindow {
 public:
  ObjTwitch(Context& context, TwitchWindowServices services);
  std::string object_name() const override { return "obj_twitch"; }

  static constexpr double kWidth = 690, kHeight = 649;
  // Alarm 0: the pictures of accounts linked since, a second after a token.
  static constexpr int kPictureAlarm = 0;
  // Alarm 1: the page that could not open is tried again, once a second.
  static constexpr int kPageAlarm = 1;
  // User event 1: every account loses its chat mark (the pressed marker then takes it).
  static constexpr int kClearChatEvent = 1;
  // User event 4: a press in the scope editor; the sign-in link is made again for the scopes now chosen.
  static constexpr int kAddressEvent = 4;

  // The authorize address without its state and scopes; empty while the
  // page is not open.
  std::string url;
  // The state of the address shown.
  std::string link_state;
  std::vector<double> scope_on;
  std::vector<std::string> scope_name;
  bool edit_scope = false;
  // The first account row shown.
  double position_y = 0;
  // Account key -> picture (-1: none could be loaded).
  std::map<std::string, double> spr;
  rt::Handle surf = rt::kNoHandle;
  // Box 0: the address with its scopes.
  text_box::BoxOwner boxes;
  // Why the page server could not open, as the window shows it; empty while
  // it listens.
  std::string page_problem;

  const std::string& address() const { return boxes.text_box[0]; }
  // The address from `url`, `link_state` and the scope flags.
  void rebuild_address();
  // User event 4: a new link's state, then the address. Every address
  // shown, copied or opened names a state of its own.
  void new_link();
  // User event 1: no account is the chat account.
  void clear_chat_account();
  // A token came from the page: the pictures of new accounts follow.
  void token_received();
  // The accounts in the order the list shows them.
  std::vector<std::string> account_keys() const;

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_alarm(int index) override;
  void on_user_event(int index) override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void on_draw() override;

 private:
  void load_missing_pictures();
  // Opens the page if it is not open; false when it still cannot.
  bool open_page();
  // The account list's band and bar.
  RowsView account_rows() const;
  void keep_surface();
  // Draw parts (twitch_window_draw.cpp); false ends this frame's drawing.
  bool draw_frame();
  bool draw_account_list();
  bool draw_account_row(const std::string& key, rt::Handle account, double row_y, double now);
  void draw_listen_options(const std::string& key, rt::Handle account, double row_y);
  void draw_avatar(const std::string& key, double row_y);
  bool draw_bar();
  void draw_scope_editor();
  void open_rewards(const std::string& user_id);
  // The close control and Done: closing saves the accounts and the scopes,
  // and a link under way is started again by its button, so the question
  // only reminds of it.
  bool close_reminded() { return close_asking("TwitchConnections", "confirmClose", CloseQuestion::Reminder); }

  TwitchWindowServices s_;
  // The out-of-date link has been told of while this window is open.
  bool stale_link_told_ = false;
};

// Opens the window from `opener` (the main controller), whose input goes
// while it is open.
ObjTwitch* open_twitch_window(const frame::Opener& opener, Context& context, TwitchWindowServices services);

}  // namespace ui::twitch
