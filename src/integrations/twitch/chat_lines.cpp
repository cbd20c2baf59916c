#include "integrations/twitch/chat_lines.h"

#include "core/utils/dev_log.h"
#include "integrations/twitch/chat_parser.h"

namespace integrations::twitch {

std::vector<std::string> ChatLineSplitter::feed(std::string_view frame, const core::DevLog& log) {
  std::vector<std::string> lines;
  pending_.append(frame);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = pending_.find("\r\n", start);
    if (end == std::string::npos) break;
    const std::size_t length = end - start;
    if (skipping_) {
      skipping_ = false;
    } else if (length > kMaxChatLine) {
      log.log("Twitch chat: dropped a line of ", static_cast<double>(length), " bytes");
    } else if (length > 0) {
      lines.emplace_back(pending_, start, length);
    }
    start = end + 2;
  }
  pending_.erase(0, start);
  // Without its end a line may not grow without bound: drop it, and what
  // follows of it, up to the next CR LF. A CR that may start the CR LF stays.
  if (pending_.size() > kMaxChatLine) {
    if (!skipping_) log.log("Twitch chat: dropped a line longer than ", static_cast<double>(kMaxChatLine), " bytes");
    skipping_ = true;
    const bool carriage = pending_.back() == '\r';
    pending_.clear();
    if (carriage) pending_ = "\r";
  }
  return lines;
}

void ChatLineSplitter::reset() {
  pending_.clear();
  skipping_ = false;
}

}  // namespace integrations::twitch
