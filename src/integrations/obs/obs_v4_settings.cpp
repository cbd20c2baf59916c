#include <cstdio>
#include <string>
#include <string_view>

#include "core/json/json_decode.h"
#include "core/texts/texts.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

constexpr std::string_view kTexts = "SourceFilterSettings";

struct SettingsReply {
  std::string_view settings_key;  // the reply's object of settings
  std::string_view heading;       // texts in kTexts
  std::string_view none;
};

constexpr SettingsReply kSourceSettings{"sourceSettings", "actualSourceVariables", "noCurrentSourceSettings"};
constexpr SettingsReply kFilterSettings{"settings", "actualFilterVariables", "noCurrentFilterSettings"};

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
  if (settings == rt::kNoHandle || maps.size(settings) == 0)
    return core::src_lan_message(s.core, kTexts, kind.none);
  const auto text_of = [&](std::string_view key) { return core::src_lan_message(s.core, kTexts, key); };
  std::string text = text_of(kind.heading);
  for (const rt::MapStore::Item& item : maps.items(settings)) {
    text += item.key.to_text();
    if (item.mark == rt::Mark::Map) {
      text += text_of("object");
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

void settings_reply(const ObsV4Reply& r, const SettingsReply& kind) {
  const ObsServices& s = r.s;
  rt::MapStore& maps = s.runtime.maps();
  // Read again with the program's own reader, which keeps true and false
  // apart from numbers. Without the received text the decoded reply stands
  // in (its booleans then read as numbers).
  const std::string text =
      r.text.empty() ? rt::json::encode_map(s.runtime, r.message) : std::string(r.text);
  double cursor = -1;  // a read of its own, never the continuation of another
  core::Result<rt::Handle> decoded = core::scr_json_decode(s.runtime, cursor, text);
  const rt::Handle copy = decoded ? decoded.value() : rt::kNoHandle;
  const rt::Handle settings =
      copy != rt::kNoHandle && maps.is_map(copy, kind.settings_key) ? maps.find(copy, kind.settings_key).handle()
                                                                     : rt::kNoHandle;
  const std::string shown = settings_text(s, settings, kind);
  if (copy != rt::kNoHandle) maps.destroy(copy);
  s.runtime.dialogs().show_message_async(shown);
}

}  // namespace

void obs_v4_source_settings_reply(const ObsV4Reply& reply) { settings_reply(reply, kSourceSettings); }

void obs_v4_filter_settings_reply(const ObsV4Reply& reply) { settings_reply(reply, kFilterSettings); }

}  // namespace integrations::obs
