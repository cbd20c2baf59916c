// Memberships in a live chat page: a new member, and a member telling for
// how many months they have been one. Both show in the recent chat and fire
// the YouTube Members trigger, whose range reads the months (a new member
// counting as one).
#include <string>

#include "integrations/youtube/youtube_chat_items.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

// The entry of a membership: highlighted by its tier, and without the
// author's role flags.
void membership_entry(const YouTubeReplyServices& services, const ChatItem& item, const ChatAuthor& author,
                      double tier, const std::string& message) {
  rt::MapStore& maps = services.runtime.maps();
  const rt::Handle entry = take_chat_entry(services);
  set_entry_account(services, entry, item);
  maps.set(entry, "tier", tier);
  maps.set(entry, "name", author.display_name);
  maps.set(entry, "message", message);
  maps.set(entry, "owner", 0);
  maps.set(entry, "sponsor", 0);
  maps.set(entry, "mod", 0);
  set_entry_author(services, entry, author);
}

void membership_data(const YouTubeReplyServices& services, const ChatItem& item, const ChatAuthor& author,
                     const ChatEvent& event, rt::Handle details) {
  rt::MapStore& maps = services.runtime.maps();
  maps.set(event.data, "display_name", author.display_name);
  maps.set(event.data, "user_id", author.channel_id);
  maps.set(event.data, "channel_url", author.channel_url);
  maps.set(event.data, "picture_url", author.picture_url);
  maps.set(event.data, "chat_id", plain(maps, item.snippet, "liveChatId"));
  maps.set(event.data, "level_name",
           details == rt::kNoHandle ? rt::Value() : plain(maps, details, "memberLevelName"));
}

}  // namespace

void new_sponsor_event(const YouTubeReplyServices& services, const ChatItem& item) {
  rt::MapStore& maps = services.runtime.maps();
  const ChatAuthor& author = item.by;
  membership_entry(services, item, author, 4, author.display_name + " New Sponsor");

  const ChatEvent event = new_chat_event(services);
  maps.set(event.event, "amount", 1);
  membership_data(services, item, author, event, object_at(maps, item.snippet, "newSponsorDetails"));
  maps.set(event.data, "message", "");
  maps.set(event.data, "months", 1);
  fire_chat_event(services, model::TriggerType::YouTubeMember, event);
}

void member_milestone_event(const YouTubeReplyServices& services, const ChatItem& item) {
  rt::MapStore& maps = services.runtime.maps();
  const ChatAuthor& author = item.by;
  const rt::Handle details = object_at(maps, item.snippet, "memberMilestoneChatDetails");
  const rt::Value months = details == rt::kNoHandle ? rt::Value() : plain(maps, details, "memberMonth");
  membership_entry(services, item, author, 5,
                   author.display_name + " Sponsor for " + reply_text(months) + " months.");

  const ChatEvent event = new_chat_event(services);
  maps.set(event.event, "amount", months);
  membership_data(services, item, author, event, details);
  maps.set(event.data, "months", months);
  const rt::Value comment = details == rt::kNoHandle ? rt::Value() : plain(maps, details, "userComment");
  maps.set(event.data, "message", comment.is_string() ? comment : rt::Value(""));
  fire_chat_event(services, model::TriggerType::YouTubeMember, event);
}

}  // namespace integrations::youtube
