// The file commands through runs: values in INI files, objects to and from
// INI files, copying, hashing, testing and deleting files, and the places
// protection keeps commands away from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/commands/csv_world.h"
#include "engine/commands/file_guard.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace file {
// Command types as the records carry them. The field order differs between them: most take the
// file in b0, but the hash and INI-to-object commands take the output variable in b0 and the file
// in b1, and object-to-INI takes the object first.
inline constexpr int kSaveNumber = 124, kLoadNumber = 125, kSaveText = 126, kLoadText = 127, kDeleteSection = 128,
                     kDeleteKey = 129, kSectionExists = 130, kKeyExists = 131, kSha1 = 139, kCopy = 140,
                     kExists = 220, kDelete = 227, kObjectToIni = 250, kIniToObject = 251;
}  // namespace file

// Handed to the CsvWorld constructor in place of a CSV-only set. The CSV commands stay registered
// because one test below saves a table through the same guard.
void register_files_and_csv(engine::CommandRegistry& registry) {
  engine::register_file_commands(registry);
  engine::register_csv_commands(registry);
}

// Compared whole with the recorded alert, so any change of wording in the guard has to be repeated
// here. It names no path, which lets one constant serve every refusal outside the folder.
constexpr const char* kOutside =
    "DRUVO cannot modify or delete files outside of its own directory if Enhanced protection mode in Settings is "
    "enabled.";

// The name is the one the guard arrives at, not the one typed: slashes turned forward, dot parts
// resolved, trailing dots and spaces dropped and links followed. "settings.ini. " is therefore
// expected as "settings.ini".
std::string system_file_refusal(const std::string& name) {
  return "DRUVO cannot modify or delete DRUVO system file " + name +
         " if Enhanced protection mode in Settings is enabled.";
}

// The folder is passed with its closing slash, as in "json/". The space after the last full stop
// is part of the expected text, and a comparison without it fails.
std::string folder_refusal(const std::string& folder) {
  return "DRUVO cannot modify or delete files inside the " + folder +
         " directory if Enhanced protection mode in Settings is enabled. ";
}

// Fixture whose helpers either build command records (save_number, load) or touch the folder
// directly (put, exists). Going past the commands on one side lets a test tell what a command
// really did on disk.
class FileCommands : public CsvWorld {
 protected:
  FileCommands() : CsvWorld(register_files_and_csv) {}

  // The number travels as text in b3. Its default section and key match those of load, so a save
  // and a load of the same file meet at [s] k without naming it.
  static std::string save_number(const std::string& file, const std::string& number,
                                 const std::string& section = "s", const std::string& key = "k") {
    return csv_command(file::kSaveNumber, {{"b0", file}, {"b1", section}, {"b2", key}, {"b3", number}});
  }
  // Serves both load commands, which share one field layout; the type alone decides whether a text
  // or a number is stored. The variable is given as "global.name" and read back with
  // global("name").
  static std::string load(int type, const std::string& file, const std::string& variable,
                          const std::string& section = "s", const std::string& key = "k") {
    return csv_command(type, {{"b0", file}, {"b1", section}, {"b2", key}, {"b3", variable}});
  }
  // Makes the parent folders first, so a name such as "json/keep.ini" works in an empty folder.
  // The bytes are written as given, with no INI quoting or line ends added.
  void put(const std::string& name, const std::string& bytes = "x") {
    fs::create_directories(fs::path(folder / name).parent_path());
    files_test::write_bytes(folder / name, bytes);
  }
  bool exists(const std::string& name) { return fs::exists(folder / name); }
  // Tests that expect refusals don't call this, so they depend on the world starting with
  // protection on; only the tests of the unprotected case switch it.
  void protection(bool on) { world.enhancedProtection = on ? 1 : 0; }
};

TEST_F(FileCommands, IniFileNamesAreLowerCasedAndEndInIni) {
  fs::create_directories(folder / "sub");
  // The cases fit one rule: the name is lower-cased and gains ".ini" unless its first ".ini" is
  // also its end. In "a.ini.ini" the first one stands at position 1, not at the end, so a third is
  // added, while "Scores.INI" and ".ini" gain nothing.
  const struct {
    std::string given;
    std::string file;
  } cases[] = {{"Scores", "scores.ini"},         {"Scores.INI", "scores.ini"}, {"a.ini.ini", "a.ini.ini.ini"},
               {"abc", "abc.ini"},               {".ini", ".ini"},             {"sub\\Deep", "sub/deep.ini"},
               {"x.ini.txt", "x.ini.txt.ini"}};
  for (const auto& c : cases) {
    run({save_number(c.given, "1")});
    EXPECT_TRUE(exists(c.file)) << c.given;
  }
  // Shows that the file was written under the lower-cased name. This needs a file system that
  // tells case apart; on one that doesn't, scores.ini would answer to this name too.
  EXPECT_FALSE(exists("Scores.INI"));
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(FileCommands, NumbersAndTextsReadBackAsTheyAreStored) {
  put("v.ini", "[s]\r\nmixed=\"12abc\"\r\n");
  // A saved number becomes text with six decimals, so 3 loads as the text "3.000000" and as the
  // number 3. A number is read from the leading digits, giving 12 for "12abc". Missing keys still
  // store something: 0 for a number and the text "0" for a text.
  run({save_number("v", "3"), load(file::kLoadText, "v", "global.text"), load(file::kLoadNumber, "v", "global.number"),
       load(file::kLoadNumber, "v", "global.mixed", "s", "mixed"),
       load(file::kLoadNumber, "v", "global.missing_number", "s", "none"),
       load(file::kLoadText, "v", "global.missing_text", "none", "k")});
  EXPECT_EQ(global("text"), rt::Value("3.000000"));
  EXPECT_EQ(global("number"), rt::Value(3.0));
  EXPECT_EQ(global("mixed"), rt::Value(12.0));
  EXPECT_EQ(global("missing_number"), rt::Value(0.0));
  EXPECT_EQ(global("missing_text"), rt::Value("0"));
  // The new key goes to the end of its existing section, and the line already there keeps its
  // bytes.
  EXPECT_EQ(file("v.ini"), "[s]\r\nmixed=\"12abc\"\r\nk=\"3.000000\"\r\n");
}

TEST_F(FileCommands, SaveTextKeepsQuotesPercentSignsAndLineBreaks) {
  // The text holds a literal %22 beside real quotes to prove that the percent sign is escaped as
  // well. It is stored as %2522 and comes back as %22; left unescaped, it would come back as a
  // quote.
  const std::string text = "say \"hi\" 100% %22 done\r\nnext\nlast";
  run({csv_command(file::kSaveText, {{"b0", "t"}, {"b1", "s"}, {"b2", "k"}, {"b3", text}}),
       load(file::kLoadText, "t", "global.back")});
  // Both kinds of line break are stored as %0A, so the first one, written as CR LF, returns as a
  // bare LF. Everything else comes back unchanged.
  EXPECT_EQ(global("back"), rt::Value("say \"hi\" 100% %22 done\nnext\nlast"));
  EXPECT_EQ(file("t.ini"), "[s]\r\nk=\"say %22hi%22 100%25 %2522 done%0Anext%0Alast\"\r\n");
}

TEST_F(FileCommands, SectionsAndKeysAreTestedAndDeleted) {
  put("d.ini", "[a]\r\nx=\"1\"\r\ny=\"2\"\r\n[b]\r\nz=\"3\"\r\n");
  const auto exists_command = [](int type, const std::string& section, const std::string& key,
                                 const std::string& variable) {
    // A section test has no key field, so its output variable moves up from b3 to b2.
    if (type == file::kSectionExists) return csv_command(type, {{"b0", "d"}, {"b1", section}, {"b2", variable}});
    return csv_command(type, {{"b0", "d"}, {"b1", section}, {"b2", key}, {"b3", variable}});
  };
  // The deletions come first in the same run, so the tests after them must see a file without key
  // x and section b.
  run({csv_command(file::kDeleteKey, {{"b0", "d"}, {"b1", "a"}, {"b2", "x"}}),
       csv_command(file::kDeleteSection, {{"b0", "d"}, {"b1", "b"}}),
       exists_command(file::kKeyExists, "a", "x", "global.x"), exists_command(file::kKeyExists, "a", "y", "global.y"),
       exists_command(file::kSectionExists, "b", "", "global.b"),
       exists_command(file::kSectionExists, "a", "", "global.a"),
       exists_command(file::kSectionExists, "a", "", "global.none_file")});
  EXPECT_EQ(global("x"), rt::Value(false));
  EXPECT_EQ(global("y"), rt::Value(true));
  EXPECT_EQ(global("b"), rt::Value(false));
  EXPECT_EQ(global("a"), rt::Value(true));
  EXPECT_EQ(file("d.ini"), "[a]\r\ny=\"2\"\r\n");

  // A missing file reads as empty, and deleting in it makes no file.
  run({csv_command(file::kSectionExists, {{"b0", "none"}, {"b1", "a"}, {"b2", "global.none"}}),
       csv_command(file::kDeleteSection, {{"b0", "none"}, {"b1", "a"}})});
  EXPECT_EQ(global("none"), rt::Value(false));
  EXPECT_FALSE(exists("none.ini"));
}

// Names are taken as they are: brackets and "=" belong to them.
TEST_F(FileCommands, SectionAndKeyNamesAreUsedAsGiven) {
  // Only the outermost brackets mark a section, so [[x]] is the section "[x]" and [a]b] is "a]b".
  // The last line starts with a bracket and is not read as a key, so loading "[key]" gives the
  // missing text "0"; "item[1]" has its brackets further in and is a key.
  put("n.ini", "[items]\r\nitem[1]=\"one\"\r\n[[x]]\r\nk=\"two\"\r\n[a]b]\r\n[key]=\"no key\"\r\n");
  const struct {
    std::string section;
    std::string key;
    std::string text;
  } existing[] = {{"items", "item[1]", "one"}, {"[x]", "k", "two"}, {"a]b", "[key]", "0"}};
  for (const auto& c : existing) {
    // All cases share one variable. Their expected texts differ from one case to the next, so a
    // load that stored nothing would leave the previous text and fail.
    run({load(file::kLoadText, "n", "global.v", c.section, c.key)});
    EXPECT_EQ(global("v"), rt::Value(c.text)) << c.section << " " << c.key;
  }

  // Written, then read back from the file's bytes (a copy is read afresh).
  const struct {
    std::string section;
    std::string key;
  } written[] = {{"[x]", "item[1]"}, {"a]b", "k"}, {"s[", "]"}};
  std::vector<std::string> commands;
  for (const auto& c : written)
    commands.push_back(csv_command(file::kSaveText, {{"b0", "w"}, {"b1", c.section}, {"b2", c.key}, {"b3", c.key + "!"}}));
  // This key is checked only through the bytes of w.ini below. It is not in the list that is
  // loaded back from the copy.
  commands.push_back(csv_command(file::kSaveText, {{"b0", "w"}, {"b1", "s"}, {"b2", "a=b"}, {"b3", "v"}}));
  commands.push_back(csv_command(file::kCopy, {{"b0", "w.ini"}, {"b1", "copy.ini"}}));
  run(commands);
  EXPECT_EQ(file("w.ini"), "[[x]]\r\nitem[1]=\"item[1]!\"\r\n[a]b]\r\nk=\"k!\"\r\n[s[]\r\n]=\"]!\"\r\n[s]\r\na=b=\"v\"\r\n");
  for (const auto& c : written) {
    run({load(file::kLoadText, "copy", "global.v", c.section, c.key)});
    EXPECT_EQ(global("v"), rt::Value(c.key + "!")) << c.section << " " << c.key;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

// A name with a line break or NUL would put lines of its own into the file:
// the command is refused, and nothing is read or written.
TEST_F(FileCommands, NamesThatWouldAddLinesAreRefused) {
  const std::string before = "[s]\r\nk=\"1\"\r\n";
  put("r.ini", before);
  // The alert names the file as it would be on disk, r.ini, although the commands are given "r".
  const std::string refusal = "File: r.ini cannot hold a section or key name with a line break or a NUL character";
  // The names with a NUL are built with an explicit length. From the bare literal "k\0x" the
  // string would end at the NUL and become the plain name "k", which is accepted.
  const struct {
    std::string section;
    std::string key;
  } cases[] = {{"s\r", "k"}, {"s", "k\n"}, {"s]\r\n[evil", "k"}, {"s", "k\r\nother=\"x"}, {"s", std::string("k\0x", 3)},
               {std::string("s\0", 2), "k"}};
  for (const auto& c : cases) {
    alerts.texts.clear();
    // Fills the same four fields for each key command. The fourth is a value for saves, an output
    // variable for loads and the key test, and is left empty for the deletion.
    const auto with_key = [&](int type, const std::string& fourth) {
      return csv_command(type, {{"b0", "r"}, {"b1", c.section}, {"b2", c.key}, {"b3", fourth}});
    };
    std::vector<std::string> commands = {with_key(file::kSaveText, "v"),         with_key(file::kSaveNumber, "2"),
                                         with_key(file::kDeleteKey, ""),          with_key(file::kLoadText, "global.text"),
                                         with_key(file::kLoadNumber, "global.number"), with_key(file::kKeyExists, "global.key")};
    // Commands that take only a section never see the key, so they are added just when the section
    // itself is at fault. The search set needs its length of 3 to include the NUL.
    const bool section_refused = c.section.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
    if (section_refused) {
      commands.push_back(csv_command(file::kDeleteSection, {{"b0", "r"}, {"b1", c.section}}));
      commands.push_back(csv_command(file::kSectionExists, {{"b0", "r"}, {"b1", c.section}, {"b2", "global.section"}}));
    }
    run(commands);
    EXPECT_EQ(file("r.ini"), before);
    // A refused load must not store its missing-key default: "0" or 0 here would look like a key
    // that was read and not found.
    for (const char* variable : {"text", "number", "key", "section"})
      EXPECT_TRUE(global(variable).is_undefined()) << variable;
    // One alert for each command: six when only the key is bad, eight when the section is.
    EXPECT_EQ(alerts.texts, std::vector<std::string>(commands.size(), refusal));
  }
}

// The INI file is kept in memory between commands; whatever looks at the
// file next sees every change made before it.
TEST_F(FileCommands, IniChangesAreSeenByTheFileCommandsOfTheSameRun) {
  // The order matters. The existence test, copy and hash must all see the 7 that was just saved,
  // and the second save must reach none of them. That save is still followed by the deletion,
  // after which the change held in memory must not bring the file back.
  run({save_number("new", "7"), csv_command(file::kExists, {{"b0", "new.ini"}, {"b1", "global.exists"}}),
       csv_command(file::kCopy, {{"b0", "new.ini"}, {"b1", "copy.ini"}}),
       csv_command(file::kSha1, {{"b0", "global.hash"}, {"b1", "new.ini"}}), save_number("new", "8"),
       csv_command(file::kDelete, {{"b0", "new.ini"}})});
  EXPECT_EQ(global("exists"), rt::Value(true));
  EXPECT_EQ(file("copy.ini"), "[s]\r\nk=\"7.000000\"\r\n");
  // SHA-1 of the copy's bytes.
  EXPECT_EQ(global("hash").to_text().size(), 40u);
  // Equal to the hash of the copy's expected text, which shows that the hash command read the file
  // with 7 in it.
  EXPECT_EQ(global("hash"), rt::Value(runtime.buffers().sha1_text("[s]\r\nk=\"7.000000\"\r\n")));
  EXPECT_FALSE(exists("new.ini"));
  EXPECT_THAT(alerts.texts, ElementsAre("Deleted File: new.ini"));
}

TEST_F(FileCommands, AnIniFileChangedOnDiskBetweenRunsIsReadAfresh) {
  run({save_number("c", "1")});
  EXPECT_EQ(file("c.ini"), "[s]\r\nk=\"1.000000\"\r\n");
  // Written behind the commands' back, between two runs. The text "2" differs from the "1.000000"
  // that the first run left, so a remembered value would show.
  files_test::write_bytes(folder / "c.ini", "[s]\r\nk=\"2\"\r\n");
  run({load(file::kLoadNumber, "c", "global.n"), save_number("c", "5", "s", "j")});
  EXPECT_EQ(global("n"), rt::Value(2.0));
  // The save starts from the fresh contents too: k keeps the outside change and its own spelling,
  // and j is added after it. Writing out the remembered file would have put k back to 1.
  EXPECT_EQ(file("c.ini"), "[s]\r\nk=\"2\"\r\nj=\"5.000000\"\r\n");
}

TEST_F(FileCommands, FileExistsAndHashOfMissingFiles) {
  run({csv_command(file::kExists, {{"b0", "none.txt"}, {"b1", "global.exists"}}),
       csv_command(file::kSha1, {{"b0", "global.hash"}, {"b1", "none.txt"}})});
  EXPECT_EQ(global("exists"), rt::Value(false));
  // A missing file hashes to an empty text, which is a stored value and not an undefined variable.
  EXPECT_EQ(global("hash"), rt::Value(""));
}

TEST_F(FileCommands, FileDeleteRefusesProtectedPlaces) {
  put("settings.ini", "[settings]\r\nenhancedProtection=\"1\"\r\n");
  put("json/decks_data.json");
  put("myjson/a.txt");
  put("thumbnail/t.png");
  put("zentrovaxil/zentrovaxil.html");
  put("druvo");
  put("sub/keep.txt");
  files_test::TempFolder elsewhere;
  files_test::write_bytes(elsewhere / "win.ini", "x");
  // The link lies inside the folder and leads out of it, so "link/win.ini" looks harmless as text
  // and is only caught when links are followed.
  fs::create_symlink(elsewhere.path(), folder / "link");
  // A link to itself can't be resolved. The command is expected to report the file as missing, not
  // to hang or throw.
  fs::create_symlink("loop", folder / "loop");
  // The expected alerts fix the order of checks for a deletion. Leaving the folder is refused
  // first, even where no such file was made ("../other.txt"). A missing file is reported next, so
  // "myjson/missing.txt" gets no folder refusal. The protected names come last. The folder rule
  // matches "json/" anywhere in the path, which is why "myjson/a.txt" is refused as well.
  const struct {
    std::string path;
    std::string alert;
  } cases[] = {
      {"settings.ini", system_file_refusal("settings.ini")},
      // One file, however the path spells it.
      {"Settings.INI", "File: Settings.INI does not exist"},
      {"settings.ini. ", system_file_refusal("settings.ini")},
      {"sub/../settings.ini", system_file_refusal("settings.ini")},
      {"sub\\..\\settings.ini", system_file_refusal("settings.ini")},
      {"./sub//..\\settings.ini", system_file_refusal("settings.ini")},
      {"ZENTROVAXIL\\zentrovaxil.html", "File: ZENTROVAXIL/zentrovaxil.html does not exist"},
      {"zentrovaxil/zentrovaxil.html", system_file_refusal("zentrovaxil/zentrovaxil.html")},
      {"druvo", system_file_refusal("druvo")},
      {"json\\decks_data.json", folder_refusal("json/")},
      {"myjson/a.txt", folder_refusal("json/")},
      {"myjson/missing.txt", "File: myjson/missing.txt does not exist"},
      {"thumbnail/t.png", folder_refusal("thumbnail/")},
      {elsewhere / "win.ini", kOutside},
      {"C:\\Windows\\win.ini", kOutside},
      {"\\Windows\\win.ini", kOutside},
      {"../other.txt", kOutside},
      {"sub/../../other.txt", kOutside},
      {"link/win.ini", kOutside},
      // Up out of a folder that doesn't exist, the link is still followed.
      {"nowhere/../link/win.ini", kOutside},
      {"missing.txt", "File: missing.txt does not exist"},
      {"loop/a.txt", "File: loop/a.txt does not exist"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, because ElementsAre demands exactly one alert and would count those
    // of earlier cases.
    alerts.texts.clear();
    run({csv_command(file::kDelete, {{"b0", c.path}})});
    EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.path;
  }
  // An alert alone doesn't prove a refusal, so the files are checked to be still there.
  for (const char* kept : {"settings.ini", "json/decks_data.json", "myjson/a.txt", "thumbnail/t.png", "druvo"})
    EXPECT_TRUE(exists(kept)) << kept;
  EXPECT_TRUE(fs::exists(elsewhere / "win.ini"));
}

TEST_F(FileCommands, FileDeleteNamesWhatItDeleted) {
  put("sub/a.txt");
  files_test::TempFolder elsewhere;
  files_test::write_bytes(elsewhere / "b.txt", "x");
  // The first path uses a backslash and the alert below shows a forward slash: the message carries
  // the cleaned path. The refusal of the second does not undo the first.
  run({csv_command(file::kDelete, {{"b0", "sub\\a.txt"}}), csv_command(file::kDelete, {{"b0", elsewhere / "b.txt"}})});
  EXPECT_FALSE(exists("sub/a.txt"));
  EXPECT_TRUE(fs::exists(elsewhere / "b.txt"));
  EXPECT_THAT(alerts.texts, ElementsAre("Deleted File: sub/a.txt", kOutside));

  alerts.texts.clear();
  protection(false);
  put("settings.ini");
  // With protection off, the outside file and settings.ini both go, yet the missing file is still
  // reported. Outside files are named by their full path.
  run({csv_command(file::kDelete, {{"b0", elsewhere / "b.txt"}}), csv_command(file::kDelete, {{"b0", "settings.ini"}}),
       csv_command(file::kDelete, {{"b0", elsewhere / "none.txt"}})});
  EXPECT_FALSE(fs::exists(elsewhere / "b.txt"));
  EXPECT_FALSE(exists("settings.ini"));
  EXPECT_THAT(alerts.texts, ElementsAre("Deleted File: " + elsewhere / "b.txt", "Deleted File: settings.ini",
                                        "File: " + elsewhere / "none.txt" + " does not exist"));
}

// INI writes, object files and copies go through the same guard: no
// command can rewrite settings.ini to switch protection off.
TEST_F(FileCommands, WritesUnderProtectionStayOutOfProtectedPlaces) {
  // Spelled the way a number save writes it, so the comparison at the end is with the bytes a
  // command itself would leave for 1.
  const std::string settings = "[settings]\r\nenhancedProtection=\"1.000000\"\r\n";
  put("settings.ini", settings);
  put("source.ini", "[settings]\r\nenhancedProtection=\"0\"\r\n");
  put("json/keep.ini", "[a]\r\n");
  rt::MapStore& maps = runtime.maps();
  const rt::Handle object = maps.create();
  const rt::Handle section = maps.create();
  // The object holds the same section and key as source.ini, both with the value 0, so each route
  // into settings.ini would leave a visible change if it got through.
  maps.set(section, "enhancedProtection", 0.0);
  maps.add_map(object, "settings", section);
  maps.add_map(world.runs.global_variable, "object", object);
  // The target is relative to the link's own folder. Saving to "alias" lands on alias.ini, and the
  // refusal names settings.ini, the file behind it.
  std::filesystem::create_symlink("settings.ini", folder / "alias.ini");
  files_test::TempFolder elsewhere;
  // Unlike deletions, writes are refused whether or not the target exists: "SETTINGS.ini " matches
  // the protected name without regard to case and after losing its space. The path made of "C:"
  // and the other folder would land in that folder if the drive were merely dropped, which the
  // entry count at the end would reveal.
  const struct {
    std::string command;
    std::string alert;
  } cases[] = {
      {save_number("settings", "0", "settings", "enhancedProtection"), system_file_refusal("settings.ini")},
      {save_number("Settings.INI", "0", "settings", "enhancedProtection"), system_file_refusal("settings.ini")},
      {save_number("sub/../settings", "0", "settings", "enhancedProtection"), system_file_refusal("settings.ini")},
      {csv_command(file::kSaveText, {{"b0", "settings"}, {"b1", "settings"}, {"b2", "enhancedProtection"}, {"b3", "0"}}),
       system_file_refusal("settings.ini")},
      {csv_command(file::kDeleteSection, {{"b0", "settings"}, {"b1", "settings"}}), system_file_refusal("settings.ini")},
      {csv_command(file::kDeleteKey, {{"b0", "settings"}, {"b1", "settings"}, {"b2", "enhancedProtection"}}),
       system_file_refusal("settings.ini")},
      {save_number("alias", "0", "settings", "enhancedProtection"), system_file_refusal("settings.ini")},
      {save_number("json\\keep", "1"), folder_refusal("json/")},
      {save_number("..\\outside", "1"), kOutside},
      {csv_command(file::kObjectToIni, {{"b0", "global.object"}, {"b1", "settings"}}), system_file_refusal("settings.ini")},
      {csv_command(file::kObjectToIni, {{"b0", "global.object"}, {"b1", "C:" + elsewhere / "out"}}), kOutside},
      {csv_command(file::kObjectToIni, {{"b0", "global.object"}, {"b1", "C:\\out"}}), kOutside},
      {csv_command(file::kCopy, {{"b0", "source.ini"}, {"b1", "settings.ini"}}), system_file_refusal("settings.ini")},
      {csv_command(file::kCopy, {{"b0", "source.ini"}, {"b1", "SETTINGS.ini "}}), system_file_refusal("SETTINGS.ini")},
      {csv_command(file::kCopy, {{"b0", "source.ini"}, {"b1", elsewhere / "copy.ini"}}), kOutside},
  };
  for (const auto& c : cases) {
    alerts.texts.clear();
    run({c.command});
    EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.command;
  }
  // Checks the disk after all cases together, so a write that slipped through beside a correct
  // alert still fails the test.
  EXPECT_EQ(file("settings.ini"), settings);
  EXPECT_EQ(file("json/keep.ini"), "[a]\r\n");
  EXPECT_FALSE(fs::exists(folder / "../outside.ini"));
  EXPECT_EQ(elsewhere.entry_count(), 0u);
}

TEST_F(FileCommands, WithoutProtectionIniCommandsAndCopiesReachTheSystemFiles) {
  protection(false);
  put("source.txt", "copied");
  run({save_number("settings", "0", "settings", "enhancedProtection"),
       csv_command(file::kCopy, {{"b0", "source.txt"}, {"b1", "json/copy.txt"}})});
  EXPECT_EQ(file("settings.ini"), "[settings]\r\nenhancedProtection=\"0.000000\"\r\n");
  // The helper gives an empty text for a file that isn't there, so this holds without the copy
  // having made anything.
  EXPECT_EQ(file("json/copy.txt"), "");  // no folder json: the copy fails quietly
  fs::create_directories(folder / "json");
  // The same copy again, now with its folder in place: the earlier failure came from the missing
  // folder and not from the protected name.
  run({csv_command(file::kCopy, {{"b0", "source.txt"}, {"b1", "json/copy.txt"}})});
  EXPECT_EQ(file("json/copy.txt"), "copied");
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(FileCommands, ObjectsGoToIniFilesAndBack) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle object = maps.create();
  const rt::Handle main = maps.create();
  maps.set(main, "a", 1.0);
  maps.set(main, "b", "x\ny");
  maps.add_map(object, "main", main);
  maps.add_map(world.runs.global_variable, "object", object);
  // "Out" and "out" reach the same file, since both are lower-cased. The last command reads a file
  // that doesn't exist, into a name with an element suffix.
  run({csv_command(file::kObjectToIni, {{"b0", "global.object"}, {"b1", "Out"}}),
       csv_command(file::kIniToObject, {{"b0", "global.back"}, {"b1", "out"}}),
       csv_command(file::kIniToObject, {{"b0", "global.none[2]"}, {"b1", "none"}})});
  // Object files escape a line break as a backslash and n, unlike the text save, which writes %0A.
  // The number gets six decimals and still comes back as the number 1.
  EXPECT_EQ(file("out.ini"), "[main]\r\na=\"1.000000\"\r\nb=\"x\\ny\"\r\n");
  // The object read back is a map of maps, one for each section. Each handle is checked before it
  // is searched, so a failed read stops the test there.
  const rt::Handle back = global("back").handle();
  ASSERT_TRUE(maps.exists(back));
  const rt::Handle back_main = maps.find(back, "main").handle();
  ASSERT_TRUE(maps.exists(back_main));
  EXPECT_EQ(maps.find(back_main, "a"), rt::Value(1.0));
  EXPECT_EQ(maps.find(back_main, "b"), rt::Value("x\ny"));
  // The element suffix stays part of the name.
  EXPECT_TRUE(maps.has(world.runs.global_variable, "none[2]"));
  // Together with the check above, this tells an undefined value that was stored from a name that
  // was never set: reading a missing file still creates the variable.
  EXPECT_TRUE(global("none[2]").is_undefined());
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(FileCommands, ObjectToIniTakesNamesAsTheyAreAndRefusesLineBreaks) {
  rt::MapStore& maps = runtime.maps();
  // Builds the two levels an INI file needs, a section holding one key with the text "v". The
  // caller hangs the result under a global variable so that a command can name it.
  const auto object_of = [&](const std::string& section, const std::string& key) {
    const rt::Handle object = maps.create();
    const rt::Handle inner = maps.create();
    maps.set(inner, key, "v");
    maps.add_map(object, section, inner);
    return object;
  };
  maps.add_map(world.runs.global_variable, "good", object_of("[x]", "item[1]"));
  maps.add_map(world.runs.global_variable, "bad", object_of("s", "k\r\n[evil]"));
  run({csv_command(file::kObjectToIni, {{"b0", "global.good"}, {"b1", "good"}}),
       csv_command(file::kObjectToIni, {{"b0", "global.bad"}, {"b1", "Bad"}})});
  EXPECT_EQ(file("good.ini"), "[[x]]\r\nitem[1]=\"v\"\r\n");
  // The refusal comes before anything is written, so not even an empty or partial file is left.
  EXPECT_FALSE(exists("bad.ini"));
  EXPECT_THAT(alerts.texts,
              ElementsAre("File: bad.ini cannot hold a section or key name with a line break or a NUL character"));
}

TEST_F(FileCommands, ObjectToIniOfAnUndefinedVariableAlerts) {
  run({csv_command(file::kObjectToIni, {{"b0", "global.nothing"}, {"b1", "out"}})});
  EXPECT_FALSE(exists("out.ini"));
  // Stops the test if there is no alert, since the lines below index the first one. They match
  // only its start and one later piece and leave the wording between them open.
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_THAT(alerts.texts[0], ::testing::StartsWith("Invalid object [global.nothing] in button "));
  EXPECT_THAT(alerts.texts[0], ::testing::HasSubstr("File: Object to INI"));
}

TEST_F(FileCommands, CsvSaveGoesThroughTheSameGuard) {
  // The trailing dot is dropped and the name is matched without regard to case, though no settings
  // file exists here. The alert keeps the capital as typed, and both spellings are checked on
  // disk.
  run({csv_command(198, {{"b0", "t"}, {"b1", "Name"}}), csv_command(201, {{"b0", "t"}, {"b1", "Settings.ini."}})});
  EXPECT_FALSE(exists("Settings.ini"));
  EXPECT_FALSE(exists("settings.ini"));
  EXPECT_THAT(alerts.texts, ElementsAre(system_file_refusal("Settings.ini")));
}

// Buffer Save's rules: the folder must exist, and a bare name has none.
TEST_F(FileCommands, BufferSavesNeedAnExistingFolder) {
  fs::create_directories(folder / "sub");
  // "x.bin" fails although the test folder exists, because a bare name has no folder part to find.
  // The json folder doesn't exist either, yet its case gets the protection alert, so protection is
  // checked before the folder.
  const struct {
    std::string path;
    bool saved;
    std::string alert;
  } cases[] = {{"x.bin", false, "File path x.bin does not exist"},
               {"sub\\x.bin", true, ""},
               {"none/x.bin", false, "File path none/x.bin does not exist"},
               {"json/x.bin", false, folder_refusal("json/")}};
  for (const auto& c : cases) {
    alerts.texts.clear();
    // Called directly and not through a run. The call both checks the path and writes the bytes,
    // and returns whether they were saved.
    const bool saved = engine::protect_save_and_delete_files(runtime.files(), alerts, c.path,
                                                             engine::FileAction::SaveBuffer, true, "bytes");
    EXPECT_EQ(saved, c.saved) << c.path;
    if (c.alert.empty()) EXPECT_TRUE(alerts.texts.empty()) << c.path;
    else EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.path;
  }
  EXPECT_EQ(file("sub/x.bin"), "bytes");
}

// The system reads a path only up to a NUL, and so does the guard.
TEST_F(FileCommands, APathEndsAtItsFirstNul) {
  // The length counts 12 characters of "settings.ini", the NUL and 4 of ".txt", 17 in all. Without
  // it the literal would end at the NUL and the test would pass a plain "settings.ini".
  const engine::GuardedPath guarded =
      engine::guard_write_path(runtime.files(), std::string("settings.ini\0.txt", 17), true);
  EXPECT_EQ(guarded.refusal, system_file_refusal("settings.ini"));
  // A refusal comes with an empty path, so a caller is left with no place to write to.
  EXPECT_TRUE(guarded.path.empty());
}

}  // namespace
}  // namespace engine_test
