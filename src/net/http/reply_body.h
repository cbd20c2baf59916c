// A reply's body decoded as JSON, as the reply handlers of the outside
// services read it.
#pragma once

#include "net/http/http_router.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace net {

// The body of the reply (its "result") decoded into a map, which is freed
// when the reader goes unless it was released. A body that is no text is
// not decoded.
class ReplyBody {
 public:
  ReplyBody(rt::Runtime& runtime, const HttpReply& reply);
  ~ReplyBody();
  ReplyBody(const ReplyBody&) = delete;
  ReplyBody& operator=(const ReplyBody&) = delete;

  // The body was JSON (or plain text, which decodes as {"default": text}).
  bool decoded() const { return map_ != rt::kNoHandle; }
  rt::Handle map() const { return map_; }
  // The map, which the caller owns from now on.
  rt::Handle release();

 protected:
  rt::Runtime& runtime() const { return runtime_; }

 private:
  rt::Runtime& runtime_;
  rt::Handle map_ = rt::kNoHandle;
};

}  // namespace net
