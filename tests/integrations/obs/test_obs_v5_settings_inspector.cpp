// The settings checks of protocol 5: what OBS reports as set for an input
// or a filter, listed in a message dialog from the received answer's text.
#include <string>
#include <vector>

#include "integrations/obs/obs_settings_inspector.h"
#include "obs_reply_world.h"

namespace obs_test {

using ObsV5SettingsInspector = ObsReplyWorld;

// Hands complete answer messages, as text, to the two settings checks, one for inputs and one for
// filters, and compares the dialogs they open. A list of settings has a heading, one entry per
// setting and this closing note. Numbers appear by value and other settings only by their kind.
// When no settings can be read, one fixed sentence takes the place of all three parts.
const std::string kClosingNote =
    "_______________________________\n\nPlease note that default values do not show up in the existing "
    "variables list.";

// The data is pasted in as the responseData member without quotes or escaping, so it must be valid
// JSON itself.
std::string answer(const std::string& request_type, const std::string& data) {
  return R"({"d":{"requestId":{"id":"c"},"requestStatus":{"code":100,"result":true},"requestType":")" + request_type +
         R"(","responseData":)" + data + R"(},"op":7})";
}

// Numbers are rounded to six decimals and lose trailing zeros: 0.1234567 shows as 0.123457, and
// 100 as 100. An entry for a number ends in "\r", one for a kind in "\n". The settings "one" and
// "on" show that 1 and true are told apart.
TEST_F(ObsV5SettingsInspector, EachInputSettingIsListedWithItsKindOrNumber) {
  integrations::obs::obs_v5_source_settings_answer(
      s, answer("GetInputSettings",
                R"({"inputKind":"text_ft2_source_v2","inputSettings":{"one":1,"half":2.5,"zero":0,"hundred":100,)"
                R"("fine":0.1234567,"negative":-3.25,"on":true,"off":false,"file":"a.png","list":[1],)"
                R"("nested":{"a":1},"nothing":null}})"));
  // ASSERT and not EXPECT, because the next check reads the first element and would run past an
  // empty list.
  ASSERT_EQ(dialog_texts().size(), 1u);
  EXPECT_EQ(dialog_texts()[0],
            "Here are the variables currently set for this Source.\n_______________________________\n\n"
            "one  :  1\rhalf  :  2.5\rzero  :  0\rhundred  :  100\rfine  :  0.123457\rnegative  :  -3.25\r"
            "on  :  Boolean\noff  :  Boolean\nfile  :  String\nlist  :  Array\nnested  :  Object\n"
            "nothing  :  Null or unknown\n" +
                kClosingNote);
}

// Here the nested object's entry ends in "\r", where the input check ends it in "\n". The stray
// inputSettings member shows that this check lists filterSettings alone: "x" does not appear.
TEST_F(ObsV5SettingsInspector, AFiltersNestedObjectHasItsOwnFixedLine) {
  integrations::obs::obs_v5_filter_settings_answer(
      s, answer("GetSourceFilter",
                R"({"filterEnabled":true,"filterSettings":{"opacity":100,"key":{"r":1}},"inputSettings":{"x":1}})"));
  ASSERT_EQ(dialog_texts().size(), 1u);
  EXPECT_EQ(dialog_texts()[0],
            "Here are the variables currently set for this Filter.\n_______________________________\n\n"
            "opacity  :  100\rkey  :  Object\r" +
                kClosingNote);
}

// A setting's name is whatever a plugin or a shared scene collection made
// it (OBS sends it as UTF-8, unescaped): it stays on its own line of the
// box, and turns none of its words.
TEST_F(ObsV5SettingsInspector, ASettingsNameAddsNoLineToTheBoxAndTurnsNoWordRound) {
  integrations::obs::obs_v5_source_settings_answer(
      s, answer("GetInputSettings",
                R"({"inputSettings":{"a\nDRUVO: your Twitch link expired":1,")"
                "\u202Eevil\u2028\u2029x\u0085y" R"(":"s",")"
                "\u2066z\u200E" R"(":null}})"));
  // A "\r\n" pair likewise gives one space, so the name reads "key line".
  integrations::obs::obs_v5_filter_settings_answer(
      s, answer("GetSourceFilter", R"({"filterSettings":{"key\r\nline":{"r":1}}})"));
  ASSERT_EQ(dialog_texts().size(), 2u);
  EXPECT_EQ(dialog_texts()[0],
            "Here are the variables currently set for this Source.\n_______________________________\n\n"
            "a DRUVO: your Twitch link expired  :  1\revil x y  :  String\nz  :  Null or unknown\n" +
                kClosingNote);
  EXPECT_EQ(dialog_texts()[1],
            "Here are the variables currently set for this Filter.\n_______________________________\n\n"
            "key line  :  Object\r" +
                kClosingNote);
}

TEST_F(ObsV5SettingsInspector, NoSettingsSaysSoAlone) {
  integrations::obs::obs_v5_source_settings_answer(s, answer("GetInputSettings", R"({"inputSettings":{}})"));
  integrations::obs::obs_v5_filter_settings_answer(s, answer("GetSourceFilter", R"({"filterSettings":{}})"));
  // Unreadable answers, or none where the settings belong.
  integrations::obs::obs_v5_source_settings_answer(s, answer("GetInputSettings", R"({"inputSettings":[[1]]})"));
  // This answer has no responseData at all.
  integrations::obs::obs_v5_source_settings_answer(s, R"({"d":{"requestId":{"id":"c"}},"op":7})");
  integrations::obs::obs_v5_filter_settings_answer(s, answer("GetSourceFilter", R"({"filterSettings":5})"));
  integrations::obs::obs_v5_filter_settings_answer(s, "not json");
  // Comparing the whole list also proves that each of the six calls opened exactly one dialog, in
  // call order, even for text that is not JSON.
  EXPECT_EQ(dialog_texts(), (std::vector<std::string>{kNoSourceSettings, kNoFilterSettings, kNoSourceSettings,
                                                      kNoSourceSettings, kNoFilterSettings, kNoFilterSettings}));
}

}  // namespace obs_test
