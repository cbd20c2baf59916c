// Linking and unlinking a Twitch account, the face the Twitch window uses:
// open the token page and get the address to open in the browser; the page
// hands the token over; the token is validated at the OAuth service and its
// user looked up at Helix; the account is stored. Revoking asks Twitch to
// take the token back and removes the account once Twitch has answered,
// whatever the answer.
//
// A token is stored only once its validation has been accepted: issued to
// this program's client id, naming a user id. The profile that the user
// lookup brings is kept aside until then and applied only to that user.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/utils/result.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/twitch_accounts.h"
#include "net/http/http_router.h"
#include "runtime/value.h"

namespace net {
class HttpRequests;
class OauthPages;
}  // namespace net

namespace integrations::twitch {

struct TwitchLinkServices {
  TwitchAccountServices accounts;
  net::HttpRequests& http;
  const rt::Handle& http_demands;
  const std::string& twitch_client_id;
  const HelixSettings& settings;
  net::OauthPages& pages;
  // The port by which the network router knows the page's clients.
  double& page_port;
};

class TwitchLinking {
 public:
  explicit TwitchLinking(TwitchLinkServices services) : s_(services) {}

  // Sets the router's handlers of "Token Info", "Bearer Info", "Revoking".
  void route(net::HttpReplyRouter& router);

  // Opens the token page (on `port`; 0: any free one): the authorize
  // address without its state and scopes (`url`), or why the page could not
  // open. The caller appends a link's state as "&state=", then the scopes as
  // "&scope=" and "+"-joined scope texts.
  core::Result<std::string> open_page(int port);
  // The state of a new link: every address shown, copied or opened names
  // one of its own. Each is good until a token comes with one of them.
  // Empty while the page is closed.
  std::string begin_link();
  void close_page();
  bool page_open() const;

  // A token the page delivered: validates it and looks its user up, then
  // tells the token listener.
  void receive_token(const std::string& token);
  // The open Twitch window's: a token came (its user event 0). Empty: none.
  void set_token_listener(std::function<void()> listener) { token_listener_ = std::move(listener); }
  // The page refused a token whose link is out of date; the open Twitch
  // window's listener tells the user. Empty: nobody is told.
  void stale_link() {
    if (stale_listener_) stale_listener_();
  }
  void set_stale_link_listener(std::function<void()> listener) { stale_listener_ = std::move(listener); }

  // Asks Twitch to revoke the token of the account under `account_key`;
  // the account is removed when the request has ended, refused or not.
  // False when no such account is linked.
  bool revoke(const std::string& account_key);

 private:
  void token_info(const net::HttpReply& reply);
  void bearer_info(const net::HttpReply& reply);
  void revoking(const net::HttpReply& reply);
  void apply_profile(rt::Handle account, rt::Handle entry);
  // The lookup of a link that came before its validation, taken out.
  rt::Handle take_profile(double link);

  TwitchLinkServices s_;
  // Each token handed over is one link; its two demands carry its number.
  double links_ = 0;
  std::deque<std::pair<double, rt::Handle>> early_profiles_;
  std::function<void()> token_listener_;
  std::function<void()> stale_listener_;
};

}  // namespace integrations::twitch
