// The properties another program's answer to a clipboard request consists
// of, as the X server hands them over: an INCR announcement (with a size or
// none) and its pieces, or the text whole, in any order, format and size an
// owner may send. The text taken never passes the limit, is the pieces taken
// one after another, and a finished reading takes nothing more.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/selection_transfer.h"

namespace {

// One property: a byte of flags (bit 0 INCR, bits 1-2 the format 8, 16,
// 32 or 0, bit 3 bytes left over), a length byte, then that many bytes.
struct Reader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  bool next(platform::SelectionProperty& property, std::vector<unsigned char>& held) {
    if (end - at < 2) return false;
    const std::uint8_t flags = at[0];
    std::size_t length = std::min<std::size_t>(at[1], static_cast<std::size_t>(end - at - 2));
    at += 2;
    static constexpr int kFormats[] = {8, 16, 32, 0};
    property = {};
    property.incr = (flags & 1) != 0;
    property.format = kFormats[(flags >> 1) & 3];
    // Xlib hands 16- and 32-bit items as shorts and longs.
    const std::size_t item = property.format == 32 ? sizeof(long) : property.format == 16 ? sizeof(short) : 1;
    property.items = length / item;
    held.assign(at, at + length);
    at += length;
    property.data = held.empty() ? nullptr : held.data();
    property.bytes_after = (flags & 8) != 0 ? (static_cast<unsigned long>(flags) << 12) : 0;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t limit = static_cast<std::size_t>(data[0]) * 16;
  platform::IncomingText incoming(limit);
  Reader reader{data + 1, data + size};
  platform::SelectionProperty property;
  std::vector<unsigned char> held;
  bool first = true;
  using State = platform::IncomingText::State;
  State state = State::Waiting;
  std::size_t taken = 0;
  while (reader.next(property, held)) {
    const State before = state;
    state = first ? incoming.first(property) : incoming.piece(property);
    first = false;
    // Once over, it stays over: nothing more is taken.
    if (before != State::Waiting) fuzz::check(state == State::Broken);
    if (state == State::TooLarge) fuzz::check(incoming.announced() > limit || property.items + property.bytes_after > 0);
    if (!property.incr && (state == State::Waiting || state == State::Done)) taken += property.items;
  }
  const std::string text = incoming.take();
  fuzz::check(text.size() <= limit);
  if (state == State::Done) fuzz::check(text.size() == taken);
  return 0;
}
