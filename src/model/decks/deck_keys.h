// The keys of a deck record (one map of main_json), named once so a typo
// fails to build. The values are the stored names: never change one.
#pragma once

namespace model::deck_keys {

inline constexpr const char* deck_name = "deck_name";
inline constexpr const char* unique_id = "unique_id";
inline constexpr const char* kv_version = "kv_version";
inline constexpr const char* on = "on";
inline constexpr const char* background_color = "background_color";
inline constexpr const char* background_image = "background_image";
inline constexpr const char* stretch = "stretch";
inline constexpr const char* grid_x = "grid_x";
inline constexpr const char* grid_y = "grid_y";
inline constexpr const char* snap_grid = "snap_grid";
inline constexpr const char* adaptive_resizing = "adaptive_resizing";
inline constexpr const char* button_list = "button_list";
// A protected deck: the flag, the hash of its key, and the scrambled form
// cached for saving (never written to the store file with it).
inline constexpr const char* encrypted = "encrypted";
inline constexpr const char* encryption_key = "encryption_key";
inline constexpr const char* current_encryption = "current_encryption";

}  // namespace model::deck_keys
