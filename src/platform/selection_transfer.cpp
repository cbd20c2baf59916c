#include "platform/selection_transfer.h"

#include <algorithm>

namespace platform {

namespace {

// What a first answer may make us set aside before any text has come.
constexpr std::size_t kMostReserved = std::size_t{16} << 20;

}  // namespace

IncomingText::State IncomingText::first(const SelectionProperty& property) {
  if (state_ != State::Waiting || incremental_) return state_ = State::Broken;
  if (!property.incr) {
    const State state = add(property);
    return state_ = state == State::Waiting ? State::Done : state;
  }
  // The size is only a lower bound, and one an owner may leave out (xclip
  // names none): then the text is read on to its empty piece, held to the
  // limit as it comes.
  if (property.items == 0) {
    incremental_ = true;
    return state_ = State::Waiting;
  }
  // The announced size is one 32-bit item, which Xlib hands over as a long.
  if (property.format != 32 || !property.data) return state_ = State::Broken;
  long size = 0;
  const unsigned char* at = property.data;
  std::copy(at, at + sizeof size, reinterpret_cast<unsigned char*>(&size));
  announced_ = static_cast<std::uint64_t>(static_cast<std::uint32_t>(size));
  if (announced_ > limit_) return state_ = State::TooLarge;
  text_.reserve(std::min<std::size_t>(static_cast<std::size_t>(announced_), kMostReserved));
  incremental_ = true;
  return state_ = State::Waiting;
}

IncomingText::State IncomingText::piece(const SelectionProperty& property) {
  if (state_ != State::Waiting || !incremental_) return state_ = State::Broken;
  if (property.incr) return state_ = State::Broken;
  if (property.items == 0 && property.bytes_after == 0) return state_ = State::Done;
  return state_ = add(property);
}

IncomingText::State IncomingText::add(const SelectionProperty& property) {
  if (property.incr) return State::Broken;
  if (property.items == 0 && property.bytes_after == 0) return State::Waiting;
  if (property.format != 8 || (property.items > 0 && !property.data)) return State::Broken;
  if (property.items > limit_ - text_.size() || property.bytes_after > limit_ - text_.size() - property.items)
    return State::TooLarge;
  // A property read in part would leave the rest unseen: the reader asks
  // for all of it, so bytes left over mean the owner changed it meanwhile.
  if (property.bytes_after > 0) return State::Broken;
  text_.append(reinterpret_cast<const char*>(property.data), property.items);
  return State::Waiting;
}

}  // namespace platform
