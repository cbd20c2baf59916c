// Base64 text from outside (a chat message, a reply) decoded into a buffer
// of a small largest size, then typed reads of its bytes at any offset: the
// decoded bytes must encode back to a text that decodes to them again, and
// no read may reach outside the buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/buffers/buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  FuzzedDataProvider input(data, size);
  const auto max_size = input.ConsumeIntegralInRange<std::int64_t>(0, 4096);
  const auto offset = input.ConsumeIntegralInRange<std::int64_t>(-8, 4200);
  const auto type = static_cast<rt::BufferType>(input.ConsumeIntegralInRange<int>(0, 14));
  const std::string text = input.ConsumeRemainingBytesAsString();
  rt::BufferStore& buffers = scope.runtime.buffers();
  const rt::Handle buffer = buffers.base64_decode(text, max_size);
  if (buffer == rt::kNoHandle) return 0;
  if (buffers.size(buffer) > static_cast<std::size_t>(max_size)) std::abort();
  const auto bytes = buffers.bytes(buffer);
  const std::vector<std::uint8_t> decoded(bytes.begin(), bytes.end());
  const std::string encoded = buffers.base64_encode(buffer, 0, static_cast<std::int64_t>(decoded.size()));
  const rt::Handle again = buffers.base64_decode(encoded, max_size);
  if (again == rt::kNoHandle) std::abort();
  const auto round_trip = buffers.bytes(again);
  if (!std::equal(round_trip.begin(), round_trip.end(), decoded.begin(), decoded.end())) std::abort();

  (void)buffers.peek(buffer, offset, type);
  buffers.seek(buffer, rt::BufferSeek::Start, offset);
  (void)buffers.read(buffer, type);
  if (buffers.tell(buffer) > buffers.max_size(buffer)) std::abort();
  return 0;
}
