/*
 * Builds the two name tables for keys out of constant data. Codes whose names can be computed come
 * from four runs by way of run_name, the others from hand-written arrays. scr_keyboard_list first
 * fills a map from code to name, then turns kCategories into a nested list of names and codes in
 * display order. The two tables share the runs but not the arrays, so a name changed in
 * kShownNames does not change in the menu, nor the other way round.
 */
#include "engine/input/key_names.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

// Read in both directions: the map of shown names is keyed by the code, while the menu lists the
// name and then the code.
struct NamedKey {
  std::string_view name;
  int code;
};

// Runs of codes whose names follow from the code.
enum class Run { Digits, Letters, Numpad, Function };
// Both ends belong to the run, which is why loops over it test with <=: 48 to 57 gives ten keys.
struct CodeRun {
  Run run;
  int first, last;
};
// The four ranges hold 10, 26, 10 and 32 codes, 78 together. With the 97 entries of kShownNames,
// none of which falls inside a range, that makes the 175 codes of the map.
constexpr CodeRun kDigits{Run::Digits, 48, 57};
constexpr CodeRun kLetters{Run::Letters, 65, 90};
constexpr CodeRun kNumpad{Run::Numpad, 96, 105};
// The last code, 143, gives "F32".
constexpr CodeRun kFunction{Run::Function, 112, 143};

// The code must lie inside the given run; nothing here checks it, and a code from elsewhere would
// get a meaningless name. Code 98 as Numpad gives 98 - 96, so "Numpad 2"; code 123 as Function
// gives 123 - 111, so "F12".
std::string run_name(Run run, int code) {
  switch (run) {
    case Run::Digits:
      return std::string(1, static_cast<char>('0' + code - 48));
    case Run::Letters:
      // Codes 65 to 90 equal the ASCII capitals, so the code is itself the character: 65 is "A".
      return std::string(1, static_cast<char>(code));
    case Run::Numpad:
      return "Numpad " + std::to_string(code - 96);
    case Run::Function:
      return "F" + std::to_string(code - 111);
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return {};
}

// The names stored keys are shown under, beside the runs above. Several
// differ from the menu's names below; both are kept as users know them.
constexpr std::array<NamedKey, 97> kShownNames = {{
    {"", 0},
    {"Backspace", 8},
    {"Tab", 9},
    {"Middle Key", 12},
    {"Enter", 13},
    {"Shift", 16},
    {"Ctrl", 17},
    {"Alt", 18},
    {"Pause", 19},
    {"Caps Lock", 20},
    {"Hangul", 21},
    {"Hanja", 25},
    {"Escape", 27},
    {"Henkan", 28},
    {"Muenkan", 29},
    {"Space", 32},
    {"Page up", 33},
    {"Page down", 34},
    {"End", 35},
    {"Home", 36},
    {"Left", 37},
    {"Up", 38},
    {"Right", 39},
    {"Down", 40},
    {"Select", 41},
    {"Print", 42},
    {"Execute", 43},
    {"Print Screen", 44},
    {"Insert", 45},
    {"Delete", 46},
    {"Help", 47},
    {"Key 0x3A", 58},
    {"Key 0x3B", 59},
    {"Key 0x3C", 60},
    {"Key 0x3D", 61},
    {"Key 0x3F", 63},
    {"Key 0x40", 64},
    {"Left Window key", 91},
    {"Right Window key", 92},
    {"Select key", 93},
    {"Sleep", 95},
    {"Numpad *", 106},
    {"Numpad +", 107},
    {"Seperator", 108},
    {"Numpad -", 109},
    {"Numpad .", 110},
    {"Numpad /", 111},
    {"Num Lock", 144},
    {"Scroll Lock", 145},
    {"Airplane mode", 151},
    {"LCtrl", 162},
    {"RCtrl", 163},
    {"Alt", 164},
    {"AltCar", 165},
    {"Backward", 166},
    {"Forward", 167},
    {"Refresh", 168},
    {"Stop", 169},
    {"Search Window", 170},
    {"Bookmarks", 171},
    {"Home key", 172},
    {"Mute/Unmute Sound", 173},
    {"Decrease Volume", 174},
    {"Increase Volume", 175},
    {"Next Track", 176},
    {"Previous Track", 177},
    {"Stop Track", 178},
    {"Play/Pause Track", 179},
    {"E-mail", 180},
    {"Media Select", 181},
    {"My Computer", 182},
    {"Calculator", 183},
    {";", 186},
    {"=", 187},
    {",", 188},
    {"-", 189},
    {".", 190},
    // 191 is the slash key and 220 the backslash key, as the key codes mean them.
    {"/", 191},
    {"`", 192},
    {"Key 0xC1", 193},
    {"Key 0xC2", 194},
    {"(", 219},
    {"\\", 220},
    {")", 221},
    {"/", 222},
    {"Ctrl Right", 223},
    {"Key 0xE0", 224},
    {"OEM AX", 225},
    {"ICO CLEAR", 230},
    {"Packet", 231},
    {"OEM Reset", 233},
    {"OEM Jump", 234},
    {"OEM PA1", 235},
    {"OEM ATTN", 240},
    {"OEM Copy", 242},
    {"OEM Auto", 243},
    {"OEM ENLW", 244},
}};

// ---- The menu, in display order ----

constexpr NamedKey kNumpadRest[] = {{"Numpad /", 111}, {"Numpad *", 106}, {"Numpad -", 109},
                                    {"Numpad +", 107}, {"Numpad .", 110}, {"Num Lock", 144}};
// An entry's place in these arrays is its place in the menu. Reordering them changes what the user
// sees, but not stored keys, which are bare codes.
constexpr NamedKey kSymbol[] = {{"`", 192}, {"-", 189}, {"=", 187}, {"[", 219}, {"]", 221}, {"/", 191},
                                {";", 186}, {"'", 222}, {",", 188}, {".", 190}, {"\\", 220}};
constexpr NamedKey kEditing[] = {{"Tab", 9},        {"Space bar", 32}, {"Enter", 13},
                                 {"Backspace", 8},  {"Delete", 46},    {"Insert", 45}};
// The general Ctrl and Alt (17 and 18) are listed apart from their left and right forms (162 to
// 165), so each can be picked by itself.
constexpr NamedKey kModifier[] = {{"Shift", 16},      {"Ctrl", 17},          {"Alt", 18},          {"Left Ctrl", 162},
                                  {"Right Ctrl", 163}, {"Left Alt", 164},    {"Right Alt", 165},   {"Caps Lock", 20},
                                  {"Print Screen", 44}, {"Scroll Lock", 145}, {"Pause", 19}};
constexpr NamedKey kNavigation[] = {{"Left arrow", 37},   {"Up arrow", 38},      {"Right arrow", 39}, {"Down arrow", 40},
                                    {"Escape", 27},       {"Home", 36},          {"End", 35},         {"Page up", 33},
                                    {"Page down", 34},    {"Left Windows", 91},  {"Right Windows", 92},
                                    {"Middle key", 12},   {"Menu", 93}};
constexpr NamedKey kAudio[] = {{"Mute/Unmute", 173},    {"Volume down", 174},      {"Volume up", 175},
                               {"Next track", 176},     {"Previous track", 177},   {"Stop track", 178},
                               {"Play/Pause track", 179}, {"Select media", 181}};
constexpr NamedKey kBrowser[] = {{"Backward", 166}, {"Forward", 167},   {"Refresh", 168},     {"Stop", 169},
                                 {"Search", 170},   {"Bookmarks", 171}, {"Browser Home", 172}};
constexpr NamedKey kLanguage[] = {{"Hangul", 21}, {"Hanja", 25}, {"Henkan", 28}, {"Muhenkan", 29}};
constexpr NamedKey kOther[] = {{"Select", 41},        {"Print", 42},       {"Execute", 43},       {"Help", 47},
                               {"Sleep", 95},         {"Separator", 108},  {"Airplane mode", 151}, {"E-mail", 180},
                               {"My Computer", 182},  {"Calculator", 183}, {"ICO CLEAR", 230},     {"Packet", 231}};
constexpr NamedKey kOem[] = {{"OEM Ctrl", 223}, {"OEM AX", 225},   {"OEM Reset", 233}, {"OEM Jump", 234}, {"OEM PA1", 235},
                             {"OEM ATTN", 240}, {"OEM Copy", 242}, {"OEM Auto", 243},  {"OEM ENLW", 244}};
// "0x5E" stands on 219, not 94: users have picked it there.
constexpr NamedKey kUndefined[] = {{"0x3A", 58}, {"0x3B", 59},  {"0x3C", 60},  {"0x3D", 61},  {"0x3F", 63},
                                   {"0x40", 64}, {"0xC1", 193}, {"0xC2", 194}, {"0x5E", 219}, {"0xE0", 224}};

// One top-level entry of the menu. It owns nothing and only points at the constants above, so
// whatever it names must live as long as the program does.
struct Category {
  std::string_view name;
  const CodeRun* run;  // listed first, when there is one
  // Empty for a category made of a run alone, such as Letter. Numpad has both, so its ten digits
  // come before "Numpad /".
  std::span<const NamedKey> keys;
};
// The index here decides the position in the outer list. The array size has to follow the number
// of entries: a larger one would add blank categories at the end of the menu.
const std::array<Category, 14> kCategories = {{
    {"Function", &kFunction, {}},
    {"Numpad", &kNumpad, kNumpadRest},
    {"Number", &kDigits, {}},
    {"Letter", &kLetters, {}},
    {"Symbol", nullptr, kSymbol},
    {"Editing", nullptr, kEditing},
    {"Modifier", nullptr, kModifier},
    {"Navigation", nullptr, kNavigation},
    {"Audio", nullptr, kAudio},
    {"Browser", nullptr, kBrowser},
    {"Language", nullptr, kLanguage},
    {"Other", nullptr, kOther},
    {"OEM", nullptr, kOem},
    {"Undefined", nullptr, kUndefined},
}};

}  // namespace

// Overwrites both handles without looking at their old values, so a second call on the same tables
// would leave the first pair behind with nothing pointing to it.
void scr_keyboard_list(rt::Runtime& runtime, KeyNames& tables) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  tables.keyboard_buttons = maps.create();
  for (const CodeRun& run : {kDigits, kLetters, kNumpad, kFunction})
    for (int code = run.first; code <= run.last; ++code)
      maps.set(tables.keyboard_buttons, code, run_name(run.run, code));
  // Written after the runs, so an entry here would win over a computed name for the same code; at
  // present no code is in both.
  for (const NamedKey& key : kShownNames) maps.set(tables.keyboard_buttons, key.code, key.name);

  tables.keypress_list = lists.create();
  // The first pass lays out the outer list as name, list, name, list, with the inner lists still
  // empty. Their handles go in as plain numbers until the second pass marks them.
  for (const Category& category : kCategories) {
    lists.add(tables.keypress_list, category.name);
    lists.add(tables.keypress_list, static_cast<double>(lists.create()));
  }
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    // Names stand at even positions and key lists at the odd ones after them: Letter, at index 3,
    // has its list at 2 * 3 + 1 = 7.
    const auto position = static_cast<std::ptrdiff_t>(2 * i + 1);
    // The mark makes deep copies copy the key lists and the menu open them
    // as sub-menus.
    lists.mark_list(tables.keypress_list, position);
    const rt::Handle keys = lists.get(tables.keypress_list, position).handle();
    const Category& category = kCategories[i];
    if (category.run) {
      for (int code = category.run->first; code <= category.run->last; ++code) {
        // Each key takes two places, name and then code, so Function begins "F1", 112, "F2", 113.
        // Readers of the list have to step by two.
        lists.add(keys, run_name(category.run->run, code));
        lists.add(keys, code);
      }
    }
    for (const NamedKey& key : category.keys) {
      lists.add(keys, key.name);
      lists.add(keys, key.code);
    }
  }
}

}  // namespace engine
