// Not handled yet: the topic is read and dropped.
#include "integrations/twitch/pubsub_topics.h"

namespace integrations::twitch {

void pubsub_subscription(const TwitchEventServices&, rt::Handle, double) {}

}  // namespace integrations::twitch
