// What every YouTube reply handler reads the same way: the status code, the
// body decoded into a map freed with the reader, fields that must be plain
// values, the account the demand names, and the time the due times count on.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/youtube/youtube_replies.h"
#include "net/http/deliver_result.h"
#include "net/http/reply_body.h"
#include "runtime/containers/maps.h"
#include "runtime/value.h"

namespace integrations::youtube {

// The reply's status code is `code` (numbers within 0.00001 count as equal).
bool status_is(const YouTubeReplyServices& services, const net::HttpReply& reply, double code);

// The reply's body decoded; the map is freed with the reader.
using DecodedBody = net::ReplyBody;

// A plain field; a nested object or array reads as undefined, since it
// goes with the body when that is freed.
rt::Value plain(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
// The object or array under the key, kNoHandle when it holds anything else.
rt::Handle object_at(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
rt::Handle array_at(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
// The object at the end of a path of keys, kNoHandle when any step is not one.
rt::Handle object_path(const rt::MapStore& maps, rt::Handle map, std::initializer_list<std::string_view> path);
// A value as text: a text stays as it is, a number or truth value is
// written out, anything else is the empty text.
std::string reply_text(const rt::Value& value);
// The number a value holds, or spells as its whole text (YouTube sends
// counts as texts of digits); nothing for anything else.
bool reply_number(const rt::Value& value, double& number);

// The account the demand's "id" names; kNoHandle when it is gone.
rt::Handle demand_account(const YouTubeReplyServices& services, rt::Handle demand);

// What a Data API reply about one account reads first: a final reply with
// status 200, its body decoded, and the account still linked. Anything
// else is no reply to act on.
class AccountReply {
 public:
  AccountReply(const YouTubeReplyServices& services, const net::HttpReply& reply);
  explicit operator bool() const { return account_ != rt::kNoHandle; }
  // The decoded body, freed with the reader.
  rt::Handle body() const { return body_ ? body_->map() : rt::kNoHandle; }
  rt::Handle account() const { return account_; }

 private:
  std::optional<DecodedBody> body_;
  rt::Handle account_ = rt::kNoHandle;
};
// `since_2020` of the global variable map.
double since_2020(const YouTubeReplyServices& services);
// A toast of section "Youtube".
void youtube_alert(const YouTubeReplyServices& services, std::string_view key);
// The variable the requesting command named: the demand's "object", "key"
// and "array".
net::ResultTarget demand_target(const YouTubeReplyServices& services, rt::Handle demand);

}  // namespace integrations::youtube
