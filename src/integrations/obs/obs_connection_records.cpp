/*
 * Keeps the list of OBS connection records in obs_connection_data: fills it from the file, changes
 * it in place and writes it back. Passwords are clear in memory and scrambled in the file, so
 * loading unscrambles them and obs_connection_file_text scrambles a copy. Until Save, open and
 * pending sockets are filed under the names from before the edits, which is why deleting a record
 * also needs its old name. check_obs_connections has to return None before save_obs_connections is
 * called, since saving repeats none of its checks. Records are found by list position, and
 * elements not marked as maps are skipped.
 */
#include "integrations/obs/obs_connection_records.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/core_state.h"
#include "core/hashing/scramble.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "integrations/integrations.h"
#include "model/connections/obs_connection_keys.h"
#include "model/decks/deck_records.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {
namespace obs_records {

namespace keys = model::obs_connection_keys;

// Connects of the window's Save come 2 s after it closed, 1 s apart.
constexpr double kFirstAutoConnectMs = 2000;
constexpr double kAutoConnectStepMs = 1000;

// The stored list, or kNoHandle when the file is missing or holds none:
// an object with a list under "default", or a bare list.
rt::Handle read_stored_list(const ObsServices& s) {
  rt::Runtime& runtime = s.runtime;
  if (!runtime.files().file_exists(kObsConnectionsFile)) return rt::kNoHandle;
  std::string error;
  rt::Handle root = rt::kNoHandle;
  // Where the text opens, and whether it opens as an object or a list:
  // anything else would decode as a plain text under "default".
  const auto opening = [](std::string_view text) {
    // Skips a UTF-8 byte order mark, then blanks. The position is npos when there is nothing but
    // blanks.
    const std::size_t first = text.find_first_not_of(" \t\r\n", text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    return std::pair{first, first != std::string_view::npos && (text[first] == '{' || text[first] == '[')};
  };
  // A file that plainly holds neither is told from its beginning, not read
  // whole: a damaged file may be as large as the disk allows.
  const std::optional<std::string> start = runtime.files().read_start(kObsConnectionsFile, rt::kFileStartBytes);
  // True here means the beginning already shows text that is neither an object nor a list, so the
  // whole file is not read. A beginning of blanks alone decides nothing and leads to the full read
  // below.
  bool read = start && opening(*start).first != std::string::npos && !opening(*start).second;
  if (!read) {
    const std::optional<std::string> text = runtime.files().read_file(kObsConnectionsFile, &error);
    read = text.has_value();
    if (text) {
      const auto [first, opens] = opening(*text);
      const std::size_t last = text->find_last_not_of(" \t\r\n");
      // Cuts the mark and the blanks at both ends off before decoding. For a mark followed by
      // "[1]" and a newline, first is 3 and last is 5, so 3 bytes are decoded.
      if (opens) root = rt::json::decode(runtime, std::string_view(*text).substr(first, last + 1 - first));
    }
  }  // a damaged file may be large: it is let go before it is copied
  // Reached by a failed read, by text that opens as neither form and by text that does not decode.
  // `read` tells them apart for the alert: true means the content was wrong, false that the file
  // could not be read, and only then does `error` have something to say.
  if (root == rt::kNoHandle) {
    // The next Save writes the connections over it: a hand edit with one
    // typo is kept first (it holds passwords).
    std::string not_kept;
    const std::optional<std::string> copy = runtime.files().keep_damaged(kObsConnectionsFile, true, &not_kept);
    if (!copy) s.core.dev_log.log("no copy of the unreadable OBS connections is kept", not_kept);
    if (copy)
      s.alerts.scr_alert(read ? core::src_lan_message(s.core, "OBS", "fileNotConnectionsKept", kObsConnectionsFile, *copy)
                              : core::src_lan_message(s.core, "OBS", "fileUnreadableKept", kObsConnectionsFile, error, *copy));
    else
      s.alerts.scr_alert(read ? core::src_lan_message(s.core, "OBS", "fileNotConnections", kObsConnectionsFile)
                              : core::src_lan_message(s.core, "OBS", "fileUnreadable", kObsConnectionsFile, error));
    return rt::kNoHandle;
  }
  rt::MapStore& maps = runtime.maps();
  rt::Handle list = rt::kNoHandle;
  // The list is taken out of the root first, so that destroying the root does not free it too. A
  // root without a list under "default" gives kNoHandle, which the loader treats as no stored
  // connections.
  if (maps.is_list(root, "default")) list = maps.take(root, "default");
  maps.destroy(root);
  return list;
}

// The reader takes true and false for 1 and 0; the check boxes' keys are
// flags again, so that a record is written back as it was read.
void flags_as_booleans(rt::MapStore& maps, rt::Handle record) {
  // Only numbers are converted, 1 to true and 0 to false; a missing key stays missing. The renamed
  // key is not among these, so it keeps the number it was read as.
  for (const char* key : {keys::auto_connect, keys::nonblocking, keys::get_source_data})
    if (maps.has(record, key) && maps.find(record, key).is_number())
      maps.set(record, key, maps.find(record, key).truthy());
}

// The record's password, or an empty text when it is missing or not a string, so that
// scr_hide_password is handed a string whatever the file held.
std::string password_text(const rt::MapStore& maps, rt::Handle record) {
  const rt::Value password = maps.find(record, keys::password);
  return password.is_string() ? password.string() : std::string();
}

// Puts "Main" at the front of obs_connection_data, which must already exist. Its status is set to
// not connected only when make_obs_connection_status returns one.
void make_default_connection(const ObsServices& s) {
  rt::Runtime& runtime = s.runtime;
  if (const rt::Handle status = net::make_obs_connection_status(runtime, s.global_variable, kMainObsConnection);
      status != rt::kNoHandle)
    runtime.maps().set(status, "connected", false);
  const rt::Handle main = rt::json::decode(runtime, kDefaultObsConnectionJson);
  flags_as_booleans(runtime.maps(), main);
  runtime.lists().insert(s.state.obs_connection_data, 0, static_cast<double>(main));
  // The list holds the handle as a plain number until it is marked. Without the mark, record_at
  // would not recognise the element as a record.
  runtime.lists().mark_map(s.state.obs_connection_data, 0);
}

// A port as Save compares it: a number, or the number a text begins with.
std::optional<double> port_number(const rt::Value& port) {
  if (port.is_number()) return port.real();
  if (!port.is_string()) return std::nullopt;
  const std::string& text = port.string();
  std::size_t end = text.find_first_not_of(" \t");
  if (end == std::string::npos) return std::nullopt;
  // Takes an optional sign and then digits and points: " 4444x" gives 4444, while "x4444" or a
  // lone "+" gives none.
  const std::size_t start = end;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  const std::size_t digits = end;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
  if (end == digits) return std::nullopt;
  // stod throws on what the scan lets through but is no number, such as a lone ".", and on a value
  // out of range. Both count as no port.
  try {
    return std::stod(text.substr(start, end - start));
  } catch (...) {
    return std::nullopt;
  }
}

// The record at a list position, or kNoHandle when the list is missing, the index is past its end
// or the element is not marked as a map. Callers test for kNoHandle before they touch the record.
rt::Handle record_at(const ObsServices& s, std::size_t index) {
  const rt::ListStore& lists = s.runtime.lists();
  const auto at = static_cast<std::ptrdiff_t>(index);
  if (!lists.exists(s.state.obs_connection_data) || index >= lists.size(s.state.obs_connection_data) ||
      !lists.is_map(s.state.obs_connection_data, at))
    return rt::kNoHandle;
  return lists.get(s.state.obs_connection_data, at).handle();
}

}  // namespace obs_records

void load_obs_connection_data(const ObsServices& s) {
  namespace keys = obs_records::keys;
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  // Handles to records of the old list must not be used after this.
  if (lists.exists(s.state.obs_connection_data)) lists.destroy(s.state.obs_connection_data);
  rt::Handle list = obs_records::read_stored_list(s);
  if (list == rt::kNoHandle) list = lists.create();
  // Stored before the loop because make_default_connection inserts into the list through the
  // state, not through the local handle.
  s.state.obs_connection_data = list;
  // The index moves on only past a kept record. Removing position 0 of three brings the former
  // position 1 to 0, and that one is checked next.
  for (std::size_t i = 0; i < lists.size(list);) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    // Every reader takes an element for a record: what is none goes.
    if (!lists.is_map(list, at) ||
        !net::accept_obs_connection_name(s.core, s.alerts, maps.find(lists.get(list, at).handle(), keys::name))) {
      lists.remove(list, at);
      continue;
    }
    const rt::Handle record = lists.get(list, at).handle();
    // The last argument picks the direction: false turns the stored form into clear text, true
    // scrambles it for the file.
    maps.set(record, keys::password,
             core::scr_hide_password(runtime.buffers(), obs_records::password_text(maps, record), false));
    obs_records::flags_as_booleans(maps, record);
    ++i;
  }
  // Counted after the filtering, so a file whose elements were all refused also ends with "Main"
  // alone.
  if (lists.size(list) == 0) obs_records::make_default_connection(s);
}

std::string obs_connection_file_text(rt::Runtime& runtime, rt::Handle list) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle document = maps.create();
  // A deep copy, because the loop below overwrites passwords and the live records must keep theirs
  // clear. A missing list is written as an empty one.
  const rt::Handle copy = lists.exists(list) ? lists.deep_copy(list) : lists.create();
  maps.set_list(document, "default", copy);
  for (std::size_t i = 0; i < lists.size(copy); ++i) {
    if (!lists.is_map(copy, static_cast<std::ptrdiff_t>(i))) continue;
    const rt::Handle record = lists.get(copy, static_cast<std::ptrdiff_t>(i)).handle();
    maps.set(record, obs_records::keys::password,
             core::scr_hide_password(runtime.buffers(), obs_records::password_text(maps, record), true));
  }
  std::string text = rt::json::encode_map(runtime, document);
  // The copy belongs to the document since set_list, so this frees both. The text has to be
  // encoded before it.
  maps.destroy(document);
  return text;
}

// Looks the name up in the two socket maps, open connections first, so a name in both counts as
// Live.
ObsLink obs_link(const ObsServices& s, const rt::Value& name) {
  const rt::MapStore& maps = s.runtime.maps();
  // A value that is neither text nor number cannot name a connection. The old name of a record
  // added since the window opened ends here as Idle.
  if (!name.is_string() && !name.is_number()) return ObsLink::Idle;
  if (maps.exists(s.state.obs_connection_list) && maps.has(s.state.obs_connection_list, name)) return ObsLink::Live;
  if (maps.exists(s.waiting_connection) && maps.has(s.waiting_connection, name)) return ObsLink::Pending;
  return ObsLink::Idle;
}

rt::Handle add_obs_connection(const ObsServices& s) {
  namespace keys = obs_records::keys;
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(s.state.obs_connection_data)) s.state.obs_connection_data = lists.create();
  // The size before adding serves as both the number in the name and the new position: with three
  // records the new one is "obs3" at position 3. Whether that name is already taken is checked
  // only at Save.
  const std::size_t index = lists.size(s.state.obs_connection_data);
  const rt::Handle record = maps.create();
  maps.set(record, keys::name, "obs" + std::to_string(index));
  maps.set(record, keys::protocol_type, "Auto");
  maps.set(record, keys::unique_id, model::deck_unique_id(s.core.date_time.current_fields(), runtime.random()));
  maps.set(record, keys::renamed, false);
  maps.set(record, keys::ip, "127.0.0.1");
  maps.set(record, keys::port, kObsPortV4);
  maps.set(record, keys::password, "");
  maps.set(record, keys::auto_connect, false);
  maps.set(record, keys::nonblocking, false);
  maps.set(record, keys::get_source_data, false);
  lists.add(s.state.obs_connection_data, static_cast<double>(record));
  // Needed for the same reason as in make_default_connection: an unmarked handle is just a number
  // to every reader of the list.
  lists.mark_map(s.state.obs_connection_data, static_cast<std::ptrdiff_t>(index));
  return record;
}

// Later records move down one position after a deletion. save_obs_connections pairs old names with
// records by position, so the caller's list of old names has to lose the same entry.
bool delete_obs_connection(const ObsServices& s, std::size_t index, const rt::Value& old_name) {
  const rt::Handle record = obs_records::record_at(s, index);
  if (record == rt::kNoHandle) return false;
  // Tests the name the record has now, while the link below is looked up by the old name, under
  // which its socket is still filed.
  if (s.runtime.maps().find(record, obs_records::keys::name) == rt::Value(kMainObsConnection)) return false;
  if (obs_link(s, old_name) != ObsLink::Idle) return false;
  s.runtime.lists().remove(s.state.obs_connection_data, static_cast<std::ptrdiff_t>(index));
  return true;
}

// Codes 0 and 1 also overwrite the port with the protocol's usual one. Detection leaves the port
// as it is, and any other code changes nothing.
void choose_obs_protocol(const ObsServices& s, rt::Handle record, double code) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(record)) return;
  if (code == 0) {
    maps.set(record, obs_records::keys::protocol_type, "OBSws5");
    maps.set(record, obs_records::keys::port, kObsPortV5);
  } else if (code == 1) {
    maps.set(record, obs_records::keys::protocol_type, "OBSws4");
    maps.set(record, obs_records::keys::port, kObsPortV4);
  } else if (code == 2) {
    maps.set(record, obs_records::keys::protocol_type, "Auto");
  }
}

void disconnect_obs(const ObsServices& s, const rt::Value& name) {
  const rt::MapStore& maps = s.runtime.maps();
  // A pending connect is not ended here: its socket is not yet in obs_connection_list.
  if (obs_link(s, name) != ObsLink::Live) return;
  const rt::Value socket = maps.find(s.state.obs_connection_list, name);
  if (socket.is_number()) s.connections.scr_close_socket(socket.real(), true);
}

ObsSaveRefusal check_obs_connections(const ObsServices& s, double tuvimpanel_port) {
  namespace keys = obs_records::keys;
  const rt::MapStore& maps = s.runtime.maps();
  const rt::ListStore& lists = s.runtime.lists();
  const std::size_t count = lists.exists(s.state.obs_connection_data) ? lists.size(s.state.obs_connection_data) : 0;
  // The ports of all records are checked before any name, so a port clash in the last record is
  // reported ahead of a repeated name in the first two.
  for (std::size_t i = 0; i < count; ++i) {
    const rt::Handle record = obs_records::record_at(s, i);
    if (record == rt::kNoHandle) continue;
    const std::optional<double> port = obs_records::port_number(maps.find(record, keys::port));
    // Compared with a small tolerance, as both are doubles. A port that holds no number is not
    // refused by this check.
    if (port && std::abs(*port - tuvimpanel_port) <= 0.00001) {
      s.runtime.dialogs().show_message_async(core::src_lan_message(s.core, "OBS", "DRUVOPort"),
                                             rt::Side::Program);
      return ObsSaveRefusal::AppServerPort;
    }
  }
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < count; ++i) {
    const rt::Handle record = obs_records::record_at(s, i);
    if (record == rt::kNoHandle) continue;
    const rt::Value name = maps.find(record, keys::name);
    const std::string text = name.to_text();
    // Names are compared by their text. An empty name is refused the first time it is met, so two
    // empty names are reported as EmptyName, not as repeated.
    if (!seen.insert(text).second) {
      s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "uniqueName"));
      return ObsSaveRefusal::RepeatedName;
    }
    if (text.empty()) {
      s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "emptyName"));
      return ObsSaveRefusal::EmptyName;
    }
    // Its status would take the place of one of the program's variables.
    if (!net::accept_obs_connection_name(s.core, s.alerts, name)) return ObsSaveRefusal::ProgramGlobalName;
  }
  return ObsSaveRefusal::None;
}

bool save_obs_connections(const ObsServices& s, const std::vector<rt::Value>& old_names) {
  namespace keys = obs_records::keys;
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  // This map runs both ways, name to socket and socket to name, so a rename has to replace two
  // entries.
  const rt::Handle open = s.state.obs_connection_list;
  const std::size_t count = lists.exists(s.state.obs_connection_data) ? lists.size(s.state.obs_connection_data) : 0;

  for (std::size_t i = 0; i < count; ++i) {
    const rt::Handle record = obs_records::record_at(s, i);
    if (record == rt::kNoHandle) continue;
    const rt::Value name = maps.find(record, keys::name);
    // An added record's old name is no name: nothing was open under it.
    if (i < old_names.size() && obs_link(s, old_names[i]) == ObsLink::Live) {
      // The socket is read before its entries go. With "obs1" open on socket 7 and renamed "Cam",
      // the entries 7 and "obs1" are removed, then "Cam" leads to 7 and 7 to "Cam". Had "obs1"
      // stayed, obs_link would go on reporting it as Live.
      const rt::Value socket = maps.find(open, old_names[i]);
      maps.remove(open, socket);
      maps.remove(open, old_names[i]);
      maps.set(open, name, socket);
      maps.set(open, socket, name);
    }
    maps.set(record, keys::renamed, true);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const rt::Handle record = obs_records::record_at(s, i);
    if (record == rt::kNoHandle) continue;
    const rt::Value name = maps.find(record, keys::name);
    // A name that already has an entry keeps it, so the status of a connected one is not reset.
    if (maps.exists(s.global_variable) && !maps.has(s.global_variable, name)) {
      const rt::Handle status = maps.create();
      maps.set(status, "connected", false);
      maps.set_map(s.global_variable, name, status);
    }
  }

  const std::string text = obs_connection_file_text(runtime, s.state.obs_connection_data);
  std::string error;
  // The directory is created when missing, and the write is tried only once it exists. `error`
  // comes from whichever step failed.
  const bool saved = (runtime.files().directory_exists("json") || runtime.files().directory_create("json", &error)) &&
                     runtime.files().write_private_file(kObsConnectionsFile, text, &error);
  // A failed write does not stop the rest: the edits stay in the live list and the automatic
  // connects are still scheduled.
  if (!saved) {
    s.core.dev_log.log("the OBS connections could not be saved", error);
    s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "saveFailed", error));
  }

  // Read once, so that all the connects below are spaced from the same moment.
  const double now = static_cast<double>(s.timers.current_time());
  for (std::size_t i = 0; i < count; ++i) {
    const rt::Handle record = obs_records::record_at(s, i);
    if (record == rt::kNoHandle || !maps.find(record, keys::auto_connect).truthy()) continue;
    const rt::Value name = maps.find(record, keys::name);
    // Looked up by the new name, which works because the first loop has already moved the open
    // sockets to it.
    if (obs_link(s, name) != ObsLink::Idle) continue;
    // The delay follows the list position, not the count of connects: position 0 is due after 2000
    // ms and position 3 after 5000 ms, even if those between are skipped.
    s.timers.scr_add_priority_queue(
        core::TimerAction::ConnectObs,
        now + obs_records::kFirstAutoConnectMs + obs_records::kAutoConnectStepMs * static_cast<double>(i), name);
  }
  return saved;
}

}  // namespace integrations::obs
