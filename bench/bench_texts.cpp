// Text lookups as the windows make them: every label of every window, every
// frame. One round is 2,000 lookups in a German table that lacks 100 of the
// keys asked for, so those fall back to English; the first round (which
// notes the gaps in languages/newStrings.ini) runs before timing, and later
// rounds must touch no file.
//
// Layout as a deck's tiles make it: 150 button names never laid out before
// (the cache would answer the same names at once), wrapped to a tile's width
// and then drawn, in Latin, Latin with CJK and with emoji, Hebrew and
// Arabic. A name whose every character the first face has must cost the
// same whatever later faces are there to fall back on, and one with nothing
// that reads right to left the same as before such text was reordered.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/english_texts.h"
#include "core/texts/languages.h"
#include "core/texts/texts.h"
#include "core/utils/ini_struct.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"

namespace {

constexpr std::size_t kLookups = 2000;
constexpr std::size_t kMissing = 100;

struct Lookup {
  std::string section;
  std::string key;
  std::vector<rt::Value> values;
};

class TextsBench {
 public:
  // missing_from_both: the 100 keys are unknown to every table, rather than
  // missing from the language only.
  explicit TextsBench(bool missing_from_both) {
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    folder_ += '/';
    runtime_.files().set_program_directory(folder_);
    // Texts missing from the language are recorded through the runtime.
    core_.runtime = &runtime_;
    core_.real_directory = folder_;
    std::filesystem::create_directories(folder_ + "languages");

    // A full "translation" but for every 9th key, up to 100 keys.
    rt::Value german = rt::Value::structure();
    std::size_t left_out = 0;
    std::size_t n = 0;
    for (const core::EnglishText& t : core::english_texts()) {
      rt::Value section = german.struct_ref()->get(t.section);
      if (!section.is_struct()) {
        section = rt::Value::structure();
        german.struct_ref()->set(t.section, section);
      }
      const bool leave_out = !missing_from_both && left_out < kMissing && n++ % 9 == 4;
      if (leave_out) {
        ++left_out;
        lookups_.push_back({t.section, t.key, {rt::Value("x"), rt::Value(2)}});
      } else {
        section.struct_ref()->set(t.key, rt::Value(std::string("DE ") + t.text));
      }
    }
    german.struct_ref()->get("language").struct_ref()->set("code", rt::Value("de"));
    core::struct_to_ini(runtime_.ini(), german, folder_ + "languages/de.ini");
    std::ofstream(folder_ + "settings.ini") << "[settings]\r\nlanguage=\"de\"\r\n";
    core::src_lan_init(runtime_, core_);

    for (std::size_t i = 0; lookups_.size() < kMissing; ++i)
      lookups_.push_back({"generalAlerts", "unknownKey" + std::to_string(i), {rt::Value("x")}});
    const auto texts = core::english_texts();
    for (std::size_t i = 0; lookups_.size() < kLookups; ++i) {
      const core::EnglishText& t = texts[(i * 7) % texts.size()];
      std::vector<rt::Value> values;
      if (i % 3 == 0) values = {rt::Value("name"), rt::Value(12), rt::Value(2.5)};
      lookups_.push_back({t.section, t.key, std::move(values)});
    }
  }
  ~TextsBench() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::size_t round() {
    std::size_t bytes = 0;
    for (const Lookup& l : lookups_) bytes += core::src_lan_message(core_, l.section, l.key, l.values).size();
    return bytes;
  }
  bool new_strings_exist() const { return std::filesystem::exists(folder_ + "languages/newStrings.ini"); }
  void remove_new_strings() const { std::filesystem::remove(folder_ + "languages/newStrings.ini"); }

 private:
  std::string folder_;
  rt::Runtime runtime_;
  core::CoreState core_;
  std::vector<Lookup> lookups_;
};

void run(benchmark::State& state, bool missing_from_both) {
  TextsBench bench(missing_from_both);
  bench.round();
  if (!missing_from_both && !bench.new_strings_exist()) state.SkipWithError("the first round recorded nothing");
  bench.remove_new_strings();
  for (auto _ : state) benchmark::DoNotOptimize(bench.round());
  if (bench.new_strings_exist()) state.SkipWithError("a later round wrote languages/newStrings.ini");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLookups));
}

// 100 of the 2,000 keys are missing from the chosen language.
void BM_src_lan_message(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_src_lan_message)->Unit(benchmark::kMicrosecond);

// 100 of the 2,000 keys are in no table at all.
void BM_src_lan_message_unknown_keys(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_src_lan_message_unknown_keys)->Unit(benchmark::kMicrosecond);

constexpr int kTileNames = 150;

// Kinds of button names, by the benchmark's argument.
const char* const kNameStems[] = {
    "Scene Intro Camera",        // every character in the first face
    "Szene Übergang 場景 切替",  // CJK from the second face
    "Hype 🎮🔥 Raid ✨🎉 💯",    // emoji from the last
    "שלום עולם סצנה",            // Hebrew: reordered, each run shaped from its right end
    "مرحبا بالعالم مشهد",        // Arabic: reordered and joined
};

void BM_TileNameLayout(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  const rt::Handle screen = display.surface_create(1166, 924);
  const int font = display.add_font("DejaVuSans.ttf", 14);
  const std::string stem = kNameStems[state.range(0)];
  long long round = 0;
  for (auto _ : state) {
    display.surface_set_target(screen);
    display.set_font(font);
    for (int i = 0; i < kTileNames; ++i) {
      const std::string name = stem + " " + std::to_string(round * kTileNames + i);
      benchmark::DoNotOptimize(display.string_height_ext(name, -1, 100));
      display.draw_text_ext(5 + (i % 10) * 115, 5 + (i / 10) * 60, name, -1, 100);
    }
    display.surface_reset_target();
    ++round;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTileNames);
}
BENCHMARK(BM_TileNameLayout)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
