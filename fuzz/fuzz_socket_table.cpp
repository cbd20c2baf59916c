// The kernel's tables of TCP sockets, read for the owner of a loopback
// peer: any text, and any two ends. A line written for the ends, after
// whatever came before, is always found.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/net/socket_table.h"

namespace {

rt::net_detail::TableEndpoint endpoint_from(FuzzedDataProvider& input) {
  rt::net_detail::TableEndpoint endpoint;
  const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(endpoint.address.size());
  std::copy(bytes.begin(), bytes.end(), endpoint.address.begin());
  endpoint.port = input.ConsumeIntegral<std::uint16_t>();
  return endpoint;
}

// "32 digits:port" with each 32-bit word as the number it is in memory, as
// the kernel writes tcp6 lines.
std::string table_text(const rt::net_detail::TableEndpoint& endpoint) {
  std::string text;
  char digits[16];
  for (std::size_t word = 0; word < 4; ++word) {
    std::uint32_t value = 0;
    std::memcpy(&value, endpoint.address.data() + word * 4, 4);
    std::snprintf(digits, sizeof digits, "%08X", value);
    text += digits;
  }
  std::snprintf(digits, sizeof digits, ":%04X", endpoint.port);
  return text + digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const rt::net_detail::TableEndpoint local = endpoint_from(input);
  const rt::net_detail::TableEndpoint remote = endpoint_from(input);
  const std::string table = input.ConsumeRemainingBytesAsString();
  (void)rt::net_detail::socket_table_user(table, local, remote);
  const std::string line = "   9: " + table_text(local) + " " + table_text(remote) +
                           " 01 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0";
  if (!rt::net_detail::socket_table_user(table + "\n" + line, local, remote)) std::abort();
  return 0;
}
