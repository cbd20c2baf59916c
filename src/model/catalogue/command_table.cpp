// The 252 command types, their parameters and their choice maps.
// Kept as rows so that the catalogue reads like the table it is; the
// checks at the end refuse a malformed row at compile time.
#include "model/catalogue/command_table.h"

#include "model/catalogue/command_list.h"

namespace model {

namespace {

constexpr RequestName kAbsent{};
constexpr RequestName request(std::string_view name) { return {true, name}; }

constexpr LabelDef label(std::string_view key) { return {"CommandsLabels", key, {}}; }
constexpr LabelDef label_in(std::string_view section, std::string_view key) { return {section, key, {}}; }
constexpr LabelDef label_filled(std::string_view key, std::string_view fill) { return {"CommandsLabels", key, fill}; }
constexpr LabelDef literal(std::string_view text) { return {{}, text, {}}; }

constexpr DefaultDef kNoDefault{};
constexpr DefaultDef text(std::string_view value) { return {DefaultKind::Text, value, 0}; }
constexpr DefaultDef number(double value) { return {DefaultKind::Number, {}, value}; }
constexpr DefaultDef boolean(bool value) { return {DefaultKind::Boolean, {}, value ? 1.0 : 0.0}; }

// name, colour, height, allow_obs_id, OBSws4, OBSws5
constexpr CommandTypeDef kCommandTypes[] = {
    {"Send to Extension", 0x333333, 60, false, kAbsent, kAbsent},  // 0
    {"OBS Custom Packet", 0x442A44, 135, true, kAbsent, kAbsent},  // 1
    {"Play Sound Effect", 0x333333, 50, false, kAbsent, kAbsent},  // 2
    {"Keyboard Simulate Press", 0x333333, 50, false, kAbsent, kAbsent},  // 3
    {"Warning Important", 0x2030B0, 75, false, kAbsent, kAbsent},  // 4
    {"Instruction", 0x309020, 75, false, kAbsent, kAbsent},  // 5
    {"Information", 0x906040, 75, false, kAbsent, kAbsent},  // 6
    {"If Statement", 0x2070A0, 50, false, kAbsent, kAbsent},  // 7
    {"Re-enable", 0x708040, 52, false, kAbsent, kAbsent},  // 8
    {"Repeat", 0x906090, 50, false, kAbsent, kAbsent},  // 9
    {"Repeat inserted(code only)", 0xC05070, 50, false, kAbsent, kAbsent},  // 10
    {"Break", 0x305070, 52, false, kAbsent, kAbsent},  // 11
    {"Exit", 0x203850, 52, false, kAbsent, kAbsent},  // 12
    {"re-enable start code only", 0x333333, 52, false, kAbsent, kAbsent},  // 13
    {"re-enable end code only", 0x333333, 52, false, kAbsent, kAbsent},  // 14
    {"Set Local Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 15
    {"Create Object", 0x333333, 52, false, kAbsent, kAbsent},  // 16
    {"Create Array", 0x333333, 52, false, kAbsent, kAbsent},  // 17
    {"Stringify Object", 0x333333, 52, false, kAbsent, kAbsent},  // 18
    {"Variable Transition", 0x333333, 52, false, kAbsent, kAbsent},  // 19
    {"Set String Variable", 0x333333, 72, false, kAbsent, kAbsent},  // 20
    {"Change Studio Mode", 0x333333, 52, true, request("DisableStudioMode"), request("SetStudioModeEnabled")},  // 21
    {"Source Change Position", 0x333333, 52, true, request("SetSceneItemProperties"), request("SetSceneItemTransform")},  // 22
    {"Motion: Source Position", 0x333333, 52, true, request("SetSceneItemProperties"), kAbsent},  // 23
    {"Switch Statement", 0x8080A0, 50, false, kAbsent, kAbsent},  // 24
    {"Switch inserted(code only)", 0x8080B0, 50, false, kAbsent, kAbsent},  // 25
    {"Case Statement", 0x585888, 52, false, kAbsent, kAbsent},  // 26
    {"White Card", 0xD0D0D0, 50, false, kAbsent, kAbsent},  // 27
    {"Modify Button/Group", 0x333333, 70, false, kAbsent, kAbsent},  // 28
    {"Filter Change Visibility", 0x333333, 50, true, request("SetSourceFilterVisibility"), request("SetSourceFilterEnabled")},  // 29
    {"Source Change Visibility", 0x333333, 50, true, request("visibility"), request("SetSceneItemEnabled")},  // 30
    {"Source Change Volume", 0x333333, 50, true, request("SetVolume"), request("SetInputVolume")},  // 31
    {"Source Change Scale", 0x333333, 50, true, request("scale"), request("scale")},  // 32
    {"Source Change Rotation", 0x333333, 50, true, request("rotation"), request("rotation")},  // 33
    {"Source Change Settings", 0x333333, 85, true, request("SetSourceSettings"), request("SetInputSettings")},  // 34
    {"Source Change Text(GDI+)", 0x333333, 75, true, request("SetTextGDIPlusProperties"), request("SetText")},  // 35
    {"Source Change Text (FT2)", 0x333333, 75, true, request("SetTextFreetype2Properties"), request("SetText")},  // 36
    {"Filter Change Settings", 0x333333, 85, true, request("SetSourceFilterSettings"), request("SetSourceFilterSettings")},  // 37
    {"Motion: Source Scale", 0x333333, 52, true, request("scale"), request("scale")},  // 38
    {"Motion: Source Volume", 0x333333, 52, true, request("SetVolume"), request("SetInputVolume")},  // 39
    {"Motion: Alpha Filter", 0x333333, 52, true, request("alphafilter"), request("alphafilter")},  // 40
    {"Motion: Source Rotation", 0x333333, 52, true, request("rotation"), request("rotation")},  // 41
    {"Motion: Filter Settings", 0x333333, 81, true, request("alphafilter"), kAbsent},  // 42
    {"Scene Switch", 0x333333, 52, true, request("SetCurrentScene"), request("SetCurrentProgramScene")},  // 43
    {"Source Mute", 0x333333, 52, true, request("SetMute"), request("SetInputMute")},  // 44
    {"Source Toggle Mute", 0x333333, 52, true, request("ToggleMute"), request("ToggleInputMute")},  // 45
    {"Change Audio Monitor Type", 0x333333, 52, true, request("SetAudioMonitorType"), request("SetInputAudioMonitorType")},  // 46
    {"Create Source", 0x333333, 75, true, request("CreateSource"), request("CreateInput")},  // 47
    {"Delete Source", 0x333333, 52, true, request("DeleteSceneItem"), request("RemoveSceneItem")},  // 48
    {"Duplicate Source (OBSws 4.9.1)", 0x333333, 52, true, request("AddSceneItem"), kAbsent},  // 49
    {"Create Scene", 0x333333, 52, true, request("CreateScene"), request("CreateScene")},  // 50
    {"Media Resume/Pause", 0x333333, 52, true, request("PlayPauseMedia"), request("MediaPlayPause")},  // 51
    {"Media Restart", 0x333333, 52, true, request("RestartMedia"), request("MediaRestart")},  // 52
    {"Media Stop", 0x333333, 52, true, request("StopMedia"), request("MediaStop")},  // 53
    {"Media Next", 0x333333, 52, true, request("NextMedia"), request("MediaNext")},  // 54
    {"Media Previous", 0x333333, 52, true, request("PreviousMedia"), request("MediaPrevious")},  // 55
    {"Media Set Time", 0x333333, 52, true, request("SetMediaTime"), request("SetMediaInputCursor")},  // 56
    {"Toggle Streaming", 0x333333, 52, true, request("StartStopStreaming"), request("ToggleStream")},  // 57
    {"Start Streaming", 0x333333, 52, true, request("StartStreaming"), request("StartStream")},  // 58
    {"Stop Streaming", 0x333333, 52, true, request("StopStreaming"), request("StopStream")},  // 59
    {"Toggle Recording", 0x333333, 52, true, request("StartStopRecording"), request("ToggleRecord")},  // 60
    {"Start Recording", 0x333333, 52, true, request("StartRecording"), request("StartRecord")},  // 61
    {"Stop Recording", 0x333333, 52, true, request("StopRecording"), request("StopRecord")},  // 62
    {"Resume Recording", 0x333333, 52, true, request("ResumeRecording"), request("ResumeRecord")},  // 63
    {"Pause Recording", 0x333333, 52, true, request("PauseRecording"), request("PauseRecord")},  // 64
    {"Send OBS Request", 0x442A44, 115, true, request(""), kAbsent},  // 65
    {"Trigger Pull Data", 0x333333, 50, false, kAbsent, kAbsent},  // 66
    {"Motion: Position Curve", 0x333333, 50, true, kAbsent, kAbsent},  // 67
    {"Change Scene Transition", 0x333333, 50, true, request("SetSceneTransitionOverride"), request("SetSceneSceneTransitionOverride")},  // 68
    {"Remove Scene Transition", 0x333333, 50, true, request("RemoveSceneTransitionOverride"), request("SetSceneSceneTransitionOverride")},  // 69
    {"Set Transition", 0x333333, 50, true, request("SetCurrentTransition"), request("SetCurrentSceneTransition")},  // 70
    {"Set Transition Duration", 0x333333, 52, true, request("SetTransitionDuration"), request("SetCurrentSceneTransitionDuration")},  // 71
    {"Set Transition Settings", 0x333333, 115, true, request("SetTransitionSettings"), request("SetCurrentSceneTransitionSettings")},  // 72
    {"Trigger OBS Hotkey Name", 0x333333, 52, true, request("TriggerHotkeyByName"), request("TriggerHotkeyByName")},  // 73
    {"Trigger OBS Hotkey Sequence", 0x333333, 52, true, request("TriggerHotkeyBySequence"), request("TriggerHotkeyByKeySequence")},  // 74
    {"Source Change Center Point", 0x333333, 52, true, request("centerpoint"), request("centerpoint")},  // 75
    {"Clamp", 0x333333, 52, false, kAbsent, kAbsent},  // 76
    {"Random", 0x333333, 52, false, kAbsent, kAbsent},  // 77
    {"Delete Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 78
    {"String to Number", 0x333333, 52, false, kAbsent, kAbsent},  // 79
    {"Hex String to Number", 0x333333, 52, false, kAbsent, kAbsent},  // 80
    {"Type of Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 81
    {"Set Boolean", 0x333333, 52, false, kAbsent, kAbsent},  // 82
    {"String Get Length", 0x333333, 75, false, kAbsent, kAbsent},  // 83
    {"String Digits Only", 0x333333, 75, false, kAbsent, kAbsent},  // 84
    {"String Letters Only", 0x333333, 75, false, kAbsent, kAbsent},  // 85
    {"String Letters & Digits Only", 0x333333, 75, false, kAbsent, kAbsent},  // 86
    {"String Replace", 0x333333, 75, false, kAbsent, kAbsent},  // 87
    {"String Replace All", 0x333333, 75, false, kAbsent, kAbsent},  // 88
    {"String Upper Case", 0x333333, 75, false, kAbsent, kAbsent},  // 89
    {"String Lower Case", 0x333333, 75, false, kAbsent, kAbsent},  // 90
    {"String Position", 0x333333, 75, false, kAbsent, kAbsent},  // 91
    {"String Count", 0x333333, 75, false, kAbsent, kAbsent},  // 92
    {"String Clamp", 0x333333, 75, false, kAbsent, kAbsent},  // 93
    {"String Remove Section", 0x333333, 75, false, kAbsent, kAbsent},  // 94
    {"Number to String", 0x333333, 52, false, kAbsent, kAbsent},  // 95
    {"Array Insert", 0x333333, 52, false, kAbsent, kAbsent},  // 96
    {"Array Remove", 0x333333, 52, false, kAbsent, kAbsent},  // 97
    {"Array Pull", 0x333333, 52, false, kAbsent, kAbsent},  // 98
    {"Array Replace", 0x333333, 52, false, kAbsent, kAbsent},  // 99
    {"Array Get Size", 0x333333, 52, false, kAbsent, kAbsent},  // 100
    {"Array Random", 0x333333, 52, false, kAbsent, kAbsent},  // 101
    {"Array Shuffle", 0x333333, 52, false, kAbsent, kAbsent},  // 102
    {"Array Sort", 0x333333, 52, false, kAbsent, kAbsent},  // 103
    {"Array Concat", 0x333333, 52, false, kAbsent, kAbsent},  // 104
    {"Get Twitch Connection Info", 0x333333, 52, false, kAbsent, kAbsent},  // 105
    {"Set Clipboard", 0x333333, 75, false, kAbsent, kAbsent},  // 106
    {"Load Clipboard", 0x333333, 52, false, kAbsent, kAbsent},  // 107
    {"Buffer Create", 0x333333, 52, false, kAbsent, kAbsent},  // 108
    {"Buffer Delete", 0x333333, 52, false, kAbsent, kAbsent},  // 109
    {"Buffer Load", 0x333333, 52, false, kAbsent, kAbsent},  // 110
    {"Buffer Save", 0x333333, 52, false, kAbsent, kAbsent},  // 111
    {"Buffer Set Size", 0x333333, 52, false, kAbsent, kAbsent},  // 112
    {"Buffer Get Size", 0x333333, 52, false, kAbsent, kAbsent},  // 113
    {"Buffer Set Position", 0x333333, 52, false, kAbsent, kAbsent},  // 114
    {"Buffer Get Position", 0x333333, 52, false, kAbsent, kAbsent},  // 115
    {"Buffer Exists", 0x333333, 52, false, kAbsent, kAbsent},  // 116
    {"Buffer Base64 Encode", 0x333333, 52, false, kAbsent, kAbsent},  // 117
    {"Buffer Base64 Decode", 0x333333, 52, false, kAbsent, kAbsent},  // 118
    {"Buffer Write", 0x333333, 52, false, kAbsent, kAbsent},  // 119
    {"Buffer Read", 0x333333, 52, false, kAbsent, kAbsent},  // 120
    {"Buffer Poke", 0x333333, 52, false, kAbsent, kAbsent},  // 121
    {"Buffer Peek", 0x333333, 52, false, kAbsent, kAbsent},  // 122
    {"Buffer Hash SHA1", 0x333333, 52, false, kAbsent, kAbsent},  // 123
    {"File: Save Number", 0x333333, 52, false, kAbsent, kAbsent},  // 124
    {"File: Load Number", 0x333333, 52, false, kAbsent, kAbsent},  // 125
    {"File: Save Text", 0x333333, 80, false, kAbsent, kAbsent},  // 126
    {"File: Load Text", 0x333333, 52, false, kAbsent, kAbsent},  // 127
    {"File: Delete Section", 0x333333, 52, false, kAbsent, kAbsent},  // 128
    {"File: Delete Key", 0x333333, 52, false, kAbsent, kAbsent},  // 129
    {"File: Section Exists", 0x333333, 52, false, kAbsent, kAbsent},  // 130
    {"File: Key Exists", 0x333333, 52, false, kAbsent, kAbsent},  // 131
    {"Trigger Button", 0x333333, 52, false, kAbsent, kAbsent},  // 132
    {"Stop Button/Group", 0x333333, 52, false, kAbsent, kAbsent},  // 133
    {"Execute Program", 0x333333, 52, false, kAbsent, kAbsent},  // 134
    {"Command Line", 0x333333, 52, false, kAbsent, kAbsent},  // 135
    {"Open URL", 0x333333, 52, false, kAbsent, kAbsent},  // 136
    {"Overtime", 0x333333, 52, false, kAbsent, kAbsent},  // 137
    {"Get Date/Time", 0x333333, 52, false, kAbsent, kAbsent},  // 138
    {"Get File SHA1 Hash", 0x333333, 52, false, kAbsent, kAbsent},  // 139
    {"File Copy", 0x333333, 52, false, kAbsent, kAbsent},  // 140
    {"Popup Message", 0x333333, 75, false, kAbsent, kAbsent},  // 141
    {"Alert Message", 0x333333, 75, false, kAbsent, kAbsent},  // 142
    {"OBS Pull Source Value", 0x333333, 52, true, kAbsent, kAbsent},  // 143
    {"Source Change Cropping", 0x333333, 52, true, request("cropping"), request("cropping")},  // 144
    {"Motion: Change Cropping", 0x333333, 52, true, request("cropping"), kAbsent},  // 145
    {"Stop Sound Effect", 0x333333, 52, false, kAbsent, kAbsent},  // 146
    {"Pull Wildcard", 0x333333, 52, false, kAbsent, kAbsent},  // 147
    {"Twitch: Send Chat Message", 0x333333, 52, false, kAbsent, kAbsent},  // 148
    {"Twitch: Open Whispers", 0x333333, 52, false, kAbsent, kAbsent},  // 149
    {"Twitch: Join Channel", 0x333333, 52, false, kAbsent, kAbsent},  // 150
    {"Twitch: Leave Channel", 0x333333, 52, false, kAbsent, kAbsent},  // 151
    {"Check Keyboard Button Status", 0x333333, 52, false, kAbsent, kAbsent},  // 152
    {"Wait Until Variable Exists", 0xA0A0A0, 52, false, kAbsent, kAbsent},  // 153
    {"Mouse Change Position", 0x333333, 52, false, kAbsent, kAbsent},  // 154
    {"Mouse Simulate Click", 0x333333, 52, false, kAbsent, kAbsent},  // 155
    {"Wait Until Variable Is", 0xA0A0A0, 52, false, kAbsent, kAbsent},  // 156
    {"Wait For Keyboard Button Status", 0xA0A0A0, 52, false, kAbsent, kAbsent},  // 157
    {"Notification Message", 0x333333, 80, false, kAbsent, kAbsent},  // 158
    {"String Hash", 0x333333, 80, false, kAbsent, kAbsent},  // 159
    {"Set Button Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 160
    {"Set Global Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 161
    {"Get Button Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 162
    {"Get Global Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 163
    {"Get Object Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 164
    {"Set Object Variable", 0x333333, 52, false, kAbsent, kAbsent},  // 165
    {"Array Find Value", 0x333333, 52, false, kAbsent, kAbsent},  // 166
    {"Stringify Array", 0x333333, 52, false, kAbsent, kAbsent},  // 167
    {"Parse Array/Object", 0x333333, 80, false, kAbsent, kAbsent},  // 168
    {"HTTP request", 0x442A44, 52, false, kAbsent, kAbsent},  // 169
    {"Swap Red & Blue", 0x333333, 52, false, kAbsent, kAbsent},  // 170
    {"Twitch: Get User Info", 0x442A44, 52, false, kAbsent, kAbsent},  // 171
    {"Twitch: Change Stream Status", 0x333333, 52, false, kAbsent, kAbsent},  // 172
    {"Twitch: Get Game Info", 0x442A44, 52, false, kAbsent, kAbsent},  // 173
    {"Twitch: Get Channel Info", 0x442A44, 52, false, kAbsent, kAbsent},  // 174
    {"Twitch: Get Stream Info", 0x442A44, 52, false, kAbsent, kAbsent},  // 175
    {"Twitch: Get Subscription Status", 0x442A44, 52, false, kAbsent, kAbsent},  // 176
    {"Twitch: Get Subscriber Count", 0x442A44, 52, false, kAbsent, kAbsent},  // 177
    {"Twitch: Get Follower Count", 0x442A44, 52, false, kAbsent, kAbsent},  // 178
    {"Twitch: Create Marker", 0x333333, 80, false, kAbsent, kAbsent},  // 179
    {"Twitch: Create Poll", 0x333333, 52, false, kAbsent, kAbsent},  // 180
    {"Twitch: End Poll", 0x333333, 52, false, kAbsent, kAbsent},  // 181
    {"Twitch: Create Prediction 2 Outcomes", 0x333333, 52, false, kAbsent, kAbsent},  // 182
    {"Twitch: End Prediction", 0x333333, 52, false, kAbsent, kAbsent},  // 183
    {"Get Latest Poll/Prediction ID", 0x442A44, 52, false, kAbsent, kAbsent},  // 184
    {"Twitch: Get Poll/Prediction Result", 0x442A44, 52, false, kAbsent, kAbsent},  // 185
    {"Twitch: Edit Reward", 0x333333, 52, false, kAbsent, kAbsent},  // 186
    {"Twitch: Update Redemption Status", 0x333333, 52, false, kAbsent, kAbsent},  // 187
    {"Twitch: Create Clip", 0x442A44, 52, false, kAbsent, kAbsent},  // 188
    {"Block Button/Group", 0x333333, 52, false, kAbsent, kAbsent},  // 189
    {"Wait For Timeout", 0xA0A0A0, 52, false, kAbsent, kAbsent},  // 190
    {"Sound Effect Change Speed", 0x333333, 52, false, kAbsent, kAbsent},  // 191
    {"Sound Effect Change Volume", 0x333333, 52, false, kAbsent, kAbsent},  // 192
    {"Trigger Extension Triggers", 0x333333, 52, false, kAbsent, kAbsent},  // 193
    {"Object Get Size", 0x333333, 52, false, kAbsent, kAbsent},  // 194
    {"Object Get First Key", 0x333333, 52, false, kAbsent, kAbsent},  // 195
    {"Object Get Next Key", 0x333333, 52, false, kAbsent, kAbsent},  // 196
    {"Button Get Own ID", 0x333333, 52, false, kAbsent, kAbsent},  // 197
    {"CSV Create", 0x333333, 52, false, kAbsent, kAbsent},  // 198
    {"CSV Add Columns", 0x333333, 52, false, kAbsent, kAbsent},  // 199
    {"CSV Add Row", 0x333333, 52, false, kAbsent, kAbsent},  // 200
    {"CSV Save", 0x333333, 52, false, kAbsent, kAbsent},  // 201
    {"CSV Load", 0x333333, 52, false, kAbsent, kAbsent},  // 202
    {"CSV Move Row", 0x333333, 52, false, kAbsent, kAbsent},  // 203
    {"CSV Move Column", 0x333333, 52, false, kAbsent, kAbsent},  // 204
    {"CSV Sort", 0x333333, 52, false, kAbsent, kAbsent},  // 205
    {"CSV Get Box", 0x333333, 52, false, kAbsent, kAbsent},  // 206
    {"CSV Set Box", 0x333333, 52, false, kAbsent, kAbsent},  // 207
    {"CSV Column Find Value", 0x333333, 52, false, kAbsent, kAbsent},  // 208
    {"CSV Delete Row", 0x333333, 52, false, kAbsent, kAbsent},  // 209
    {"CSV Delete Column", 0x333333, 52, false, kAbsent, kAbsent},  // 210
    {"CSV Delete", 0x333333, 52, false, kAbsent, kAbsent},  // 211
    {"CSV Row Find Value", 0x333333, 52, false, kAbsent, kAbsent},  // 212
    {"Wait For User Choice", 0xA0A0A0, 80, false, kAbsent, kAbsent},  // 213
    {"Wait For User Input", 0xA0A0A0, 80, false, kAbsent, kAbsent},  // 214
    {"String Format", 0x333333, 80, false, kAbsent, kAbsent},  // 215
    {"CSV Get Size", 0x333333, 52, false, kAbsent, kAbsent},  // 216
    {"String Split to Array", 0x333333, 80, false, kAbsent, kAbsent},  // 217
    {"Array Format to String", 0x333333, 80, false, kAbsent, kAbsent},  // 218
    {"Modify Button/Group From Object", 0x333333, 52, false, kAbsent, kAbsent},  // 219
    {"File Exists", 0x333333, 52, false, kAbsent, kAbsent},  // 220
    {"YouTube: Send Chat Message", 0x333333, 52, false, kAbsent, kAbsent},  // 221
    {"YouTube: Change Status", 0x333333, 80, false, kAbsent, kAbsent},  // 222
    {"YouTube: Ban User", 0x442A44, 52, false, kAbsent, kAbsent},  // 223
    {"YouTube: Unban User", 0x333333, 52, false, kAbsent, kAbsent},  // 224
    {"YouTube: User Subscription Status", 0x442A44, 52, false, kAbsent, kAbsent},  // 225
    {"YouTube: Get Stats", 0x442A44, 52, false, kAbsent, kAbsent},  // 226
    {"File Delete", 0x333333, 52, false, kAbsent, kAbsent},  // 227
    {"Send UDP Packet", 0x333333, 52, false, kAbsent, kAbsent},  // 228
    {"Twitch: Create Reward", 0x442A44, 80, false, kAbsent, kAbsent},  // 229
    {"Twitch: Delete Reward", 0x333333, 52, false, kAbsent, kAbsent},  // 230
    {"Twitch: Extra Edit Reward", 0x333333, 80, false, kAbsent, kAbsent},  // 231
    {"Duplicate Source (OBSws 5.0.0)", 0x333333, 52, true, kAbsent, request("DuplicateSceneItem")},  // 232
    {"Source Change Blend Mode", 0x333333, 52, true, kAbsent, request("SetSceneItemBlendMode")},  // 233
    {"Array Clear", 0x333333, 52, false, kAbsent, kAbsent},  // 234
    {"CSV Exists", 0x333333, 52, false, kAbsent, kAbsent},  // 235
    {"Number to Hex String", 0x333333, 52, false, kAbsent, kAbsent},  // 236
    {"URL Encode String", 0x333333, 80, false, kAbsent, kAbsent},  // 237
    {"Unknown Command", 0x333333, 52, false, kAbsent, kAbsent},  // 238
    {"OBS Event Subscription", 0x333333, 52, true, kAbsent, kAbsent},  // 239
    {"Twitch: Create Prediction", 0x333333, 52, false, kAbsent, kAbsent},  // 240
    {"Twitch: Send Announcent", 0x333333, 52, false, kAbsent, kAbsent},  // 241
    {"Array Map", 0x333333, 52, false, kAbsent, kAbsent},  // 242
    {"Array Filter", 0x333333, 48, false, kAbsent, kAbsent},  // 243
    {"Object to Array", 0x333333, 52, false, kAbsent, kAbsent},  // 244
    {"CSV Column Exists", 0x333333, 52, false, kAbsent, kAbsent},  // 245
    {"CSV Math", 0x333333, 52, false, kAbsent, kAbsent},  // 246
    {"Get Date/Time", 0x333333, 52, false, kAbsent, kAbsent},  // 247
    {"Date/Time Math", 0x333333, 52, false, kAbsent, kAbsent},  // 248
    {"Date/Time Diff", 0x333333, 52, false, kAbsent, kAbsent},  // 249
    {"File: Object to INI", 0x333333, 52, false, kAbsent, kAbsent},  // 250
    {"File: INI to Object", 0x333333, 52, false, kAbsent, kAbsent},  // 251
};

// command, number, slot, kind, label, default, width [, shares the choices of]
constexpr ParameterDef kParameters[] = {
    {1, 0, "b0", 0, literal("Custom Packet"), text("{\n\"request-type\":\"\",\n\"message-id\":\"666\"\n}"), 1},
    {2, 0, "b0", 10, label("soundPath"), kNoDefault, 1.6},
    {2, 1, "v0", 11, label("volumeLevel"), number(0.3), 0.6},
    {2, 2, "b1", 14, label("saveSoundID"), kNoDefault, 0.8},
    {3, 0, "v0", 7, label("button"), kNoDefault, 2},
    {3, 1, "v1", 2, literal("Ctrl"), kNoDefault, 0.5},
    {3, 2, "v2", 2, literal("Alt"), kNoDefault, 0.5},
    {3, 3, "v3", 2, literal("Shift"), kNoDefault, 0.5},
    {3, 4, "b0", 15, label("holdDuration"), text("200"), 1.5},
    {4, 0, "b0", 0, label("comment"), kNoDefault, 1},
    {4, 1, "v0", 0, literal("box size"), kNoDefault, 1},
    {5, 0, "b0", 0, label("comment"), kNoDefault, 1},
    {5, 1, "v0", 0, literal("box size"), kNoDefault, 1},
    {6, 0, "b0", 0, label("comment"), kNoDefault, 1},
    {6, 1, "v0", 0, literal("box size"), kNoDefault, 1},
    {7, 0, "v0", 1, literal("ifstep"), kNoDefault, 1},
    {7, 1, "v1", 1, literal("elsestep"), kNoDefault, 1},
    {7, 2, "v2", 1, literal("how many"), number(1), 1},
    // If Statement, Break, Exit: 20 condition rows of four parameters each
    // (statement type, left value, comparison, right value) after their
    // bookkeeping lines.
    {7, 3, "v3", 1, literal("statement type"), kNoDefault, 1},
    {7, 4, "b0", 13, literal(""), kNoDefault, 1},
    {7, 5, "b1", 8, literal(""), text("=="), 1},
    {7, 6, "b2", 13, literal(""), kNoDefault, 1},
    {7, 7, "v4", 1, literal("statement type"), kNoDefault, 1},
    {7, 8, "b3", 13, literal(""), kNoDefault, 1},
    {7, 9, "b4", 8, literal(""), text("=="), 1},
    {7, 10, "b5", 13, literal(""), kNoDefault, 1},
    {7, 11, "v5", 1, literal("statement type"), kNoDefault, 1},
    {7, 12, "b6", 13, literal(""), kNoDefault, 1},
    {7, 13, "b7", 8, literal(""), text("=="), 1},
    {7, 14, "b8", 13, literal(""), kNoDefault, 1},
    {7, 15, "v6", 1, literal("statement type"), kNoDefault, 1},
    {7, 16, "b9", 13, literal(""), kNoDefault, 1},
    {7, 17, "b10", 8, literal(""), text("=="), 1},
    {7, 18, "b11", 13, literal(""), kNoDefault, 1},
    {7, 19, "v7", 1, literal("statement type"), kNoDefault, 1},
    {7, 20, "b12", 13, literal(""), kNoDefault, 1},
    {7, 21, "b13", 8, literal(""), text("=="), 1},
    {7, 22, "b14", 13, literal(""), kNoDefault, 1},
    {7, 23, "v8", 1, literal("statement type"), kNoDefault, 1},
    {7, 24, "b15", 13, literal(""), kNoDefault, 1},
    {7, 25, "b16", 8, literal(""), text("=="), 1},
    {7, 26, "b17", 13, literal(""), kNoDefault, 1},
    {7, 27, "v9", 1, literal("statement type"), kNoDefault, 1},
    {7, 28, "b18", 13, literal(""), kNoDefault, 1},
    {7, 29, "b19", 8, literal(""), text("=="), 1},
    {7, 30, "b20", 13, literal(""), kNoDefault, 1},
    {7, 31, "v10", 1, literal("statement type"), kNoDefault, 1},
    {7, 32, "b21", 13, literal(""), kNoDefault, 1},
    {7, 33, "b22", 8, literal(""), text("=="), 1},
    {7, 34, "b23", 13, literal(""), kNoDefault, 1},
    {7, 35, "v11", 1, literal("statement type"), kNoDefault, 1},
    {7, 36, "b24", 13, literal(""), kNoDefault, 1},
    {7, 37, "b25", 8, literal(""), text("=="), 1},
    {7, 38, "b26", 13, literal(""), kNoDefault, 1},
    {7, 39, "v12", 1, literal("statement type"), kNoDefault, 1},
    {7, 40, "b27", 13, literal(""), kNoDefault, 1},
    {7, 41, "b28", 8, literal(""), text("=="), 1},
    {7, 42, "b29", 13, literal(""), kNoDefault, 1},
    {7, 43, "v13", 1, literal("statement type"), kNoDefault, 1},
    {7, 44, "b30", 13, literal(""), kNoDefault, 1},
    {7, 45, "b31", 8, literal(""), text("=="), 1},
    {7, 46, "b32", 13, literal(""), kNoDefault, 1},
    {7, 47, "v14", 1, literal("statement type"), kNoDefault, 1},
    {7, 48, "b33", 13, literal(""), kNoDefault, 1},
    {7, 49, "b34", 8, literal(""), text("=="), 1},
    {7, 50, "b35", 13, literal(""), kNoDefault, 1},
    {7, 51, "v15", 1, literal("statement type"), kNoDefault, 1},
    {7, 52, "b36", 13, literal(""), kNoDefault, 1},
    {7, 53, "b37", 8, literal(""), text("=="), 1},
    {7, 54, "b38", 13, literal(""), kNoDefault, 1},
    {7, 55, "v16", 1, literal("statement type"), kNoDefault, 1},
    {7, 56, "b39", 13, literal(""), kNoDefault, 1},
    {7, 57, "b40", 8, literal(""), text("=="), 1},
    {7, 58, "b41", 13, literal(""), kNoDefault, 1},
    {7, 59, "v17", 1, literal("statement type"), kNoDefault, 1},
    {7, 60, "b42", 13, literal(""), kNoDefault, 1},
    {7, 61, "b43", 8, literal(""), text("=="), 1},
    {7, 62, "b44", 13, literal(""), kNoDefault, 1},
    {7, 63, "v18", 1, literal("statement type"), kNoDefault, 1},
    {7, 64, "b45", 13, literal(""), kNoDefault, 1},
    {7, 65, "b46", 8, literal(""), text("=="), 1},
    {7, 66, "b47", 13, literal(""), kNoDefault, 1},
    {7, 67, "v19", 1, literal("statement type"), kNoDefault, 1},
    {7, 68, "b48", 13, literal(""), kNoDefault, 1},
    {7, 69, "b49", 8, literal(""), text("=="), 1},
    {7, 70, "b50", 13, literal(""), kNoDefault, 1},
    {7, 71, "v20", 1, literal("statement type"), kNoDefault, 1},
    {7, 72, "b51", 13, literal(""), kNoDefault, 1},
    {7, 73, "b52", 8, literal(""), text("=="), 1},
    {7, 74, "b53", 13, literal(""), kNoDefault, 1},
    {7, 75, "v21", 1, literal("statement type"), kNoDefault, 1},
    {7, 76, "b54", 13, literal(""), kNoDefault, 1},
    {7, 77, "b55", 8, literal(""), text("=="), 1},
    {7, 78, "b56", 13, literal(""), kNoDefault, 1},
    {7, 79, "v22", 1, literal("statement type"), kNoDefault, 1},
    {7, 80, "b57", 13, literal(""), kNoDefault, 1},
    {7, 81, "b58", 8, literal(""), text("=="), 1},
    {7, 82, "b59", 13, literal(""), kNoDefault, 1},
    {8, 0, "v0", 1, literal("step"), kNoDefault, 1},
    {8, 1, "b0", 13, label("repeatInterval"), kNoDefault, 1},
    {8, 2, "b1", 13, label("amount"), kNoDefault, 1},
    {9, 0, "v0", 1, literal("step"), kNoDefault, 1},
    {9, 1, "b0", 13, label("repeatAmount"), kNoDefault, 1},
    {10, 0, "v0", 1, literal("repeat"), kNoDefault, 1},
    {10, 1, "v1", 13, literal("map"), kNoDefault, 1},
    {11, 0, "v2", 1, literal("how many checks"), number(1), 1},
    {11, 1, "v3", 1, literal("statement type"), kNoDefault, 1},
    {11, 2, "b0", 13, literal(""), kNoDefault, 1},
    {11, 3, "b1", 8, literal(""), text("=="), 1},
    {11, 4, "b2", 13, literal(""), kNoDefault, 1},
    {11, 5, "v4", 1, literal("statement type"), kNoDefault, 1},
    {11, 6, "b3", 13, literal(""), kNoDefault, 1},
    {11, 7, "b4", 8, literal(""), text("=="), 1},
    {11, 8, "b5", 13, literal(""), kNoDefault, 1},
    {11, 9, "v5", 1, literal("statement type"), kNoDefault, 1},
    {11, 10, "b6", 13, literal(""), kNoDefault, 1},
    {11, 11, "b7", 8, literal(""), text("=="), 1},
    {11, 12, "b8", 13, literal(""), kNoDefault, 1},
    {11, 13, "v6", 1, literal("statement type"), kNoDefault, 1},
    {11, 14, "b9", 13, literal(""), kNoDefault, 1},
    {11, 15, "b10", 8, literal(""), text("=="), 1},
    {11, 16, "b11", 13, literal(""), kNoDefault, 1},
    {11, 17, "v7", 1, literal("statement type"), kNoDefault, 1},
    {11, 18, "b12", 13, literal(""), kNoDefault, 1},
    {11, 19, "b13", 8, literal(""), text("=="), 1},
    {11, 20, "b14", 13, literal(""), kNoDefault, 1},
    {11, 21, "v8", 1, literal("statement type"), kNoDefault, 1},
    {11, 22, "b15", 13, literal(""), kNoDefault, 1},
    {11, 23, "b16", 8, literal(""), text("=="), 1},
    {11, 24, "b17", 13, literal(""), kNoDefault, 1},
    {11, 25, "v9", 1, literal("statement type"), kNoDefault, 1},
    {11, 26, "b18", 13, literal(""), kNoDefault, 1},
    {11, 27, "b19", 8, literal(""), text("=="), 1},
    {11, 28, "b20", 13, literal(""), kNoDefault, 1},
    {11, 29, "v10", 1, literal("statement type"), kNoDefault, 1},
    {11, 30, "b21", 13, literal(""), kNoDefault, 1},
    {11, 31, "b22", 8, literal(""), text("=="), 1},
    {11, 32, "b23", 13, literal(""), kNoDefault, 1},
    {11, 33, "v11", 1, literal("statement type"), kNoDefault, 1},
    {11, 34, "b24", 13, literal(""), kNoDefault, 1},
    {11, 35, "b25", 8, literal(""), text("=="), 1},
    {11, 36, "b26", 13, literal(""), kNoDefault, 1},
    {11, 37, "v12", 1, literal("statement type"), kNoDefault, 1},
    {11, 38, "b27", 13, literal(""), kNoDefault, 1},
    {11, 39, "b28", 8, literal(""), text("=="), 1},
    {11, 40, "b29", 13, literal(""), kNoDefault, 1},
    {11, 41, "v13", 1, literal("statement type"), kNoDefault, 1},
    {11, 42, "b30", 13, literal(""), kNoDefault, 1},
    {11, 43, "b31", 8, literal(""), text("=="), 1},
    {11, 44, "b32", 13, literal(""), kNoDefault, 1},
    {11, 45, "v14", 1, literal("statement type"), kNoDefault, 1},
    {11, 46, "b33", 13, literal(""), kNoDefault, 1},
    {11, 47, "b34", 8, literal(""), text("=="), 1},
    {11, 48, "b35", 13, literal(""), kNoDefault, 1},
    {11, 49, "v15", 1, literal("statement type"), kNoDefault, 1},
    {11, 50, "b36", 13, literal(""), kNoDefault, 1},
    {11, 51, "b37", 8, literal(""), text("=="), 1},
    {11, 52, "b38", 13, literal(""), kNoDefault, 1},
    {11, 53, "v16", 1, literal("statement type"), kNoDefault, 1},
    {11, 54, "b39", 13, literal(""), kNoDefault, 1},
    {11, 55, "b40", 8, literal(""), text("=="), 1},
    {11, 56, "b41", 13, literal(""), kNoDefault, 1},
    {11, 57, "v17", 1, literal("statement type"), kNoDefault, 1},
    {11, 58, "b42", 13, literal(""), kNoDefault, 1},
    {11, 59, "b43", 8, literal(""), text("=="), 1},
    {11, 60, "b44", 13, literal(""), kNoDefault, 1},
    {11, 61, "v18", 1, literal("statement type"), kNoDefault, 1},
    {11, 62, "b45", 13, literal(""), kNoDefault, 1},
    {11, 63, "b46", 8, literal(""), text("=="), 1},
    {11, 64, "b47", 13, literal(""), kNoDefault, 1},
    {11, 65, "v19", 1, literal("statement type"), kNoDefault, 1},
    {11, 66, "b48", 13, literal(""), kNoDefault, 1},
    {11, 67, "b49", 8, literal(""), text("=="), 1},
    {11, 68, "b50", 13, literal(""), kNoDefault, 1},
    {11, 69, "v20", 1, literal("statement type"), kNoDefault, 1},
    {11, 70, "b51", 13, literal(""), kNoDefault, 1},
    {11, 71, "b52", 8, literal(""), text("=="), 1},
    {11, 72, "b53", 13, literal(""), kNoDefault, 1},
    {11, 73, "v21", 1, literal("statement type"), kNoDefault, 1},
    {11, 74, "b54", 13, literal(""), kNoDefault, 1},
    {11, 75, "b55", 8, literal(""), text("=="), 1},
    {11, 76, "b56", 13, literal(""), kNoDefault, 1},
    {11, 77, "v22", 1, literal("statement type"), kNoDefault, 1},
    {11, 78, "b57", 13, literal(""), kNoDefault, 1},
    {11, 79, "b58", 8, literal(""), text("=="), 1},
    {11, 80, "b59", 13, literal(""), kNoDefault, 1},
    {12, 0, "v2", 1, literal("how many checks"), number(1), 1},
    {12, 1, "v3", 1, literal("statement type"), kNoDefault, 1},
    {12, 2, "b0", 13, literal(""), kNoDefault, 1},
    {12, 3, "b1", 8, literal(""), text("=="), 1},
    {12, 4, "b2", 13, literal(""), kNoDefault, 1},
    {12, 5, "v4", 1, literal("statement type"), kNoDefault, 1},
    {12, 6, "b3", 13, literal(""), kNoDefault, 1},
    {12, 7, "b4", 8, literal(""), text("=="), 1},
    {12, 8, "b5", 13, literal(""), kNoDefault, 1},
    {12, 9, "v5", 1, literal("statement type"), kNoDefault, 1},
    {12, 10, "b6", 13, literal(""), kNoDefault, 1},
    {12, 11, "b7", 8, literal(""), text("=="), 1},
    {12, 12, "b8", 13, literal(""), kNoDefault, 1},
    {12, 13, "v6", 1, literal("statement type"), kNoDefault, 1},
    {12, 14, "b9", 13, literal(""), kNoDefault, 1},
    {12, 15, "b10", 8, literal(""), text("=="), 1},
    {12, 16, "b11", 13, literal(""), kNoDefault, 1},
    {12, 17, "v7", 1, literal("statement type"), kNoDefault, 1},
    {12, 18, "b12", 13, literal(""), kNoDefault, 1},
    {12, 19, "b13", 8, literal(""), text("=="), 1},
    {12, 20, "b14", 13, literal(""), kNoDefault, 1},
    {12, 21, "v8", 1, literal("statement type"), kNoDefault, 1},
    {12, 22, "b15", 13, literal(""), kNoDefault, 1},
    {12, 23, "b16", 8, literal(""), text("=="), 1},
    {12, 24, "b17", 13, literal(""), kNoDefault, 1},
    {12, 25, "v9", 1, literal("statement type"), kNoDefault, 1},
    {12, 26, "b18", 13, literal(""), kNoDefault, 1},
    {12, 27, "b19", 8, literal(""), text("=="), 1},
    {12, 28, "b20", 13, literal(""), kNoDefault, 1},
    {12, 29, "v10", 1, literal("statement type"), kNoDefault, 1},
    {12, 30, "b21", 13, literal(""), kNoDefault, 1},
    {12, 31, "b22", 8, literal(""), text("=="), 1},
    {12, 32, "b23", 13, literal(""), kNoDefault, 1},
    {12, 33, "v11", 1, literal("statement type"), kNoDefault, 1},
    {12, 34, "b24", 13, literal(""), kNoDefault, 1},
    {12, 35, "b25", 8, literal(""), text("=="), 1},
    {12, 36, "b26", 13, literal(""), kNoDefault, 1},
    {12, 37, "v12", 1, literal("statement type"), kNoDefault, 1},
    {12, 38, "b27", 13, literal(""), kNoDefault, 1},
    {12, 39, "b28", 8, literal(""), text("=="), 1},
    {12, 40, "b29", 13, literal(""), kNoDefault, 1},
    {12, 41, "v13", 1, literal("statement type"), kNoDefault, 1},
    {12, 42, "b30", 13, literal(""), kNoDefault, 1},
    {12, 43, "b31", 8, literal(""), text("=="), 1},
    {12, 44, "b32", 13, literal(""), kNoDefault, 1},
    {12, 45, "v14", 1, literal("statement type"), kNoDefault, 1},
    {12, 46, "b33", 13, literal(""), kNoDefault, 1},
    {12, 47, "b34", 8, literal(""), text("=="), 1},
    {12, 48, "b35", 13, literal(""), kNoDefault, 1},
    {12, 49, "v15", 1, literal("statement type"), kNoDefault, 1},
    {12, 50, "b36", 13, literal(""), kNoDefault, 1},
    {12, 51, "b37", 8, literal(""), text("=="), 1},
    {12, 52, "b38", 13, literal(""), kNoDefault, 1},
    {12, 53, "v16", 1, literal("statement type"), kNoDefault, 1},
    {12, 54, "b39", 13, literal(""), kNoDefault, 1},
    {12, 55, "b40", 8, literal(""), text("=="), 1},
    {12, 56, "b41", 13, literal(""), kNoDefault, 1},
    {12, 57, "v17", 1, literal("statement type"), kNoDefault, 1},
    {12, 58, "b42", 13, literal(""), kNoDefault, 1},
    {12, 59, "b43", 8, literal(""), text("=="), 1},
    {12, 60, "b44", 13, literal(""), kNoDefault, 1},
    {12, 61, "v18", 1, literal("statement type"), kNoDefault, 1},
    {12, 62, "b45", 13, literal(""), kNoDefault, 1},
    {12, 63, "b46", 8, literal(""), text("=="), 1},
    {12, 64, "b47", 13, literal(""), kNoDefault, 1},
    {12, 65, "v19", 1, literal("statement type"), kNoDefault, 1},
    {12, 66, "b48", 13, literal(""), kNoDefault, 1},
    {12, 67, "b49", 8, literal(""), text("=="), 1},
    {12, 68, "b50", 13, literal(""), kNoDefault, 1},
    {12, 69, "v20", 1, literal("statement type"), kNoDefault, 1},
    {12, 70, "b51", 13, literal(""), kNoDefault, 1},
    {12, 71, "b52", 8, literal(""), text("=="), 1},
    {12, 72, "b53", 13, literal(""), kNoDefault, 1},
    {12, 73, "v21", 1, literal("statement type"), kNoDefault, 1},
    {12, 74, "b54", 13, literal(""), kNoDefault, 1},
    {12, 75, "b55", 8, literal(""), text("=="), 1},
    {12, 76, "b56", 13, literal(""), kNoDefault, 1},
    {12, 77, "v22", 1, literal("statement type"), kNoDefault, 1},
    {12, 78, "b57", 13, literal(""), kNoDefault, 1},
    {12, 79, "b58", 8, literal(""), text("=="), 1},
    {12, 80, "b59", 13, literal(""), kNoDefault, 1},
    {15, 0, "b0", 14, label("varName"), kNoDefault, 1.35},
    {15, 1, "b1", 9, label("operation"), text("="), 0.3},
    {15, 2, "b2", 15, label("varNumStr"), kNoDefault, 1.35},
    {16, 0, "b0", 14, label("newObjName"), kNoDefault, 1},
    {17, 0, "b0", 14, label("newArrayName"), kNoDefault, 1},
    {18, 0, "b0", 1, label("saveVarAs"), kNoDefault, 1},
    {18, 1, "b1", 1, label("objName"), kNoDefault, 1},
    {19, 0, "b0", 14, label("varName"), kNoDefault, 1.2},
    {19, 1, "b1", 15, label("startValue"), kNoDefault, 1.2},
    {19, 2, "b2", 15, label("endValue"), kNoDefault, 1.2},
    {19, 3, "b3", 15, label("duration"), kNoDefault, 1.2},
    {19, 4, "v0", 2, label("allowDecimal"), kNoDefault, 0.6},
    {19, 5, "v1", 16, label("smooth"), kNoDefault, 0.6},
    {20, 0, "b0", 14, label("varName"), kNoDefault, 0.7},
    {20, 1, "v0", 2, label("relative"), kNoDefault, 0.3},
    {20, 2, "b1", 0, label("str"), kNoDefault, 2},
    {21, 0, "v0", 2, literal("Enable"), kNoDefault, 0.2},
    {22, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {22, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {22, 2, "b2", 15, literal("X"), kNoDefault, 1},
    {22, 3, "b3", 15, literal("Y"), kNoDefault, 1},
    {23, 0, "b0", 4, label("sceneName"), kNoDefault, 1.2},
    {23, 1, "b1", 5, label("sourceName"), kNoDefault, 1.2},
    {23, 2, "b2", 15, label("xStart"), kNoDefault, 1},
    {23, 3, "b3", 15, label("yStart"), kNoDefault, 1},
    {23, 4, "b4", 15, label("xEnd"), kNoDefault, 1},
    {23, 5, "b5", 15, label("yEnd"), kNoDefault, 1},
    {23, 6, "b6", 15, label("duration"), kNoDefault, 1},
    {23, 7, "v0", 16, label("smooth"), kNoDefault, 0.6},
    {24, 0, "v0", 1, literal("step"), kNoDefault, 1},
    {24, 1, "b0", 13, label_in("CommandsWindow", "value"), kNoDefault, 1},
    {24, 2, "v3", 0, literal("step"), kNoDefault, 1},
    {25, 0, "v0", 1, label_in("CommandsWindow", "value"), kNoDefault, 1},
    {25, 1, "v1", 13, literal("map"), kNoDefault, 1},
    {26, 0, "v0", 1, literal("step"), kNoDefault, 1},
    {26, 1, "v2", 1, literal("how many checks"), number(1), 1},
    // Case Statement: one bookkeeping line per case value.
    {26, 2, "b0", 1, literal(""), kNoDefault, 1},
    {26, 3, "b1", 1, literal(""), kNoDefault, 1},
    {26, 4, "b2", 1, literal(""), kNoDefault, 1},
    {26, 5, "b3", 1, literal(""), kNoDefault, 1},
    {26, 6, "b4", 1, literal(""), kNoDefault, 1},
    {26, 7, "b5", 1, literal(""), kNoDefault, 1},
    {26, 8, "b6", 1, literal(""), kNoDefault, 1},
    {26, 9, "b7", 1, literal(""), kNoDefault, 1},
    {26, 10, "b8", 1, literal(""), kNoDefault, 1},
    {26, 11, "b9", 1, literal(""), kNoDefault, 1},
    {26, 12, "b10", 1, literal(""), kNoDefault, 1},
    {26, 13, "b11", 1, literal(""), kNoDefault, 1},
    {26, 14, "b12", 1, literal(""), kNoDefault, 1},
    {26, 15, "b13", 1, literal(""), kNoDefault, 1},
    {26, 16, "b14", 1, literal(""), kNoDefault, 1},
    {26, 17, "b15", 1, literal(""), kNoDefault, 1},
    {26, 18, "b16", 1, literal(""), kNoDefault, 1},
    {26, 19, "b17", 1, literal(""), kNoDefault, 1},
    {26, 20, "b18", 1, literal(""), kNoDefault, 1},
    {26, 21, "b19", 1, literal(""), kNoDefault, 1},
    {28, 0, "b0", 14, label("buttonGroupID"), kNoDefault, 1},
    {28, 1, "b1", 0, label("text"), text("-default-"), 2.4},
    {28, 2, "b2", 23, label("image"), kNoDefault, 1},
    {28, 3, "v0", 14, label("borderSize"), number(-1), 0.6},
    {28, 4, "v1", 2, label("setColor"), kNoDefault, 0.4},
    {28, 5, "v2", 17, label("color"), number(211), 0.6},
    {29, 0, "b0", 5, label("sourceName"), kNoDefault, 1.35},
    {29, 1, "b1", 6, label("filterName"), kNoDefault, 1.35},
    {29, 2, "v0", 2, label("visible"), kNoDefault, 0.3},
    {30, 0, "b0", 4, label("sceneName"), kNoDefault, 1.35},
    {30, 1, "b1", 5, label("sourceName"), kNoDefault, 1.35},
    {30, 2, "v0", 2, label("visible"), kNoDefault, 0.3},
    {31, 0, "b0", 5, label("sourceName"), kNoDefault, 1.25},
    {31, 1, "b1", 15, label("volume"), kNoDefault, 1.25},
    {31, 2, "v0", 2, label("useDB"), kNoDefault, 0.5},
    {32, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {32, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {32, 2, "b2", 15, label("xScale"), kNoDefault, 1},
    {32, 3, "b3", 15, label("yScale"), kNoDefault, 1},
    {33, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {33, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {33, 2, "b2", 15, label("rotationAngle"), kNoDefault, 1},
    {34, 0, "b0", 5, label("sourceName"), kNoDefault, 0.75},
    {34, 1, "b1", 28, literal(""), kNoDefault, 0},
    {34, 2, "b1", 0, label("settingsJson"), text("{}"), 2.25},
    {35, 0, "b0", 5, label("sourceName"), kNoDefault, 0.5},
    {35, 1, "b1", 0, label("text"), kNoDefault, 1.5},
    {36, 0, "b0", 5, label("sourceName"), kNoDefault, 0.5},
    {36, 1, "b1", 0, label("text"), kNoDefault, 1.5},
    {37, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {37, 1, "b1", 6, label("filterName"), kNoDefault, 1},
    {37, 2, "b2", 29, literal(""), kNoDefault, 0},
    {37, 3, "b2", 0, label("settingsJson"), text("{}"), 2},
    {38, 0, "b0", 4, label("sceneName"), kNoDefault, 1.2},
    {38, 1, "b1", 5, label("sourceName"), kNoDefault, 1.2},
    {38, 2, "b2", 15, label("xScaleStart"), kNoDefault, 1},
    {38, 3, "b3", 15, label("yScaleStart"), kNoDefault, 1},
    {38, 4, "b4", 15, label("xScaleEnd"), kNoDefault, 1},
    {38, 5, "b5", 15, label("yScaleEnd"), kNoDefault, 1},
    {38, 6, "b6", 15, label("duration"), kNoDefault, 1},
    {38, 7, "v0", 16, label("smooth"), kNoDefault, 0.6},
    {39, 0, "b0", 5, label("sourceName"), kNoDefault, 1.6},
    {39, 1, "b1", 15, label("volumeStart"), kNoDefault, 1},
    {39, 2, "b2", 15, label("volumeEnd"), kNoDefault, 1},
    {39, 3, "b3", 15, label("duration"), kNoDefault, 1},
    {39, 4, "v0", 16, label("smooth"), kNoDefault, 0.7},
    {39, 5, "v1", 2, label("useDB"), kNoDefault, 0.7},
    {40, 0, "b0", 5, label("sourceName"), kNoDefault, 1.27},
    {40, 1, "b1", 6, label("colorCorrection"), kNoDefault, 1.27},
    {40, 2, "b2", 15, label("alphaStart"), kNoDefault, 1},
    {40, 3, "b3", 15, label("alphaEnd"), kNoDefault, 1},
    {40, 4, "b4", 15, label("duration"), kNoDefault, 1},
    {40, 5, "v0", 16, label("smooth"), kNoDefault, 0.45},
    {41, 0, "b0", 4, label("sceneName"), kNoDefault, 1.27},
    {41, 1, "b1", 5, label("sourceName"), kNoDefault, 1.27},
    {41, 2, "b2", 15, label("rotationStart"), kNoDefault, 1},
    {41, 3, "b3", 15, label("rotationEnd"), kNoDefault, 1},
    {41, 4, "b4", 15, label("duration"), kNoDefault, 1},
    {41, 5, "v0", 16, label("smooth"), kNoDefault, 0.45},
    {42, 0, "b0", 5, label("sourceName"), kNoDefault, 1.5},
    {42, 1, "b1", 6, label("filterName"), kNoDefault, 1.5},
    {42, 2, "b2", 29, literal(""), kNoDefault, 0},
    {42, 3, "b2", 14, label("filterSetting"), kNoDefault, 1.1},
    {42, 4, "b3", 15, label("valueStart"), kNoDefault, 1.1},
    {42, 5, "b4", 15, label("valueEnd"), kNoDefault, 1.1},
    {42, 6, "b5", 15, label("duration"), kNoDefault, 1.1},
    {42, 7, "v0", 16, label("smooth"), kNoDefault, 0.6},
    {43, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {44, 0, "b0", 5, label("sourceName"), kNoDefault, 1.7},
    {44, 1, "v0", 2, label("mute"), kNoDefault, 0.3},
    {45, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {46, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {46, 1, "b1", 19, label("monitorType"), text("none"), 1},
    {47, 0, "b0", 14, label("sourceName"), kNoDefault, 1},
    {47, 1, "b1", 20, label("sourceType"), kNoDefault, 1},
    {47, 2, "b2", 4, label("sceneName"), kNoDefault, 1},
    {47, 3, "b3", 0, label("settingsJson"), text("{}"), 1.8},
    {47, 4, "v0", 2, label("visible"), kNoDefault, 0.1},
    {48, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {48, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {49, 0, "b0", 5, label("sourceName"), kNoDefault, 1.4},
    {49, 1, "b1", 4, label("sceneName"), kNoDefault, 1.4},
    {49, 2, "v0", 2, label("visible"), kNoDefault, 0.1},
    {50, 0, "b0", 14, label("sceneName"), kNoDefault, 1},
    {51, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {51, 1, "v0", 2, label("pause"), kNoDefault, 0.2},
    {52, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {53, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {54, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {55, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {56, 0, "b0", 5, label("sourceName"), kNoDefault, 1},
    {56, 1, "b1", 15, label("time"), kNoDefault, 1},
    {65, 0, "b0", 0, label("obsCommandJson"), text("{\n\"request-type\":\"\"\n}"), 2},
    {65, 1, "b1", 14, label("fetchValue"), kNoDefault, 0.5},
    {65, 2, "b2", 14, label("saveVarAs"), kNoDefault, 0.5},
    {66, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {66, 1, "b1", 21, label("pullValue"), kNoDefault, 1},
    {67, 0, "b0", 4, label("sceneName"), kNoDefault, 1.3},
    {67, 1, "b1", 5, label("sourceName"), kNoDefault, 1.3},
    {67, 2, "b2", 15, label("xStart"), kNoDefault, 0.95},
    {67, 3, "b3", 15, label("yStart"), kNoDefault, 0.95},
    {67, 4, "b4", 15, label("xEnd"), kNoDefault, 0.95},
    {67, 5, "b5", 15, label("yEnd"), kNoDefault, 0.95},
    {67, 6, "b6", 15, label("curve"), kNoDefault, 0.95},
    {67, 7, "b7", 15, label("duration"), kNoDefault, 0.95},
    {67, 8, "v0", 16, label("smooth"), kNoDefault, 0.7},
    {68, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {68, 1, "b1", 14, label("transitionName"), kNoDefault, 1},
    {68, 2, "b2", 15, label("duration"), kNoDefault, 1},
    {69, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {70, 0, "b0", 14, label("transition"), kNoDefault, 1},
    {71, 0, "b0", 15, label("duration"), kNoDefault, 1},
    {72, 0, "b0", 14, label("transitionName"), kNoDefault, 1},
    {72, 1, "b1", 0, label("settingsJson"), text("{\n\n}"), 1},
    {73, 0, "b0", 14, label("hotkeyName"), kNoDefault, 1},
    {74, 0, "b0", 14, label("keyID"), kNoDefault, 2.6},
    {74, 1, "v0", 2, literal("Ctrl"), kNoDefault, 0.4},
    {74, 2, "v1", 2, literal("Alt"), kNoDefault, 0.4},
    {74, 3, "v2", 2, literal("Shift"), kNoDefault, 0.4},
    {75, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {75, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {75, 2, "v0", 18, label("type"), kNoDefault, 1},
    {76, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {76, 1, "b1", 15, label("minValueAllowed"), kNoDefault, 1},
    {76, 2, "b2", 15, label("maxValueAllowed"), kNoDefault, 1},
    {77, 0, "b0", 14, label("varName"), kNoDefault, 1.15},
    {77, 1, "b1", 15, label("minValueAllowed"), kNoDefault, 1.15},
    {77, 2, "b2", 15, label("maxValueAllowed"), kNoDefault, 1.15},
    {77, 3, "v0", 2, label("allowFloat"), kNoDefault, 0.5},
    {78, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {79, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {79, 1, "b1", 15, label("strVar"), kNoDefault, 1},
    {80, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {80, 1, "b1", 15, label("hexStrVar"), kNoDefault, 1},
    {81, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {81, 1, "b1", 14, label("varToCheck"), kNoDefault, 1},
    {82, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {82, 1, "b1", 15, label("boolValue"), kNoDefault, 1},
    {83, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.5},
    {83, 1, "b1", 0, label("str"), kNoDefault, 1.5},
    {84, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.8},
    {84, 1, "b1", 0, label("str"), kNoDefault, 1.8},
    {84, 2, "v0", 2, label("saveAsNum"), kNoDefault, 0.3},
    {85, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.5},
    {85, 1, "b1", 0, label("str"), kNoDefault, 1.5},
    {86, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.5},
    {86, 1, "b1", 0, label("str"), kNoDefault, 1.5},
    {87, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {87, 1, "b1", 0, label("str"), kNoDefault, 2},
    {87, 2, "b2", 0, label("replaceThis"), kNoDefault, 0.8},
    {87, 3, "b3", 0, label("withThis"), kNoDefault, 0.8},
    {87, 4, "v0", 2, label("caseInsensitive"), kNoDefault, 0.6},
    {88, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {88, 1, "b1", 0, label("str"), kNoDefault, 2},
    {88, 2, "b2", 0, label("replaceThis"), kNoDefault, 0.8},
    {88, 3, "b3", 0, label("withThis"), kNoDefault, 0.8},
    {88, 4, "v0", 2, label("caseInsensitive"), kNoDefault, 0.6},
    {89, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.5},
    {89, 1, "b1", 0, label("str"), kNoDefault, 1.5},
    {90, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.5},
    {90, 1, "b1", 0, label("str"), kNoDefault, 1.5},
    {91, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {91, 1, "b1", 0, label("str"), kNoDefault, 1.9},
    {91, 2, "b2", 0, label("strToSearch"), kNoDefault, 0.9},
    {91, 3, "b3", 15, label("searchFromPos"), text("0"), 0.8},
    {91, 4, "v0", 2, label("caseInsensitive"), kNoDefault, 0.7},
    {92, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {92, 1, "b1", 0, label("str"), kNoDefault, 1.9},
    {92, 2, "b2", 0, label("strToCount"), kNoDefault, 0.9},
    {92, 3, "v0", 2, label("caseInsensitive"), kNoDefault, 0.4},
    {93, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {93, 1, "b1", 0, label("str"), kNoDefault, 1.9},
    {93, 2, "b2", 15, label("posStart"), kNoDefault, 0.7},
    {93, 3, "b3", 15, label("charAmount"), kNoDefault, 0.7},
    {94, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {94, 1, "b1", 0, label("str"), kNoDefault, 1.9},
    {94, 2, "b2", 15, label("posStart"), kNoDefault, 0.7},
    {94, 3, "b3", 15, label("charAmount"), kNoDefault, 0.7},
    {95, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {95, 1, "b1", 15, label("numVar"), kNoDefault, 1},
    {96, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {96, 1, "b1", 15, label("insertPos"), text("top"), 1},
    {96, 2, "b2", 15, label("insertValue"), kNoDefault, 1},
    {97, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {97, 1, "b1", 15, label("deletePos"), text("top"), 1},
    {98, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {98, 1, "b1", 15, label("pullPos"), text("top"), 1},
    {98, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {99, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {99, 1, "b1", 15, label("replacePos"), text("top"), 1},
    {99, 2, "b2", 15, label_in("CommandsWindow", "value"), kNoDefault, 1},
    {100, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {100, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {101, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {101, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {101, 2, "b2", 14, label("saveVarAsPos"), kNoDefault, 1},
    {102, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {103, 0, "b0", 14, label("arrayName"), kNoDefault, 1.6},
    {103, 1, "v0", 2, label("ascOrder"), number(1), 0.3},
    {104, 0, "b0", 14, label("arrayName"), kNoDefault, 1.35},
    {104, 1, "b1", 14, label("arrayTransfer"), kNoDefault, 1.35},
    {104, 2, "v0", 2, label("arrayDelete"), kNoDefault, 0.2},
    {105, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {105, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {105, 2, "v0", 18, label("type"), kNoDefault, 1},
    {106, 0, "b0", 0, label("text"), kNoDefault, 1},
    {107, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {108, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {108, 1, "b1", 15, label("byteSize"), kNoDefault, 1},
    {108, 2, "v0", 18, label("type"), kNoDefault, 1},
    {109, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {110, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {110, 1, "b1", 14, label("filePath"), kNoDefault, 1},
    {111, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {111, 1, "b1", 14, label("filePath"), kNoDefault, 1},
    {112, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {112, 1, "b1", 15, label("newBufferSize"), kNoDefault, 1},
    {113, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {113, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {114, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {114, 1, "b1", 15, label("position"), kNoDefault, 1},
    {115, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {115, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {116, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {116, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {117, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {117, 1, "b1", 15, label("posStart"), kNoDefault, 1},
    {117, 2, "b2", 15, label("size"), kNoDefault, 1},
    {117, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {118, 0, "b0", 14, label("bufferName"), kNoDefault, 0.5},
    {118, 1, "b1", 14, label("str"), kNoDefault, 1.5},
    {119, 0, "b0", 14, label("bufferName"), kNoDefault, 0.6},
    {119, 1, "v0", 18, label("type"), number(1), 0.6},
    {119, 2, "b1", 15, label("valueWrite"), kNoDefault, 1.8},
    {120, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {120, 1, "v0", 18, label("type"), number(1), 1, 119},
    {120, 2, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {121, 0, "b0", 14, label("bufferName"), kNoDefault, 0.8},
    {121, 1, "v0", 18, label("type"), number(1), 0.8, 119},
    {121, 2, "b1", 15, label("valueWrite"), kNoDefault, 1.6},
    {121, 3, "b2", 15, label("position"), kNoDefault, 0.8},
    {122, 0, "b0", 14, label("bufferName"), kNoDefault, 1},
    {122, 1, "v0", 18, label("type"), number(1), 1, 119},
    {122, 2, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {122, 3, "b2", 15, label("position"), kNoDefault, 1},
    {123, 0, "b0", 14, label("bufferName"), kNoDefault, 0.5},
    {123, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1.5},
    {124, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {124, 1, "b1", 14, label("section"), kNoDefault, 1},
    {124, 2, "b2", 14, label("key"), kNoDefault, 1},
    {124, 3, "b3", 15, label("numVar"), kNoDefault, 1},
    {125, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {125, 1, "b1", 14, label("section"), kNoDefault, 1},
    {125, 2, "b2", 14, label("key"), kNoDefault, 1},
    {125, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {126, 0, "b0", 14, label("fileName"), kNoDefault, 0.6},
    {126, 1, "b1", 14, label("section"), kNoDefault, 0.6},
    {126, 2, "b2", 14, label("key"), kNoDefault, 0.6},
    {126, 3, "b3", 0, label("text"), kNoDefault, 2.2},
    {127, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {127, 1, "b1", 14, label("section"), kNoDefault, 1},
    {127, 2, "b2", 14, label("key"), kNoDefault, 1},
    {127, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {128, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {128, 1, "b1", 14, label("section"), kNoDefault, 1},
    {129, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {129, 1, "b1", 14, label("section"), kNoDefault, 1},
    {129, 2, "b2", 14, label("key"), kNoDefault, 1},
    {130, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {130, 1, "b1", 14, label("section"), kNoDefault, 1},
    {130, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {131, 0, "b0", 14, label("fileName"), kNoDefault, 1},
    {131, 1, "b1", 14, label("section"), kNoDefault, 1},
    {131, 2, "b2", 14, label("key"), kNoDefault, 1},
    {131, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {132, 0, "b0", 14, label("buttonID"), kNoDefault, 1.35},
    {132, 1, "b1", 15, label("delayActivation"), text("0"), 1.35},
    {132, 2, "v0", 2, label("queueable"), kNoDefault, 0.2},
    {133, 0, "b0", 14, label("buttonGroupID"), text("all"), 2},
    {133, 1, "v0", 2, label("stopOngoing"), number(1), 0.6},
    {133, 2, "v1", 2, label("stopQueued"), kNoDefault, 0.6},
    {133, 3, "v2", 2, label("includeSelf"), kNoDefault, 0.6},
    {134, 0, "b0", 22, label("filePath"), kNoDefault, 1},
    {135, 0, "b0", 14, label("command"), kNoDefault, 1},
    {136, 0, "b0", 14, literal("URL"), kNoDefault, 1},
    {137, 0, "b0", 15, label("duration"), text("0"), 1},
    {138, 0, "b0", 14, label("saveVarAs"), kNoDefault, 2.4},
    {138, 1, "v0", 2, label("year"), kNoDefault, 0.8},
    {138, 2, "v1", 2, label("month"), kNoDefault, 0.8},
    {138, 3, "v2", 2, label("day"), kNoDefault, 0.8},
    {138, 4, "v3", 2, label("weekDay"), kNoDefault, 0.8},
    {138, 5, "v4", 2, label("hour"), kNoDefault, 0.8},
    {138, 6, "v5", 2, label("minute"), kNoDefault, 0.8},
    {138, 7, "v6", 2, label("second"), kNoDefault, 0.8},
    {138, 8, "v7", 2, label("numbersOnly"), kNoDefault, 0.8},
    {139, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {139, 1, "b1", 14, label("filePath"), kNoDefault, 1},
    {140, 0, "b0", 14, label("filePathFrom"), kNoDefault, 1},
    {140, 1, "b1", 14, label("filePathTo"), kNoDefault, 1},
    {141, 0, "b0", 0, label("message"), kNoDefault, 1.7},
    {141, 1, "v0", 2, label("pauseButtonExecution"), kNoDefault, 0.2},
    {142, 0, "b0", 0, label("message"), kNoDefault, 1},
    {143, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {143, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {143, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {143, 3, "v0", 18, label("pullValue"), kNoDefault, 1},
    {144, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {144, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {144, 2, "b2", 15, label("left"), kNoDefault, 1},
    {144, 3, "b3", 15, label("top"), kNoDefault, 1},
    {144, 4, "b4", 15, label("right"), kNoDefault, 1},
    {144, 5, "b5", 15, label("bottom"), kNoDefault, 1},
    {145, 0, "b0", 4, label("scene"), kNoDefault, 1},
    {145, 1, "b1", 5, label("source"), kNoDefault, 1},
    {145, 2, "b2", 15, label("startL"), kNoDefault, 1},
    {145, 3, "b3", 15, label("startT"), kNoDefault, 1},
    {145, 4, "b4", 15, label("startR"), kNoDefault, 1},
    {145, 5, "b5", 15, label("startB"), kNoDefault, 1},
    {145, 6, "b6", 15, label("endL"), kNoDefault, 1},
    {145, 7, "b7", 15, label("endT"), kNoDefault, 1},
    {145, 8, "b8", 15, label("endR"), kNoDefault, 1},
    {145, 9, "b9", 15, label("endB"), kNoDefault, 1},
    {145, 10, "b10", 15, label("dur"), kNoDefault, 1},
    {145, 11, "v0", 16, label("smooth"), kNoDefault, 1},
    {146, 0, "b0", 14, label("soundID"), text("all"), 1},
    {147, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {147, 1, "b1", 15, label("wildcardNumber"), kNoDefault, 1},
    {148, 0, "b0", 14, label("chatMessage"), kNoDefault, 1.4},
    {148, 1, "b1", 14, label("channelName"), kNoDefault, 0.6},
    {149, 0, "v0", 2, label("allow"), kNoDefault, 0.2},
    {150, 0, "b0", 14, label("channelName"), kNoDefault, 1},
    {151, 0, "b0", 14, label("channelName"), kNoDefault, 1},
    {152, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {152, 1, "v0", 7, label("button"), kNoDefault, 1},
    {153, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {153, 1, "b1", 15, label("timeoutAfter"), text("0"), 1},
    {154, 0, "b0", 15, label("screenXPos"), kNoDefault, 1},
    {154, 1, "b1", 15, label("screenYPos"), kNoDefault, 1},
    {155, 0, "v0", 18, label("mouseButton"), number(1), 1},
    {155, 1, "b0", 15, label("duration"), kNoDefault, 1},
    {156, 0, "b0", 1, label("varName"), kNoDefault, 1.4},
    {156, 1, "b1", 8, label("operator"), text("=="), 0.5},
    {156, 2, "b2", 13, label("varNumStr"), kNoDefault, 1.4},
    {156, 3, "b3", 13, label("timeoutAfter"), text("0"), 0.7},
    {157, 0, "v0", 7, label("button"), kNoDefault, 1},
    {157, 1, "v1", 2, label("press"), number(1), 0.5},
    {157, 2, "b0", 15, label("timeoutAfter"), text("0"), 1},
    {158, 0, "b0", 14, label("title"), kNoDefault, 0.5},
    {158, 1, "b1", 0, label("message"), kNoDefault, 1.5},
    {159, 0, "b0", 0, label("text"), kNoDefault, 1.8},
    {159, 1, "b1", 14, label("saveVarAs"), kNoDefault, 0.7},
    {159, 2, "v0", 18, label("type"), kNoDefault, 0.5},
    {160, 0, "b3", 14, label("buttonID"), kNoDefault, 1},
    {160, 1, "b0", 14, label("varName"), kNoDefault, 1.35},
    {160, 2, "b1", 9, label("operator"), text("="), 0.3},
    {160, 3, "b2", 15, label("varNumStr"), kNoDefault, 1.35},
    {161, 0, "b0", 14, label("varName"), kNoDefault, 1.35},
    {161, 1, "b1", 9, label("operator"), text("="), 0.3},
    {161, 2, "b2", 15, label("varNumStr"), kNoDefault, 1.35},
    {162, 0, "b0", 14, label("buttonID"), kNoDefault, 1},
    {162, 1, "b1", 14, label("getVariable"), kNoDefault, 1},
    {162, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {163, 0, "b0", 14, label("getVariable"), kNoDefault, 1},
    {163, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {164, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {164, 1, "b1", 14, label("key"), kNoDefault, 1},
    {164, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {165, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {165, 1, "b1", 14, label("key"), kNoDefault, 1},
    {165, 2, "b2", 15, label("varNumStr"), kNoDefault, 1},
    {166, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {166, 1, "b2", 14, label("saveArrayPosAs"), kNoDefault, 1},
    {166, 2, "b1", 15, label("findValue"), kNoDefault, 1},
    {167, 0, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {167, 1, "b0", 14, label("arrayName"), kNoDefault, 1},
    {168, 0, "b0", 14, label("arrayObjName"), kNoDefault, 0.5},
    {168, 1, "b1", 0, label("strArrayJson"), kNoDefault, 1.5},
    {169, 0, "b0", 14, literal("URL"), kNoDefault, 2},
    {169, 1, "b1", 14, label("method"), text("GET"), 0.4},
    {169, 2, "b2", 14, label("headerObjName"), kNoDefault, 0.7},
    {169, 3, "b3", 14, label("bodyObjJson"), kNoDefault, 1.2},
    {169, 4, "b4", 14, label("saveVarAs"), kNoDefault, 0.7},
    {170, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {171, 0, "b0", 14, label("userName"), kNoDefault, 1},
    {171, 1, "b1", 14, label("userID"), kNoDefault, 1},
    {171, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {172, 0, "b0", 14, label("loginName"), kNoDefault, 0.9},
    {172, 1, "b1", 14, label("title"), kNoDefault, 1.9},
    {172, 2, "b2", 14, label("game"), kNoDefault, 0.9},
    {172, 3, "b3", 14, label("language"), text("en"), 0.3},
    {173, 0, "b0", 14, label("game"), kNoDefault, 1},
    {173, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {174, 0, "b0", 14, label("userID"), kNoDefault, 1},
    {174, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {175, 0, "b0", 14, label("channelName"), kNoDefault, 1},
    {175, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {176, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {176, 1, "b2", 14, label("userID"), kNoDefault, 1},
    {176, 2, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {177, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {177, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {178, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {178, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {179, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {179, 1, "b1", 0, label("description"), kNoDefault, 1},
    {180, 0, "b0", 14, label("loginName"), kNoDefault, 0.95},
    {180, 1, "b1", 14, label("pollName"), kNoDefault, 1.3},
    {180, 2, "b2", 14, label_filled("choices", "1"), kNoDefault, 1.2},
    {180, 3, "b3", 14, label_filled("choices", "2"), kNoDefault, 1.2},
    {180, 4, "b4", 14, label_filled("choices", "3"), kNoDefault, 1.2},
    {180, 5, "b5", 14, label_filled("choices", "4"), kNoDefault, 1.2},
    {180, 6, "b6", 14, label_filled("choices", "5"), kNoDefault, 1.2},
    {180, 7, "b7", 15, label("durS"), text("15"), 0.7},
    {180, 8, "b8", 15, label("points"), text("0"), 0.55},
    {180, 9, "b9", 15, label("bits"), text("0"), 0.55},
    {181, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {181, 1, "b1", 19, label("status"), text("TERMINATED"), 1},
    {181, 2, "b2", 14, label("pollID"), kNoDefault, 1},
    {182, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {182, 1, "b1", 14, label("predictionName"), kNoDefault, 1},
    {182, 2, "b2", 14, label_filled("choices", "1"), kNoDefault, 1},
    {182, 3, "b3", 14, label_filled("choices", "2"), kNoDefault, 1},
    {182, 4, "b4", 15, label("durS"), text("120"), 1},
    {183, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {183, 1, "b1", 19, label("status"), text("RESOLVED"), 1},
    {183, 2, "b2", 14, label("predictionID"), kNoDefault, 1},
    {183, 3, "b3", 14, label("resultID"), kNoDefault, 1},
    {184, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {184, 1, "v0", 18, label("get"), number(0), 1},
    {184, 2, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {185, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {185, 1, "b1", 14, label("pollPredictionID"), kNoDefault, 1},
    {185, 2, "v0", 18, label("get"), number(0), 1},
    {185, 3, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {186, 0, "b0", 14, label("loginName"), kNoDefault, 1.1},
    {186, 1, "b1", 24, label("rewardID"), kNoDefault, 1.1},
    {186, 2, "b2", 14, literal("Name"), kNoDefault, 1.1},
    {186, 3, "b3", 15, literal("Cost"), kNoDefault, 1.1},
    {186, 4, "v0", 18, label("enabled"), number(2), 0.8},
    {186, 5, "v1", 18, label("pause"), number(2), 0.8},
    {187, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {187, 1, "b1", 24, label("rewardID"), kNoDefault, 1},
    {187, 2, "b2", 14, label("redeemID"), kNoDefault, 1},
    {187, 3, "b3", 19, label("status"), text("FULFILLED"), 1},
    {188, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {188, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {189, 0, "b0", 14, label("buttonGroupID"), kNoDefault, 1.7},
    {189, 1, "v0", 2, label("block"), kNoDefault, 0.35},
    {189, 2, "v1", 2, label("allowQueue"), kNoDefault, 0.35},
    {190, 0, "b0", 15, label("timeoutAfter"), kNoDefault, 1},
    {191, 0, "b0", 14, label("soundID"), kNoDefault, 1},
    {191, 1, "b1", 15, label("speed"), text("100"), 1},
    {192, 0, "b0", 14, label("soundID"), kNoDefault, 1},
    {192, 1, "b1", 15, label("volumePercentage"), text("0"), 1},
    {192, 2, "b2", 15, label("duration"), text("0"), 1},
    {193, 0, "b0", 14, label("extensionTrigger"), kNoDefault, 1},
    {193, 1, "b1", 14, label("triggerDataObject"), kNoDefault, 1},
    {194, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {194, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {195, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {195, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {196, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {196, 1, "b1", 14, label("key"), kNoDefault, 1},
    {196, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {197, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1.5},
    {197, 1, "v0", 2, label("getGroupID"), kNoDefault, 0.3},
    {198, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {198, 1, "b1", 14, label_in("CSV", "firstColumn"), kNoDefault, 1},
    {199, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {199, 1, "b1", 14, label_in("CSV", "newColumnName"), kNoDefault, 1},
    {199, 2, "b2", 14, label_in("CSV", "defaultValue"), kNoDefault, 1},
    {199, 3, "b3", 14, label_in("CSV", "newColumnName"), kNoDefault, 1},
    {199, 4, "b4", 14, label_in("CSV", "defaultValue"), kNoDefault, 1},
    {199, 5, "b5", 14, label_in("CSV", "newColumnName"), kNoDefault, 1},
    {199, 6, "b6", 14, label_in("CSV", "defaultValue"), kNoDefault, 1},
    {200, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {200, 1, "b1", 14, label_in("CSV", "firstBoxValue"), kNoDefault, 1},
    {201, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {201, 1, "b1", 14, label("filePath"), kNoDefault, 1},
    {202, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {202, 1, "b1", 14, label("filePath"), kNoDefault, 1},
    {203, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {203, 1, "b1", 15, label_in("CSV", "rowName"), kNoDefault, 1},
    {203, 2, "b2", 15, label_in("CSV", "rowName"), kNoDefault, 1},
    {204, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {204, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1},
    {204, 2, "b2", 15, label_in("CSV", "columnName"), kNoDefault, 1},
    {205, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1.5},
    {205, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1.5},
    {205, 2, "v0", 2, label_in("CSV", "ascending"), boolean(true), 0.5},
    {205, 3, "v1", 2, label_in("CSV", "sortAsNum"), kNoDefault, 0.5},
    {206, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {206, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1},
    {206, 2, "b2", 15, label_in("CSV", "rowName"), kNoDefault, 1},
    {206, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {207, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1.15},
    {207, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1.15},
    {207, 2, "b2", 15, label_in("CSV", "rowName"), kNoDefault, 1.15},
    {207, 3, "b3", 9, label("operator"), text("="), 0.4},
    {207, 4, "b4", 15, label("varNumStr"), kNoDefault, 1.15},
    {208, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {208, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1},
    {208, 2, "b2", 14, label_in("CSV", "find"), kNoDefault, 1},
    {208, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {209, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {209, 1, "b1", 15, label_in("CSV", "rowName"), kNoDefault, 1},
    {210, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {210, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1},
    {211, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {212, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {212, 1, "b1", 15, label_in("CSV", "rowName"), kNoDefault, 1},
    {212, 2, "b2", 14, label_in("CSV", "find"), kNoDefault, 1},
    {212, 3, "b3", 14, label("saveVarAs"), kNoDefault, 1},
    {213, 0, "b0", 0, label("message"), kNoDefault, 1.5},
    {213, 1, "b1", 14, label("saveVarAs"), kNoDefault, 0.5},
    {214, 0, "b0", 0, label("message"), kNoDefault, 1.5},
    {214, 1, "b1", 14, label("defaultText"), kNoDefault, 0.75},
    {214, 2, "b2", 14, label("saveVarAs"), kNoDefault, 0.75},
    {215, 0, "b0", 14, label("saveVarAs"), kNoDefault, 0.7},
    {215, 1, "b1", 0, label("str"), kNoDefault, 2},
    {215, 2, "b2", 15, label("charPerLine"), kNoDefault, 0.65},
    {215, 3, "b3", 15, label("minCutoff"), kNoDefault, 0.65},
    {216, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1.1},
    {216, 1, "b1", 15, label("saveVarAs"), kNoDefault, 1.1},
    {216, 2, "v0", 18, label("type"), number(0), 0.8},
    {217, 0, "b0", 0, label("str"), kNoDefault, 1.8},
    {217, 1, "b1", 0, label("separator"), text(","), 0.7},
    {217, 2, "b2", 14, label("arrayName"), kNoDefault, 0.5},
    {218, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {218, 1, "b1", 0, label("separator"), text(","), 1},
    {218, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {219, 0, "b0", 14, label("buttonGroupID"), kNoDefault, 1},
    {219, 1, "b1", 14, label("objName"), kNoDefault, 1},
    {220, 0, "b0", 14, label("filePath"), kNoDefault, 1},
    {220, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {221, 0, "b0", 27, label("channelName"), kNoDefault, 0.5},
    {221, 1, "b1", 14, label("message"), kNoDefault, 1.5},
    {222, 0, "b0", 27, label("channelName"), kNoDefault, 0.7},
    {222, 1, "b1", 14, label("title"), kNoDefault, 0.7},
    {222, 2, "b2", 26, label("category"), kNoDefault, 0.7},
    {222, 3, "b3", 0, label("description"), kNoDefault, 1.9},
    {223, 0, "b0", 27, label("channelName"), kNoDefault, 1},
    {223, 1, "b1", 14, label("userNameID"), kNoDefault, 1},
    {223, 2, "b2", 19, label("type"), text("temporary"), 1},
    {223, 3, "b3", 15, label("durS"), kNoDefault, 1},
    {223, 4, "b4", 14, label("saveBanID"), kNoDefault, 1},
    {224, 0, "b0", 27, label("channelName"), kNoDefault, 1},
    {224, 1, "b1", 14, label("banID"), kNoDefault, 1},
    {225, 0, "b0", 27, label("channelName"), kNoDefault, 1},
    {225, 1, "b1", 14, label("userNameID"), kNoDefault, 1},
    {225, 2, "b2", 14, label("saveVarAs"), kNoDefault, 1},
    {226, 0, "b0", 27, label("channelName"), kNoDefault, 1},
    {226, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {226, 2, "v0", 18, label("type"), kNoDefault, 1},
    {227, 0, "b0", 14, label("filePath"), kNoDefault, 1},
    {228, 0, "b0", 14, literal("IP"), kNoDefault, 1},
    {228, 1, "b1", 15, label_in("OBS", "port"), kNoDefault, 1},
    {228, 2, "b2", 14, label("bufferName"), kNoDefault, 1},
    {229, 0, "b0", 14, label("loginName"), kNoDefault, 0.9},
    {229, 1, "b1", 14, label("title"), kNoDefault, 0.9},
    {229, 2, "b2", 15, label_in("channelPointsWindow", "cost"), text("1"), 0.9},
    {229, 3, "v0", 17, label_in("channelPointsWindow", "color"), number(3355443), 0.5},
    {229, 4, "v1", 2, label("input"), kNoDefault, 0.5},
    {229, 5, "b3", 0, label("description"), kNoDefault, 2.6},
    {229, 6, "b4", 14, label("saveIDasVar"), kNoDefault, 0.9},
    {229, 7, "v2", 2, label("enabled"), kNoDefault, 0.9},
    {230, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {230, 1, "b1", 24, label("rewardID"), kNoDefault, 1},
    {231, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {231, 1, "b1", 24, label("rewardID"), kNoDefault, 1.2},
    {231, 2, "b2", 0, label("description"), kNoDefault, 2.3},
    {231, 3, "v0", 17, label_in("channelPointsWindow", "color"), number(3355443), 0.7},
    {231, 4, "v1", 2, label("input"), kNoDefault, 0.7},
    {231, 5, "v2", 2, label("skipQueue"), kNoDefault, 0.7},
    {231, 6, "b3", 15, label("cooldownS"), kNoDefault, 0.8},
    {231, 7, "b4", 15, label("maxUser"), kNoDefault, 0.8},
    {231, 8, "b5", 15, label("maxStream"), kNoDefault, 0.8},
    {232, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {232, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {232, 2, "b2", 4, label("insertionSceneName"), kNoDefault, 1},
    {233, 0, "b0", 4, label("sceneName"), kNoDefault, 1},
    {233, 1, "b1", 5, label("sourceName"), kNoDefault, 1},
    {233, 2, "v0", 18, label("blendMode"), kNoDefault, 1},
    {234, 0, "b0", 14, label("arrayName"), kNoDefault, 1},
    {235, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {235, 1, "b1", 14, label("saveVarAs"), kNoDefault, 1},
    {236, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {236, 1, "b1", 15, label("varNum"), kNoDefault, 1},
    {236, 2, "b2", 15, label("byteCount"), kNoDefault, 1},
    {237, 0, "b0", 14, label("saveVarAs"), kNoDefault, 1},
    {237, 1, "b1", 0, label("str"), kNoDefault, 1},
    {238, 0, "b0", 30, literal("A command from a higher version perhaps?"), kNoDefault, 1},
    {239, 0, "b0", 15, label("baseEvents"), text("65535"), 1},
    {239, 1, "v0", 2, label("volumeMeters"), kNoDefault, 1},
    {239, 2, "v1", 2, label("activeState"), kNoDefault, 1},
    {239, 3, "v2", 2, label("stateChanged"), kNoDefault, 1},
    {239, 4, "v3", 2, label("transformChanged"), number(1), 1},
    {240, 0, "b0", 14, label("loginName"), kNoDefault, 1},
    {240, 1, "b1", 14, label("predictionName"), kNoDefault, 1},
    {240, 2, "b2", 14, label("choiceArrayName"), kNoDefault, 1},
    {240, 3, "b3", 15, label("durS"), text("120"), 1},
    {241, 0, "b0", 14, label("announcement"), kNoDefault, 1.4},
    {241, 1, "b1", 14, label("channelName"), kNoDefault, 0.6},
    {242, 0, "b0", 14, label("newArrayName"), kNoDefault, 1},
    {242, 1, "b1", 14, label("arrayName"), kNoDefault, 1.34},
    {242, 2, "b2", 9, label("operator"), text("="), 0.3},
    {242, 3, "b3", 15, label_in("CommandsWindow", "value"), kNoDefault, 1.35},
    {243, 0, "b0", 14, label("newArrayName"), kNoDefault, 1},
    {243, 1, "b1", 14, label("arrayName"), kNoDefault, 1.34},
    {243, 2, "b2", 8, label_in("CommandsWindow", "compare"), text("=="), 0.3},
    {243, 3, "b3", 15, label_in("CommandsWindow", "value"), kNoDefault, 1.35},
    {244, 0, "v0", 18, label("convertionType"), kNoDefault, 0.5},
    {244, 1, "b0", 14, label("objName"), kNoDefault, 1.25},
    {244, 2, "b1", 14, label("arrayName"), kNoDefault, 1.25},
    {245, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {245, 1, "b1", 15, label_in("CSV", "columnName"), kNoDefault, 1},
    {245, 2, "b2", 14, label("varName"), kNoDefault, 1},
    {246, 0, "b0", 14, label_in("CSV", "name"), kNoDefault, 1},
    {246, 1, "v0", 18, label_in("CSV", "orientation"), kNoDefault, 1},
    {246, 2, "b1", 15, label_in("CSV", "columnRowName"), kNoDefault, 1},
    {246, 3, "v1", 18, label("operator"), kNoDefault, 1},
    {246, 4, "b2", 14, label("varName"), kNoDefault, 1},
    {247, 0, "b0", 14, label("format"), kNoDefault, 1},
    {247, 1, "b1", 14, label("varName"), kNoDefault, 1},
    {248, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {248, 1, "b1", 14, label("inFormat"), kNoDefault, 1},
    {248, 2, "b2", 14, label("dateTime"), kNoDefault, 1},
    {248, 3, "v1", 18, label("operator"), kNoDefault, 1},
    {248, 4, "b3", 14, label("numVar"), kNoDefault, 1},
    {248, 5, "v2", 18, label("unit"), kNoDefault, 1},
    {248, 6, "b4", 14, label("outFormat"), kNoDefault, 1},
    {249, 0, "b0", 14, label("varName"), kNoDefault, 1},
    {249, 1, "b1", 14, label("format"), kNoDefault, 1},
    {249, 2, "b2", 14, label("dateTime"), kNoDefault, 1},
    {249, 3, "b3", 14, label("dateTime"), kNoDefault, 1},
    {249, 4, "v1", 18, label("unit"), kNoDefault, 1},
    {250, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {250, 1, "b1", 14, label("filePath"), kNoDefault, 1},
    {251, 0, "b0", 14, label("objName"), kNoDefault, 1},
    {251, 1, "b1", 14, label("filePath"), kNoDefault, 1},
};

// command, parameter, value, label
constexpr OptionDef kOptions[] = {
    {46, 1, 0, literal("none")},
    {46, 1, 1, literal("monitorOnly")},
    {46, 1, 2, literal("monitorAndOutput")},
    {47, 1, 0, literal("ffmpeg_source")},
    {47, 1, 1, literal("vlc_source")},
    {47, 1, 2, literal("image_source")},
    {47, 1, 3, literal("slideshow")},
    {47, 1, 4, literal("text_ft2_source_v2")},
    {47, 1, 5, literal("text_gdiplus_v2")},
    {47, 1, 6, literal("browser_source")},
    {47, 1, 7, literal("wasapi_input_capture")},
    {47, 1, 8, literal("wasapi_output_capture")},
    {47, 1, 9, literal("color_source_v3")},
    {47, 1, 10, literal("monitor_capture")},
    {47, 1, 11, literal("window_capture")},
    {47, 1, 12, literal("game_capture")},
    {47, 1, 13, literal("dshow_input")},
    {75, 2, 0, literal("Center")},
    {75, 2, 1, literal("Middle Left")},
    {75, 2, 2, literal("Middle Right")},
    {75, 2, 3, literal("-Empty-")},
    {75, 2, 4, literal("Top Center")},
    {75, 2, 5, literal("Top Left")},
    {75, 2, 6, literal("Top Right")},
    {75, 2, 7, literal("-Empty-")},
    {75, 2, 8, literal("Bottom Center")},
    {75, 2, 9, literal("Bottom Left")},
    {75, 2, 10, literal("Bottom Right")},
    {105, 2, 0, literal("User ID")},
    {105, 2, 1, literal("Auth Token")},
    {105, 2, 2, literal("Login Name")},
    {105, 2, 3, literal("Display Name")},
    {108, 2, 0, literal("Fixed Size")},
    {108, 2, 1, literal("Expand with Growth")},
    {108, 2, 2, literal("Wrap")},
    {119, 1, 0, literal("-Empty-")},
    {119, 1, 1, literal("Unsigned 8bits")},
    {119, 1, 2, literal("Signed 8bits")},
    {119, 1, 3, literal("Unsigned 16bits")},
    {119, 1, 4, literal("Signed 16bits")},
    {119, 1, 5, literal("Unsigned 32bits")},
    {119, 1, 6, literal("Signed 32bits")},
    {119, 1, 7, literal("Float 16bits")},
    {119, 1, 8, literal("Float 32bits")},
    {119, 1, 9, literal("Float 64bits")},
    {119, 1, 10, literal("Boolean")},
    {119, 1, 11, literal("String")},
    {119, 1, 12, literal("Unsigned 64")},
    {119, 1, 13, literal("Text")},
    {143, 3, 0, literal("Volume")},
    {143, 3, 1, literal("Muted")},
    {143, 3, 2, literal("Visible")},
    {143, 3, 3, literal("X Position")},
    {143, 3, 4, literal("Y Position")},
    {143, 3, 5, literal("X Scale")},
    {143, 3, 6, literal("Y Scale")},
    {143, 3, 7, literal("Default X Size")},
    {143, 3, 8, literal("Default Y Size")},
    {143, 3, 9, literal("Current X Size")},
    {143, 3, 10, literal("Current Y Size")},
    {143, 3, 11, literal("Rotation")},
    {143, 3, 12, literal("Crop Left")},
    {143, 3, 13, literal("Crop Top")},
    {143, 3, 14, literal("Crop Right")},
    {143, 3, 15, literal("Crop Bottom")},
    {143, 3, 16, literal("Volume dB")},
    {155, 0, 0, literal("-Empty-")},
    {155, 0, 1, literal("Left Button")},
    {155, 0, 2, literal("Right Button")},
    {155, 0, 3, literal("Middle Button")},
    {155, 0, 4, literal("Back Button")},
    {155, 0, 5, literal("Forward Button")},
    {159, 2, 0, literal("MD5")},
    {159, 2, 1, literal("Sha1")},
    {159, 2, 2, literal("Sha256")},
    {181, 1, 0, literal("TERMINATED")},
    {181, 1, 1, literal("ARCHIVED")},
    {183, 1, 0, literal("RESOLVED")},
    {183, 1, 1, literal("CANCELED")},
    {183, 1, 2, literal("LOCKED")},
    {184, 1, 0, literal("Poll ID")},
    {184, 1, 1, literal("Prediction ID")},
    {184, 1, 2, literal("Prediction Outcome 1 ID")},
    {184, 1, 3, literal("Prediction Outcome 2 ID")},
    {184, 1, 4, literal("Prediction Outcome 3 ID")},
    {184, 1, 5, literal("Prediction Outcome 4 ID")},
    {184, 1, 6, literal("Prediction Outcome 5 ID")},
    {184, 1, 7, literal("Prediction Outcome 6 ID")},
    {184, 1, 8, literal("Prediction Outcome 7 ID")},
    {184, 1, 9, literal("Prediction Outcome 8 ID")},
    {184, 1, 10, literal("Prediction Outcome 9 ID")},
    {184, 1, 11, literal("Prediction Outcome 10 ID")},
    {185, 2, 0, literal("Poll")},
    {185, 2, 1, literal("Prediction")},
    {186, 4, 0, literal("Disable")},
    {186, 4, 1, literal("Enable")},
    {186, 4, 2, literal("No Change")},
    {186, 5, 0, literal("Unpaused")},
    {186, 5, 1, literal("Paused")},
    {186, 5, 2, literal("No Change")},
    {187, 3, 0, literal("FULFILLED")},
    {187, 3, 1, literal("CANCELED")},
    {216, 2, 0, literal("Row Amount")},
    {216, 2, 1, literal("Column Amount")},
    {223, 2, 0, literal("temporary")},
    {223, 2, 1, literal("permanent")},
    {226, 2, 0, literal("Live Viewers")},
    {226, 2, 1, literal("Live Total Views")},
    {226, 2, 2, literal("Live Likes")},
    {226, 2, 3, literal("Live Dislikes")},
    {226, 2, 4, literal("Channel ID")},
    {226, 2, 5, literal("Channel Video Count")},
    {226, 2, 6, literal("Channel Subscribers")},
    {226, 2, 7, literal("Channel Views")},
    {226, 2, 8, literal("Channel Picture")},
    {233, 2, 0, literal("Normal")},
    {233, 2, 1, literal("Additive")},
    {233, 2, 2, literal("Subtract")},
    {233, 2, 3, literal("Screen")},
    {233, 2, 4, literal("Multiply")},
    {233, 2, 5, literal("Lighten")},
    {233, 2, 6, literal("Darken")},
    {244, 0, 0, literal("Keys")},
    {244, 0, 1, literal("Values")},
    {246, 1, 0, literal("Column")},
    {246, 1, 1, literal("Row")},
    {246, 3, 0, literal("Sum")},
    {246, 3, 1, literal("Mean")},
    {246, 3, 2, literal("Max")},
    {246, 3, 3, literal("Min")},
    {248, 3, 0, literal("+=")},
    {248, 3, 1, literal("-=")},
    {248, 5, 0, label("seconds")},
    {248, 5, 1, label("minutes")},
    {248, 5, 2, label("hours")},
    {248, 5, 3, label("days")},
    {248, 5, 4, label("months")},
    {248, 5, 5, label("years")},
    {249, 4, 0, label("seconds")},
    {249, 4, 1, label("minutes")},
    {249, 4, 2, label("hours")},
    {249, 4, 3, label("days")},
    {249, 4, 4, label("months")},
    {249, 4, 5, label("years")},
};

constexpr bool is_slot(std::string_view slot) {
  if (slot.size() < 2 || (slot[0] != 'b' && slot[0] != 'v')) return false;
  for (std::size_t i = 1; i < slot.size(); ++i)
    if (slot[i] < '0' || slot[i] > '9') return false;
  return true;
}

// Kinds 3 and 12 do not exist; 25 is only for extension definitions.
constexpr bool is_catalogue_kind(int kind) { return kind >= 0 && kind <= 30 && kind != 3 && kind != 12 && kind != 25; }

constexpr bool takes_options(int kind) { return kind == 18 || kind == 19 || kind == 20; }

constexpr bool has_own_options(int command, int parameter) {
  for (const OptionDef& option : kOptions)
    if (option.command == command && option.parameter == parameter) return true;
  return false;
}

constexpr const ParameterDef* find_parameter(int command, int number) {
  for (const ParameterDef& parameter : kParameters)
    if (parameter.command == command && parameter.number == number) return &parameter;
  return nullptr;
}

constexpr bool parameters_are_well_formed() {
  int previous_command = -1;
  int next_number = 0;
  for (const ParameterDef& p : kParameters) {
    if (p.command < 0 || p.command >= kCommandTypeCount || p.command < previous_command) return false;
    if (p.command != previous_command) next_number = 0;
    if (p.number != next_number++) return false;
    previous_command = p.command;
    if (!is_slot(p.slot) || !is_catalogue_kind(p.kind) || p.width < 0) return false;
    const bool own = has_own_options(p.command, p.number);
    if (p.options_of >= 0) {
      // A shared map must be complete before the entry that takes it is built.
      if (own || p.options_of >= p.command || !has_own_options(p.options_of, p.number)) return false;
    }
    if (takes_options(p.kind) != (own || p.options_of >= 0)) return false;
  }
  return true;
}

constexpr bool options_are_well_formed() {
  int command = -1, parameter = -1, next_value = 0;
  for (const OptionDef& o : kOptions) {
    if (o.command != command || o.parameter != parameter) {
      if (o.command < command || (o.command == command && o.parameter < parameter)) return false;
      command = o.command;
      parameter = o.parameter;
      next_value = 0;
      const ParameterDef* owner = find_parameter(command, parameter);
      if (owner == nullptr || !takes_options(owner->kind)) return false;
    }
    if (o.value != next_value++) return false;
  }
  return true;
}

static_assert(std::size(kCommandTypes) == kCommandTypeCount, "one row per command type");
static_assert(parameters_are_well_formed(), "parameter rows sorted, numbered without gaps, with valid slots and kinds");
static_assert(options_are_well_formed(), "choice rows sorted, valued 0, 1, 2, ... per map, on option kinds");

}  // namespace

std::span<const CommandTypeDef> command_types() { return kCommandTypes; }
std::span<const ParameterDef> command_parameters() { return kParameters; }
std::span<const OptionDef> command_options() { return kOptions; }

}  // namespace model
