// One item of a live chat page, handed by the page handler to the handler
// of its kind, and the steps every kind shares: the recent-chat entry at the
// front of `live_chat`, the author's colour, and the event for the trigger
// engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "integrations/youtube/youtube_replies.h"
#include "model/decks/trigger_types.h"
#include "runtime/value.h"

namespace integrations::youtube {

inline constexpr std::size_t kLiveChatEntries = 30;

// The author's fields, read once: texts, whatever the reply put there.
struct ChatAuthor {
  std::string display_name;
  std::string channel_id;
  std::string channel_url;
  std::string picture_url;
};
struct ChatItem {
  // The item, its "snippet" and its "authorDetails", all present.
  rt::Handle item = rt::kNoHandle;
  rt::Handle snippet = rt::kNoHandle;
  rt::Handle author = rt::kNoHandle;
  // The account key (the demand's "id").
  rt::Value account_key;
  // The author's fields, read once for the author map and the kind.
  ChatAuthor by;
};

ChatAuthor read_author(const YouTubeReplyServices& services, rt::Handle author_details);

// Common step A: the entry at the front of `live_chat`, emptied; once the
// list holds 30 entries the oldest map is moved to the front and reused.
rt::Handle take_chat_entry(const YouTubeReplyServices& services);
// "youtube_id", then (after the kind's own keys) "id", "url", "pic_url" and
// "col" (common step B).
void set_entry_account(const YouTubeReplyServices& services, rt::Handle entry, const ChatItem& item);
void set_entry_author(const YouTubeReplyServices& services, rt::Handle entry, const ChatAuthor& author);
// Common step B: (2·b1 + 3·b2 + 4·b3 + 5·b4) mod 256 over the first four
// bytes of the channel id, a byte past the end repeating the last one.
std::int64_t author_colour(std::string_view channel_id);

// Common step C: an event map with its owned "trigger_data" map.
struct ChatEvent {
  rt::Handle event = rt::kNoHandle;
  rt::Handle data = rt::kNoHandle;
};
ChatEvent new_chat_event(const YouTubeReplyServices& services);
// Hands the event to the trigger engine, which frees it.
void fire_chat_event(const YouTubeReplyServices& services, model::TriggerType type, const ChatEvent& event);

// The kinds.
void text_message_event(const YouTubeReplyServices& services, const ChatItem& item);
void new_sponsor_event(const YouTubeReplyServices& services, const ChatItem& item);
void member_milestone_event(const YouTubeReplyServices& services, const ChatItem& item);
void super_chat_event(const YouTubeReplyServices& services, const ChatItem& item);
void super_sticker_event(const YouTubeReplyServices& services, const ChatItem& item);

}  // namespace integrations::youtube
