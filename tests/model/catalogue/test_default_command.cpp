/*
 * Tests how one entry of a command list is made, or re-made, for a chosen command type. The
 * fixture builds the catalogue and an empty list, add() runs the function under test at a
 * position, and at() reads a key of the resulting map. Lists and maps live in the stores of one
 * runtime and are reached by handle, so a test can change an entry between two add() calls and see
 * which keys survive. A derived fixture adds a connected client, for choices that name an
 * extension command instead of a catalogue type.
 */
#include "model/catalogue/default_command.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/core_state.h"
#include "model/catalogue/command_list.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using rt::Value;

class DefaultCommand : public ::testing::Test {
 protected:
  DefaultCommand() {
    g_.command_list = model::scr_command_list(runtime_, core_);
    commands_ = lists().create();
  }
  // Runs before the members are destroyed, so the stores of runtime_ can still be used. Handles a
  // test left unset stay kNoHandle and are skipped, as extension_commands_ is in the base fixture.
  ~DefaultCommand() override {
    for (rt::Handle list : {g_.command_list, commands_, g_.obs_connection_data, extension_commands_})
      if (list != rt::kNoHandle && lists().exists(list)) lists().destroy(list);
    if (g_.tuvimpanel_connection != rt::kNoHandle) maps().destroy(g_.tuvimpanel_connection);
  }

  rt::MapStore& maps() { return runtime_.maps(); }
  rt::ListStore& lists() { return runtime_.lists(); }

  void add(std::ptrdiff_t position, long choice) {
    model::scr_set_default_command(runtime_, g_, extension_commands_, commands_, position, choice);
  }
  // Looks the handle up again on each call, so it follows inserts and clears; the position must
  // lie inside the list.
  rt::Handle command(std::ptrdiff_t position) { return lists().get(commands_, position).handle(); }
  Value at(std::ptrdiff_t position, const char* key) { return maps().find(command(position), key); }
  Value at(std::ptrdiff_t position, const std::string& key) { return maps().find(command(position), key); }

  // Creates the list on first use. Tests that don't call this keep kNoHandle there, and a new
  // command then gets an empty "obsid".
  void add_obs_connection(const char* name) {
    if (g_.obs_connection_data == rt::kNoHandle) g_.obs_connection_data = lists().create();
    const rt::Handle record = maps().create();
    maps().set(record, "name", name);
    lists().add(g_.obs_connection_data, record);
    // Must follow the add: the index is the new size less one, so the first record is marked at 0.
    lists().mark_map(g_.obs_connection_data, static_cast<std::ptrdiff_t>(lists().size(g_.obs_connection_data)) - 1);
  }

  rt::Runtime runtime_;
  core::CoreState core_;
  model::CommandSources g_;
  rt::Handle commands_ = rt::kNoHandle;
  rt::Handle extension_commands_ = rt::kNoHandle;
};

TEST_F(DefaultCommand, AppendsANewSetLocalVariableToAnEmptyList) {
  add(0, 15);
  ASSERT_EQ(lists().size(commands_), 1u);
  EXPECT_TRUE(lists().is_map(commands_, 0));
  EXPECT_EQ(at(0, "ms"), Value(0.0));
  EXPECT_EQ(at(0, "pos"), Value(0.0));
  EXPECT_EQ(at(0, "cmd"), Value(15.0));
  EXPECT_EQ(at(0, "vis"), Value(true));
  EXPECT_EQ(at(0, "sel"), Value(false));
  EXPECT_EQ(at(0, "dis"), Value(false));
  EXPECT_EQ(at(0, "xpan"), Value(0.0));
  EXPECT_EQ(at(0, "obsid"), Value(""));
  EXPECT_EQ(at(0, "b0"), Value(""));
  EXPECT_EQ(at(0, "b1"), Value("="));
  EXPECT_EQ(at(0, "b2"), Value(""));
  // 8 common keys (ms, pos, cmd, vis, sel, dis, xpan, obsid) and 3 parameter slots make 11, so a
  // stray extra key fails here.
  EXPECT_EQ(maps().size(command(0)), 11u);
}

TEST_F(DefaultCommand, TakesTheFirstOBSConnectionsNameAndKeepsAChosenOne) {
  add_obs_connection("Main");
  add_obs_connection("Second");
  add(0, 43);
  EXPECT_EQ(at(0, "obsid"), Value("Main"));
  maps().set(command(0), "obsid", "Second");
  add(0, 44);  // re-made for another type
  EXPECT_EQ(at(0, "obsid"), Value("Second"));
}

// Position 3 equals the size, which means append. Three different offsets show which one is
// copied: 350 from index 2, not 100, 200 or the 0 an empty list gives.
TEST_F(DefaultCommand, AppendingCopiesTheStartOffsetOfTheLastCommand) {
  for (int i = 0; i < 3; ++i) add(i, 27);
  maps().set(command(0), "ms", 100);
  maps().set(command(1), "ms", 200);
  maps().set(command(2), "ms", 350);
  add(3, 57);
  ASSERT_EQ(lists().size(commands_), 4u);
  EXPECT_EQ(at(3, "ms"), Value(350.0));
  EXPECT_EQ(at(3, "pos"), Value(3.0));
  EXPECT_TRUE(lists().is_map(commands_, 3));
}

// Position 1 is inside the list, so the map there is filled in place: the size stays 3 and its own
// offset of 40 is kept, not replaced by a neighbour's 0.
TEST_F(DefaultCommand, FillsAMapTheEditorInsertedAtAPosition) {
  add(0, 27);
  add(1, 27);
  const rt::Handle inserted = maps().create();
  maps().set(inserted, "ms", 40);
  lists().insert(commands_, 1, inserted);
  lists().mark_map(commands_, 1);
  add(1, 3);
  ASSERT_EQ(lists().size(commands_), 3u);
  EXPECT_EQ(at(1, "ms"), Value(40.0));
  EXPECT_EQ(at(1, "pos"), Value(1.0));
  EXPECT_EQ(at(1, "cmd"), Value(3.0));
}

TEST_F(DefaultCommand, ParametersTakeTheirDefaultsOrAnEmptyValueBySlot) {
  struct Case {
    long type;
    std::vector<std::pair<const char*, Value>> expected;
    // Keys that must not exist at all, which differs from holding an empty text or 0.
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {2, {{"b0", Value("")}, {"v0", Value(0.3)}, {"b1", Value("")}}, {"v1"}},
      {3, {{"v0", Value(0.0)}, {"v1", Value(0.0)}, {"v2", Value(0.0)}, {"v3", Value(0.0)}, {"b0", Value("200")}}, {"b1"}},
      // The later parameter of a shared slot decides.
      {34, {{"b0", Value("")}, {"b1", Value("{}")}}, {"b2"}},
      {37, {{"b2", Value("{}")}}, {"b3"}},
      {42, {{"b2", Value("")}, {"b3", Value("")}, {"v0", Value(0.0)}}, {}},
      {205, {{"v0", Value(true)}, {"v1", Value(0.0)}}, {}},
      {248, {{"v1", Value(0.0)}, {"v2", Value(0.0)}, {"b4", Value("")}}, {"v0"}},
      {249, {{"v1", Value(0.0)}}, {"v0"}},
      {0, {}, {"b0", "v0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Without the clear, add(0) would re-make the previous entry and keep its old keys: "b1" from
    // type 2 would still be there when type 3 expects it absent.
    lists().clear(commands_);
    add(0, c.type);
    for (const auto& [slot, value] : c.expected) {
      // The kind is compared separately so the result doesn't rest on how equality treats a bool
      // and a number; type 205 expects a real true in "v0".
      EXPECT_EQ(at(0, slot).kind(), value.kind()) << slot;
      EXPECT_EQ(at(0, slot), value) << slot;
    }
    for (const char* slot : c.absent) EXPECT_FALSE(maps().has(command(0), slot)) << slot;
  }
}

TEST_F(DefaultCommand, NewIfStatementHasItsComparisonsAndEmptyValues) {
  add(0, 7);
  // "v0" and "v1" count the rows of the then and else blocks, so a new If starts with both empty.
  EXPECT_EQ(at(0, "v0"), Value(0.0));
  EXPECT_EQ(at(0, "v1"), Value(0.0));
  EXPECT_EQ(at(0, "v2"), Value(1.0));
  for (int v = 3; v <= 22; ++v) EXPECT_EQ(at(0, "v" + std::to_string(v)), Value(0.0)) << v;
  // The 60 texts form 20 groups of three with the comparison in the middle: b0 is "", b1 is "==",
  // b2 is "", and b3 starts the next group.
  for (int b = 0; b <= 59; ++b) EXPECT_EQ(at(0, "b" + std::to_string(b)), Value(b % 3 == 1 ? "==" : "")) << b;
  EXPECT_FALSE(maps().has(command(0), "v23"));
  EXPECT_FALSE(maps().has(command(0), "b60"));
}

TEST_F(DefaultCommand, NewCaseStatementLeavesItsUnusedSlotOut) {
  add(0, 26);
  EXPECT_EQ(at(0, "v0"), Value(0.0));
  EXPECT_EQ(at(0, "v2"), Value(1.0));
  for (int b = 0; b < 20; ++b) EXPECT_EQ(at(0, "b" + std::to_string(b)), Value("")) << b;
  // Missing, not 0, although the slots on both sides of it are set.
  EXPECT_FALSE(maps().has(command(0), "v1"));
}

TEST_F(DefaultCommand, APositionPastTheEndReMakesTheLastCommandAndKeepsItsOtherKeys) {
  add(0, 27);
  add(1, 15);
  maps().set(command(1), "b2", "kept");
  maps().set(command(1), "ms", 500);
  // With 2 entries, position 7 falls back to index 1, and "pos" gets that real index, not 7. Keys
  // the new type doesn't write stay as they were.
  add(7, 43);
  ASSERT_EQ(lists().size(commands_), 2u);
  EXPECT_EQ(at(1, "cmd"), Value(43.0));
  EXPECT_EQ(at(1, "pos"), Value(1.0));
  EXPECT_EQ(at(1, "b0"), Value(""));      // the scene name of the new type
  EXPECT_EQ(at(1, "b1"), Value("="));     // left from the former type
  EXPECT_EQ(at(1, "b2"), Value("kept"));
  EXPECT_EQ(at(1, "ms"), Value(500.0));
}

// There is no last command to re-make here, so one is appended at index 0 with a zero offset.
TEST_F(DefaultCommand, APositionPastTheEndOfAnEmptyListAppends) {
  add(5, 27);
  ASSERT_EQ(lists().size(commands_), 1u);
  EXPECT_EQ(at(0, "pos"), Value(0.0));
  EXPECT_EQ(at(0, "ms"), Value(0.0));
}

// A negative position neither appends nor falls back to the last command, unlike one past the end.
TEST_F(DefaultCommand, ANegativePositionChangesNothing) {
  add(0, 27);
  add(-1, 15);
  ASSERT_EQ(lists().size(commands_), 1u);
  EXPECT_EQ(at(0, "cmd"), Value(27.0));
}

TEST_F(DefaultCommand, AnElementThatIsNoCommandMapIsAClearError) {
  lists().add(commands_, "not a command");
  EXPECT_THROW(add(0, 15), rt::RuntimeError);
}

TEST_F(DefaultCommand, ATypeOutsideTheCatalogueGetsNoParameters) {
  add(0, 252);
  EXPECT_EQ(at(0, "cmd"), Value(252.0));
  EXPECT_FALSE(maps().has(command(0), "b0"));
  EXPECT_FALSE(maps().has(command(0), "v0"));
}

// Adds the path an extension choice is resolved through: connection map, client name, "commands",
// command name, definition. The base constructor has run by then, so the stores are ready, and the
// base destructor releases what is created here.
class ExtensionCommand : public DefaultCommand {
 protected:
  ExtensionCommand() {
    extension_commands_ = lists().create();
    // A flat list of pairs, client name then command name. kExtensionChoice + n stands for
    // elements 2n and 2n + 1, so + 0 gives "Confetti" and + 1 gives "Gone".
    for (const char* name : {"DRUVO Bridge", "Confetti", "DRUVO Bridge", "Gone"}) lists().add(extension_commands_, name);
    g_.tuvimpanel_connection = maps().create();
    const rt::Handle client = maps().create();
    maps().set(client, "name", "DRUVO Bridge");
    const rt::Handle commands = maps().create();
    const rt::Handle definition = maps().create();
    maps().set(definition, "name", "Confetti");
    maps().set(definition, "ud0", 14);
    maps().set(definition, "ud_t0", "b0");
    maps().set(definition, "ud_d0", "red");
    // Has no "ud_d1", so its slot "v0" is expected to fall back to 0.
    maps().set(definition, "ud1", 2);
    maps().set(definition, "ud_t1", "v0");
    maps().set(definition, "ud2", 30);
    maps().set(definition, "ud_t2", "x0");  // neither a text nor a number slot
    maps().set(definition, "amount", 3);
    maps().set_map(commands, "Confetti", definition);
    maps().set_map(client, "commands", commands);
    maps().set_map(g_.tuvimpanel_connection, "DRUVO Bridge", client);
  }
};

TEST_F(ExtensionCommand, TakesTheDefinitionItsClientOffers) {
  add(0, model::kExtensionChoice);
  // Extension commands are stored as type 0; "ext" and "extcmd" tell them apart.
  EXPECT_EQ(at(0, "cmd"), Value(0.0));
  EXPECT_EQ(at(0, "ext"), Value("DRUVO Bridge"));
  EXPECT_EQ(at(0, "extcmd"), Value("Confetti"));
  EXPECT_EQ(at(0, "b0"), Value("red"));
  EXPECT_EQ(at(0, "v0"), Value(0.0));
  EXPECT_FALSE(maps().has(command(0), "x0"));
}

TEST_F(ExtensionCommand, ACommandItsClientNoLongerOffersIsTypeZeroWithoutParameters) {
  // The pair is in the list but the client has no definition for it, so both names are still
  // written and no parameter slots are.
  add(0, model::kExtensionChoice + 1);
  EXPECT_EQ(at(0, "cmd"), Value(0.0));
  EXPECT_EQ(at(0, "ext"), Value("DRUVO Bridge"));
  EXPECT_EQ(at(0, "extcmd"), Value("Gone"));
  EXPECT_FALSE(maps().has(command(0), "b0"));

  maps().remove(g_.tuvimpanel_connection, "DRUVO Bridge");  // the client left
  add(1, model::kExtensionChoice);
  EXPECT_EQ(at(1, "cmd"), Value(0.0));
  EXPECT_EQ(at(1, "extcmd"), Value("Confetti"));
  EXPECT_FALSE(maps().has(command(1), "b0"));

  // Far beyond the two pairs, so there is no name to store and "extcmd" stays undefined.
  add(2, std::numeric_limits<long>::max());  // a code past every pair
  EXPECT_EQ(at(2, "cmd"), Value(0.0));
  EXPECT_TRUE(at(2, "extcmd").is_undefined());
}

TEST_F(ExtensionCommand, ADefinitionClaimingMoreParametersThanItHoldsStopsAtItsKeys) {
  const rt::Handle definition =
      maps().find(maps().find(maps().find(g_.tuvimpanel_connection, "DRUVO Bridge").handle(), "commands").handle(),
                  "Confetti")
          .handle();
  // Replaces the value of an existing key, so the definition still has 9 keys. A loop trusting
  // this amount would not end; the parameters that do exist must still be applied.
  maps().set(definition, "amount", 1e300);
  add(0, model::kExtensionChoice);
  EXPECT_EQ(at(0, "b0"), Value("red"));
  EXPECT_EQ(at(0, "v0"), Value(0.0));
}

}  // namespace
