// Chat messages of a live chat page: each shows in the recent chat and, unless
// the program posted it itself, fires the YouTube Chat trigger with its text
// and its author's roles. The text goes on as text, whatever it says.
#include <string>

#include "integrations/youtube/youtube_chat_items.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

// A role as the reply gives it; absent reads as false.
rt::Value chat_role(const rt::MapStore& maps, rt::Handle author, std::string_view key) {
  const rt::Value role = plain(maps, author, key);
  return role.is_undefined() ? rt::Value(false) : role;
}

}  // namespace

void text_message_event(const YouTubeReplyServices& services, const ChatItem& item) {
  rt::MapStore& maps = services.runtime.maps();
  const ChatAuthor& author = item.by;
  const std::string text = reply_text(plain(maps, item.snippet, "displayMessage"));
  const rt::Value owner = chat_role(maps, item.author, "isChatOwner");
  const rt::Value moderator = chat_role(maps, item.author, "isChatModerator");
  const rt::Value sponsor = chat_role(maps, item.author, "isChatSponsor");
  const rt::Value verified = chat_role(maps, item.author, "isVerified");

  const rt::Handle entry = take_chat_entry(services);
  maps.set(entry, "sponsor", sponsor);
  maps.set(entry, "mod", moderator);
  maps.set(entry, "tier", 0);
  set_entry_account(services, entry, item);
  // Leading blanks leave room for the member and moderator badges.
  std::string prefix;
  if (sponsor.truthy()) prefix += "  ";
  if (moderator.truthy()) prefix += "  ";
  maps.set(entry, "name", prefix + author.display_name);
  maps.set(entry, "message", prefix + author.display_name + ": " + text);
  maps.set(entry, "owner", owner);
  set_entry_author(services, entry, author);

  // A message the program posted shows, but starts nothing.
  const std::string message_id = reply_text(plain(maps, item.item, "id"));
  if (!message_id.empty() && maps.exists(services.youtube_message_sent) &&
      maps.has(services.youtube_message_sent, message_id)) {
    maps.remove(services.youtube_message_sent, message_id);
    return;
  }

  const ChatEvent event = new_chat_event(services);
  maps.set(event.event, "message", text);
  maps.set(event.event, "broadcaster", owner);
  maps.set(event.event, "moderator", moderator);
  maps.set(event.event, "sponsor", sponsor);
  maps.set(event.event, "verified", verified);
  maps.set(event.data, "message", text);
  maps.set(event.data, "is_broadcaster", owner);
  maps.set(event.data, "is_moderator", moderator);
  maps.set(event.data, "is_member", sponsor);
  maps.set(event.data, "is_verified", verified);
  maps.set(event.data, "display_name", author.display_name);
  maps.set(event.data, "user_id", author.channel_id);
  maps.set(event.data, "channel_url", author.channel_url);
  maps.set(event.data, "picture_url", author.picture_url);
  maps.set(event.data, "chat_id", plain(maps, item.snippet, "liveChatId"));
  fire_chat_event(services, model::TriggerType::YouTubeChat, event);
}

}  // namespace integrations::youtube
