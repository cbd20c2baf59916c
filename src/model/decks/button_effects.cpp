/*
 * Sorts every command type into one class of what it reaches, and sums up the classes that the
 * commands of buttons fall into. The tables of types are the single source: kGroups ties each to
 * its Effect and text key, and the build turns them into kEffectOfType for lookup by number. At
 * run time note_command_effects passes the cmd of each row to CommandEffects::add, which records a
 * type bit or an unknown number. effects_lines then asks found for the classes and names for a few
 * of their commands, and writes one line per class.
 */
#include "model/decks/button_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_table.h"
#include "model/decks/button_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {
namespace {

using T = CommandType;

// Each of these tables holds the types of one class. A new command type has to be entered in
// exactly one of them, or the checks below kGroups stop the build.
constexpr T kRunsPrograms[] = {T::ExecuteProgram, T::CommandLine};
// A type may stand in one table only, so FileCopy is listed here and not under kReadsFiles as
// well.
constexpr T kWritesFiles[] = {T::FileSaveNumber, T::FileSaveText, T::FileDeleteSection, T::FileDeleteKey,
                              T::FileObjectToIni, T::FileCopy, T::FileDelete, T::BufferSave, T::CsvSave};
constexpr T kReadsFiles[] = {T::FileLoadNumber, T::FileLoadText, T::FileSectionExists, T::FileKeyExists,
                             T::FileIniToObject, T::GetFileSha1Hash, T::FileExists, T::BufferLoad, T::CsvLoad};
constexpr T kSendsHttp[] = {T::HttpRequest};
constexpr T kOpensAddresses[] = {T::OpenUrl};
constexpr T kSendsPackets[] = {T::SendUdpPacket};
constexpr T kSimulatesInput[] = {T::KeyboardSimulatePress, T::MouseChangePosition, T::MouseSimulateClick};
constexpr T kReadsKeys[] = {T::CheckKeyboardButtonStatus, T::WaitForKeyboardButtonStatus};
constexpr T kUsesClipboard[] = {T::SetClipboard, T::LoadClipboard};
constexpr T kReadsSecrets[] = {T::GetTwitchConnectionInfo};
// Kept apart from kControlsObs, so these two get a line of their own in the summary.
constexpr T kSendsObsRequests[] = {T::ObsCustomPacket, T::SendObsRequest};
// Every command that drives OBS through its catalogue entry's request, the
// motions and the event subscription.
constexpr T kControlsObs[] = {
    T::ChangeStudioMode, T::SourceChangePosition, T::MotionSourcePosition, T::FilterChangeVisibility,
    T::SourceChangeVisibility, T::SourceChangeVolume, T::SourceChangeScale, T::SourceChangeRotation,
    T::SourceChangeSettings, T::SourceChangeTextGdiPlus, T::SourceChangeTextFt2, T::FilterChangeSettings,
    T::MotionSourceScale, T::MotionSourceVolume, T::MotionAlphaFilter, T::MotionSourceRotation,
    T::MotionFilterSettings, T::SceneSwitch, T::SourceMute, T::SourceToggleMute, T::ChangeAudioMonitorType,
    T::CreateSource, T::DeleteSource, T::DuplicateSourceObsWs491, T::CreateScene, T::MediaResumePause,
    T::MediaRestart, T::MediaStop, T::MediaNext, T::MediaPrevious, T::MediaSetTime, T::ToggleStreaming,
    T::StartStreaming, T::StopStreaming, T::ToggleRecording, T::StartRecording, T::StopRecording,
    T::ResumeRecording, T::PauseRecording, T::MotionPositionCurve, T::ChangeSceneTransition,
    T::RemoveSceneTransition, T::SetTransition, T::SetTransitionDuration, T::SetTransitionSettings,
    T::TriggerObsHotkeyName, T::TriggerObsHotkeySequence, T::SourceChangeCenterPoint, T::SourceChangeCropping,
    T::MotionChangeCropping, T::DuplicateSourceObsWs500, T::SourceChangeBlendMode, T::ObsEventSubscription};
constexpr T kUsesChat[] = {T::TwitchSendChatMessage, T::TwitchSendAnnouncement, T::TwitchJoinChannel,
                           T::TwitchLeaveChannel,    T::TwitchOpenWhispers,     T::YouTubeSendChatMessage};
// Chat commands have their own class in kUsesChat, and YouTubeGetStats is counted under
// kReachesNothing.
constexpr T kUsesAccounts[] = {
    T::TwitchGetUserInfo, T::TwitchChangeStreamStatus, T::TwitchGetGameInfo, T::TwitchGetChannelInfo,
    T::TwitchGetStreamInfo, T::TwitchGetSubscriptionStatus, T::TwitchGetSubscriberCount,
    T::TwitchGetFollowerCount, T::TwitchCreateMarker, T::TwitchCreatePoll, T::TwitchEndPoll,
    T::TwitchCreatePrediction2Outcomes, T::TwitchEndPrediction, T::GetLatestPollPredictionId,
    T::TwitchGetPollPredictionResult, T::TwitchEditReward, T::TwitchUpdateRedemptionStatus, T::TwitchCreateClip,
    T::TwitchCreateReward, T::TwitchDeleteReward, T::TwitchExtraEditReward, T::TwitchCreatePrediction,
    T::YouTubeChangeStatus, T::YouTubeBanUser, T::YouTubeUnbanUser, T::YouTubeUserSubscriptionStatus};
constexpr T kTalksToExtensions[] = {T::SendToExtension};
constexpr T kActsOnButtons[] = {T::TriggerButton, T::StopButtonGroup, T::BlockButtonGroup,
                                T::TriggerExtensionTriggers, T::ModifyButtonGroup, T::ModifyButtonGroupFromObject};
constexpr T kPlaysSounds[] = {T::PlaySoundEffect, T::StopSoundEffect, T::SoundEffectChangeSpeed,
                              T::SoundEffectChangeVolume};
// Statements, variables, texts, containers, buffers in memory, dates, the
// program's own message boxes and waits, and the OBS data the program keeps.
constexpr T kReachesNothing[] = {
    T::WarningImportant, T::Instruction, T::Information, T::IfStatement, T::ReEnable, T::Repeat,
    T::RepeatInsertedCodeOnly, T::Break, T::Exit, T::ReEnableStartCodeOnly, T::ReEnableEndCodeOnly,
    T::SetLocalVariable, T::CreateObject, T::CreateArray, T::StringifyObject, T::VariableTransition,
    T::SetStringVariable, T::SwitchStatement, T::SwitchInsertedCodeOnly, T::CaseStatement, T::WhiteCard,
    T::TriggerPullData, T::Clamp, T::Random, T::DeleteVariable, T::StringToNumber, T::HexStringToNumber,
    T::TypeOfVariable, T::SetBoolean, T::StringGetLength, T::StringDigitsOnly, T::StringLettersOnly,
    T::StringLettersAndDigitsOnly, T::StringReplace, T::StringReplaceAll, T::StringUpperCase, T::StringLowerCase,
    T::StringPosition, T::StringCount, T::StringClamp, T::StringRemoveSection, T::NumberToString,
    T::ArrayInsert, T::ArrayRemove, T::ArrayPull, T::ArrayReplace, T::ArrayGetSize, T::ArrayRandom,
    T::ArrayShuffle, T::ArraySort, T::ArrayConcat, T::BufferCreate, T::BufferDelete, T::BufferSetSize,
    T::BufferGetSize, T::BufferSetPosition, T::BufferGetPosition, T::BufferExists, T::BufferBase64Encode,
    T::BufferBase64Decode, T::BufferWrite, T::BufferRead, T::BufferPoke, T::BufferPeek, T::BufferHashSha1,
    T::Overtime, T::GetDateTime, T::PopupMessage, T::AlertMessage, T::ObsPullSourceValue, T::PullWildcard,
    T::WaitUntilVariableExists, T::WaitUntilVariableIs, T::NotificationMessage, T::StringHash,
    T::SetButtonVariable, T::SetGlobalVariable, T::GetButtonVariable, T::GetGlobalVariable,
    T::GetObjectVariable, T::SetObjectVariable, T::ArrayFindValue, T::StringifyArray, T::ParseArrayObject,
    T::SwapRedAndBlue, T::WaitForTimeout, T::ObjectGetSize, T::ObjectGetFirstKey, T::ObjectGetNextKey,
    T::ButtonGetOwnId, T::CsvCreate, T::CsvAddColumns, T::CsvAddRow, T::CsvMoveRow, T::CsvMoveColumn,
    T::CsvSort, T::CsvGetBox, T::CsvSetBox, T::CsvColumnFindValue, T::CsvDeleteRow, T::CsvDeleteColumn,
    T::CsvDelete, T::CsvRowFindValue, T::WaitForUserChoice, T::WaitForUserInput, T::StringFormat,
    T::CsvGetSize, T::StringSplitToArray, T::ArrayFormatToString, T::YouTubeGetStats, T::ArrayClear,
    T::CsvExists, T::NumberToHexString, T::UrlEncodeString, T::UnknownCommand, T::ArrayMap, T::ArrayFilter,
    T::ObjectToArray, T::CsvColumnExists, T::CsvMath, T::GetDateTimeFormatted, T::DateTimeMath,
    T::DateTimeDiff};

// One class with its types and the key of its text. The span only points at one of the tables
// above, which live as long as the program.
struct EffectGroup {
  Effect effect;
  std::span<const T> types;
  std::string_view text_key;
};

// Row n must describe the Effect with the number n, because effect_text_key, has and names index
// this table by the effect. ReachesNothing is therefore row 0. Its text key is empty, as found
// never returns it. Unknown has no types, since it stands for numbers outside the catalogue.
constexpr EffectGroup kGroups[] = {
    {Effect::ReachesNothing, kReachesNothing, ""},
    {Effect::RunsPrograms, kRunsPrograms, "effectRunsPrograms"},
    {Effect::WritesFiles, kWritesFiles, "effectWritesFiles"},
    {Effect::ReadsFiles, kReadsFiles, "effectReadsFiles"},
    {Effect::SendsHttp, kSendsHttp, "effectSendsHttp"},
    {Effect::OpensAddresses, kOpensAddresses, "effectOpensAddresses"},
    {Effect::SendsPackets, kSendsPackets, "effectSendsPackets"},
    {Effect::SimulatesInput, kSimulatesInput, "effectSimulatesInput"},
    {Effect::ReadsKeys, kReadsKeys, "effectReadsKeys"},
    {Effect::UsesClipboard, kUsesClipboard, "effectUsesClipboard"},
    {Effect::ReadsSecrets, kReadsSecrets, "effectReadsSecrets"},
    {Effect::SendsObsRequests, kSendsObsRequests, "effectSendsObsRequests"},
    {Effect::ControlsObs, kControlsObs, "effectControlsObs"},
    {Effect::UsesChat, kUsesChat, "effectUsesChat"},
    {Effect::UsesAccounts, kUsesAccounts, "effectUsesAccounts"},
    {Effect::TalksToExtensions, kTalksToExtensions, "effectTalksToExtensions"},
    {Effect::ActsOnButtons, kActsOnButtons, "effectActsOnButtons"},
    {Effect::PlaysSounds, kPlaysSounds, "effectPlaysSounds"},
    {Effect::Unknown, {}, "effectUnknown"},
};
// An Effect added without a row here would make those lookups read past the end.
static_assert(std::size(kGroups) == kEffectCount);

// Each command type once: a type missing from every group, or in two, stops the build.
constexpr bool groups_cover_each_type_once() {
  // Counts how often each type number occurs across the groups. A number outside the array also
  // stops the build, as an access out of bounds is not allowed in a constant expression.
  std::array<int, kCommandTypeCount> seen{};
  for (std::size_t g = 0; g < std::size(kGroups); ++g) {
    // Checks the row order that lookup by effect relies on.
    if (kGroups[g].effect != static_cast<Effect>(g)) return false;
    for (const T type : kGroups[g].types) ++seen[static_cast<std::size_t>(command_type_id(type))];
  }
  // A count of 0 is a type in no table, a count of 2 or more a type listed twice.
  return std::all_of(seen.begin(), seen.end(), [](int times) { return times == 1; });
}
// It also protects by_type, where a forgotten type would quietly keep the value 0, ReachesNothing,
// and a doubled one would take the class of the later group.
static_assert(groups_cover_each_type_once(), "every command type has exactly one class");

// Turns the groups round, from types per class to class per type number.
constexpr std::array<Effect, kCommandTypeCount> by_type() {
  std::array<Effect, kCommandTypeCount> table{};
  for (const EffectGroup& group : kGroups)
    for (const T type : group.types) table[static_cast<std::size_t>(command_type_id(type))] = group.effect;
  return table;
}
// Built at compile time, so command_effect is one array read.
constexpr std::array<Effect, kCommandTypeCount> kEffectOfType = by_type();

// Unknown types are told apart by at most this many numbers.
constexpr std::size_t kMostUnknownKept = 8;

}  // namespace

// Takes any number: a negative one, or one from kCommandTypeCount up, is Unknown and never reaches
// the table.
Effect command_effect(int type) {
  if (type < 0 || type >= kCommandTypeCount) return Effect::Unknown;
  return kEffectOfType[static_cast<std::size_t>(type)];
}

// The effect is used as an index unchecked, so it must be one of the enum's values.
std::string_view effect_text_key(Effect effect) { return kGroups[static_cast<std::size_t>(effect)].text_key; }

// Gives the type number a cmd value stands for, or -1 when it is not close to a whole number in
// the catalogue's range. 12.000004 is 0.000004 from 12 and gives 12; 12.4 is 0.4 away and gives
// -1. An infinite value fails too, since infinity minus infinity is NaN.
int effect_command_type(const rt::Value& cmd) {
  const double number = cmd.real();
  const double nearest = std::round(number);
  // Written so that NaN fails it too.
  if (!(std::fabs(number - nearest) <= 0.00001 && nearest >= 0 && nearest < kCommandTypeCount)) return -1;
  // The range has been checked by now; converting a double that does not fit an int is undefined.
  return static_cast<int>(nearest);
}

// Known types are kept as bits, so repeats cost nothing and their order and number are lost. Calls
// add up, so one object can gather the commands of many buttons.
void CommandEffects::add(const rt::Value& cmd) {
  const int type = effect_command_type(cmd);
  if (type >= 0) {
    types_.set(static_cast<std::size_t>(type));
    return;
  }
  // Set apart from the list of texts, so it holds even when that list is full.
  any_unknown_ = true;
  std::string shown = "type " + rt::number_to_text(cmd.real());
  // Equal texts are kept once. After eight different ones further numbers are dropped from the
  // list, which bounds it however many odd commands a deck has.
  if (unknown_.size() < kMostUnknownKept && std::find(unknown_.begin(), unknown_.end(), shown) == unknown_.end())
    unknown_.push_back(std::move(shown));
}

bool CommandEffects::has(Effect effect) const {
  // The group of Unknown has no types, so the loop below would always answer false for it.
  if (effect == Effect::Unknown) return any_unknown_;
  for (const T type : kGroups[static_cast<std::size_t>(effect)].types)
    if (types_.test(static_cast<std::size_t>(command_type_id(type)))) return true;
  return false;
}

// Also true when no command has been added.
bool CommandEffects::reaches_nothing() const { return found().empty(); }

// The classes come in the order of the Effect values, not in the order the commands were added.
std::vector<Effect> CommandEffects::found() const {
  std::vector<Effect> effects;
  // Starts at 1 to leave out ReachesNothing, so a button of plain statements gives an empty list.
  for (int e = 1; e < kEffectCount; ++e)
    if (has(static_cast<Effect>(e))) effects.push_back(static_cast<Effect>(e));
  return effects;
}

// Gives at most the asked number of names, in the order of the class's table. For Unknown they are
// the kept "type ..." texts, in the order they were first met.
std::vector<std::string> CommandEffects::names(Effect effect, std::size_t most) const {
  std::vector<std::string> shown;
  if (effect == Effect::Unknown) {
    shown.assign(unknown_.begin(), unknown_.begin() + static_cast<std::ptrdiff_t>(std::min(most, unknown_.size())));
    return shown;
  }
  const std::span<const CommandTypeDef> catalogue = command_types();
  for (const T type : kGroups[static_cast<std::size_t>(effect)].types) {
    if (shown.size() >= most) break;
    // The type number serves both as the bit and as the index into the catalogue.
    const auto id = static_cast<std::size_t>(command_type_id(type));
    if (types_.test(id)) shown.emplace_back(catalogue[id].name);
  }
  return shown;
}

// Adds the commands of one button, press and release lists alike, to what effects already holds;
// nothing is cleared first. A button that does not exist adds nothing.
void note_command_effects(rt::Runtime& runtime, rt::Handle button, CommandEffects& effects) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(button)) return;
  for (const char* key : {button_keys::command_list, button_keys::release_list}) {
    // A button may lack either list, or hold something else under the key; the other list is still
    // read.
    if (!maps.is_list(button, key)) continue;
    const rt::Handle commands = maps.find(button, key).handle();
    // Entries that are not maps are passed over, as they have no cmd to read.
    for (std::size_t c = 0; c < lists.size(commands); ++c)
      if (lists.is_map(commands, c)) effects.add(maps.find(lists.get(commands, c).handle(), command_keys::cmd));
  }
}

// Builds one line per class found, in the form "- text (name, name)", with no line break after the
// last. The result is empty when no class was found. The wording comes from the caller through
// text, which is asked once per class.
std::string effects_lines(const CommandEffects& effects, const std::function<std::string(std::string_view key)>& text) {
  // A deck may hold every type of a class: a few name it well enough.
  constexpr std::size_t kMostNamed = 4;
  std::string lines;
  for (const Effect effect : effects.found()) {
    std::string line = "- " + text(effect_text_key(effect));
    // Asks for one name more than is shown, only to learn whether there are more. With five or
    // more types found, five names come back, four are written and ", ..." follows; with four, all
    // are written and nothing follows.
    const std::vector<std::string> names = effects.names(effect, kMostNamed + 1);
    std::string named;
    for (std::size_t i = 0; i < names.size() && i < kMostNamed; ++i) named += (i ? ", " : "") + names[i];
    if (names.size() > kMostNamed) named += ", ...";
    if (!named.empty()) line += " (" + named + ")";
    lines += (lines.empty() ? "" : "\n") + line;
  }
  return lines;
}

}  // namespace model
