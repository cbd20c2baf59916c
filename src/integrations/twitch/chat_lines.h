// Cuts the frames of the chat connection into lines at CR LF. A line split
// across frames is kept until its end arrives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {
class DevLog;
}

namespace integrations::twitch {

class ChatLineSplitter {
 public:
  // The whole lines the frame completes, without CR LF; empty lines skipped.
  // A line longer than kMaxChatLine is dropped with a log line.
  std::vector<std::string> feed(std::string_view frame, const core::DevLog& log);
  // A new connection starts with no pending text.
  void reset();
  std::size_t pending() const { return pending_.size(); }

 private:
  std::string pending_;
  // Dropping the rest of an overlong line up to its CR LF.
  bool skipping_ = false;
};

}  // namespace integrations::twitch
