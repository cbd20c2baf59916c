// Named byte buffers through runs: making and freeing them, typed values,
// sizes and positions, Base64, the digest, files, and the bounds on what a
// command may ask for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/csv_world.h"
#include "runtime/buffers/buffers.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace buffer {
// csv_command puts these numbers into the records, so each has to equal the number its command is
// registered under. The alerts show the match: the command sent as 108 reports itself as Buffer
// Create.
inline constexpr int kCreate = 108, kDelete = 109, kLoad = 110, kSave = 111, kSetSize = 112, kGetSize = 113,
                     kSetPosition = 114, kGetPosition = 115, kExists = 116, kEncode = 117, kDecode = 118,
                     kWrite = 119, kRead = 120, kPoke = 121, kPeek = 122, kSha1 = 123;
// Passed in v0 of Buffer Create. The numbers run without a gap from 0, so 3 is the first unknown
// kind, and the test of bad sizes relies on that.
inline constexpr int kFixed = 0, kGrow = 1, kWrap = 2;
// The numbers don't follow width: kU64 comes after kString. Type 0 is accepted and does nothing,
// while 14 is the first number that alerts as unknown; a new type 14 would break the test that
// writes with it.
inline constexpr int kU8 = 1, kS8 = 2, kU16 = 3, kS16 = 4, kU32 = 5, kS32 = 6, kF16 = 7, kF32 = 8, kF64 = 9,
                     kBool = 10, kString = 11, kU64 = 12, kText = 13;
}  // namespace buffer

// The size is a string because the field holds an expression: tests pass a quoted text, an empty
// field, "-1" or "2.9" through it to see how the command judges them.
std::string create(const std::string& name, const std::string& size, int kind) {
  return csv_command(buffer::kCreate, {{"b0", name}, {"b1", size}, {"v0", std::to_string(kind)}});
}
// The value is evaluated when the command runs, so a text needs quotes of its own inside the C++
// string: "\"abc\"" writes abc, while "258" writes a number.
std::string put(const std::string& name, int type, const std::string& value) {
  return csv_command(buffer::kWrite, {{"b0", name}, {"v0", std::to_string(type)}, {"b1", value}});
}
std::string seek(const std::string& name, const std::string& at) {
  return csv_command(buffer::kSetPosition, {{"b0", name}, {"b1", at}});
}
// The last argument is the name of the variable that receives the value, such as "global.out", not
// an expression to read. The read starts at the buffer's position and moves it.
std::string get(const std::string& name, int type, const std::string& variable) {
  return csv_command(buffer::kRead, {{"b0", name}, {"v0", std::to_string(type)}, {"b1", variable}});
}

// The runs and program folder of the CSV tests, with the buffer commands in
// place of the CSV ones.
class BufferCommands : public CsvWorld {
 protected:
  // The map for the buffer names has to exist before a run creates a buffer, as the commands keep
  // each name's handle there. The base class has already built its own TriggerRuns, so this one
  // replaces it, with a registry that holds the buffer commands beside the test ones; the registry
  // is complete before it is moved in.
  BufferCommands() {
    world.runs.buffer_list = runtime.maps().create();
    engine::CommandRegistry registry = test_commands();
    engine::register_buffer_commands(registry);
    world.runs.triggers = std::make_unique<engine::TriggerRuns>(world.services(), std::move(registry));
  }

  // Looks the name up in the same map the commands use, exactly as spelled. A name that isn't
  // there gives kNoHandle, which is how the tests see that a command failed to make a buffer.
  rt::Handle handle(const std::string& name) {
    const rt::MapStore& maps = runtime.maps();
    return maps.has(world.runs.buffer_list, name) ? maps.find(world.runs.buffer_list, name).handle() : rt::kNoHandle;
  }
  // The buffer's bytes as text, "none" without a buffer.
  std::string bytes(const std::string& name) {
    const rt::Handle buffer = handle(name);
    // Covers two cases at once: a name that isn't in the map, and a handle whose buffer has been
    // freed.
    if (!runtime.buffers().exists(buffer)) return "none";
    const auto view = runtime.buffers().bytes(buffer);
    // Copied by range, so zero bytes stay in the text and the result doesn't depend on the buffer
    // living on.
    return std::string(view.begin(), view.end());
  }
  // Asks the buffer store directly, without running Buffer Get Position. The name has to have a
  // buffer, as nothing is checked here.
  std::size_t position_of(const std::string& name) { return runtime.buffers().tell(handle(name)); }
};

// Builds the expected bytes one by one, since a text made from a plain literal would end at its
// first zero byte. Values from 128 to 255 become negative where char is signed, but the byte is
// the same: 255 is stored as 0xFF.
std::string raw(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// Command numbers in alerts count from 0, so the second create is #2. The three zeros after the 7
// show that a new buffer starts out zero-filled, and the kind is still the first command's.
TEST_F(BufferCommands, CreatingATakenNameAlertsAndKeepsTheFirstBuffer) {
  run({create("a", "4", buffer::kFixed), put("a", buffer::kU8, "7"), create("a", "8", buffer::kGrow)});
  EXPECT_THAT(alerts.texts, ElementsAre("Buffer a already exists. Button button1, command Buffer Create (#2)"));
  EXPECT_EQ(bytes("a"), raw({7, 0, 0, 0}));
  EXPECT_EQ(runtime.buffers().kind(handle("a")), rt::BufferKind::Fixed);
}

TEST_F(BufferCommands, KindsBehaveAtTheirEnd) {
  // Each gets the three one-byte writes 1, 2, 3. The fixed buffer refuses the third, as offset 2
  // plus size 1 is 3 and it has 2 bytes. The growing one extends from 1 byte to 3. The wrapping
  // one puts the 3 over the 1 at offset 0, which leaves its position at 1.
  run({create("fixed", "2", buffer::kFixed), create("grow", "1", buffer::kGrow), create("wrap", "2", buffer::kWrap)});
  std::vector<std::string> commands;
  for (const char* name : {"fixed", "grow", "wrap"})
    for (const char* value : {"1", "2", "3"}) commands.push_back(put(name, buffer::kU8, value));
  // A second call of run() in one test makes a second button, so the alert below names button2.
  run(commands);
  EXPECT_EQ(bytes("fixed"), raw({1, 2}));
  EXPECT_EQ(bytes("grow"), raw({1, 2, 3}));
  EXPECT_EQ(bytes("wrap"), raw({3, 2}));
  EXPECT_EQ(position_of("wrap"), 1u);
  EXPECT_THAT(alerts.texts, ElementsAre("Attempting to write outside buffer (offset + size = 3, buffer size = 2) "
                                        "Button button2, command Buffer Write (#2)"));
}

// 258 is 0x0102 and goes in low byte first, as 2 then 1. The two-byte write moves the position
// from 0 to 2. The peek takes type 1 at offset 1, finds the 1 there, and the position read
// afterwards is still 2.
TEST_F(BufferCommands, WriteMovesThePositionAndPeekDoesNot) {
  run({create("a", "4", buffer::kFixed), put("a", buffer::kU16, "258"),
       csv_command(buffer::kGetPosition, {{"b0", "a"}, {"b1", "global.at"}}),
       csv_command(buffer::kPeek, {{"b0", "a"}, {"v0", "1"}, {"b1", "global.byte"}, {"b2", "1"}}),
       csv_command(buffer::kGetPosition, {{"b0", "a"}, {"b1", "global.after"}}),
       csv_command(buffer::kGetSize, {{"b0", "a"}, {"b1", "global.size"}})});
  EXPECT_EQ(bytes("a"), raw({2, 1, 0, 0}));
  EXPECT_EQ(global("at"), rt::Value(2));
  EXPECT_EQ(global("byte"), rt::Value(1));
  EXPECT_EQ(global("after"), rt::Value(2));
  EXPECT_EQ(global("size"), rt::Value(4));
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(BufferCommands, EveryTypeWritesItsBytesAndReadsBack) {
  struct Case {
    int type;
    const char* value;
    std::string bytes;
    const char* read;
  };
  // Multi-byte values are stored low byte first. A negative number is its two's complement, so -2
  // is 254 in one byte and 254, 255 in two. The half float 1.5 is 0x3E00, the float 0.5 is
  // 0x3F000000 and the double 1.25 is 0x3FF4 followed by zeros. A string gets an ending zero byte
  // and a text doesn't. Fractions read back with two decimals because the check compares their
  // text form.
  const Case cases[] = {
      {buffer::kU8, "255", raw({255}), "255"},
      {buffer::kU8, "258", raw({2}), "2"},  // the low byte
      {buffer::kS8, "-2", raw({254}), "-2"},
      {buffer::kU16, "65535", raw({255, 255}), "65535"},
      {buffer::kS16, "-2", raw({254, 255}), "-2"},
      {buffer::kU32, "4294967295", raw({255, 255, 255, 255}), "4294967295"},
      {buffer::kS32, "-2", raw({254, 255, 255, 255}), "-2"},
      {buffer::kF16, "1.5", raw({0, 0x3E}), "1.50"},
      {buffer::kF32, "0.5", raw({0, 0, 0, 0x3F}), "0.50"},
      {buffer::kF64, "1.25", raw({0, 0, 0, 0, 0, 0, 0xF4, 0x3F}), "1.25"},
      {buffer::kBool, "true", raw({1}), "1"},
      {buffer::kBool, "false", raw({0}), "0"},
      {buffer::kString, "\"abc\"", "abc" + raw({0}), "abc"},
      {buffer::kU64, "4294967296", raw({0, 0, 0, 0, 1, 0, 0, 0}), "4294967296"},
      {buffer::kText, "\"abc\"", "abc", "abc"},
      {buffer::kU8, "\"12\"", raw({12}), "12"},  // a text that begins with a number
  };
  int n = 0;
  for (const Case& c : cases) {
    // Buffers outlive the run that made them, so each case takes a name of its own; a repeated
    // name would alert and keep the earlier case's bytes.
    const std::string name = "b" + std::to_string(++n);
    run({create(name, "0", buffer::kGrow), put(name, c.type, c.value),
         csv_command(buffer::kGetPosition, {{"b0", name}, {"b1", "global.width"}}), seek(name, "0"),
         get(name, c.type, "global.out")});
    EXPECT_EQ(bytes(name), c.bytes) << c.type << " " << c.value;
    // The position after the write is the number of bytes written, as the buffer started empty.
    // The sizes differ by type: 4 for "abc" as a string with its zero byte, 3 as a text.
    EXPECT_EQ(global("width").real(), static_cast<double>(c.bytes.size())) << c.type << " " << c.value;
    EXPECT_EQ(global("out").to_text(), c.read) << c.type << " " << c.value;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

// The buffer holds a, b, 0, c, d. The first read takes ab and steps over the zero to position 3.
// The second meets no zero, so it ends with the buffer at position 5.
TEST_F(BufferCommands, TextReadsStopAtTheZeroByteAndPassIt) {
  run({create("a", "0", buffer::kGrow), put("a", buffer::kString, "\"ab\""), put("a", buffer::kText, "\"cd\""),
       seek("a", "0"), get("a", buffer::kString, "global.first"), get("a", buffer::kText, "global.second"),
       csv_command(buffer::kGetPosition, {{"b0", "a"}, {"b1", "global.at"}})});
  EXPECT_EQ(global("first"), rt::Value("ab"));
  EXPECT_EQ(global("second"), rt::Value("cd"));
  EXPECT_EQ(global("at"), rt::Value(5));
}

// 513 is 2 * 256 + 1, so type 3 puts 1 at offset 2 and 2 at offset 3. The position stays at 1,
// where the earlier one-byte write left it.
TEST_F(BufferCommands, PokeWritesAtAnOffsetAndLeavesThePosition) {
  run({create("a", "4", buffer::kFixed), put("a", buffer::kU8, "9"),
       csv_command(buffer::kPoke, {{"b0", "a"}, {"v0", "3"}, {"b1", "513"}, {"b2", "2"}})});
  EXPECT_EQ(bytes("a"), raw({9, 0, 1, 2}));
  EXPECT_EQ(position_of("a"), 1u);
}

TEST_F(BufferCommands, ReadsOutsideTheBufferAlertAndLeaveTheVariable) {
  // A value set beforehand tells an untouched variable from one that a failed read has cleared or
  // set to 0.
  runtime.maps().set(world.runs.global_variable, "out", 5);
  // Moving to position 2 of a 2-byte buffer is allowed, as the end itself is a valid position;
  // reading there is not. Both alerts come to 3 by different ways: position 2 plus one byte, and
  // offset 1 plus the two bytes of type 3.
  run({create("a", "2", buffer::kFixed), seek("a", "2"),
       get("a", buffer::kU8, "global.out"),
       csv_command(buffer::kPeek, {{"b0", "a"}, {"v0", "3"}, {"b1", "global.out"}, {"b2", "1"}})});
  EXPECT_EQ(global("out"), rt::Value(5));
  EXPECT_THAT(alerts.texts,
              ElementsAre("Attempting to read outside buffer (offset + size = 3, buffer size = 2) Button button1, "
                          "command Buffer Read (#2)",
                          "Attempting to read outside buffer (offset + size = 3, buffer size = 2) Button button1, "
                          "command Buffer Peek (#3)"));
}

TEST_F(BufferCommands, TheEmptyTypeDoesNothingAndAnUnknownTypeAlerts) {
  runtime.maps().set(world.runs.global_variable, "out", 5);
  // Only the last command changes the buffer: its type, the text "2", counts as the number 2, a
  // signed byte, so -1 becomes 255. The type 1.5 alerts and isn't cut down to 1, otherwise the
  // peek would try to read.
  run({create("a", "0", buffer::kGrow),
       put("a", 0, "1"), get("a", 0, "global.out"), put("a", 14, "1"),
       csv_command(buffer::kPeek, {{"b0", "a"}, {"v0", "1.5"}, {"b1", "global.out"}, {"b2", "0"}}),
       csv_command(buffer::kWrite, {{"b0", "a"}, {"v0", "\"2\""}, {"b1", "-1"}})});  // an option kept as text
  EXPECT_EQ(bytes("a"), raw({255}));
  EXPECT_EQ(global("out"), rt::Value(5));
  EXPECT_THAT(alerts.texts,
              ElementsAre("Buffer a: there is no data type 14. Button button1, command Buffer Write (#3)",
                          "Buffer a: there is no data type 1.50. Button button1, command Buffer Peek (#4)"));
}

// Names are case-sensitive, so "A" isn't found while "a" exists. The count of 0 at the end shows
// that deleting frees the buffer itself and doesn't just forget its name.
TEST_F(BufferCommands, ExistsFollowsCreateAndDelete) {
  run({csv_command(buffer::kExists, {{"b0", "a"}, {"b1", "global.before"}}), create("a", "1", buffer::kFixed),
       csv_command(buffer::kExists, {{"b0", "a"}, {"b1", "global.made"}}),
       csv_command(buffer::kExists, {{"b0", "A"}, {"b1", "global.other_case"}}), csv_command(buffer::kDelete, {{"b0", "a"}}),
       csv_command(buffer::kExists, {{"b0", "a"}, {"b1", "global.after"}})});
  EXPECT_EQ(global("before"), rt::Value(false));
  EXPECT_EQ(global("made"), rt::Value(true));
  EXPECT_EQ(global("other_case"), rt::Value(false));
  EXPECT_EQ(global("after"), rt::Value(false));
  EXPECT_EQ(runtime.buffers().count(), 0u);
}

TEST_F(BufferCommands, NamesThatDoNotFitOnlyReachTheDeveloperLog) {
  run({create("a", "1", buffer::kFixed)});
  // Turned on after the buffer has been made, and the capture starts before the commands under
  // test, as the log is written to stderr.
  core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  // Delete and Save need a buffer that exists, Load and Decode need a name that is still free.
  // Each breaks its rule here without an alert to the user. The zero byte checked below shows that
  // Decode didn't put its 1, 2, 3 over the buffer already there.
  run({csv_command(buffer::kDelete, {{"b0", "missing"}}), csv_command(buffer::kSave, {{"b0", "missing"}, {"b1", "x.bin"}}),
       csv_command(buffer::kLoad, {{"b0", "a"}, {"b1", "x.bin"}}), csv_command(buffer::kDecode, {{"b0", "a"}, {"b1", "AQID"}})});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("Buffer doesn't exist."));
  EXPECT_THAT(log, HasSubstr("Buffer already exists."));
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(bytes("a"), raw({0}));
  EXPECT_FALSE(runtime.files().file_exists("x.bin"));
}

TEST_F(BufferCommands, CommandsOnANameWithoutABufferAlert) {
  // Unlike Delete and Save, these commands alert the user when the buffer is missing. The name {x}
  // appears in the alert as written, and the write doesn't create the buffer on the way.
  run({put("nope", buffer::kU8, "1"), csv_command(buffer::kGetSize, {{"b0", "{x}"}, {"b1", "global.size"}})});
  EXPECT_THAT(alerts.texts, ElementsAre("Buffer nope doesn't exist. Button button1, command Buffer Write (#0)",
                                        "Buffer {x} doesn't exist. Button button1, command Buffer Get Size (#1)"));
  EXPECT_TRUE(global("size").is_undefined());
  EXPECT_EQ(handle("nope"), rt::kNoHandle);
}

TEST_F(BufferCommands, Base64EncodeOfARangeAndDecodeIntoANewBuffer) {
  // b1 is the start and b2 the length, where 0 means up to the end and a length past the end is
  // cut there. Of the bytes 1, 2, 3, start 1 with length 0 or 10 gives 2, 3, which is "AgM=".
  // Encoding ignores the position and leaves it at 1. A decoded buffer starts at position 0, so
  // the u16 read gives 2 + 3 * 256 = 0x302.
  run({create("a", "3", buffer::kFixed), put("a", buffer::kU8, "1"), put("a", buffer::kU8, "2"),
       put("a", buffer::kU8, "3"), seek("a", "1"),
       csv_command(buffer::kEncode, {{"b0", "a"}, {"b1", "0"}, {"b2", "0"}, {"b3", "global.whole"}}),
       csv_command(buffer::kEncode, {{"b0", "a"}, {"b1", "1"}, {"b2", "0"}, {"b3", "global.tail"}}),
       csv_command(buffer::kEncode, {{"b0", "a"}, {"b1", "1"}, {"b2", "10"}, {"b3", "global.cut"}}),
       csv_command(buffer::kEncode, {{"b0", "a"}, {"b1", "0"}, {"b2", "1"}, {"b3", "global.first"}}),
       csv_command(buffer::kDecode, {{"b0", "b"}, {"b1", "AgM="}}), get("b", buffer::kU16, "global.decoded"),
       csv_command(buffer::kDecode, {{"b0", "bad"}, {"b1", "not base64!"}})});
  EXPECT_EQ(global("whole"), rt::Value("AQID"));
  EXPECT_EQ(global("tail"), rt::Value("AgM="));
  EXPECT_EQ(global("cut"), rt::Value("AgM="));
  EXPECT_EQ(global("first"), rt::Value("AQ=="));
  EXPECT_EQ(position_of("a"), 1u);
  EXPECT_EQ(bytes("b"), raw({2, 3}));
  EXPECT_EQ(global("decoded"), rt::Value(0x302));
  EXPECT_EQ(handle("bad"), rt::kNoHandle);
  EXPECT_THAT(alerts.texts,
              ElementsAre("Buffer bad: the text is not Base64. Button button1, command Buffer Base64 Decode (#11)"));
}

TEST_F(BufferCommands, Sha1CoversTheWholeBufferWhateverItsPosition) {
  run({create("a", "0", buffer::kGrow), put("a", buffer::kText, "\"abc\""),
       csv_command(buffer::kSha1, {{"b0", "a"}, {"b1", "global.at_end"}}), seek("a", "1"),
       csv_command(buffer::kSha1, {{"b0", "a"}, {"b1", "global.moved"}})});
  // This is the well-known SHA-1 digest of "abc", in lower-case hex. It is the same from position
  // 3 as from position 1, so a digest taken only from the position onward would fail here.
  EXPECT_EQ(global("at_end"), rt::Value("a9993e364706816aba3e25717850c26c9cd0d89d"));
  EXPECT_EQ(global("moved"), rt::Value("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

TEST_F(BufferCommands, SetSizeKeepsTheContentAndSetPositionStaysInAFixedBuffer) {
  // Growing to 3 keeps 2, 1 and the write adds a 3. Shrinking to 1 keeps the 2 and pulls the
  // position back from 3 to the new end, 1. Position 5 is then refused, as this kind of buffer
  // can't grow to reach it.
  run({create("a", "2", buffer::kFixed), put("a", buffer::kU16, "258"),
       csv_command(buffer::kSetSize, {{"b0", "a"}, {"b1", "3"}}), seek("a", "2"), put("a", buffer::kU8, "3"),
       csv_command(buffer::kSetSize, {{"b0", "a"}, {"b1", "1"}}),
       csv_command(buffer::kGetPosition, {{"b0", "a"}, {"b1", "global.at"}}), seek("a", "5")});
  EXPECT_EQ(bytes("a"), raw({2}));
  EXPECT_EQ(global("at"), rt::Value(1));
  EXPECT_THAT(alerts.texts,
              ElementsAre("Buffer a: Position 5 lies past its end (1 bytes). Button button1, command Buffer Set "
                          "Position (#7)"));
}

TEST_F(BufferCommands, LoadTakesThePathInLowerCase) {
  std::filesystem::create_directory(folder / "data");
  files_test::write_bytes(folder / "data/file.bin", raw({1, 2, 3}));
  files_test::write_bytes(folder / "Caps.BIN", "x");
  // The backslash works as a folder separator and the lower-cased path finds data/file.bin.
  // Caps.BIN has capitals on the disk and loads as well, so the lower-case form isn't the only one
  // tried. The first read returns byte 1, so a loaded buffer starts at position 0.
  run({csv_command(buffer::kLoad, {{"b0", "a"}, {"b1", "Data\\File.BIN"}}), get("a", buffer::kU8, "global.first"),
       csv_command(buffer::kLoad, {{"b0", "caps"}, {"b1", "Caps.BIN"}}),
       csv_command(buffer::kLoad, {{"b0", "missing"}, {"b1", "missing.bin"}})});
  EXPECT_EQ(bytes("a"), raw({1, 2, 3}));
  EXPECT_EQ(global("first"), rt::Value(1));
  EXPECT_EQ(bytes("caps"), "x");
  EXPECT_EQ(handle("missing"), rt::kNoHandle);
  EXPECT_THAT(alerts.texts, ElementsAre("Buffer missing: the file missing.bin could not be loaded. Button button1, "
                                        "command Buffer Load (#3)"));
}

TEST_F(BufferCommands, SaveWritesTheWholeBufferInsideTheProgramFolder) {
  std::filesystem::create_directory(folder / "sub");
  files_test::write_bytes(folder / "sub/out.bin", "old");
  // The position is 1 after the write, yet the file gets all 4 bytes in place of its old content.
  // A path without a folder part is refused just like one whose folder is missing. settings.ini
  // has no folder part either but gets the protection alert, so that check comes first.
  run({create("a", "4", buffer::kFixed), put("a", buffer::kU8, "9"),
       csv_command(buffer::kSave, {{"b0", "a"}, {"b1", "sub\\out.bin"}}),
       csv_command(buffer::kSave, {{"b0", "a"}, {"b1", "bare.bin"}}),
       csv_command(buffer::kSave, {{"b0", "a"}, {"b1", "no-folder\\out.bin"}}),
       csv_command(buffer::kSave, {{"b0", "a"}, {"b1", "../outside.bin"}}),
       csv_command(buffer::kSave, {{"b0", "a"}, {"b1", "settings.ini"}})});
  EXPECT_EQ(files_test::read_bytes(folder / "sub/out.bin"), raw({9, 0, 0, 0}));
  EXPECT_FALSE(runtime.files().file_exists("settings.ini"));
  EXPECT_THAT(alerts.texts,
              ElementsAre("File path bare.bin does not exist", "File path no-folder/out.bin does not exist",
                          "DRUVO cannot modify or delete files outside of its own directory if Enhanced protection "
                          "mode in Settings is enabled.",
                          "DRUVO cannot modify or delete DRUVO system file settings.ini if Enhanced protection mode "
                          "in Settings is enabled."));
  EXPECT_EQ(folder.entry_count(), 1u);  // no temporary file stays behind
  EXPECT_FALSE(runtime.files().file_exists("bare.bin"));
}

TEST_F(BufferCommands, SizesPositionsAndOffsetsMustBeNumbersFromZero) {
  // A failed command doesn't stop the run, so each bad one adds its alert under its own number.
  // The size 2.9 isn't an error: it is cut to 2. The two zeros checked at the end show that
  // neither the poke at -1 nor the write of x touched the buffer.
  run({create("a", "\"abc\"", buffer::kFixed), create("b", "-1", buffer::kFixed), create("c", "", buffer::kFixed),
       create("d", "2", 3), create("e", "2.9", buffer::kFixed),
       csv_command(buffer::kPoke, {{"b0", "e"}, {"v0", "1"}, {"b1", "1"}, {"b2", "-1"}}),
       put("e", buffer::kU8, "\"x\""), csv_command(buffer::kSetSize, {{"b0", "e"}, {"b1", "\"nan\""}})});
  EXPECT_EQ(handle("a"), rt::kNoHandle);
  EXPECT_EQ(handle("b"), rt::kNoHandle);
  EXPECT_EQ(handle("c"), rt::kNoHandle);
  EXPECT_EQ(handle("d"), rt::kNoHandle);
  EXPECT_EQ(bytes("e"), raw({0, 0}));
  EXPECT_THAT(alerts.texts,
              ElementsAre("Buffer a: Byte Size must be a number, not abc. Button button1, command Buffer Create (#0)",
                          "Buffer b: Byte Size -1 is below 0. Button button1, command Buffer Create (#1)",
                          "Buffer c: Byte Size must be a number, not undefined. Button button1, command Buffer Create (#2)",
                          "Buffer d: there is no buffer type 3. Button button1, command Buffer Create (#3)",
                          "Buffer e: Position -1 is below 0. Button button1, command Buffer Poke (#5)",
                          "Buffer e: the value x is not a number. Button button1, command Buffer Write (#6)",
                          "Buffer e: New Buffer Size must be a number, not nan. Button button1, command Buffer Set "
                          "Size (#7)"));
}

TEST_F(BufferCommands, SizesFromCommandsAreBounded) {
  const std::string limit = std::to_string(std::int64_t{256} << 20);
  const std::string past = std::to_string((std::int64_t{256} << 20) + 1);
  // The bound is 268435456 bytes and counts where a write would end. One byte poked at that offset
  // would end one past it; so would the u16 written at bound - 1, although moving there is
  // allowed. 1e300, too large for any 64-bit integer, gets the same alert. The size stays 1, so
  // moving the position past the end doesn't grow the buffer.
  run({create("big", past, buffer::kGrow), create("g", "1", buffer::kGrow),
       csv_command(buffer::kSetSize, {{"b0", "g"}, {"b1", "1000000000000"}}), seek("g", past),
       csv_command(buffer::kPoke, {{"b0", "g"}, {"v0", "1"}, {"b1", "1"}, {"b2", limit}}),
       csv_command(buffer::kPoke, {{"b0", "g"}, {"v0", "3"}, {"b1", "1"}, {"b2", "1e300"}}),
       seek("g", std::to_string((std::int64_t{256} << 20) - 1)), put("g", buffer::kU16, "1")});
  EXPECT_EQ(handle("big"), rt::kNoHandle);
  EXPECT_EQ(runtime.buffers().size(handle("g")), 1u);
  const std::string bounded = " can't be larger than " + limit + " bytes. Button button1, command ";
  EXPECT_THAT(alerts.texts, ElementsAre("Buffer big" + bounded + "Buffer Create (#0)",
                                        "Buffer g" + bounded + "Buffer Set Size (#2)",
                                        "Buffer g" + bounded + "Buffer Set Position (#3)",
                                        "Buffer g" + bounded + "Buffer Poke (#4)",
                                        "Buffer g" + bounded + "Buffer Poke (#5)",
                                        "Buffer g" + bounded + "Buffer Write (#7)"));
}

TEST_F(BufferCommands, LoadingAFileAboveTheBoundAlerts) {
  // A sparse file: its size is real, its bytes take no room on the disk.
  files_test::write_bytes(folder / "huge.bin", "");
  // One byte over the bound, the smallest size that has to be refused. This is an ASSERT because
  // without the new size the file would be an ordinary empty one and the test would say nothing
  // about the bound.
  ASSERT_EQ(::truncate((folder / "huge.bin").c_str(), (std::int64_t{256} << 20) + 1), 0);
  run({csv_command(buffer::kLoad, {{"b0", "huge"}, {"b1", "huge.bin"}})});
  EXPECT_EQ(handle("huge"), rt::kNoHandle);
  EXPECT_THAT(alerts.texts, ElementsAre("Buffer huge can't be larger than 268435456 bytes. Button button1, command "
                                        "Buffer Load (#0)"));
}

}  // namespace
}  // namespace engine_test
