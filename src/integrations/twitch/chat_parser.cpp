/*
 * Turns one line of Twitch chat into its effects: a reply to send, a flag for the connection, an
 * alert, a trigger event or a delayed host check. The entry point refuses overlong and unreadable
 * lines, handles pings and host notices on the raw text, and only then cuts the line and picks a
 * handler by its command. The pieces and tag values are views into the line, so it must outlive
 * them. Host notices and raids share host_check_list, where a raid overwrites a notice's mark of 1
 * with 0. Handlers that raise a trigger fill an event map with a nested "trigger_data" map.
 */
#include "integrations/twitch/chat_parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/utils/alerts.h"
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace integrations::twitch {

namespace {

// Stands in for both the login and the display name, so all anonymous gifts add up under this one
// key in communitygift_sub_list.
constexpr std::string_view kAnonymousGifter = "Anonymous User";
// A gift with this user id counts as anonymous, just as one with no id does.
constexpr std::string_view kAnonymousGifterId = "274598607";
// Counts from chat above this are not believed.
constexpr std::size_t kMaxCountDigits = 9;
constexpr std::int64_t kHostCheckDelayMs = 1000;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Compared by hand because std::isdigit is undefined for negative values, which the bytes of
// non-ASCII text are where char is signed.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Well-formed UTF-8 without NUL: anything else is not a chat line.
bool readable_text(std::string_view text) {
  // NUL is itself well-formed UTF-8, so it needs a test of its own.
  return rt::text::well_formed(text) && text.find('\0') == std::string_view::npos;
}

// A line for the developer log: short, and a login line never shows its
// token. The dropped line may be no text at all: the log writes it through
// the one folding of outside text, each control, invisible character and
// ill-formed byte as an escape, so it stays on its one line as it came.
std::string shown_line(std::string_view line) {
  // Must come before the cut, as the shortened text could still hold the token.
  if (line.starts_with("PASS")) return "PASS oauth:***";
  constexpr std::size_t kShown = 200;
  std::string shown(core::cut_text(line, kShown));
  if (shown.size() < line.size()) shown += "...";
  return shown;
}

// Returns nothing, so a handler can log and leave in one statement with "return drop_line(...)".
void drop_line(const TwitchEventServices& s, std::string_view why, std::string_view line) {
  s.core.dev_log.log("Twitch chat: dropped " + std::string(why) + ": " + shown_line(line));
}

// A count tag: no digit at all reads as 1; plain digits as their number; a
// sign, other characters or a huge number are not a count.
std::optional<std::string> count_text(std::string_view value) {
  // Examples: "" and "abc" give "1", "007" gives "7", "000" gives "0", while "-5" and "12x" give
  // no count.
  bool any_digit = false;
  for (const char c : value) any_digit = any_digit || is_digit(c);
  if (!any_digit) return std::string("1");
  for (const char c : value)
    if (!is_digit(c)) return std::nullopt;
  // Leading zeros go before the length is checked, so "0000000012" passes as "12" although it has
  // ten characters.
  const std::size_t first = value.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? "0" : value.substr(first);
  if (significant.size() > kMaxCountDigits) return std::nullopt;
  return std::string(significant);
}

// Expects digits only, since it checks nothing itself. Callers pass at most nine, a size a double
// holds exactly; "42" runs 0, 4, 42.
double number_of(std::string_view digits) {
  double n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

rt::Value channel_id_of(std::string_view tags) { return rt::Value(scr_IRCdataparse(tags, "room-id")); }

// The tags of one line cut once, for the lines that read many of them: each
// look-up then compares keys instead of walking the whole tag text again.
// Reads exactly as scr_IRCdataparse does.
class TagIndex {
 public:
  // Stores views, not copies, so the tag text must outlive the index. The '@' and everything from
  // the first space on are cut off, as in scr_IRCdataparse.
  explicit TagIndex(std::string_view tags) {
    if (tags.starts_with('@')) tags.remove_prefix(1);
    tags = tags.substr(0, tags.find(' '));
    while (!tags.empty() && count_ < kMaxIndexed) {
      const std::size_t end = tags.find(';');
      const std::string_view tag = tags.substr(0, end);
      // Only the first '=' separates: "a=b=c" is key "a" with value "b=c". A tag without one is
      // all key, with an empty value.
      const std::size_t equals = tag.find('=');
      tags_[count_++] = {tag.substr(0, equals),
                         equals == std::string_view::npos ? std::string_view() : tag.substr(equals + 1)};
      if (end == std::string_view::npos) tags = {};
      else tags.remove_prefix(end + 1);
    }
    // Empty when every tag fitted; otherwise it starts at the first tag that did not.
    rest_ = tags;
  }
  // The indexed tags come before the rest and are searched in order, so for a repeated key the
  // first one wins, as in scr_IRCdataparse.
  std::string_view operator[](std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (tags_[i].first == name) return tags_[i].second;
    return rest_.empty() ? std::string_view() : scr_IRCdataparse(rest_, name);
  }

 private:
  // Twitch sends about twenty; a line with more keeps the rest unindexed.
  static constexpr std::size_t kMaxIndexed = 48;
  // Only the first count_ entries are filled, and the look-up stops there.
  std::array<std::pair<std::string_view, std::string_view>, kMaxIndexed> tags_;
  std::size_t count_ = 0;
  std::string_view rest_;
};

// A ":jtv!" line: a channel hosting this one. Checked 1000 ms later unless a
// raid from the same name came in.
void host_notice(const TwitchEventServices& s, std::string_view line) {
  constexpr std::size_t kNoticeFrom = 30;
  constexpr std::string_view kHosting = "hosting you";
  if (line.size() <= kNoticeFrom) return;
  // The search starts well past the colon that opens the line. From ":Ann is now hosting you" the
  // name is "Ann", the text between this colon and the next space.
  const std::size_t c = line.find(':', kNoticeFrom);
  if (c == std::string_view::npos) return;
  const std::size_t h = line.find(kHosting, c + 1);
  if (h == std::string_view::npos) return;
  const std::size_t space = line.find(' ', c + 1);
  if (space == std::string_view::npos) return;
  const std::string_view name = line.substr(c + 1, space - c - 1);
  if (name.empty()) return;
  // Digits among the 20 characters after the phrase, a separator skipped.
  std::string digits;
  for (const char ch : line.substr(h + kHosting.size(), 20))
    if (is_digit(ch)) digits += ch;
  // " for up to 1,234 viewers" leaves "1234"; a notice without a number leaves "0".
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  if (digits.size() > kMaxCountDigits) return drop_line(s, "a host notice with a huge viewer count", line);

  rt::MapStore& maps = s.runtime.maps();
  // A name that already has a mark, from an earlier notice or a raid, gets no second check.
  if (!maps.exists(s.host_check_list) || maps.has(s.host_check_list, name)) return;
  maps.set(s.host_check_list, name, 1);
  s.timers.scr_add_priority_queue(core::TimerAction::HostNotice,
                                  static_cast<double>(s.timers.current_time() + kHostCheckDelayMs), rt::Value(name),
                                  number_of(digits));
}

void raid(const TwitchEventServices& s, std::string_view line, const ChatLinePieces& pieces) {
  // The count is checked before any map is created, so a dropped line leaves none behind.
  const std::optional<std::string> amount = count_text(scr_IRCdataparse(pieces.tags, "msg-param-viewerCount"));
  if (!amount) return drop_line(s, "a raid with a viewer count that is no count", line);
  rt::MapStore& maps = s.runtime.maps();
  const std::string_view display = scr_IRCdataparse(pieces.tags, "msg-param-displayName");
  const double viewers = number_of(*amount);
  // A host check for the raider's name finds 0 and stays silent.
  if (maps.exists(s.host_check_list)) {
    // Must be asked before the mark is set below, which makes the name present. A name marked by a
    // host notice already has its check queued, so none is added.
    if (!maps.has(s.host_check_list, display))
      s.timers.scr_add_priority_queue(core::TimerAction::HostNotice,
                                      static_cast<double>(s.timers.current_time() + kHostCheckDelayMs),
                                      rt::Value(display), viewers);
    maps.set(s.host_check_list, display, 0);
  }
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.add_map(event, "trigger_data", data);
  // The event holds the count as a number, the nested data as text: a tag of "007" gives 7 and
  // "7".
  maps.set(event, "amount", viewers);
  maps.set(data, "user_name", rt::Value(scr_IRCdataparse(pieces.tags, "login")));
  maps.set(data, "display_name", rt::Value(display));
  maps.set(data, "user_id", rt::Value(scr_IRCdataparse(pieces.tags, "user-id")));
  maps.set(data, "amount", rt::Value(*amount));
  maps.set(data, "channel", rt::Value(pieces.channel));
  s.alerts.scr_alert(std::string(display) + " raided you for " + *amount + " viewers.");
  s.triggers.scr_trigger_system(model::TriggerType::TwitchRaid, event, channel_id_of(pieces.tags));
}

void mass_gift(const TwitchEventServices& s, std::string_view line, const ChatLinePieces& pieces) {
  const std::optional<std::string> amount = count_text(scr_IRCdataparse(pieces.tags, "msg-param-mass-gift-count"));
  if (!amount) return drop_line(s, "a mass gift with a count that is no count", line);
  const std::string_view plan = scr_IRCdataparse(pieces.tags, "msg-param-sub-plan");
  const std::string_view gifter_id = scr_IRCdataparse(pieces.tags, "user-id");
  // For an anonymous gift the name tags are ignored, but user_id below still carries the id as it
  // came, even if empty.
  const bool anonymous = gifter_id.empty() || gifter_id == kAnonymousGifterId;
  const std::string_view login = anonymous ? kAnonymousGifter : scr_IRCdataparse(pieces.tags, "login");
  const std::string_view display = anonymous ? kAnonymousGifter : scr_IRCdataparse(pieces.tags, "display-name");
  const double count = number_of(*amount);

  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  // Tier 3 is 4 in the event, not 3. A plan other than these two, a missing one included, counts
  // as Tier 1.
  if (plan == "2000") {
    maps.set(data, "tier", "Tier 2");
    maps.set(event, "tier", 2);
  } else if (plan == "3000") {
    maps.set(data, "tier", "Tier 3");
    maps.set(event, "tier", 4);
  } else {
    maps.set(data, "tier", "Tier 1");
    maps.set(event, "tier", 1);
  }
  maps.add_map(event, "trigger_data", data);
  maps.set(event, "amount", count);
  maps.set(data, "user_name", rt::Value(login));
  maps.set(data, "display_name", rt::Value(display));
  maps.set(data, "user_id", rt::Value(gifter_id));
  maps.set(data, "amount", rt::Value(*amount));
  maps.set(data, "channel", rt::Value(pieces.channel));
  if (maps.exists(s.communitygift_sub_list)) {
    // Gifts of one login add up: 5 already announced and 10 more make 15. A missing or non-numeric
    // entry counts as 0.
    const rt::Value before = maps.find(s.communitygift_sub_list, login);
    const double announced = before.is_real() ? before.real() : 0;
    maps.set(s.communitygift_sub_list, login, announced + count);
  }
  s.alerts.scr_alert(core::src_lan_message(s.core, "Twitch", "subsGifted", rt::Value(display), rt::Value(*amount)));
  s.triggers.scr_trigger_system(model::TriggerType::TwitchCommunityGift, event, channel_id_of(pieces.tags));
}

void chat_message(const TwitchEventServices& s, const ChatLinePieces& pieces) {
  // The middle part starts with the prefix's colon, so ":ann!ann@host" has its '!' at 4 and gives
  // "ann". Without a '!' the login is empty.
  const std::size_t bang = pieces.middle.find('!');
  const std::string_view login =
      bang == std::string_view::npos || bang < 1 ? std::string_view() : pieces.middle.substr(1, bang - 1);
  if (login == "jtv") return;
  const TagIndex tags(pieces.tags);
  const std::string_view badges = tags["badges"];
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle event = maps.create();
  // Seven keys: the message, five role flags and "trigger_data".
  maps.reserve(event, 7);
  // One text for both maps: a message may be long.
  const rt::Value message(pieces.message);
  maps.set(event, "message", message);
  // The broadcaster counts as holding every role, and a founder as a subscriber. Badges
  // "founder/0,vip/1" set founder, sub and vip but not moderator.
  const bool broadcaster = contains(badges, "broadcaster/");
  const bool founder = broadcaster || contains(badges, "founder/");
  maps.set(event, "broadcaster", broadcaster);
  maps.set(event, "vip", broadcaster || contains(badges, "vip/"));
  maps.set(event, "sub", founder || contains(badges, "subscriber/"));
  maps.set(event, "moderator", broadcaster || contains(badges, "moderator/"));
  maps.set(event, "founder", founder);
  const rt::Handle data = maps.create();
  // Room for the two keys the engine adds.
  maps.reserve(data, 11);
  maps.add_map(event, "trigger_data", data);
  const std::string_view color = tags["color"];
  maps.set(data, "user_name", rt::Value(login));
  maps.set(data, "display_name", rt::Value(tags["display-name"]));
  maps.set(data, "user_id", rt::Value(tags["user-id"]));
  maps.set(data, "message", message);
  maps.set(data, "emote_list", rt::Value(tags["emotes"]));
  maps.set(data, "badge_list", rt::Value(badges));
  maps.set(data, "channel", rt::Value(pieces.channel));
  // Drops the leading '#', so "#FF0000" becomes "FF0000". The test for empty is needed because
  // substr(1) throws on an empty view.
  maps.set(data, "name_color", rt::Value(color.empty() ? color : color.substr(1)));
  maps.set(data, "first_time", rt::Value(tags["first-msg"]));
  s.triggers.scr_trigger_system(model::TriggerType::TwitchChat, event, rt::Value(tags["room-id"]));
}

}  // namespace

// Example: "@a=1 :ann!ann@host PRIVMSG #room :hi: there" gives the command "PRIVMSG", the channel
// "room" and the message "hi: there"; a later colon stays in the message.
ChatLinePieces split_chat_line(std::string_view line) {
  ChatLinePieces pieces;
  std::size_t p = 0;
  if (!line.starts_with(':')) {
    const std::size_t opening = line.find(" :");
    p = opening == std::string_view::npos ? 0 : opening + 1;
  }
  // Reaches one character past the space and so includes the prefix's colon; the tag readers stop
  // at the first space and never see it.
  pieces.tags = line.substr(0, p + (line.empty() ? 0 : 1));
  // Starts after the prefix's own colon, which would otherwise be taken for the start of the
  // message.
  const std::size_t t = line.size() > p ? line.find(':', p + 1) : std::string_view::npos;
  if (t == std::string_view::npos) {
    pieces.middle = line.substr(std::min(p, line.size()));
  } else {
    pieces.middle = line.substr(p, t - p);
    pieces.message = line.substr(t + 1);
  }
  const std::string_view middle = pieces.middle;
  const std::size_t a = middle.find(' ');
  std::size_t b = a == std::string_view::npos ? std::string_view::npos : middle.find(' ', a + 1);
  if (b != std::string_view::npos) {
    std::size_t e = middle.find(' ', b + 1);
    if (e == std::string_view::npos) e = middle.size();
    pieces.channel = middle.substr(b + 1, e - b - 1);
    if (pieces.channel.starts_with('#')) pieces.channel.remove_prefix(1);
  } else {
    // With no second space there is no channel, and the command runs to the end: ":host CAP" gives
    // "CAP".
    b = middle.size();
  }
  const std::size_t from = a == std::string_view::npos ? 0 : a + 1;
  pieces.command = middle.substr(std::min(from, b), b - std::min(from, b));
  return pieces;
}

// Returns a view into the tags, with escapes such as \s left as written. A missing tag and one
// with an empty value both give empty text, so callers cannot tell them apart.
std::string_view scr_IRCdataparse(std::string_view tags, std::string_view name) {
  if (tags.starts_with('@')) tags.remove_prefix(1);
  // The tags end at the space before the prefix.
  tags = tags.substr(0, tags.find(' '));
  while (!tags.empty()) {
    const std::size_t end = tags.find(';');
    const std::string_view tag = tags.substr(0, end);
    const std::size_t equals = tag.find('=');
    const std::string_view key = tag.substr(0, equals);
    if (key == name) return equals == std::string_view::npos ? std::string_view() : tag.substr(equals + 1);
    if (end == std::string_view::npos) break;
    tags.remove_prefix(end + 1);
  }
  return {};
}

ChatLineOutcome scr_parse_twitchchat(const TwitchEventServices& s, std::string_view line,
                                     std::string_view server_name) {
  ChatLineOutcome outcome;
  // Comes first, so that the text check and the parsing below only run over a line of bounded
  // length.
  if (line.size() > kMaxChatLine) {
    drop_line(s, "an overlong line", line);
    return outcome;
  }
  if (!readable_text(line)) {
    drop_line(s, "a line that is no text", line);
    return outcome;
  }
  // Answered before the cut, which would not find this command: in "PING :host" the part after "
  // :" is taken as the prefix, and the command would come out as ":host".
  if (line.starts_with("PING")) {
    outcome.send.push_back("PONG :" + std::string(server_name));
    return outcome;
  }
  if (line.starts_with(":jtv!")) {
    host_notice(s, line);
    return outcome;
  }
  const ChatLinePieces pieces = split_chat_line(line);
  // The server's welcome. Its third word is the account's name, not a channel, so that name is
  // what the alert shows.
  if (pieces.command == "001") {
    s.alerts.scr_alert(core::src_lan_message(s.core, "Twitch", "chatConnected", rt::Value(pieces.channel)));
  } else if (pieces.command == "CAP") {
    outcome.alive = true;
  } else if (pieces.command == "NOTICE") {
    // Searches the whole line and is case-sensitive; a notice without "failed" has no effect.
    if (contains(line, "failed")) {
      outcome.login_failed = true;
      s.alerts.scr_alert(core::src_lan_message(s.core, "Twitch", "chatConnectionFailed"));
    }
  } else if (pieces.command == "USERNOTICE") {
    // Other kinds of notice are ignored, as are commands not named here; they return the outcome
    // unchanged.
    const std::string_view kind = scr_IRCdataparse(pieces.tags, "msg-id");
    if (kind == "raid") {
      raid(s, line, pieces);
    } else if (kind == "submysterygift") {
      mass_gift(s, line, pieces);
    }
  } else if (pieces.command == "PRIVMSG") {
    chat_message(s, pieces);
  }
  return outcome;
}

}  // namespace integrations::twitch
