// What a button's commands reach outside the program, and what secret they
// read: the questions asked before a stranger's deck or button joins the
// user's decks name these, read from the records before anything is kept.
// Every command type of the catalogue has one class here, "reaches nothing"
// included, so a type nobody classed cannot pass for harmless.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue/command_types.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

// In the order the questions name them, the gravest first.
enum class Effect : std::uint8_t {
  ReachesNothing,
  RunsPrograms,       // Execute Program, Command Line
  WritesFiles,        // saves, copies or deletes a file
  ReadsFiles,         // loads a file or tests that one exists
  SendsHttp,          // HTTP request
  OpensAddresses,     // Open URL: any address, file or program, by the desktop's handler
  SendsPackets,       // Send UDP Packet
  SimulatesInput,     // key presses, mouse moves and clicks
  ReadsKeys,          // which keys are held
  UsesClipboard,      // reads or sets it
  ReadsSecrets,       // an account's token or key
  SendsObsRequests,   // any request text, the stream key's included
  ControlsObs,        // scenes, sources, streaming, recording
  UsesChat,           // Twitch or YouTube chat in the account's name
  UsesAccounts,       // Twitch or YouTube web API in the account's name
  TalksToExtensions,  // Send to Extension
  ActsOnButtons,      // starts, stops, blocks or changes other buttons
  PlaysSounds,
  Unknown,  // a command type this program does not know
};
inline constexpr int kEffectCount = static_cast<int>(Effect::Unknown) + 1;

// The class of a catalogue command type; Unknown for any other number.
Effect command_effect(int type);

// The key, in text section "DeckEditor", of the words that name a class.
std::string_view effect_text_key(Effect effect);

// A command's type as the executor takes it: the nearest whole number of
// its `cmd` when it lies that close, else -1.
int effect_command_type(const rt::Value& cmd);

class CommandEffects {
 public:
  // One command of this `cmd`.
  void add(const rt::Value& cmd);
  // True when every command seen reaches nothing (also when there was none).
  bool reaches_nothing() const;
  bool has(Effect effect) const;
  // The classes found, gravest first, none of them ReachesNothing.
  std::vector<Effect> found() const;
  // The command types of a class that were seen, as the catalogue names
  // them ("type 999" for one it does not know), at most `most` of them.
  std::vector<std::string> names(Effect effect, std::size_t most) const;

 private:
  std::bitset<kCommandTypeCount> types_;
  std::vector<std::string> unknown_;  // distinct, at most a few
  bool any_unknown_ = false;
};

// Adds what the commands of the button's command and release lists reach.
// Anything that is not a list of command maps reaches nothing.
void note_command_effects(rt::Runtime& runtime, rt::Handle button, CommandEffects& effects);

// One line a class: "- " the words of the class, and the command types seen
// of it in brackets. `text` looks a key of section "DeckEditor" up.
std::string effects_lines(const CommandEffects& effects, const std::function<std::string(std::string_view key)>& text);

}  // namespace model
