// `scr_parsepubsubmessage`: one decoded PubSub frame, from Twitch or from a
// local application's "PubSubMessage", to its topic's handler.
#pragma once

#include <string>
#include <string_view>

#include "integrations/twitch/twitch_events.h"
#include "runtime/value.h"

namespace integrations::twitch {

// Handles a "MESSAGE" frame: decodes data.message (JSON text) and nests the
// decoded map back in its place, then runs the handler its topic names with
// the channel id the topic ends in. Other frames are ignored. The envelope
// stays the caller's; anything in it of the wrong shape drops the frame
// with a developer-log line.
void scr_parsepubsubmessage(const TwitchEventServices& s, rt::Handle envelope);

// The topic with every character but the ASCII letters removed:
// "channel-bits-events-v2.44322889" gives "channelbitseventsv".
std::string pubsub_topic_key(std::string_view topic);

}  // namespace integrations::twitch
