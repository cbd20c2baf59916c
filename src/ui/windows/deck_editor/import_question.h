// The question asked before a button read from the clipboard's JSON text
// joins the deck editor's copy: a stranger's button may start by itself
// (a timer, a program event, chat) and run programs, so the user is told
// what starts it and what its commands reach before anything is kept.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace ui {
class Context;
}

namespace ui::deck_editor {

// What starts the button, one entry per distinct trigger as the user
// knows it ("Repeat Interval (every 1000 ms)", "DRUVO Trigger (DRUVO Deck
// Reload)", "Hotkey", "Twitch Chat" ...), in the order of its triggers.
std::vector<std::string> trigger_descriptions(rt::Runtime& runtime, rt::Handle button);

// The whole question: its triggers (at most a few named, the rest counted)
// and whether its commands run programs or shell commands, write files or
// send HTTP requests.
std::string import_question(const Context& context, rt::Handle button);

}  // namespace ui::deck_editor
