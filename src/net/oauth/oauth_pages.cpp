#include "net/oauth/oauth_pages.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "net/oauth/oauth_request.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace net {

namespace {

constexpr std::size_t kStateBytes = 16;

// Lines 1 to 7 of the token page, which the saved page shares.
constexpr std::string_view kPageTop =
    "<html lang=\"en\">\r\n"
    "    <head>\r\n"
    "        <meta charset=\"utf-8\">\r\n"
    "        <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "        <title>DRUVO access token grab</title>\r\n"
    "    </head>\r\n"
    "    <body>\r\n";

std::string hex_of(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Whether the text has the shape of a state this server gives out: one of
// an earlier opening of the window, or one used already, looks so; the
// rest is nothing of ours.
bool state_shaped(std::string_view state) {
  return state.size() == 2 * kStateBytes &&
         std::all_of(state.begin(), state.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Compares without stopping at the first difference, so the time taken
// tells nothing about how much of a guessed state was right.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

std::string oauth_page(OauthPage page, int port) {
  switch (page) {
    case OauthPage::TokenPage:
      return std::string(kPageTop) +
             "        <div class=\"container\">\r\n"
             "            <div class=\"row\">\r\n"
             "<p id=\"state\">Checking for token</p>\r\n"
             "<p id=\"state2\">...</p>\r\n"
             "            </div>\r\n"
             "        </div>\r\n"
             "        <script>\r\n"
             "str=location.hash;\r\n"
             "str=str.slice(1,str.length);\r\n"
             "if (str.includes(\"access_token=\") == true){\r\n"
             "this.document.location.href = \"http://localhost:" +
             std::to_string(port) +
             "/sendtoken.html?\"+str\r\n"
             "document.getElementById(\"state2\").innerHTML = \"Token detected.\"\r\n"
             "}else{\r\n"
             "document.getElementById(\"state2\").innerHTML = \"No token found.\"\r\n"
             "}\r\n"
             "        </script>\r\n"
             "    </body>\r\n"
             "</html>\r\n";
    case OauthPage::SavedPage:
      return std::string(kPageTop) +
             "<p id=\"state\">Twitch token successfully saved, you can return to DRUVO Core now.</p>\r\n"
             "    </body>\r\n"
             "</html>";
    case OauthPage::StaleLinkPage:
      return std::string(kPageTop) +
             "<p id=\"state\">This link is out of date: DRUVO Core no longer waits for it. No token was saved.</p>\r\n"
             "<p id=\"state2\">Start again from the Twitch window of DRUVO Core: open the address it shows now.</p>\r\n"
             "    </body>\r\n"
             "</html>";
    case OauthPage::NotFoundPage:
      return "<!DOCTYPE html>\r\n"
             "<html><head><title></title></head><style></style>\r\n"
             "<body \r\n"
             "link=\"#3377aa\" alink=\"#3377aa\" vlink=\"#3377aa\" hlink=\"#3377aa\">\r\n"
             "<p><font size=\"8\"><b><font color=\"#110011\">404</b></font></font></p>\r\n"
             "<br/></font></html>";
  }
  return {};
}

std::string oauth_reply_head(std::size_t page_length) {
  return "HTTP/1.1 200 OK\r\n"
         "Content-Type: text/html\r\n"
         "Content-Length: " +
         std::to_string(page_length) +
         "\r\n"
         "Last-Modified: Mon, 10 Feb 2020 05:12:26 GMT\r\n"
         "Connection: Keep-Alive\r\n"
         "Keep-Alive: timeout=150000, max=10\r\n"
         "\r\n";
}

OauthPages::OauthPages(OauthPageServices services, OauthTokenReceiver receiver)
    : s_(services), receiver_(std::move(receiver)) {}

OauthPages::~OauthPages() {
  if (is_open()) s_.runtime.sockets().destroy(static_cast<rt::SocketId>(server_));
}

core::Result<double> OauthPages::open(int port) {
  if (is_open()) close();
  rt::Sockets& sockets = s_.runtime.sockets();
  // The pages hand over account tokens: nobody but this machine may ask,
  // and no other program may answer for either of its loopback addresses.
  const rt::SocketId server =
      sockets.listen_tcp(port, kOauthPageMaxClients, rt::ListenOn::BothLoopbacks, rt::WhenFull::Wait);
  if (server == rt::kNoSocket) return core::fail(sockets.last_error());
  server_ = static_cast<double>(server);
  port_ = sockets.local_port(server);
  return server_;
}

void OauthPages::close() {
  pending_states_.clear();
  if (!is_open()) return;
  // Collected first: closing removes entries from the list being walked.
  rt::MapStore& maps = s_.runtime.maps();
  std::vector<double> page_clients;
  for (const auto& item : maps.items(s_.connections.connection_list())) {
    const double socket = item.key.real();
    if (s_.connections.field(socket, slot::kKind).real() == static_cast<double>(ConnectionKind::OauthPage))
      page_clients.push_back(socket);
  }
  for (const double socket : page_clients) s_.connections.scr_close_socket(socket, true);
  s_.runtime.sockets().destroy(static_cast<rt::SocketId>(server_));
  server_ = -1;
  port_ = -1;
}

OauthLink OauthPages::begin_link(std::string_view authorize_address) {
  const std::vector<std::uint8_t> random = s_.runtime.random().secure_bytes(kStateBytes);
  OauthLink link;
  link.state = hex_of(random);
  link.address = std::string(authorize_address) + "&state=" + link.state;
  pending_states_.push_back(link.state);
  if (pending_states_.size() > kOauthPendingLinks) pending_states_.pop_front();
  return link;
}

bool OauthPages::take_link(std::string_view state, bool well_formed) {
  if (!well_formed || state.empty()) return false;
  bool found = false;
  // Every pending state is compared, so the time taken does not tell which.
  for (const std::string& pending : pending_states_) found = same_secret(state, pending) || found;
  if (!found) return false;
  // One token per link: a replayed request finds nothing pending, and the
  // window gives out a new address for the next account.
  pending_states_.clear();
  return true;
}

void OauthPages::send(double socket, const std::string& text) {
  const rt::Handle buffer = s_.connections.field(socket, slot::kSendBuffer).handle();
  rt::BufferStore& buffers = s_.runtime.buffers();
  if (!buffers.exists(buffer)) return;
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  buffers.write_bytes(buffer, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  s_.connections.send_raw(socket, buffer, buffers.tell(buffer));
}

void OauthPages::accepted(double socket) {
  // Socket ids are never used twice in a run, so a late close finds
  // nothing to close.
  s_.timers.scr_add_priority_queue(core::TimerAction::CloseSocket,
                                   static_cast<double>(s_.timers.current_time() + kOauthPageIdleTimeoutMs), socket);
}

void OauthPages::receive(double socket, std::span<const std::uint8_t> bytes) {
  const std::optional<OauthRequest> request = read_oauth_request(bytes);
  if (!request) return;

  s_.timers.scr_add_priority_queue(core::TimerAction::CloseSocket,
                                   static_cast<double>(s_.timers.current_time() + kOauthPageCloseDelayMs), socket);
  OauthPage page = OauthPage::NotFoundPage;
  const int port = port_ < 0 ? kOauthPagePort : port_;
  // Served to this machine's names only: a page elsewhere must not reach
  // the token page, or raise its alert, through a name of its own.
  const OauthTarget target = oauth_host_is_ours(request->host, port) ? request->target : OauthTarget::Other;
  if (target != request->target) s_.core.dev_log.log("request for another host refused");
  switch (target) {
    case OauthTarget::TokenPage:
      s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "tokenDeliveryUnderway"));
      page = OauthPage::TokenPage;
      break;
    case OauthTarget::SendToken:
      if (take_link(request->query.state, request->query.well_formed)) {
        s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "tokenReceivedFetching"));
        if (receiver_) receiver_(request->query.token);
        page = OauthPage::SavedPage;
      } else if (request->query.well_formed && state_shaped(request->query.state)) {
        // A link of an earlier opening of the window, or one used already:
        // the user can mend it, and no token moves.
        s_.core.dev_log.log("token refused: no link waits for this state");
        page = OauthPage::StaleLinkPage;
        if (stale_receiver_) stale_receiver_();
      } else {
        s_.core.dev_log.log("token refused: the query holds no usable state");
      }
      break;
    case OauthTarget::Other:
      s_.core.dev_log.log("404 not found");
      break;
  }
  const std::string text = oauth_page(page, port);
  send(socket, oauth_reply_head(text.size()));
  send(socket, text);
}

}  // namespace net
