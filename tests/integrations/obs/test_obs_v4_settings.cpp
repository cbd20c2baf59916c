// The settings checks: what OBS reports as set for a source or a filter,
// listed in a message dialog.
#include <string>
#include <vector>

#include "obs_reply_world.h"

namespace obs_test {

using ObsV4Settings = ObsReplyWorld;

// Feeds decoded or raw OBS replies through the reply handler and reads back the text of the
// message dialogs it opens. The message id picks the wording and the key: "c" lists sourceSettings
// as a Source, "C" lists settings as a Filter. Numbers are printed as values, everything else only
// as its kind.
TEST_F(ObsV4Settings, EachSettingIsListedWithItsKindOrNumber) {
  reply(R"({"message-id":"c","status":"ok","sourceName":"Cam","sourceType":"input","sourceSettings":)"
        R"({"half":2.5,"whole":3,"hundred":100,"tiny":0.0000001,"negative":-1.25,"on":true,"off":false,)"
        R"("file":"a.png","list":[1],"nested":{"a":1},"nothing":null}})");
  ASSERT_EQ(dialog_texts().size(), 1u);
  // The line ends differ by kind: a number is followed by a carriage return, a named kind by a
  // line feed. The value 0.0000001 is too small for the printed precision and shows as 0.
  EXPECT_EQ(dialog_texts()[0],
            "Here are the variables currently set for this Source.\n_______________________________\n\n"
            "half  :  2.5\rwhole  :  3\rhundred  :  100\rtiny  :  0\rnegative  :  -1.25\r"
            "on  :  Boolean\noff  :  Boolean\nfile  :  String\nlist  :  Array\nnested  :  Object\n"
            "nothing  :  Null or unknown\n"
            "_______________________________\n\nPlease note that default values do not show up in the existing "
            "variables list.");
}

TEST_F(ObsV4Settings, FilterSettingsComeFromTheirOwnKey) {
  // Both keys are present on purpose, so a filter listing that read sourceSettings would show x.
  reply(R"({"message-id":"C","status":"ok","name":"Blur","settings":{"size":4},"sourceSettings":{"x":1}})");
  ASSERT_EQ(dialog_texts().size(), 1u);
  EXPECT_EQ(dialog_texts()[0].rfind("Here are the variables currently set for this Filter.", 0), 0u);
  EXPECT_NE(dialog_texts()[0].find("size  :  4\r"), std::string::npos);
  EXPECT_EQ(dialog_texts()[0].find("x  :"), std::string::npos);
}

TEST_F(ObsV4Settings, NoSettingsSaysSoAlone) {
  reply(R"({"message-id":"c","status":"ok","sourceSettings":{}})");
  reply(R"({"message-id":"c","status":"ok"})");
  reply(R"({"message-id":"c","status":"ok","sourceSettings":[[1]]})");  // refused by the program's reader
  // A number where the settings object belongs counts as no settings, with the filter wording.
  reply(R"({"message-id":"C","status":"ok","settings":7})");
  EXPECT_EQ(dialog_texts(),
            (std::vector<std::string>{kNoSourceSettings, kNoSourceSettings, kNoSourceSettings, kNoFilterSettings}));
}

TEST_F(ObsV4Settings, WithoutTheReceivedTextTheDecodedReplyIsListed) {
  const rt::Handle message = rt::json::decode(runtime, R"({"message-id":"c","status":"ok","sourceSettings":{"w":2}})");
  integrations::obs::obs_v4_reply(s, kSocket, record(), message);
  // The decoded map stays the caller's: the handler only reads it, and the test frees it.
  runtime.maps().destroy(message);
  ASSERT_EQ(dialog_texts().size(), 1u);
  EXPECT_NE(dialog_texts()[0].find("w  :  2\r"), std::string::npos);
}

}  // namespace obs_test
