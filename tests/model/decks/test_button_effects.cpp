// The class of every command type of the catalogue, what the questions
// name for a button, and the lines they give.
#include <gtest/gtest.h>

#include <string>

#include "model/catalogue/command_table.h"
#include "model/decks/button_effects.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

using model::CommandType;
using model::Effect;

TEST(ButtonEffects, EveryTypeOfTheCatalogueHasAClassAndEachClassItsWords) {
  const auto catalogue = model::command_types();
  ASSERT_EQ(catalogue.size(), static_cast<std::size_t>(model::kCommandTypeCount));
  std::size_t harmless = 0;
  for (const model::CommandTypeDef& entry : catalogue) {
    const Effect effect = model::command_effect(model::command_type_id(entry.type));
    EXPECT_NE(effect, Effect::Unknown) << entry.name;
    if (effect == Effect::ReachesNothing) ++harmless;
    // Every command that names an OBS connection reaches OBS, but the one
    // that reads the copy of OBS's data the program keeps.
    if (entry.allow_obs_id && entry.type != CommandType::ObsPullSourceValue) {
      EXPECT_TRUE(effect == Effect::ControlsObs || effect == Effect::SendsObsRequests) << entry.name;
    }
  }
  // The rest reach something: a class nobody filled would show here.
  EXPECT_EQ(harmless, 123u);
  for (int e = 1; e < model::kEffectCount; ++e)
    EXPECT_FALSE(model::effect_text_key(static_cast<Effect>(e)).empty()) << e;
  for (const int outside : {-1, model::kCommandTypeCount, 999})
    EXPECT_EQ(model::command_effect(outside), Effect::Unknown) << outside;
}

// The types that reach outside the program, as the command report and the
// executor's own families count them: none may pass for harmless.
TEST(ButtonEffects, NoTypeThatReachesOutsideOrReadsASecretPassesForHarmless) {
  const CommandType outside[] = {
      // Sound, input and system.
      CommandType::PlaySoundEffect, CommandType::StopSoundEffect, CommandType::SoundEffectChangeSpeed,
      CommandType::SoundEffectChangeVolume, CommandType::KeyboardSimulatePress, CommandType::MouseChangePosition,
      CommandType::MouseSimulateClick, CommandType::SetClipboard, CommandType::LoadClipboard,
      CommandType::ExecuteProgram, CommandType::CommandLine, CommandType::OpenUrl,
      // HTTP and UDP.
      CommandType::HttpRequest, CommandType::SendUdpPacket,
      // The deck command report's critical and lesser critical types.
      CommandType::FileDelete, CommandType::FileCopy, CommandType::BufferLoad, CommandType::BufferSave,
      CommandType::GetTwitchConnectionInfo, CommandType::CheckKeyboardButtonStatus,
      CommandType::WaitForKeyboardButtonStatus, CommandType::SendToExtension, CommandType::ObsCustomPacket,
      CommandType::SendObsRequest, CommandType::TwitchSendChatMessage, CommandType::YouTubeSendChatMessage,
      CommandType::YouTubeBanUser, CommandType::YouTubeUnbanUser, CommandType::FileExists,
      // Chat and the accounts' web APIs.
      CommandType::TwitchSendAnnouncement, CommandType::TwitchJoinChannel, CommandType::TwitchChangeStreamStatus,
      CommandType::TwitchCreateReward, CommandType::TwitchDeleteReward, CommandType::YouTubeChangeStatus,
      // Files saved, loaded or tested.
      CommandType::FileSaveText, CommandType::FileLoadText, CommandType::FileObjectToIni,
      CommandType::FileIniToObject, CommandType::CsvSave, CommandType::CsvLoad, CommandType::GetFileSha1Hash,
  };
  for (const CommandType type : outside)
    EXPECT_NE(model::command_effect(model::command_type_id(type)), Effect::ReachesNothing)
        << model::command_types()[static_cast<std::size_t>(model::command_type_id(type))].name;
}

class ButtonEffectsOfAButton : public ::testing::Test {
 protected:
  model::CommandEffects of(const std::string& lists) {
    const rt::Handle button = rt::json::decode(runtime, "{" + lists + "}");
    model::CommandEffects effects;
    model::note_command_effects(runtime, button, effects);
    runtime.maps().destroy(button);
    return effects;
  }
  rt::Runtime runtime;
};

TEST_F(ButtonEffectsOfAButton, ReadsBothListsAsTheExecutorTakesTheirTypes) {
  struct Case {
    const char* lists;
    std::vector<Effect> found;
  };
  const Case cases[] = {
      {R"("command_list": [], "release_list": [])", {}},
      {R"("command_list": [{"cmd": 20}, 5, "x", [1]], "release_list": [{"cmd": 15}])", {}},
      {R"("command_list": [{"cmd": 20}], "release_list": [{"cmd": 136}])", {Effect::OpensAddresses}},
      {R"("command_list": [{"cmd": 228.000001}, {"cmd": 105}])", {Effect::SendsPackets, Effect::ReadsSecrets}},
      // A record without a type, or with a text, runs as type 0.
      {R"("command_list": [{"b0": "x"}])", {Effect::TalksToExtensions}},
      {R"("command_list": [{"cmd": 2.5}, {"cmd": -3}, {"cmd": 252}])", {Effect::Unknown}},
      {R"("command_list": {"cmd": 135}, "release_list": "x")", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(of(c.lists).found(), c.found) << c.lists;
}

TEST_F(ButtonEffectsOfAButton, NamesEachClassOnceWithAFewOfItsTypes) {
  const model::CommandEffects effects = of(
      R"("command_list": [{"cmd": 124}, {"cmd": 126}, {"cmd": 128}, {"cmd": 129}, {"cmd": 140}, {"cmd": 126},
          {"cmd": 999}, {"cmd": 2.5}, {"cmd": 999}, {"cmd": 105}])");
  const auto words = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  EXPECT_EQ(model::effects_lines(effects, words),
            "- <effectWritesFiles> (File: Save Number, File: Save Text, File: Delete Section, File: Delete Key, ...)\n"
            "- <effectReadsSecrets> (Get Twitch Connection Info)\n"
            "- <effectUnknown> (type 999, type 2.50)");
  EXPECT_TRUE(model::effects_lines(of(R"("command_list": [{"cmd": 20}])"), words).empty());
}

}  // namespace
