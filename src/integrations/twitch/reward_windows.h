// The channel points windows that are open, as the reward replies see them.
// A window registers itself while it is open and takes what the replies
// bring for its broadcaster: the two lists, a created or edited reward, a
// deleted reward's id. Every handle handed over is the window's own to keep
// or free; a window that closed before its reply came gets nothing.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace integrations::twitch {

// Which list a reply holds: every reward of the channel, or those the
// program may manage.
enum class RewardListKind { All, Manageable };

class RewardWindow {
 public:
  virtual ~RewardWindow() = default;
  // The broadcaster id whose rewards the window shows.
  virtual std::string broadcaster_id() const = 0;
  // A decoded list reply (a map whose "data" holds the rewards), or
  // kNoHandle when the body did not decode.
  virtual void list_arrived(RewardListKind kind, rt::Handle list) = 0;
  virtual void reward_created(rt::Handle reward) = 0;
  virtual void reward_edited(rt::Handle reward) = 0;
  // Twitch confirmed that the reward is gone.
  virtual void reward_deleted(const std::string& reward_id) = 0;
};

class RewardWindows {
 public:
  void add(RewardWindow& window) {
    if (std::find(open_.begin(), open_.end(), &window) == open_.end()) open_.push_back(&window);
  }
  void remove(RewardWindow& window) { std::erase(open_, &window); }
  // The open windows of a broadcaster, taken at the call: a window may
  // close while it is told.
  std::vector<RewardWindow*> showing(const std::string& broadcaster_id) const {
    std::vector<RewardWindow*> found;
    for (RewardWindow* window : open_)
      if (window->broadcaster_id() == broadcaster_id) found.push_back(window);
    return found;
  }
  bool empty() const { return open_.empty(); }

 private:
  std::vector<RewardWindow*> open_;
};

}  // namespace integrations::twitch
