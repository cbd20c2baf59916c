// The keys of an OBS connection record (one map of obs_connection_data, as
// kept in json/obsinfo.json), named once so a typo fails to build. The
// values are the stored names: never change one.
#pragma once

namespace model::obs_connection_keys {

inline constexpr const char* name = "name";
inline constexpr const char* unique_id = "unique_id";
inline constexpr const char* ip = "ip";
inline constexpr const char* port = "port";
inline constexpr const char* password = "password";  // scrambled at rest, clear while loaded
inline constexpr const char* protocol_type = "protocol_type";
inline constexpr const char* auto_connect = "auto_connect";
inline constexpr const char* last_connect = "last_connect";  // the back-off factor
inline constexpr const char* get_source_data = "get_source_data";
inline constexpr const char* nonblocking = "nonblocking";
inline constexpr const char* renamed = "renamed";

}  // namespace model::obs_connection_keys
