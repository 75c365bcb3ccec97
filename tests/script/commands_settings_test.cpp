// The settings, play-state and main-window commands through assembled
// scenarios: each setter read back by its getter with the neighbouring bits
// kept, the requests the volumes make, the settings as the system data stores
// them, skip and auto mode, and the main window through its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/main_window_state.h"
#include "platform/window.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "sound/sound_requests.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

std::vector<std::string>* g_Requests = nullptr;

void Record(const char* name, const int32_t* args, int count) {
  std::string s = std::string(name) + "(";
  for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(args[i]);
  g_Requests->push_back(s + ")");
}

class SettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Requests = &requests_;
    g_SoundRequestTap = &Record;
  }
  void TearDown() override {
    g_SoundRequestTap = nullptr;
    g_Requests = nullptr;
  }
  // Runs a setter, then its getter; the register afterwards.
  int32_t SetThenGet(uint32_t setter, int32_t value, uint32_t getter) {
    EXPECT_EQ(h_.RunOne(setter, {Imm(value)}), kWaitEnd);
    g_ScriptRegister = -12345;
    // The getters of length 2 carry one word that means nothing.
    if ((getter & 0xFF) == 2) {
      EXPECT_EQ(h_.RunOne(getter, {0}), kWaitEnd);
    } else {
      EXPECT_EQ(h_.RunOne(getter), kWaitEnd);
    }
    return g_ScriptRegister;
  }

  ScriptHarness h_;
  std::vector<std::string> requests_;
};

// Every packed setting: the value is cut to its field, read back as the
// getter gives it, and every other bit of its word stays as it was.
TEST_F(SettingsCommands, EachSettingBitIsWrittenAloneAndReadBack) {
  struct Case {
    const char* what;
    uint32_t setter;
    int32_t value;
    uint32_t getter;
    uint32_t* word;
    uint32_t before;
    uint32_t after;
    int32_t read;
  };
  const Case cases[] = {
      {"pan from speaker on", 0x00100702, 5, 0x00200701, &g_SettingsFlags, 0x00700000, 0x00F00000, 1},
      {"pan from speaker off", 0x00100702, 0, 0x00200701, &g_SettingsFlags, 0xFFFFFFFF, 0xFF7FFFFF, 0},
      {"fixed pan cut to three bits", 0x00100802, 9, 0x00200801, &g_SettingsFlags, 0x00800000, 0x00900000, 1},
      {"fixed pan keeps the rest", 0x00100802, 6, 0x00200801, &g_SettingsFlags, 0xFFFFFFFF, 0xFFEFFFFF, 6},
      {"text display mode", 0x00100902, 0x13, 0x00200901, &g_SettingsFlags, 0x0000000F, 0x0000003F, 3},
      {"auto-wait mode", 0x00100A02, 17, 0x00200A01, &g_SettingsFlags, 0xF0000000, 0xF1000000, 1},
      {"auto-wait mode, second form", 0x00100E02, 3, 0x00200E01, &g_SettingsFlags, 0, 0x03000000, 3},
      {"duck mode 1", 0x00100B02, 1, 0x00200B01, &g_SettingsFlags, 0x00040000, 0x00080000, 1},
      {"duck mode 2", 0x00100B02, 2, 0x00200B01, &g_SettingsFlags, 0x00080000, 0x00040000, 2},
      {"duck mode 3 clears both", 0x00100B02, 3, 0x00200B01, &g_SettingsFlags, 0xFFFFFFFF, 0xFFF3FFFF, 0},
      {"group-motion effects", 0x00100C02, 1, 0x00200C02, &g_SettingsFlags, 0, 0x10000000, 1},
      {"click ends skip", 0x00100F02, 7, 0x00200F01, &g_PlayOptions, 0x2, 0x3, 1},
      {"click ends auto off", 0x00101002, 0, 0x00201001, &g_PlayOptions, 0x3, 0x1, 0},
      {"skip options cut to four bits", 0x00101B02, 0x1F, 0x00201B02, &g_PlayOptions, 0xF0F0, 0xFFF0, 15},
      {"voice at the next message", 0x00101E02, 1, 0x00201E01, &g_PlayOptions, 0x2000, 0x1000, 1},
      {"voice on click", 0x00102002, 3, 0x00202001, &g_PlayOptions, 0xFF0F, 0xFF3F, 3},
      {"keep the character wait", 0x00101502, 1, 0x00201501, &g_AutoAdvanceSettings, 0x5, 0x01000005, 1},
      {"a decision ends auto", 0x00101602, 1, 0x00201601, &g_AutoAdvanceSettings, 0, 0x02000000, 1},
      {"wait for a longer voice off", 0x00101A02, 0, 0x00201A01, &g_AutoAdvanceSettings, 0x07000000, 0x03000000, 0},
      {"pause while inactive", 0x00101702, 1, 0x00201701, &g_InactiveOptions, 0x2, 0x3, 1},
      {"mute while inactive", 0x00101802, -1, 0x00201801, &g_InactiveOptions, 0, 0x2, 1},
      {"window before each message", 0x00101D02, 1, 0x00201D01, &g_MessageFlags, 0x1, 0x101, 1},
      // A speed replaces the display mode; a unit replaces the auto-wait mode.
      {"text speed clears the display mode", 0x00101302, 0, 0x00200901, &g_SettingsFlags, 0x000000F1, 0x1, 0},
      {"auto unit clears the auto-wait mode", 0x00101402, 8, 0x00200A01, &g_SettingsFlags, 0x0F000010, 0x10, 0},
  };
  for (const Case& c : cases) {
    g_SettingsFlags = g_PlayOptions = g_AutoAdvanceSettings = g_InactiveOptions = 0;
    g_MessageFlags = 0;
    *c.word = c.before;
    EXPECT_EQ(SetThenGet(c.setter, c.value, c.getter), c.read) << c.what;
    EXPECT_EQ(*c.word, c.after) << c.what;
  }
}

// The whole words: volumes go to the sound thread, the duck settings make the
// music take the new ratio, the rest is only stored.
TEST_F(SettingsCommands, WordSettingsAndTheRequestsTheyMake) {
  struct Case {
    const char* what;
    uint32_t setter;
    uint32_t getter;
    int32_t* stored;  // null: checked through the getter alone
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"music volume", 0x00100402, 0x00200401, &g_BgmVolume, {"SetBgmVolume(700)"}},
      {"voice volume", 0x00100502, 0x00200501, &g_VoiceVolume, {"SetVoiceVolume(700,-1)"}},
      {"effect volume", 0x00100602, 0x00200601, &g_SeVolume, {"SetSeGroupVolume(700,0)"}},
      {"second voice volume", 0x00101902, 0x00201901, &g_SecondVoiceVolume, {"SetVoiceVolume(700,-2)"}},
      {"system effect volume", 0x00101C02, 0x00201C01, &g_SystemSeVolume, {"SetSeGroupVolume(700,1)"}},
      {"movie volume", 0x00101102, 0x00201101, &g_MovieVolume, {}},
      {"text speed", 0x00101302, 0x00201301, &g_TextSpeed, {}},
      {"auto unit", 0x00101402, 0x00201401, nullptr, {}},
      {"default duck ratio", 0x00100D02, 0x00200D01, nullptr, {"ApplyBgmDuckRatio()"}},
  };
  for (const Case& c : cases) {
    requests_.clear();
    EXPECT_EQ(SetThenGet(c.setter, 700, c.getter), 700) << c.what;
    if (c.stored) {
      EXPECT_EQ(*c.stored, 700) << c.what;
    }
    EXPECT_EQ(requests_, c.requests) << c.what;
  }
  EXPECT_EQ(g_DefaultBgmDuckRatio, 700u);
  requests_.clear();
  ASSERT_EQ(h_.RunOne("SetVoiceDuckMode", {Imm(2)}), kWaitEnd);
  EXPECT_EQ(requests_, std::vector<std::string>{"ApplyBgmDuckRatio()"});
  // The auto unit keeps its 24 bits only.
  g_ScriptRegister = 0x12345678;
  ASSERT_EQ(h_.RunOne("SetAutoAdvanceUnit", {testing_support::Reg()}), kWaitEnd);
  ASSERT_EQ(h_.RunOne("GetAutoAdvanceUnit"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0x345678);
}

TEST_F(SettingsCommands, ConstantGettersAndTheWordsThatDoNothing) {
  g_SettingsFlags = 0x12345678;
  for (uint32_t getter : {0x00200001u, 0x00200301u}) {
    g_ScriptRegister = 0;
    ASSERT_EQ(h_.RunOne(getter), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, 1);
  }
  g_ScriptRegister = 9;
  ASSERT_EQ(h_.RunOne("GetSkipCommand"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
  // A word stepped over undecoded, even one no operand could be.
  ASSERT_EQ(h_.RunOne("SkipSettingWord", {0x7FFFFFFF}), kWaitEnd);
  ASSERT_EQ(h_.RunOne("IgnoreSettingValue", {Imm(5)}), kWaitEnd);
  EXPECT_EQ(g_SettingsFlags, 0x12345678u);
  // Full screen reads as the bit itself.
  g_SettingsFlags = kSettingsFullScreen;
  ASSERT_EQ(h_.RunOne("GetFullScreen"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, static_cast<int32_t>(0x80000000u));
}

// An operand that cannot be decoded stops the script.
TEST_F(SettingsCommands, AnUnreadableOperandStopsTheScript) {
  for (uint32_t setter : {0x00100402u, 0x00100802u, 0x00101202u, 0x00500202u}) {
    EXPECT_EQ(h_.RunOne(setter, {testing_support::BadSource(5)}), ScriptHarness::kInstructionFailed)
        << std::hex << setter;
  }
}

// What a configuration screen leaves is what the system data stores.
TEST_F(SettingsCommands, ChangedSettingsAreWhatTheSystemDataKeeps) {
  ScenarioAssembler a;
  a.Cmd("SetBgmVolume", {Imm(8000)});
  a.Cmd("SetVoiceVolume", {Imm(6000)});
  a.Cmd("SetMovieVolume", {Imm(3000)});
  a.Cmd("SetTextSpeed", {Imm(40)});
  a.Cmd("SetFixedVoicePan", {Imm(4)});
  a.Cmd("SetVoiceDuckMode", {Imm(1)});
  a.Cmd("SetVoiceAtNextMessage", {Imm(2)});
  a.Cmd("SetAutoAdvanceUnit", {Imm(12)});
  a.Cmd("SetMuteWhenInactive", {Imm(1)});
  a.Cmd("SetFullScreenMode", {Imm(2)});
  a.End();
  ASSERT_TRUE(h_.Install(a));
  ASSERT_TRUE(AllocateSystemData(h_.Counts()));
  h_.Run();
  ASSERT_EQ(g_WaitState, kWaitEnd);
  std::vector<uint8_t> stream;
  ASSERT_TRUE(BuildSystemDataStream(&stream));
  ResetSettings();
  ASSERT_TRUE(AdoptStoredSystemData(stream.data(), stream.size()));
  EXPECT_EQ(g_BgmVolume, 8000);
  EXPECT_EQ(g_VoiceVolume, 6000);
  EXPECT_EQ(g_MovieVolume, 3000);
  EXPECT_EQ(g_TextSpeed, 40);
  EXPECT_EQ(GetFixedVoicePan(), 4);
  EXPECT_EQ(GetVoiceDuckMode(), 1);
  EXPECT_EQ(GetNextMessageVoiceAction(), 2);
  EXPECT_EQ(GetAutoAdvanceUnit(), 12);
  EXPECT_TRUE(MutesWhileInactive());
  EXPECT_EQ(g_FullscreenMode, 2);
  ReleaseSystemData();
}

// The skip command's codes, the play-state queries and auto mode.
TEST_F(SettingsCommands, SkipAndAutoModeFromTheScript) {
  struct Case {
    int32_t n;
    uint32_t before;
    uint32_t after;
    int32_t skipping;
  };
  const Case cases[] = {
      {1, 0, kPlayModeSkipRead, 1},
      {2, 0, kPlayModeSkipRead | kPlayModeRearmReadSkip, 1},
      {3, 0, kPlayModeSkipAll, 1},
      {4, 0, kPlayModeSkipAll | kPlayModeSkipChoices, 1},
      {0, kPlayModeSkipAll | kPlayModeSkipChoices | kPlayModeAuto, kPlayModeAuto, 0},
      {5, kPlayModeSkipRead, kPlayModeSkipRead, 1},  // no such code
      {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    g_PlayModeFlags = c.before;
    g_UnreadMessageShown = 0;
    ASSERT_EQ(h_.RunOne("SetSkipMode", {Imm(c.n)}), kWaitEnd) << c.n;
    EXPECT_EQ(g_PlayModeFlags, c.after) << c.n;
    ASSERT_EQ(h_.RunOne("IsSkipping"), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, c.skipping) << c.n;
  }
  g_PlayModeFlags = 0;
  g_AutoWaitMs = 900;
  ASSERT_EQ(h_.RunOne("StartAutoMode"), kWaitEnd);
  EXPECT_EQ(g_PlayModeFlags, kPlayModeAuto);
  EXPECT_EQ(g_AutoWaitMs, 0);
  ASSERT_EQ(h_.RunOne("IsAutoMode"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 1);
  ASSERT_EQ(h_.RunOne("StopAutoMode"), kWaitEnd);
  EXPECT_EQ(g_PlayModeFlags, 0u);
  ASSERT_EQ(h_.RunOne("IsAutoMode"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
}

// A page already waiting in auto mode takes a new character time at once.
TEST_F(SettingsCommands, AnAutoTimingChangeReachesThePageBeingShown) {
  SetAutoAdvanceUnit(5);
  g_PlayModeFlags = kPlayModeAuto;
  SetAutoAdvanceWait(1, 0, 10);  // ten characters shown
  ASSERT_EQ(g_AutoWaitMs, 500);
  ASSERT_EQ(h_.RunOne("SetAutoAdvanceUnit", {Imm(20)}), kWaitEnd);
  EXPECT_EQ(g_AutoWaitMs, 2000);
  // With a longer voice, the voice wins only once the setting asks for it.
  SetAutoAdvanceWait(1, 3000, 10);
  ASSERT_EQ(g_AutoWaitMs, 2000);
  ASSERT_EQ(h_.RunOne("SetAutoAdvanceBit26", {Imm(1)}), kWaitEnd);
  EXPECT_EQ(g_AutoWaitMs, 3000);
}

// --- the main window ---------------------------------------------------------

struct SeenMessage {
  uint32_t msg;
  WPARAM wParam;
  int32_t fullscreenMode;  // the mode when the message arrived
};
std::vector<SeenMessage> g_Seen;

// Stands for the window procedure: a full-screen request switches to the
// state it names.
LRESULT RecordingProc(platform::WindowHandle, uint32_t msg, WPARAM wParam, LPARAM) {
  if (msg != WM_KESTO_TOGGLE_FULLSCREEN && msg != WM_SYSCOMMAND) return 0;
  g_Seen.push_back(SeenMessage{msg, wParam, g_FullscreenMode});
  if (msg == WM_KESTO_TOGGLE_FULLSCREEN) SetFullScreenSetting(wParam != 0);
  return 0;
}

class MainWindowCommands : public SettingsCommands {
 protected:
  void SetUp() override {
    SettingsCommands::SetUp();
    g_Seen.clear();
    platform::ResetMessageQueue();
    window_ = platform::CreateMainWindow("KESTO", 10, 10, 320, 200, false, &RecordingProc);
    ASSERT_NE(window_, 0u) << "no window under the test display";
    SetMainWindowHandle(window_);
  }
  void TearDown() override {
    SetMainWindowHandle(0);
    if (window_) platform::DestroyWindow(window_);
    int32_t code = 0;
    platform::PumpMessages(&code);
    platform::ResetMessageQueue();
    platform::ShutdownWindowSystem();
    SettingsCommands::TearDown();
  }
  // The messages the queue held, as the procedure saw them.
  std::vector<SeenMessage> Drain() {
    g_Seen.clear();
    int32_t code = 0;
    platform::PumpMessages(&code);
    return g_Seen;
  }

  platform::WindowHandle window_ = 0;
};

TEST_F(MainWindowCommands, FullScreenRequestsNameTheStateWanted) {
  struct Case {
    const char* what;
    bool fullscreen;
    int32_t on;
    std::vector<WPARAM> posted;
  };
  const Case cases[] = {
      {"on in a window", false, 1, {1}},
      {"off in a window", false, 0, {}},
      {"off in full screen", true, 0, {0}},
      {"on in full screen", true, 5, {}},
  };
  for (const Case& c : cases) {
    SetFullScreenSetting(c.fullscreen);
    ASSERT_EQ(h_.RunOne("SetFullScreen", {Imm(c.on)}), kWaitEnd);
    std::vector<WPARAM> posted;
    for (const SeenMessage& m : Drain()) posted.push_back(m.wParam);
    EXPECT_EQ(posted, c.posted) << c.what;
  }
  // Two requests before the queue drains both ask for full screen, so the
  // second cannot switch back.
  SetFullScreenSetting(false);
  ScenarioAssembler a;
  a.Cmd("SetFullScreen", {Imm(1)});
  a.Cmd("SetFullScreen", {Imm(1)});
  a.End();
  ASSERT_TRUE(h_.Install(a));
  h_.Run();
  const std::vector<SeenMessage> seen = Drain();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wParam, 1u);
  EXPECT_EQ(seen[1].wParam, 1u);
  EXPECT_TRUE(IsFullScreenSetting());
}

TEST_F(MainWindowCommands, AModeChangeInFullScreenLeavesAndEntersAgain) {
  // In a window the mode is only stored; the next switch uses it.
  SetFullScreenSetting(false);
  g_FullscreenMode = 0;
  ASSERT_EQ(h_.RunOne("SetFullScreenMode", {Imm(2)}), kWaitEnd);
  EXPECT_EQ(g_FullscreenMode, 2);
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_TRUE(Drain().empty());

  SetFullScreenSetting(true);
  ASSERT_EQ(h_.RunOne("SetFullScreenMode", {Imm(1)}), kWaitEnd);
  ASSERT_EQ(g_Seen.size(), 2u);
  EXPECT_EQ(g_Seen[0].wParam, 0u);  // left in the old mode
  EXPECT_EQ(g_Seen[0].fullscreenMode, 2);
  EXPECT_EQ(g_Seen[1].wParam, 1u);  // entered in the new one
  EXPECT_EQ(g_Seen[1].fullscreenMode, 1);
  EXPECT_TRUE(IsFullScreenSetting());

  // The same mode, and a mode the display does not know, change nothing.
  for (int32_t mode : {1, 4, -1}) {
    g_Seen.clear();
    ASSERT_EQ(h_.RunOne("SetFullScreenMode", {Imm(mode)}), kWaitEnd);
    EXPECT_TRUE(g_Seen.empty()) << mode;
    EXPECT_EQ(g_FullscreenMode, 1) << mode;
  }
  ASSERT_EQ(h_.RunOne("GetFullScreenMode"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 1);
}

TEST_F(MainWindowCommands, MinimiseShowHideAndCaption) {
  ASSERT_EQ(h_.RunOne("MinimizeWindow"), kWaitEnd);
  const std::vector<SeenMessage> seen = Drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, WM_SYSCOMMAND);
  EXPECT_EQ(seen[0].wParam, SC_MINIMIZE);

  ASSERT_EQ(h_.RunOne("ShowMainWindow", {Imm(1)}), kWaitEnd);
  EXPECT_TRUE(platform::IsWindowShown(window_));
  ASSERT_EQ(h_.RunOne("SetWindowForeground", {Imm(1)}), kWaitEnd);
  ASSERT_EQ(h_.RunOne("SetWindowForeground", {Imm(0)}), kWaitEnd);  // nothing to hand the foreground to
  ASSERT_EQ(h_.RunOne("ShowMainWindow", {Imm(0)}), kWaitEnd);
  EXPECT_FALSE(platform::IsWindowShown(window_));

  ScenarioAssembler a;
  const int32_t caption = a.Text("Winter Story");
  a.Cmd("SetWindowCaption", {static_cast<uint32_t>(caption)});
  a.Cmd("SetWindowCaption", {0x00FFFFFFu});  // outside the text data: kept
  a.End();
  ASSERT_TRUE(h_.Install(a));
  h_.Run();
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_STREQ(platform::GetWindowCaption(window_), "Winter Story");
}

}  // namespace
