// The reply body as the outside services' handlers read it.
#include "net/http/reply_body.h"

#include <gtest/gtest.h>

#include "net/http/http_requests.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

// Each test stores a value as the result of one reply record, builds a net::ReplyBody on it and
// checks whether it was decoded and who frees the decoded maps and lists. The fixture owns the
// record itself, and store counts taken before and after show what the reader gave back.
class ReplyBodyTest : public ::testing::Test {
 protected:
  ~ReplyBodyTest() override { runtime.maps().destroy(reply); }
  net::HttpReply with_result(const rt::Value& result) {
    runtime.maps().set(reply, "result", result);
    return {reply, rt::kNoHandle, true};
  }
  rt::Runtime runtime;
  rt::Handle reply = runtime.maps().create();
};

TEST_F(ReplyBodyTest, ABodyIsDecodedAndFreedWithTheReader) {
  // The reply record already exists here, so any difference later comes from decoded values.
  const std::size_t before = runtime.maps().count();
  {
    const net::ReplyBody body(runtime, with_result(R"({"data": [1, 2], "etag": "x"})"));
    ASSERT_TRUE(body.decoded());
    EXPECT_EQ(runtime.maps().find(body.map(), "etag"), rt::Value("x"));
  }
  EXPECT_EQ(runtime.maps().count(), before);
}

TEST_F(ReplyBodyTest, OnlyATextIsDecoded) {
  for (const rt::Value& result : {rt::Value(), rt::Value(12.0), rt::Value(true)}) {
    const net::ReplyBody body(runtime, with_result(result));
    EXPECT_FALSE(body.decoded()) << result.to_text();
    EXPECT_EQ(body.map(), rt::kNoHandle);
  }
}

TEST_F(ReplyBodyTest, AReleasedMapOutlivesTheReader) {
  rt::Handle kept = rt::kNoHandle;
  {
    net::ReplyBody body(runtime, with_result(R"({"id": 7})"));
    kept = body.release();
    // Releasing empties the reader, and its destructor then leaves the map alone; the caller must
    // destroy it.
    EXPECT_FALSE(body.decoded());
  }
  ASSERT_TRUE(runtime.maps().exists(kept));
  EXPECT_EQ(runtime.maps().find(kept, "id"), rt::Value(7.0));
  runtime.maps().destroy(kept);
}

TEST_F(ReplyBodyTest, ABodyOfMoreValuesThanAnyServiceSendsIsNotDecoded) {
  // What 59 KB of gzip may inflate to: {"data": [{}, {}, ...]}.
  const auto page_of = [](std::size_t objects) {
    std::string text = R"({"data": [{})";
    for (std::size_t i = 1; i < objects; ++i) text += ",{}";
    return text + "]}";
  };
  const std::size_t maps_before = runtime.maps().count(), lists_before = runtime.lists().count();
  {
    // The root and the list count too.
    const net::ReplyBody body(runtime, with_result(page_of(net::kMaxReplyValues - 1)));
    EXPECT_FALSE(body.decoded());
    // Checked while the reader is still alive: a refused body leaves nothing behind even before
    // destruction.
    EXPECT_EQ(runtime.maps().count(), maps_before);
    EXPECT_EQ(runtime.lists().count(), lists_before);
  }
  // page_of(n) holds n + 2 values, so this one meets kMaxReplyValues exactly and passes, while the
  // page above was one over.
  const net::ReplyBody body(runtime, with_result(page_of(net::kMaxReplyValues - 2)));
  EXPECT_TRUE(body.decoded());
}

}  // namespace
