// What every Helix reply handler reads the same way: the status code, the
// body decoded into a map that is freed with the reader, its "data" list,
// and the variable a demand names.
#pragma once

#include <string>
#include <string_view>

#include "integrations/twitch/helix_replies.h"
#include "net/http/deliver_result.h"
#include "net/http/reply_body.h"
#include "runtime/value.h"

namespace integrations::twitch {

// The reply's status code is `code` (numbers within 0.00001 count as equal).
bool status_is(const HelixReplyServices& services, const net::HttpReply& reply, double code);

// The reply's body decoded, with the "data" list Helix answers in.
class DecodedReply : public net::ReplyBody {
 public:
  using ReplyBody::ReplyBody;

  // "data" is present, whatever it holds.
  bool has_data() const;
  // The list under "data", kNoHandle when "data" holds no list.
  rt::Handle data_list() const;
  // The first element of "data" when it is an object, else kNoHandle.
  rt::Handle first_record() const;
};

// The "Error fetching data." box shown for a body that is not what Twitch
// sends.
void show_decoding_error(const HelixReplyServices& services);

void alert(const HelixReplyServices& services, std::string_view key);

// The variable the requesting command named: the demand's "object", "key"
// and "array".
net::ResultTarget demand_target(const HelixReplyServices& services, rt::Handle demand);

// A field of a record from the body; a nested object or array there reads
// as undefined, since it goes with the body when that is freed.
rt::Value plain_field(const HelixReplyServices& services, rt::Handle record, std::string_view key);

// A text key of the demand ("" when absent).
std::string demand_text(const HelixReplyServices& services, rt::Handle demand, std::string_view key);

}  // namespace integrations::twitch
