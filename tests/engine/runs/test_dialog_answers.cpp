#include "engine/runs/dialog_answers.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/utils/alerts.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace engine {
namespace {

using test_support::RecordingAlerts;

class FakeRuns : public WaitingRuns {
 public:
  bool dialog_answered(rt::InstanceId run) override {
    if (!live.count(run)) return false;
    answered.push_back(run);
    return true;
  }
  std::set<rt::InstanceId> live;
  std::vector<rt::InstanceId> answered;
};

// Hands the dialog events of the frame to the answers, as the program does.
class AnswerReceiver : public rt::Instance {
 public:
  AnswerReceiver(rt::Handle requests, WaitingRuns& runs, core::Alerts& alerts)
      : requests_(requests), runs_(runs), alerts_(alerts) {}

 protected:
  void on_async_dialog(rt::Handle event_map) override {
    deliver_dialog_answer(runtime(), requests_, event_map, runs_, alerts_);
  }

 private:
  rt::Handle requests_;
  WaitingRuns& runs_;
  core::Alerts& alerts_;
};

class DialogAnswersTest : public ::testing::Test {
 protected:
  DialogAnswersTest() {
    runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    scripted_ = backend.get();
    scripted_->set_holding(true);
    runtime_.dialogs().set_backend(std::move(backend));
    requests_ = maps().create();
    variables_ = maps().create();
    runtime_.instances().create<AnswerReceiver>(requests_, runs_, alerts_);
    runs_.live = {kRun};
  }

  rt::MapStore& maps() { return runtime_.maps(); }
  rt::ListStore& lists() { return runtime_.lists(); }

  // Opens a dialog as a waiting run does and files its request.
  std::int64_t ask(bool text_input, std::string key, double array = -1, rt::InstanceId run = kRun) {
    const std::int64_t id = text_input
                                ? runtime_.dialogs().get_string_async("Name?", "preset", rt::Side::Streamer)
                                : runtime_.dialogs().show_question_async("Sure?", rt::Side::Streamer);
    add_dialog_request(runtime_, requests_, id, run, DialogTarget{variables_, std::move(key), array}, text_input);
    return id;
  }
  void answer(bool ok, std::string text = {}) {
    ASSERT_TRUE(scripted_->answer_held({ok, std::move(text)}));
    runtime_.instances().run_frame();
  }
  rt::Handle make_list(const std::string& key, std::initializer_list<rt::Value> values) {
    const rt::Handle list = lists().create();
    for (const rt::Value& v : values) lists().add(list, v);
    maps().set_list(variables_, key, list);
    return list;
  }

  static constexpr rt::InstanceId kRun = 100001;
  rt::Runtime runtime_;
  rt::ScriptedDialogBackend* scripted_ = nullptr;
  rt::Handle requests_ = rt::kNoHandle;
  rt::Handle variables_ = rt::kNoHandle;
  FakeRuns runs_;
  RecordingAlerts alerts_;
};

TEST_F(DialogAnswersTest, RequestHoldsTheTargetAndTheRun) {
  const std::int64_t id = ask(false, "arr", 2);
  const rt::Handle request = maps().find(requests_, static_cast<double>(id)).handle();
  ASSERT_TRUE(maps().is_map(requests_, static_cast<double>(id)));
  EXPECT_EQ(maps().find(request, "button_id").real(), kRun);
  EXPECT_EQ(maps().find(request, "object").real(), variables_);
  EXPECT_EQ(maps().find(request, "key").string(), "arr");
  EXPECT_EQ(maps().find(request, "array").real(), 2);
  EXPECT_EQ(maps().find(request, "type").real(), 0);
}

TEST_F(DialogAnswersTest, ChoiceStoresABooleanAndFreesTheRequest) {
  const std::size_t maps_before = maps().count();
  ask(false, "yes");
  ask(false, "no");
  answer(true);
  answer(false);
  EXPECT_EQ(maps().find(variables_, "yes"), rt::Value(true));
  EXPECT_TRUE(maps().find(variables_, "no").is_bool());
  EXPECT_FALSE(maps().find(variables_, "no").truthy());
  EXPECT_EQ(runs_.answered, (std::vector<rt::InstanceId>{kRun, kRun}));
  EXPECT_EQ(maps().size(requests_), 0u);
  EXPECT_EQ(maps().count(), maps_before);
  EXPECT_TRUE(alerts_.texts.empty());
}

TEST_F(DialogAnswersTest, InputStoresTheTypedTextEvenDigits) {
  ask(true, "typed");
  ask(true, "cancelled");
  maps().set(variables_, "cancelled", 5);
  answer(true, "42");
  answer(false, "ignored");
  EXPECT_EQ(maps().find(variables_, "typed"), rt::Value("42"));
  EXPECT_EQ(maps().find(variables_, "cancelled"), rt::Value(""));
}

TEST_F(DialogAnswersTest, ElementTargetsSetOrGrowTheList) {
  const rt::Handle list = make_list("arr", {1, 2});
  ask(true, "arr", 1);
  ask(true, "arr", 4);
  answer(true, "b");
  answer(true, "e");
  ASSERT_EQ(lists().size(list), 5u);
  EXPECT_EQ(lists().get(list, 1), rt::Value("b"));
  EXPECT_EQ(lists().get(list, 4), rt::Value("e"));
}

TEST_F(DialogAnswersTest, IndexMinusOneReplacesTheWholeVariable) {
  const rt::Handle list = make_list("arr", {1});
  ask(false, "arr", -1);
  answer(true);
  EXPECT_EQ(maps().find(variables_, "arr"), rt::Value(true));
  EXPECT_FALSE(lists().exists(list));  // the owned array went with the old value
}

// A run stopped while its dialog was open: nothing is stored, nothing leaks,
// and a newer run is not touched.
TEST_F(DialogAnswersTest, AnswerForAnEndedRunIsDropped) {
  ask(false, "x", -1, kRun + 7);
  runs_.live.insert(kRun + 8);
  answer(true);
  EXPECT_FALSE(maps().has(variables_, "x"));
  EXPECT_TRUE(runs_.answered.empty());
  EXPECT_EQ(maps().size(requests_), 0u);
  EXPECT_TRUE(alerts_.texts.empty());
}

TEST_F(DialogAnswersTest, TargetsThatWentAwayAreToldNotWritten) {
  ask(true, "plain", 0);
  ask(true, "far", 1e12);
  ask(true, "gone");
  maps().set(variables_, "plain", 3);
  make_list("far", {});
  answer(true, "a");
  answer(true, "b");
  EXPECT_EQ(lists().size(maps().find(variables_, "far").handle()), 0u);
  maps().destroy(variables_);
  answer(true, "c");
  ASSERT_EQ(alerts_.texts.size(), 3u);
  EXPECT_NE(alerts_.texts[0].find("plain holds no array"), std::string::npos) << alerts_.texts[0];
  EXPECT_NE(alerts_.texts[1].find("can't be stored in far"), std::string::npos) << alerts_.texts[1];
  EXPECT_NE(alerts_.texts[2].find("gone for the answer no longer exists"), std::string::npos) << alerts_.texts[2];
  EXPECT_EQ(runs_.answered.size(), 3u);  // the runs go on all the same
  EXPECT_EQ(maps().size(requests_), 0u);
}

TEST_F(DialogAnswersTest, OtherDialogsChangeNothing) {
  runtime_.dialogs().show_message_async("just a message", rt::Side::Streamer);
  ask(false, "x");
  answer(true);  // the message, asked first
  EXPECT_FALSE(maps().has(variables_, "x"));
  EXPECT_EQ(maps().size(requests_), 1u);
  EXPECT_TRUE(runs_.answered.empty());
  answer(true);
  EXPECT_EQ(maps().find(variables_, "x"), rt::Value(true));
}

}  // namespace
}  // namespace engine
