/*
 * Walks the command lists of a deck's buttons and turns the types found into two texts.
 * each_command_list visits a button twice, press list and then release list, and command_type_of
 * filters out entries without a usable type. The summary counts types in an array and prints the
 * rows of the two tables whose count is not zero; the details name the reported commands by
 * button, taking the names from the catalogue. report_deck_commands joins them: it asks with the
 * summary and builds the details on a yes.
 */
#include "ui/windows/main_window/command_report.h"

#include <array>
#include <cmath>
#include <optional>

#include "core/utils/alerts.h"
#include "model/catalogue/command_types.h"
#include "model/decks/record_lists.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/windows/main_window/deck_operations.h"

namespace ui::main_window {
namespace {

using model::CommandType;

// One row of a summary table; the order of the rows is the order of the printed lines.
struct ReportedType {
  const char* label;  // the report's own words, not the catalogue's
  CommandType type;
};

// Commands that delete, copy or run things, or reach the network or the keyboard.
constexpr std::array<ReportedType, 11> kCritical{{
    {"File Delete: ", CommandType::FileDelete},
    {"File Copy: ", CommandType::FileCopy},
    {"Buffer Load: ", CommandType::BufferLoad},
    {"Buffer Save: ", CommandType::BufferSave},
    {"Execute Program: ", CommandType::ExecuteProgram},
    {"Command Line: ", CommandType::CommandLine},
    {"HTTP Request: ", CommandType::HttpRequest},
    {"Send UDP Packet: ", CommandType::SendUdpPacket},
    {"Get Twitch connection Info: ", CommandType::GetTwitchConnectionInfo},
    {"Check Keyboard Button Status: ", CommandType::CheckKeyboardButtonStatus},
    {"Wait For Keyboard Button Status: ", CommandType::WaitForKeyboardButtonStatus},
}};

constexpr std::array<ReportedType, 10> kLesser{{
    {"Extension command: ", CommandType::SendToExtension},
    {"OBS Custom Packet: ", CommandType::ObsCustomPacket},
    {"Fetch OBS data: ", CommandType::SendObsRequest},
    {"Load Clipboard: ", CommandType::LoadClipboard},
    {"Open URL: ", CommandType::OpenUrl},
    {"Twitch: Send Chat Message: ", CommandType::TwitchSendChatMessage},
    {"YouTube: Send chat message: ", CommandType::YouTubeSendChatMessage},
    {"YouTube: Ban user: ", CommandType::YouTubeBanUser},
    {"YouTube: Unban user: ", CommandType::YouTubeUnbanUser},
    {"File Exists: ", CommandType::FileExists},
}};

// The highest type counted; the counter array has one more element, so index 2000 itself is valid.
constexpr int kLastCounted = 2000;

// The type of a command as a counter index: a whole number 0..2000 stored
// as a number. Anything else (a text, a fraction, a huge or negative
// number) names no type and is passed over.
std::optional<int> command_type_of(const rt::MapStore& maps, const rt::ListStore& lists, rt::Handle commands,
                                   std::size_t at) {
  if (!lists.is_map(commands, at)) return std::nullopt;
  const rt::Value cmd = maps.find(lists.get(commands, at).handle(), "cmd");
  if (!cmd.is_number()) return std::nullopt;
  const double id = cmd.real();
  // Written as !(id >= 0) so that NaN fails at once. The range is settled before the cast because
  // converting a double outside int's range is undefined. So 2000 passes, while 2001, -1 and 2.5
  // do not.
  if (!(id >= 0) || id > kLastCounted || std::floor(id) != id) return std::nullopt;
  return static_cast<int>(id);
}

bool is_reported(int type) {
  for (const ReportedType& row : kCritical)
    if (model::command_type_id(row.type) == type) return true;
  for (const ReportedType& row : kLesser)
    if (model::command_type_id(row.type) == type) return true;
  return false;
}

// Calls visit(button, release, commands) for both lists of every button.
template <typename Visit>
void each_command_list(rt::Runtime& runtime, rt::Handle deck, Visit visit) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle buttons = model::deck_button_list(maps, deck);
  for (std::size_t b = 0; buttons != rt::kNoHandle && b < lists.size(buttons); ++b) {
    if (!lists.is_map(buttons, b)) continue;
    const rt::Handle button = lists.get(buttons, b).handle();
    // Press before release, one right after the other: command_report_details opens a button's
    // block on the first call and closes it on the second.
    visit(button, false, model::button_command_list(maps, button, false));
    visit(button, true, model::button_command_list(maps, button, true));
  }
}

}  // namespace

std::string command_report_summary(rt::Runtime& runtime, rt::Handle deck) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  std::array<int, kLastCounted + 1> counts{};
  each_command_list(runtime, deck, [&](rt::Handle, bool, rt::Handle commands) {
    // Types outside both tables are counted as well; the rows below simply do not read them.
    for (std::size_t c = 0; commands != rt::kNoHandle && c < lists.size(commands); ++c)
      if (const std::optional<int> type = command_type_of(maps, lists, commands, c)) ++counts[*type];
  });
  auto rows = [&](const auto& table) {
    std::string text;
    for (const ReportedType& row : table) {
      // With three OpenUrl commands in the deck, the lesser table gives the line "Open URL: 3"; a
      // type that is not used gives no line.
      const int count = counts[model::command_type_id(row.type)];
      if (count > 0) text += row.label + std::to_string(count) + "\r";
    }
    return text;
  };
  return "Critical Commands Used\r______________\r\r" + rows(kCritical) +
         "\r\r\r\rLesser Critical Commands Used\r______________\r\r" + rows(kLesser);
}

std::string command_report_details(rt::Runtime& runtime, rt::Handle deck, rt::Handle command_list) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  auto catalogue_name = [&](int type) {
    // The type id is the position in the catalogue. Without a map there the name is empty, and the
    // command is still listed by its position.
    if (!lists.exists(command_list) || !lists.is_map(command_list, type)) return std::string();
    return maps.find(lists.get(command_list, type).handle(), "name").to_text();
  };
  std::string report;
  // The block and the found flag outlive a single visit, since a button's block is built over two.
  std::string block;
  bool found = false;
  each_command_list(runtime, deck, [&](rt::Handle button, bool release, rt::Handle commands) {
    if (!release) {
      found = false;
      block = std::string(63, '#') + "\nButton ID: " + maps.find(button, "button_id").to_text() + "\n\nCommands\n\n";
    } else {
      block += "\n\nRelease\n\n";
    }
    // Positions count every command of the list, reported or not.
    for (std::size_t c = 0; commands != rt::kNoHandle && c < lists.size(commands); ++c) {
      const std::optional<int> type = command_type_of(maps, lists, commands, c);
      if (!type || !is_reported(*type)) continue;
      block += std::to_string(c) + ": " + catalogue_name(*type) + "\r";
      found = true;
    }
    // Decided after the release list, so a button with a reported command in either list gets its
    // whole block, and one with none adds nothing.
    if (release && found) report += block;
  });
  return report;
}

bool report_deck_commands(DeckOperations& ops) {
  const std::ptrdiff_t s = selected_index(ops);
  if (s < 0) return false;
  rt::Runtime& runtime = ops.services.runtime;
  const rt::Handle deck = runtime.lists().get(ops.decks.main_json, s).handle();
  const std::string question = command_report_summary(runtime, deck) + "\r\rCopy a more detailed report?";
  // Declining still returns true, because the summary was shown.
  if (!ops.context.dialogs().show_question(question)) return true;
  const std::string report = command_report_details(runtime, deck, ops.decks.command_list);
  ops.services.alerts.scr_alert("Report has been copied to clipboard.");
  runtime.clipboard().set_text(report);
  return true;
}

}  // namespace ui::main_window
