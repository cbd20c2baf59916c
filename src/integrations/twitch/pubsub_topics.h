// The PubSub topic handlers: each turns one decoded topic message into its
// trigger (and toast). `envelope` is the whole frame, its data.message
// already the decoded map; it stays the caller's. `channel_id` is the id the
// topic names.
#pragma once

#include "integrations/twitch/twitch_events.h"
#include "runtime/value.h"

namespace integrations::twitch {

void pubsub_follow(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_whisper(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_bits(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_hype_train(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_poll(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_prediction(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_redemption(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_moderation(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_subscription(const TwitchEventServices& s, rt::Handle envelope, double channel_id);

}  // namespace integrations::twitch
