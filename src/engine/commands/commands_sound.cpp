// Sound effects: play a sound file, stop one sound or all, change a sound's
// speed or volume. A missing file and a sound that has ended are left alone
// without a word; a path that names no regular file, one too large to hold,
// and a file that holds no Ogg Vorbis sound are told.
#include <cstdlib>
#include <optional>
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/file_guard.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"

namespace engine {

namespace {

using model::CommandType;

constexpr double kDefaultVolume = 0.3;

// The volume slider's stored value; a command saved without one plays at
// the slider's starting place.
double volume_of(const rt::Value& stored) {
  if (stored.is_string()) return std::strtod(stored.string().c_str(), nullptr);
  return stored.is_number() ? stored.real() : kDefaultVolume;
}

// The sound a variable holds; nothing unless it holds a real number.
std::optional<rt::SoundId> sound_in_variable(const CommandCall& call, std::string_view key) {
  const rt::Value held = scr_get_variable(call_scope(call), call.args.text(key));
  if (!held.is_real()) return std::nullopt;
  return rt::sound_number(held.real());
}

// The stream of the file, made at its first play and kept in `sound_list`.
std::optional<rt::SoundStreamId> stream_of(CommandCall& call, const std::string& path) {
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle streams = call.services.sound_list;
  if (!maps.exists(streams)) return std::nullopt;
  const rt::Value kept = maps.find(streams, path);
  if (kept.is_real()) return rt::sound_number(kept.real());
  rt::FileRefusal refusal = rt::FileRefusal::None;
  const std::optional<rt::SoundStreamId> made = call.services.runtime.sound().create_stream(path, &refusal);
  if (!made && refusal == rt::FileRefusal::None)
    call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "programAlerts", "soundNotOggVorbis", path));
  alert_read_refusal(call.services.alerts, path, refusal);
  // A file that can't be played is tried afresh next time: it may be there by then.
  if (made) maps.set(streams, path, static_cast<double>(*made));
  return made;
}

CommandResult play_sound_effect(CommandCall& call) {
  rt::Sound& sound = call.services.runtime.sound();
  const std::optional<rt::SoundStreamId> stream = stream_of(call, call.args.text(command_keys::b0));
  const std::optional<rt::SoundId> played = stream ? sound.play(*stream, 0, false) : std::nullopt;
  if (played) sound.set_gain(*played, volume_of(call.args.raw(command_keys::v0)), 0);
  // -1 when nothing plays, so the variable never names an older sound.
  if (!call.args.raw(command_keys::b1).to_text().empty())
    (void)scr_set_variable(call_scope(call), call.args.text(command_keys::b1), played ? static_cast<double>(*played) : -1.0);
  return CommandResult::go_on();
}

CommandResult stop_sound_effect(CommandCall& call) {
  rt::Sound& sound = call.services.runtime.sound();
  // Only the stored text itself: "All" or an insert naming "all" are variable names.
  if (call.args.raw(command_keys::b0).to_text() == "all")
    sound.stop_all();
  else if (const auto playing = sound_in_variable(call, command_keys::b0))
    sound.stop(*playing);
  return CommandResult::go_on();
}

CommandResult sound_effect_change_speed(CommandCall& call) {
  if (const auto playing = sound_in_variable(call, command_keys::b0))
    call.services.runtime.sound().set_pitch(*playing, call.args.number(command_keys::b1) / 100);
  return CommandResult::go_on();
}

CommandResult sound_effect_change_volume(CommandCall& call) {
  if (const auto playing = sound_in_variable(call, command_keys::b0))
    call.services.runtime.sound().set_gain(*playing, call.args.number(command_keys::b1) / 100, call.args.number(command_keys::b2));
  return CommandResult::go_on();
}

}  // namespace

void register_sound_commands(CommandRegistry& registry) {
  constexpr std::string_view kFamily = "sound";
  registry.add(CommandType::PlaySoundEffect, play_sound_effect, kFamily);
  registry.add(CommandType::StopSoundEffect, stop_sound_effect, kFamily);
  registry.add(CommandType::SoundEffectChangeSpeed, sound_effect_change_speed, kFamily);
  registry.add(CommandType::SoundEffectChangeVolume, sound_effect_change_volume, kFamily);
}

}  // namespace engine
