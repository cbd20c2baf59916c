// The object, array and string commands that follow the number a variable
// holds to a map or list: into the user's containers, never into one the
// program keeps (an account, a connection), whatever number the variable
// came to hold.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "command_world.h"
#include "runtime/json/json.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using commands_test::Field;
using model::CommandType;

struct HandleCase {
  const char* what;
  CommandType type;
  std::vector<Field> fields;  // "n" holds the map's number, "ln" the list's
};

TEST(CommandsThroughHandles, OnlyTheUsersContainersAreReadOrWritten) {
  const std::vector<HandleCase> cases = {
      {"Get Object Variable", CommandType::GetObjectVariable, {{"b0", "n"}, {"b1", "token"}, {"b2", "out"}}},
      {"Set Object Variable", CommandType::SetObjectVariable, {{"b0", "n"}, {"b1", "token"}, {"b2", "'changed'"}}},
      {"Stringify Object", CommandType::StringifyObject, {{"b0", "out"}, {"b1", "n"}}},
      {"Stringify Array", CommandType::StringifyArray, {{"b0", "ln"}, {"b1", "out"}}},
      {"Array Insert", CommandType::ArrayInsert, {{"b0", "ln"}, {"b1", "0"}, {"b2", "'changed'"}}},
      {"Array Pull", CommandType::ArrayPull, {{"b0", "ln"}, {"b1", "0"}, {"b2", "out"}}},
      {"String Split to Array", CommandType::StringSplitToArray, {{"b0", "a,b"}, {"b1", ","}, {"b2", "ln"}}},
      {"an element named by Set Local Variable", CommandType::SetLocalVariable,
       {{"b0", "ln[0]"}, {"b1", "="}, {"b2", "'changed'"}}},
  };
  for (const HandleCase& c : cases) {
    for (const rt::Owner owner : {rt::Owner::Program, rt::Owner::User}) {
      SCOPED_TRACE(std::string(c.what) + (owner == rt::Owner::User ? ", the user's" : ", the program's"));
      CommandWorld w;
      const rt::Handle map = w.maps.create(owner);
      w.maps.set(map, "token", "secret");
      const rt::Handle list = w.lists.create(owner);
      w.lists.add(list, "secret");
      w.maps.set(w.run.local_variable, "n", static_cast<double>(map));
      w.maps.set(w.run.local_variable, "ln", static_cast<double>(list));
      const std::string map_before = rt::json::encode_map(w.runtime, map);
      const std::string list_before = rt::json::encode_list(w.runtime, list);

      (void)w.run_command(c.type, std::span<const Field>(c.fields));
      const bool read = w.local("out").to_text().find("secret") != std::string::npos;
      const bool written = rt::json::encode_map(w.runtime, map) != map_before ||
                           rt::json::encode_list(w.runtime, list) != list_before;
      EXPECT_EQ(read || written, owner == rt::Owner::User);
    }
  }
}

}  // namespace
}  // namespace engine
