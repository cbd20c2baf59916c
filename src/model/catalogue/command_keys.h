// The keys of a command record (one map of a button's command_list or
// release_list), named once so a typo fails to build. The values are the
// stored names: never change one.
#pragma once

namespace model::command_keys {

inline constexpr const char* cmd = "cmd";  // the command type id
inline constexpr const char* pos = "pos";
inline constexpr const char* ms = "ms";
inline constexpr const char* obsid = "obsid";  // the OBS connection's name
inline constexpr const char* vis = "vis";
inline constexpr const char* sel = "sel";
inline constexpr const char* dis = "dis";
inline constexpr const char* xpan = "xpan";
// A command sent to an app client's extension: the client and its command.
inline constexpr const char* ext = "ext";
inline constexpr const char* extcmd = "extcmd";

// The parameter slots; the catalogue says which slots a command type uses.
inline constexpr const char* b0 = "b0";
inline constexpr const char* b1 = "b1";
inline constexpr const char* b2 = "b2";
inline constexpr const char* b3 = "b3";
inline constexpr const char* b4 = "b4";
inline constexpr const char* b5 = "b5";
inline constexpr const char* b6 = "b6";
inline constexpr const char* b7 = "b7";
inline constexpr const char* b8 = "b8";
inline constexpr const char* b9 = "b9";
inline constexpr const char* b10 = "b10";
inline constexpr const char* b11 = "b11";
inline constexpr const char* b12 = "b12";
inline constexpr const char* b13 = "b13";
inline constexpr const char* b14 = "b14";
inline constexpr const char* b15 = "b15";
inline constexpr const char* b16 = "b16";
inline constexpr const char* b17 = "b17";
inline constexpr const char* b18 = "b18";
inline constexpr const char* b19 = "b19";
inline constexpr const char* b20 = "b20";
inline constexpr const char* b21 = "b21";
inline constexpr const char* b22 = "b22";
inline constexpr const char* b23 = "b23";
inline constexpr const char* b24 = "b24";
inline constexpr const char* b25 = "b25";
inline constexpr const char* b26 = "b26";
inline constexpr const char* b27 = "b27";
inline constexpr const char* b28 = "b28";
inline constexpr const char* b29 = "b29";
inline constexpr const char* b30 = "b30";
inline constexpr const char* b31 = "b31";
inline constexpr const char* b32 = "b32";
inline constexpr const char* b33 = "b33";
inline constexpr const char* b34 = "b34";
inline constexpr const char* b35 = "b35";
inline constexpr const char* b36 = "b36";
inline constexpr const char* b37 = "b37";
inline constexpr const char* b38 = "b38";
inline constexpr const char* b39 = "b39";
inline constexpr const char* b40 = "b40";
inline constexpr const char* b41 = "b41";
inline constexpr const char* b42 = "b42";
inline constexpr const char* b43 = "b43";
inline constexpr const char* b44 = "b44";
inline constexpr const char* b45 = "b45";
inline constexpr const char* b46 = "b46";
inline constexpr const char* b47 = "b47";
inline constexpr const char* b48 = "b48";
inline constexpr const char* b49 = "b49";
inline constexpr const char* b50 = "b50";
inline constexpr const char* b51 = "b51";
inline constexpr const char* b52 = "b52";
inline constexpr const char* b53 = "b53";
inline constexpr const char* b54 = "b54";
inline constexpr const char* b55 = "b55";
inline constexpr const char* b56 = "b56";
inline constexpr const char* b57 = "b57";
inline constexpr const char* b58 = "b58";
inline constexpr const char* b59 = "b59";
inline constexpr const char* v0 = "v0";
inline constexpr const char* v1 = "v1";
inline constexpr const char* v2 = "v2";
inline constexpr const char* v3 = "v3";
inline constexpr const char* v4 = "v4";
inline constexpr const char* v5 = "v5";
inline constexpr const char* v6 = "v6";
inline constexpr const char* v7 = "v7";
inline constexpr const char* v8 = "v8";
inline constexpr const char* v9 = "v9";
inline constexpr const char* v10 = "v10";
inline constexpr const char* v11 = "v11";
inline constexpr const char* v12 = "v12";
inline constexpr const char* v13 = "v13";
inline constexpr const char* v14 = "v14";
inline constexpr const char* v15 = "v15";
inline constexpr const char* v16 = "v16";
inline constexpr const char* v17 = "v17";
inline constexpr const char* v18 = "v18";
inline constexpr const char* v19 = "v19";
inline constexpr const char* v20 = "v20";
inline constexpr const char* v21 = "v21";
inline constexpr const char* v22 = "v22";

}  // namespace model::command_keys
