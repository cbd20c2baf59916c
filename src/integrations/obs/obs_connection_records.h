// The OBS connections the user sets up, as records: reading them from
// json/obsinfo.json, the defaults of a new one, the rules for deleting one,
// the checks and the steps of saving them. The OBS connections window edits
// the live list through these; start-up reads the file through them too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

class ObsConnector;

inline constexpr const char* kObsConnectionsFile = "json/obsinfo.json";
// The one connection a program without stored connections has.
inline constexpr const char* kMainObsConnection = "Main";
inline constexpr const char* kDefaultObsConnectionJson =
    R"({ "password": "", "port": 4444.0, "get_source_data": true, "protocol_type": "OBSws4", "last_connect": 2.0, )"
    R"("unique_id": "20211019102434779571663", "ip": "127.0.0.1", "auto_connect": false, "nonblocking": true, )"
    R"("renamed": 1.0, "name": "Main" })";

// The ports that choosing a protocol sets.
inline constexpr double kObsPortV5 = 4455;
inline constexpr double kObsPortV4 = 4444;

// Fills obs_connection_data from the file, every password in clear: the
// stored records (those that are no records, and those named like one of
// the program's global variables, are left out, the latter with an alert),
// or the default connection "Main" alone, whose status then reads not
// connected, when none are stored or the file does not read. Start-up and
// a window closed without saving; the statuses of stored records stay.
void load_obs_connection_data(const ObsServices& s);

// The bytes written for a list of records: its copy under "default", each
// password scrambled. The records keep their clear passwords.
std::string obs_connection_file_text(rt::Runtime& runtime, rt::Handle list);

// How a connection stands, by the name it had when the window opened: a
// connect still on its way counts as live.
enum class ObsLink { Idle, Pending, Live };
ObsLink obs_link(const ObsServices& s, const rt::Value& name);

// Appends a connection as the add row makes it: named "obs" and its place,
// protocol detected, not connecting by itself, its name open to editing.
rt::Handle add_obs_connection(const ObsServices& s);

// Deletes the record at `index`, unless it is named "Main" or its
// connection (by `old_name`, the name it had when the window opened) is
// live or on its way. True when it went.
bool delete_obs_connection(const ObsServices& s, std::size_t index, const rt::Value& old_name);

// The protocol menu's codes: 0 protocol 5, 1 protocol 4, 2 detection.
void choose_obs_protocol(const ObsServices& s, rt::Handle record, double code);

// Ends the connection open under the name, asked by the user (no
// reconnect); nothing when none is open.
void disconnect_obs(const ObsServices& s, const rt::Value& name);

// Why Save is refused, in the order the checks run.
enum class ObsSaveRefusal { None, AppServerPort, RepeatedName, EmptyName, ProgramGlobalName };
// Save's checks over the whole list: a port equal to the app server's (a
// message dialog), then each name in list order (a toast): one seen before,
// an empty one, one the program keeps as a global variable.
ObsSaveRefusal check_obs_connections(const ObsServices& s, double tuvimpanel_port);

// Keeps the edits of a window closed with Save. `old_names` holds, for each
// record in list order, the name it had when the window opened (a name no
// connection bears for one added since). Open sockets follow their records'
// names, every record is marked saved, each name gets its status, the file
// is written (false, with an alert, when it could not be), and the
// connections that connect by themselves and are not open or on their way
// are due to connect 2 s after this and 1 s apart by list position.
bool save_obs_connections(const ObsServices& s, const std::vector<rt::Value>& old_names);

}  // namespace integrations::obs
