#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "net/app_server/app_world.h"
#include "runtime/files/files.h"
#include "runtime/files/temp_folder.h"

namespace {

using app_test::AppWorld;
using app_test::has;

// Two decks named alike, their sums, one switched off, and an image folder
// beside a file outside it.
struct DeckWorld : AppWorld {
  DeckWorld() {
    rt::MapStore& maps = runtime.maps();
    rt::ListStore& lists = runtime.lists();
    model::Decks& decks = world.decks;
    lists.destroy(decks.main_json);
    decks.main_json = rt::json::decode(runtime, R"({"default": [
        {"deck_name": "Main", "unique_id": "d1", "on": 1, "button_list": [
            {"button_id": "b1", "text": "Hi", "command_list": [{"cmd": 1}], "release_list": []}]},
        {"deck_name": "Main", "unique_id": "d2", "on": 0, "button_list": []}]})");
    decks.main_json = maps.take(decks.main_json, "default");
    decks.crc_list = rt::json::decode(runtime, R"({"d1": 123})");
    decks.disabled_deck_list = maps.create();
    maps.set(decks.disabled_deck_list, "d2", true);
    runtime.files().set_program_directory(folder.path());
    std::filesystem::create_directory(folder / "image");
    files_test::write_bytes(folder / "image/abc.png", "abc");
    files_test::write_bytes(folder / "secret.txt", "abc");
    client = authenticated();
  }
  ~DeckWorld() {
    runtime.maps().destroy(world.decks.crc_list);
    runtime.maps().destroy(world.decks.disabled_deck_list);
  }
  files_test::TempFolder folder;
};

TEST(AppDeckRequests, ListsAndDecks) {
  DeckWorld w;
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetDeckList"})"), R"("DeckList": [ "Main", "d1", 123.0, "Main", "d2", null ])"));
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetDisabledDecks"})"), R"("Data": { "d2": true })"));

  const std::string deck = w.ask(R"({"rq":"GetDeck","DeckName":"Main"})");
  EXPECT_TRUE(has(deck, R"("UniqueId": "d1")")) << "the first of two decks named alike";
  EXPECT_TRUE(has(deck, R"("Sum": 123.0)"));
  EXPECT_TRUE(has(deck, R"("text": "Hi")"));
  EXPECT_FALSE(has(deck, "command_list")) << deck;
  EXPECT_FALSE(has(deck, "release_list"));
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetDeck","UniqueId":"d2"})"), R"("Sum": null)"));

  for (const char* missing : {R"({"rq":"GetDeck","UniqueId":"zz","DeckName":"Main"})", R"({"rq":"GetDeck"})"}) {
    const std::string reply = w.ask(missing);
    EXPECT_TRUE(has(reply, R"("status": 404.0)")) << missing;
    EXPECT_TRUE(has(reply, R"("error": "Deck Not Found")"));
  }
  // The stored deck keeps its commands.
  EXPECT_TRUE(has(rt::json::encode_list(w.runtime, w.world.decks.main_json), "command_list"));
}

TEST(AppDeckRequests, ImagesStayInTheImageFolder) {
  DeckWorld w;
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetImage","FileName":"abc.png"})"), R"("Image": "YWJj")"));
  for (const char* name : {"../secret.txt", "..", "sub/abc.png", "/etc/passwd", "C:secret.txt", "", "none.png"}) {
    SCOPED_TRACE(name);
    const std::string reply = w.ask(std::string(R"({"rq":"GetImage","FileName":")") + name + R"("})");
    EXPECT_TRUE(has(reply, R"("error": "Image Not Found")")) << reply;
    EXPECT_FALSE(has(reply, "Image\":"));
  }
}

TEST(AppDeckRequests, SumsOfDecksAndImages) {
  DeckWorld w;
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetSum","Name":"d1"})"), R"("Sum": 123.0)"));
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetSum","Name":"abc.png"})"), R"("Sum": 3403398717.0)"));
  // Kept: a changed file is answered from the sums until they are rebuilt.
  files_test::write_bytes(w.folder / "image/abc.png", "xyz");
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetSum","Name":"abc.png"})"), R"("Sum": 3403398717.0)"));
  const std::string outside = w.ask(R"({"rq":"GetSum","Name":"../secret.txt"})");
  EXPECT_TRUE(has(outside, R"("error": "No such sum or image file")"));
  EXPECT_TRUE(has(outside, R"("Name": "..\/secret.txt")")) << outside;
}

}  // namespace
