// Super Chats and Super Stickers in a live chat page: each shows in the
// recent chat with who paid how much and fires its trigger, whose range reads
// the amount in millionths of the currency unit, exactly as YouTube gives it.
#include <string>

#include "integrations/youtube/youtube_chat_items.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

// The entry of a paid event: its tier colours it, and it carries none of the
// author's roles.
void paid_entry(const YouTubeReplyServices& services, const ChatItem& item, const ChatAuthor& author,
                rt::Handle details, const std::string& message) {
  rt::MapStore& maps = services.runtime.maps();
  // The entry may be the oldest one, cleared and moved to the top, so every field it should show
  // has to be set again here.
  const rt::Handle entry = take_chat_entry(services);
  set_entry_account(services, entry, item);
  // The tier is YouTube's own from the details, whereas chat messages use 0 and memberships 4 or
  // 5.
  maps.set(entry, "tier", plain(maps, details, "tier"));
  maps.set(entry, "name", author.display_name);
  maps.set(entry, "message", message);
  maps.set(entry, "owner", 0);
  maps.set(entry, "sponsor", 0);
  maps.set(entry, "mod", 0);
  // Also derives the colour from the first four bytes of the channel id. For an id starting UCab
  // that is 2*85 + 3*67 + 4*97 + 5*98 = 1249, and 1249 % 256 = 225.
  set_entry_author(services, entry, author);
}

// Builds the part both paid kinds share, without firing it. The data map already hangs under the
// event as trigger_data, so what the callers add to it afterwards still arrives with the event.
ChatEvent paid_event(const YouTubeReplyServices& services, const ChatItem& item, const ChatAuthor& author,
                     rt::Handle details) {
  rt::MapStore& maps = services.runtime.maps();
  const ChatEvent event = new_chat_event(services);
  // The amount stays in millionths: 5 units of the currency read 5000000.
  const rt::Value amount = plain(maps, details, "amountMicros");
  // The amount goes in twice: on the event itself, and below in the data handed on with it.
  maps.set(event.event, "amount", amount);
  maps.set(event.data, "display_name", author.display_name);
  maps.set(event.data, "user_id", author.channel_id);
  maps.set(event.data, "chat_id", plain(maps, item.snippet, "liveChatId"));
  maps.set(event.data, "channel_url", author.channel_url);
  maps.set(event.data, "picture_url", author.picture_url);
  maps.set(event.data, "amount", amount);
  return event;
}

}  // namespace

void super_chat_event(const YouTubeReplyServices& services, const ChatItem& item) {
  rt::MapStore& maps = services.runtime.maps();
  // Without its details a Super Chat has no amount to show or to match.
  const rt::Handle details = object_at(maps, item.snippet, "superChatDetails");
  if (details == rt::kNoHandle) return;
  const ChatAuthor& author = item.by;
  const std::string shown_amount = reply_text(plain(maps, details, "amountDisplayString"));
  // Presence is asked for separately from the text, since it decides the colon: Ann paying $5.00
  // shows as "Ann $5.00: hi" with a comment and as "Ann $5.00" without one.
  const bool commented = maps.has(details, "userComment");
  const std::string comment = reply_text(plain(maps, details, "userComment"));
  paid_entry(services, item, author, details,
             author.display_name + " " + shown_amount + (commented ? ": " + comment : std::string()));

  const ChatEvent event = paid_event(services, item, author, details);
  maps.set(event.data, "amount_as_string", plain(maps, details, "amountDisplayString"));
  maps.set(event.data, "currency", plain(maps, details, "currency"));
  maps.set(event.data, "tier", plain(maps, details, "tier"));
  // The trigger gets the bare comment; the name and amount in front of it belong to the recent
  // chat only.
  maps.set(event.data, "message", comment);
  fire_chat_event(services, model::TriggerType::YouTubeSuperChat, event);
}

void super_sticker_event(const YouTubeReplyServices& services, const ChatItem& item) {
  rt::MapStore& maps = services.runtime.maps();
  const rt::Handle details = object_at(maps, item.snippet, "superStickerDetails");
  // Leaving before paid_entry means such an item adds no chat entry and fires no trigger, though
  // chat_items has already recorded its author.
  if (details == rt::kNoHandle) return;
  const ChatAuthor& author = item.by;
  paid_entry(services, item, author, details,
             author.display_name + " " + reply_text(plain(maps, details, "amountDisplayString")));

  const ChatEvent event = paid_event(services, item, author, details);
  maps.set(event.data, "tier", plain(maps, details, "tier"));
  maps.set(event.data, "amount_as_string", plain(maps, details, "amountDisplayString"));
  maps.set(event.data, "currency", plain(maps, details, "currency"));
  // The metadata is optional. Without it the trigger still fires, with an undefined sticker id and
  // an empty text.
  const rt::Handle sticker = object_at(maps, details, "superStickerMetadata");
  const rt::Value sticker_id = sticker == rt::kNoHandle ? rt::Value() : plain(maps, sticker, "stickerId");
  const rt::Value sticker_text = sticker == rt::kNoHandle ? rt::Value() : plain(maps, sticker, "altText");
  maps.set(event.data, "sticker_id", sticker_id);
  // Anything but a string becomes an empty text, so sticker_text is always a string.
  maps.set(event.data, "sticker_text", sticker_text.is_string() ? sticker_text : rt::Value(""));
  // Firing comes last, once the data is complete.
  fire_chat_event(services, model::TriggerType::YouTubeSuperSticker, event);
}

}  // namespace integrations::youtube
