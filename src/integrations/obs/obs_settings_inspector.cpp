// The settings an OBS input or filter has now, shown to the user with the
// kind of each and the value of each number, so that the settings text of
// a command can be written. Both protocols read the answer again with the
// program's own JSON reader, which keeps true and false apart from numbers.
#include "integrations/obs/obs_settings_inspector.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/json/json_decode.h"
#include "core/texts/texts.h"
#include "core/utils/text_folding.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

constexpr std::string_view kTexts = "SourceFilterSettings";

struct SettingsReply {
  // The keys down to the reply's object of settings; empty ones are not read.
  std::array<std::string_view, 3> path;
  std::string_view heading;  // texts in kTexts
  std::string_view none;
  // Protocol 5 filters show a nested object with this fixed line, in every
  // language; otherwise the text "object" stands.
  std::string_view fixed_object_line;
};

constexpr SettingsReply kSourceSettings{{"sourceSettings"}, "actualSourceVariables", "noCurrentSourceSettings", {}};
constexpr SettingsReply kFilterSettings{{"settings"}, "actualFilterVariables", "noCurrentFilterSettings", {}};
constexpr SettingsReply kV5SourceSettings{
    {"d", "responseData", "inputSettings"}, "actualSourceVariables", "noCurrentSourceSettings", {}};
constexpr SettingsReply kV5FilterSettings{
    {"d", "responseData", "filterSettings"}, "actualFilterVariables", "noCurrentFilterSettings", "  :  Object\r"};

// Six decimals without the zeros that say nothing, then a carriage return.
std::string number_line(double number) {
  // The largest double takes 309 digits before the point.
  char written[400];
  std::snprintf(written, sizeof written, "%.6f", number);
  std::string text = written;
  for (int i = 0; i < 6 && !text.empty() && text.back() == '0'; ++i) text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return "  :  " + text + "\r";
}

std::string settings_text(const ObsServices& s, rt::Handle settings, const SettingsReply& kind) {
  const rt::MapStore& maps = s.runtime.maps();
  if (settings == rt::kNoHandle || maps.size(settings) == 0) return core::src_lan_message(s.core, kTexts, kind.none);
  const auto text_of = [&](std::string_view key) { return core::src_lan_message(s.core, kTexts, key); };
  std::string text = text_of(kind.heading);
  for (const rt::MapStore::Item& item : maps.items(settings)) {
    // The names are whoever set them up in OBS (a plugin, a scene
    // collection someone shared): each is folded to its one line of the
    // box, so it can neither add lines nor turn the box's words round.
    text += core::folded_line(item.key.to_text());
    if (item.mark == rt::Mark::Map) {
      text += kind.fixed_object_line.empty() ? text_of("object") : std::string(kind.fixed_object_line);
    } else if (item.mark == rt::Mark::List) {
      text += text_of("array");
    } else if (item.value.is_bool()) {
      text += text_of("boolean");
    } else if (item.value.is_string()) {
      text += text_of("string");
    } else if (item.value.is_real() || item.value.is_int64()) {
      text += number_line(item.value.real());
    } else {
      text += text_of("null");
    }
  }
  return text + text_of("defaultValues");
}

// An answer that cannot be read, or has no settings object where they
// belong, shows the text for no settings.
void show_settings(const ObsServices& s, const std::string& text, const SettingsReply& kind) {
  rt::MapStore& maps = s.runtime.maps();
  double cursor = -1;  // a read of its own, never the continuation of another
  core::Result<rt::Handle> decoded = core::scr_json_decode(s.runtime, cursor, text);
  const rt::Handle copy = decoded ? decoded.value() : rt::kNoHandle;
  rt::Handle settings = copy;
  for (const std::string_view key : kind.path)
    if (!key.empty())
      settings =
          settings != rt::kNoHandle && maps.is_map(settings, key) ? maps.find(settings, key).handle() : rt::kNoHandle;
  const std::string shown = settings_text(s, settings, kind);
  if (copy != rt::kNoHandle) maps.destroy(copy);
  s.runtime.dialogs().show_message_async(shown, rt::Side::Program);
}

void settings_reply(const ObsV4Reply& r, const SettingsReply& kind) {
  // Without the received text the decoded reply stands in (its booleans
  // then read as numbers).
  show_settings(r.s, r.text.empty() ? rt::json::encode_map(r.s.runtime, r.message) : std::string(r.text), kind);
}

}  // namespace

void obs_v4_source_settings_reply(const ObsV4Reply& reply) { settings_reply(reply, kSourceSettings); }

void obs_v4_filter_settings_reply(const ObsV4Reply& reply) { settings_reply(reply, kFilterSettings); }

void obs_v5_source_settings_answer(const ObsServices& s, std::string_view text) {
  show_settings(s, std::string(text), kV5SourceSettings);
}

void obs_v5_filter_settings_answer(const ObsServices& s, std::string_view text) {
  show_settings(s, std::string(text), kV5FilterSettings);
}

}  // namespace integrations::obs
