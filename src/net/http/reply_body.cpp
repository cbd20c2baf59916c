/*
 * Decodes a reply's body once, at construction, and frees the resulting map at destruction unless
 * release() has handed it on.
 */
#include "net/http/reply_body.h"

#include <utility>

#include "net/http/http_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace net {

ReplyBody::ReplyBody(rt::Runtime& runtime, const HttpReply& reply) : runtime_(runtime) {
  const rt::Value body = runtime.maps().find(reply.reply, rt::http_key::kResult);
  if (body.is_string()) map_ = rt::json::decode(runtime, body.string(), kMaxReplyValues);
}

ReplyBody::~ReplyBody() {
  if (map_ != rt::kNoHandle && runtime_.maps().exists(map_)) runtime_.maps().destroy(map_);
}

// Leaves kNoHandle behind, so the destructor frees nothing and a second call returns kNoHandle.
rt::Handle ReplyBody::release() { return std::exchange(map_, rt::kNoHandle); }

}  // namespace net
