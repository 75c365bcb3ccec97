// The history and menu-context commands through assembled scenarios: the
// settings they write, what they do outside the context, the context opened
// and left by the script with the call stack it keeps, the jump back to an
// entry, and an entry's voice replayed on the pulled output.
#include "script/commands_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "core/byte_io.h"
#include "graphics/graphic_object.h"
#include "graphics/object_properties.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"
#include "platform/audio_mixer.h"
#include "save/save_image.h"
#include "save/save_slots.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/menu_context.h"
#include "sound/sound_requests.h"
#include "support/fake_glyph_source.h"
#include "support/history_fixture.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/sound_fixture.h"
#include "support/sound_request_recorder.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "system_data/voice_table.h"
#include "text/message_history.h"
#include "text/text_hooks.h"
#include "text/text_windows.h"
#include "ui/history_screen.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

std::vector<Operand> Imms(std::initializer_list<int32_t> values) {
  std::vector<Operand> out;
  for (int32_t v : values) out.push_back(Imm(v));
  return out;
}

TEST(HistoryCommands, SettingsAndLayoutWords) {
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<Operand> operands;
    int firstWord;  // of g_BacklogScreenSettings (-1: of g_BacklogLayout at layoutWord)
    int layoutWord;
    std::vector<int32_t> expected;
  };
  std::vector<int32_t> twenty;
  std::vector<Operand> twentyOps, nineteenOps;
  for (int i = 0; i < 20; ++i) {
    twenty.push_back(100 + i);
    twentyOps.push_back(Imm(100 + i));
    if (i < 19) nineteenOps.push_back(Imm(100 + i));
  }
  std::vector<int32_t> nineteenRead(twenty.begin(), twenty.begin() + 19);
  nineteenRead.push_back(0);  // past the instruction: 0
  const Case cases[] = {
      {"settings resets both frames", 0x80030005, Imms({2, 7, 50, 3}), 0, 0, {2, 7, 50, 3, -1, -1}},
      {"settings with frame A", 0x80030006, Imms({0, 0, 60, 1, 9}), 0, 0, {0, 0, 60, 1, 9, -1}},
      {"settings with both frames", 0x80030007, Imms({0, 0, 60, 1, 9, 8}), 0, 0, {0, 0, 60, 1, 9, 8}},
      {"layout words 0-19", 0x80030B15, twentyOps, -1, 0, twenty},
      {"the short form reads no further than itself", 0x80030B14, nineteenOps, -1, 0, nineteenRead},
      {"entry layout words 20-25", 0x80030D07, Imms({1, 120, 3, 4, 5, 6}), -1, 20, {1, 120, 3, 4, 5, 6}},
      {"words 26 and 27, the second past the instruction", 0x80030E02, Imms({44}), -1, 26, {44, 0}},
      {"layout head words 0-13",
       0xF002000F,
       Imms({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
       -1,
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 10, 10, 10, 10, 0, 0}},
      {"clip rectangle words 28-31", 0xF0020505, Imms({5, 6, 700, 500}), -1, 28, {5, 6, 700, 500}},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    g_BacklogScreenSettings[kSettingsFrameA] = 4;
    g_BacklogScreenSettings[kSettingsFrameB] = 5;
    ASSERT_EQ(h.RunOne(c.opcode, c.operands), kWaitEnd) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const int32_t got = c.firstWord >= 0 ? g_BacklogScreenSettings[c.firstWord + static_cast<int>(i)]
                                           : g_BacklogLayout[c.layoutWord + static_cast<int>(i)];
      EXPECT_EQ(got, c.expected[i]) << c.what << " word " << i;
    }
  }
  ScriptHarness h;
  EXPECT_EQ(h.RunOne("SetBacklogScreen", {Imm(1), BadSource(5), Imm(0), Imm(0)}), ScriptHarness::kInstructionFailed);
}

TEST(HistoryCommands, FrameImageAndEntryButtonsComeFromTheFileTable) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t frame = a.File("line_frame");
  const int32_t jump = a.File("jump_button");
  a.Cmd("SetBacklogFrameImage", {frame, Imm(1), Imm(-4), Imm(6)});
  a.Cmd("AddBacklogButton", {Imm(1), Imm(2), Imm(3), Imm(4), Imm(2), jump, 0, 0x1234});
  a.Cmd("AddBacklogButton", {Imm(0), Imm(0), Imm(0), Imm(0), Imm(1), 0, jump, 0});
  a.Cmd("AddBacklogButton", {Imm(0), Imm(0), Imm(0), Imm(0), Imm(1), jump, jump, 0});  // a third: refused
  a.End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_STREQ(g_BacklogFrameImage.name, "line_frame");
  EXPECT_EQ(g_BacklogFrameImage.mode, 1);
  EXPECT_EQ(g_BacklogFrameImage.x, -4.0f);
  EXPECT_EQ(g_BacklogFrameImage.y, 6.0f);
  EXPECT_EQ(g_BacklogButtonDefs[0].flags, 2);
  EXPECT_EQ(g_BacklogButtonDefs[0].h, 4);
  EXPECT_STREQ(g_BacklogButtonDefs[0].image, "jump_button");
  EXPECT_STREQ(g_BacklogButtonDefs[0].disabledImage, "");
  EXPECT_EQ(g_BacklogButtonDefs[0].data, 0x1234);
  EXPECT_STREQ(g_BacklogButtonDefs[1].image, "");
  EXPECT_STREQ(g_BacklogButtonDefs[1].disabledImage, "jump_button");
  EXPECT_EQ(h.RunOne("ClearBacklogButtons"), kWaitEnd);
  EXPECT_EQ(g_BacklogButtonDefs[0].inUse, 0);
  EXPECT_EQ(g_BacklogButtonDefs[1].inUse, 0);
}

// Outside the menu context the context's own commands do nothing.
TEST(HistoryCommands, ContextCommandsOutsideTheContextDoNothing) {
  const uint32_t opcodes[] = {0x80030201, 0x80030301, 0x80030401, 0x80030501, 0x80030801, 0xF0020401};
  for (uint32_t op : opcodes) {
    ScriptHarness h;
    AddHistoryEntry("a line");
    EXPECT_EQ(h.RunOne(op), kWaitEnd) << std::hex << op;
    EXPECT_EQ(g_InMenuContext, 0);
  }
  ScriptHarness h;
  g_ScriptRegister = 7;
  EXPECT_EQ(h.RunOne("IsInMenuContext"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
}

TEST(HistoryCommands, InitBacklogEmptiesTheHistory) {
  ScriptHarness h;
  AddHistoryEntry("one");
  AddHistoryEntry("two");
  EXPECT_EQ(h.RunOne("InitBacklog"), kWaitEnd);
  EXPECT_EQ(CountBacklogEntries(), 0);
}

// The scenario: a subroutine opens the context; in it a line-back step and the
// register query run, then the context is left by the script and the
// subroutine returns.
TEST(HistoryCommands, TheScenarioOpensAndLeavesTheContext) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label sub = a.NewLabel(), inside = a.NewLabel();
  a.Call(sub).Set(Var(1, 1), Imm(5)).End();
  a.Bind(sub);
  const uint32_t opener = a.Here();
  a.Cmd("EnterMenuContext");
  a.Set(Var(1, 0), Imm(9)).Return();
  a.Bind(inside);
  a.Cmd("IsInMenuContext").Set(Var(1, 2), Reg()).Cmd("BacklogLineBack").Cmd("LeaveMenuContext");
  a.End();
  ASSERT_TRUE(h.Install(a));
  AddHistoryEntry("a line");
  EXPECT_EQ(h.Run(), 0);
  // The idle program waits a frame at a time inside the context.
  EXPECT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(g_ContextLevel, 1);
  EXPECT_GE(g_ScriptIP, g_ScenarioData.idleProgramOffset);
  ASSERT_EQ(g_CallStack.count, 3);  // the subroutine's, the return and the marker
  CallFrame ret, marker;
  ASSERT_TRUE(GetCallFrame(1, &ret));
  ASSERT_TRUE(GetCallFrame(2, &marker));
  EXPECT_EQ(static_cast<uint32_t>(ret.returnOffset), opener + 4);
  EXPECT_TRUE(IsMenuMarkerFrame(marker.returnOffset, marker.waitState));
  // A save made now keeps only the scenario's frame below the marker.
  std::vector<uint8_t> saved;
  ByteWriter w(&saved);
  EXPECT_EQ(SaveCallStack(&w), 4u + 12u);
  h.StepFrames(3);
  EXPECT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(g_ContextLevel, 1);

  // A handler of the context runs the commands that need it.
  ASSERT_EQ(CallScriptHandler(static_cast<int32_t>(a.OffsetOf(inside))), 0);
  h.Run();
  EXPECT_EQ(g_VarBank1[2], 1) << "in the context";
  EXPECT_EQ(g_WaitState, kWaitHistoryBack);
  h.StepUntilRunning(2);  // no scroll bar: the step ends at once
  h.Run();
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 9) << "went on after the opener";
  EXPECT_EQ(g_VarBank1[1], 5) << "and returned from the subroutine";
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST(HistoryCommands, WithoutACompleteEntryTheOpenerGoesOn) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Cmd("EnterMenuContext").Set(Var(1, 0), Imm(3)).End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_VarBank1[0], 3);
}

TEST(HistoryCommands, TheHistoryLayerCommands) {
  ScriptHarness h;
  g_ScriptRegister = 5;
  // Without graphics nothing can be made: the register says so.
  ScenarioAssembler a;
  const int32_t file = a.File("frame");
  a.Cmd("CreateBacklogLayer", {file}).Cmd("DeleteBacklogLayers").End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_ScriptRegister, 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

// On the device: the layer is made hidden at the history screen's priority
// and the register gets its id; the delete takes every layer there.
class HistoryLayers : public layertest::LayerSceneTest {};

TEST_F(HistoryLayers, AHiddenLayerAtTheScreensPriorityAndItsDelete) {
  WriteImage("frame.epa", 8, 6, 0xFF405060);
  WriteDef("frame", "src = frame.epa\r\n");
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t file = a.File("frame");
  a.Cmd("CreateBacklogLayer", {file})
      .Set(Var(1, 0), Reg())
      .Cmd("CreateBacklogLayer", {file})
      .Set(Var(1, 1), Reg())
      .Halt();
  a.Cmd("DeleteBacklogLayers").End();
  ASSERT_TRUE(h.Install(a));
  g_GraphicsReady = 1;
  h.Run();
  for (int k = 0; k < 2; ++k) {
    ASSERT_NE(g_VarBank1[k], 0) << k;
    const GraphicObject* layer = FindObjectById(g_VarBank1[k]);
    ASSERT_NE(layer, nullptr) << k;
    EXPECT_EQ(layer->priority, 22) << k;
    EXPECT_EQ(layer->current.bits & kStateBitGroupShown, 0u) << k;
  }
  EXPECT_NE(g_VarBank1[0], g_VarBank1[1]);
  g_WaitState = kWaitRun;
  h.Run();
  EXPECT_EQ(FindObjectById(g_VarBank1[0]), nullptr);
  EXPECT_EQ(FindObjectById(g_VarBank1[1]), nullptr);
}

// --- the jump back ------------------------------------------------------------------

// Each line's copy holds bank 1's first word and the line's message id; the
// restore puts them back and empties the call stack, as a load does.
int32_t s_CapturedId = 0;
int s_Restores = 0;
bool s_CheckPasses = true;
int32_t s_RestoredBgm = 0;  // the music the restored scene had

void InstallFakeSaveImage() {
  s_CapturedId = 0;
  s_Restores = 0;
  s_CheckPasses = true;
  s_RestoredBgm = 0;
  g_BacklogHooks.buildSaveImage = [](int32_t id) { s_CapturedId = id; };
  g_BacklogHooks.copySaveImage = [](std::vector<uint8_t>* out) {
    out->clear();
    ByteWriter w(out);
    w.I32(g_VarBank1[0]);
    w.I32(s_CapturedId);
    w.U32(0);
    return true;
  };
  g_HistoryJumpHooks.checkSaveImage = [](const std::vector<uint8_t>&) { return s_CheckPasses; };
  g_HistoryJumpHooks.restoreSaveImage = [](const std::vector<uint8_t>& image) {
    ByteReader r(image);
    int32_t bank = 0, id = 0;
    if (!r.I32(bank) || !r.I32(id)) return 0;
    g_VarBank1[0] = bank;
    g_ResumeMarkerId = id;
    g_CurrentBgm = s_RestoredBgm;
    ClearCallStack();
    ++s_Restores;
    return 1;
  };
}

// The buttons the screen adds, by index.
std::vector<BacklogButtonDesc> s_Buttons;
void InstallButtonRecorder() {
  s_Buttons.clear();
  g_BacklogButtonHooks = {};
  g_BacklogButtonHooks.add = [](CButton*, const BacklogButtonDesc& d) {
    s_Buttons.push_back(d);
    return static_cast<int32_t>(s_Buttons.size()) - 1;
  };
}

class JumpBack : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<ScriptHarness>();
    InstallFakeSaveImage();
    InstallButtonRecorder();
  }
  void TearDown() override {
    harness_.reset();
    g_HistoryJumpHooks = {};
    g_BacklogButtonHooks = {};
    g_BacklogHooks = {};
  }
  // Three lines whose copies hold bank 1 word 0 = 1, 2, 3; the wheel opens
  // the history; a jump-back button runs the routine.
  void Build(int32_t routine = 0) {
    ScenarioAssembler& a = a_;
    open_ = a.NewLabel();
    jump_ = a.NewLabel();
    after_ = a.NewLabel();
    a.Cmd("CreateTextWindow",
          {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    a.Cmd("BindMessageSlot", {Imm(0), Imm(-1), Imm(2)});
    a.Cmd("AddBacklogButton", {Imm(0), Imm(0), Imm(40), Imm(30), Imm(2), 0, 0, At(jump_)});
    a.BindHandler(8, open_);
    for (int i = 1; i <= 3; ++i) {
      a.Set(Var(1, 0), Imm(i));
      a.Message(0, 0, a.Text(std::string(static_cast<size_t>(i), 'A')), 10 + i, 0x10000, Imm(0));
    }
    a.Halt();
    a.Bind(open_).Cmd("EnterMenuContext").Return();
    a.Bind(jump_).Cmd("JumpBackToEntry", {routine == 0 ? At(after_) : Operand(routine)}).End();
    a.Bind(after_).Set(Var(1, 5), Imm(77)).Return();
    music_ = a.File("theme.ogg");
    ASSERT_TRUE(harness_->Install(a));
    g_TextSpeed = 0;
  }
  // Plays the three lines, each ended by a click.
  void PlayLines() {
    harness_->Run();
    for (int i = 0; i < 2; ++i) {
      harness_->Step();
      harness_->Click();
      harness_->Step();
    }
    harness_->Step();
    ASSERT_EQ(g_WaitState, kWaitClick) << "on the third line";
    ASSERT_EQ(CountBacklogEntries(), 2);
  }
  // Presses the button the screen added for the entry (1 the newest).
  int PressJumpOf(int32_t sequence) {
    for (const BacklogLine& l : g_BacklogLines) {
      if (!l.inUse || l.sequence != sequence || l.buttonCount == 0) continue;
      if (!SelectBacklogButton(l.buttonIds[0])) return -1;
      return CallScriptHandler(GetSelectedBacklogData());
    }
    return -1;
  }
  std::unique_ptr<ScriptHarness> harness_;
  ScenarioAssembler a_;
  Label open_, jump_, after_;
  int32_t music_ = 0;
};

TEST_F(JumpBack, RestoresTheLineAndItsBanksAndTheHistoryEndsBeforeIt) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ASSERT_NO_FATAL_FAILURE(PlayLines());
  // The third line is not complete until its click: the history holds two.
  ASSERT_EQ(harness_->Wheel(120), 0);
  harness_->Run();
  ASSERT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(g_CallStack.count, 3) << "the wheel handler's frame, the return and the marker";
  ASSERT_EQ(s_Buttons.size(), 2u);
  EXPECT_EQ(s_Buttons[0].id, kBacklogEntryButtonId);
  EXPECT_EQ(s_Buttons[0].noRect, 0);

  // Back to the first line: number 3, counting the third line still shown.
  EXPECT_EQ(PressJumpOf(3), 0);
  harness_->Run();
  EXPECT_EQ(s_Restores, 1);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_VarBank1[5], 77) << "the routine ran first";
  EXPECT_EQ(g_VarBank1[0], 1) << "the banks of that line";
  // The line is shown again: its entry is the only one, the later lines' are gone.
  ASSERT_NE(g_BacklogList->Newest(), nullptr);
  EXPECT_EQ(g_BacklogList->count, 1);
  // Its copy: bank 1 word 0 and the first line's id.
  ByteReader copy(g_BacklogList->Newest()->saveImage);
  int32_t bank = 0, id = 0;
  ASSERT_TRUE(copy.I32(bank) && copy.I32(id));
  EXPECT_EQ(bank, 1);
  EXPECT_EQ(id, 11);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  EXPECT_EQ(g_CallStack.count, 0);
}

// The music playing stops when the line jumped back to had none, and the
// line's own music starts again in its place.
TEST_F(JumpBack, TheLinesMusicReplacesThePlayingOne) {
  for (const bool lineHadMusic : {false, true}) {
    harness_.reset();
    harness_ = std::make_unique<ScriptHarness>();
    InstallFakeSaveImage();
    InstallButtonRecorder();
    a_ = ScenarioAssembler();
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NO_FATAL_FAILURE(PlayLines());
    ASSERT_EQ(harness_->Wheel(120), 0);
    harness_->Run();
    s_RestoredBgm = lineHadMusic ? music_ : 0;
    SoundRequestRecorder requests;
    EXPECT_EQ(PressJumpOf(2), 0);
    harness_->Run();
    ASSERT_EQ(s_Restores, 1);
    EXPECT_EQ(requests.Count("StopBgm"), lineHadMusic ? 0 : 1) << lineHadMusic;
    EXPECT_EQ(requests.Count("PlayBgm"), lineHadMusic ? 1 : 0) << lineHadMusic;
  }
}

TEST_F(JumpBack, NothingHappensWithoutASelectionOrWhenTheCopyWouldNotRestore) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ASSERT_NO_FATAL_FAILURE(PlayLines());
  ASSERT_EQ(harness_->Wheel(120), 0);
  harness_->Run();
  ASSERT_EQ(g_InMenuContext, 1);
  // The routine run by hand: no button was pressed.
  ASSERT_EQ(CallScriptHandler(static_cast<int32_t>(a_.OffsetOf(jump_))), 0);
  harness_->Run();
  EXPECT_EQ(s_Restores, 0);
  EXPECT_EQ(g_WaitState, kWaitEnd) << "went on to the end after it";
}

TEST_F(JumpBack, ACopyThatFailsItsCheckLeavesTheScreenOpen) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ASSERT_NO_FATAL_FAILURE(PlayLines());
  ASSERT_EQ(harness_->Wheel(120), 0);
  harness_->Run();
  s_CheckPasses = false;
  EXPECT_EQ(PressJumpOf(2), 0);
  harness_->Run();
  EXPECT_EQ(s_Restores, 0);
  EXPECT_EQ(CountBacklogEntries(), 2);
}

TEST_F(JumpBack, ARoutineOutsideTheCodeFailsTheInstruction) {
  ASSERT_NO_FATAL_FAILURE(Build(6));
  ASSERT_NO_FATAL_FAILURE(PlayLines());
  ASSERT_EQ(harness_->Wheel(120), 0);
  harness_->Run();
  EXPECT_EQ(PressJumpOf(2), 0);
  EXPECT_EQ(harness_->Run(), 1);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kFailed);
  EXPECT_EQ(s_Restores, 0);
  EXPECT_EQ(CountBacklogEntries(), 2);
}

// The real capture and restore, with text in the windows: a jump back to
// the second line, saved to a slot while that line is shown again, loads
// back at that line with its banks and the history before it, and plays on.
TEST_F(JumpBack, AJumpBackSavedToASlotLoadsBackAtThatLine) {
  TempGameFolder folder;
  const uint32_t savedBackend = g_RenderBackend;
  g_RenderBackend = 1;
  fakeglyphs::Install();
  RegisterTextHooks();
  ASSERT_EQ(InitTextSystem(), 1);
  RegisterSaveHooks();
  RegisterHistoryJumpHooks();
  ASSERT_NO_FATAL_FAILURE(Build());
  Label loader = a_.NewLabel();
  a_.Bind(loader).Cmd("LoadSaveSlot", {Imm(1)}).End();
  ASSERT_TRUE(harness_->Install(a_));
  ASSERT_TRUE(AllocateSystemData(harness_->Counts()));
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", folder.Path().c_str());
  g_GraphicsReady = 1;  // an empty scene, no device
  g_TextSpeed = 0;
  ASSERT_NO_FATAL_FAILURE(PlayLines());
  const std::vector<uint8_t> firstLine = g_BacklogList->Oldest()->textSnapshot;
  ASSERT_FALSE(firstLine.empty());
  ASSERT_EQ(harness_->Wheel(120), 0);
  harness_->Run();
  ASSERT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(PressJumpOf(2), 0);
  harness_->Run();
  ASSERT_EQ(g_VarBank1[0], 2);
  ASSERT_EQ(g_ResumeMarkerId, 12);
  ASSERT_EQ(g_VarBank1[5], 77);
  ASSERT_EQ(CountBacklogEntries(), 1);
  ASSERT_EQ(WriteSaveSlot(1), 1);

  // On to the third line again, then the load.
  harness_->Step();
  harness_->Click();
  harness_->Step();
  ASSERT_EQ(g_ResumeMarkerId, 13);
  ASSERT_EQ(g_VarBank1[0], 3);
  ASSERT_EQ(CountBacklogEntries(), 2);
  g_VarBank1[5] = 0;
  g_ScriptIP = a_.OffsetOf(loader);
  g_WaitState = kWaitRun;
  harness_->Run();
  EXPECT_EQ(g_ResumeMarkerId, 12);
  EXPECT_EQ(g_VarBank1[0], 2);
  EXPECT_EQ(g_VarBank1[5], 77);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_CallStack.count, 0);
  // The history before the line: the first line alone, as it was shown.
  EXPECT_EQ(CountBacklogEntries(), 1);
  ASSERT_NE(g_BacklogList->Oldest(), nullptr);
  EXPECT_EQ(g_BacklogList->Oldest()->textSnapshot, firstLine);
  // A click completes the line and the third follows with its own bank.
  harness_->Step();
  harness_->Click();
  harness_->Step();
  EXPECT_EQ(g_ResumeMarkerId, 13);
  EXPECT_EQ(g_VarBank1[0], 3);
  EXPECT_EQ(CountBacklogEntries(), 2);

  g_GraphicsReady = 0;
  g_SaveFolder[0] = 0;
  harness_.reset();
  ShutdownTextSystem();
  fakeglyphs::Uninstall();
  g_RenderBackend = savedBackend;
  g_RenderHooks = {};
  ReleaseSystemData();
}

// --- voices --------------------------------------------------------------------------

class HistoryVoiceAudible : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<ScriptHarness>();
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
    platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
    g_VoiceVolume = 10000;
  }
  void TearDown() override {
    StopSoundThread();
    platform::ResetAudioMixer();
    harness_.reset();
    ResetBasePaths();
  }
  std::vector<int16_t> Pull(uint32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (uint32_t at = 0; at < frames; at += 2205) {
      const uint32_t n = std::min<uint32_t>(2205, frames - at);
      IsAnyVoicePlaying();  // a round trip: the requests before it are done
      EXPECT_TRUE(platform::PullAudioOutput(out.data() + static_cast<size_t>(at) * 2, n));
    }
    return out;
  }
  TempGameFolder folder_;
  std::unique_ptr<ScriptHarness> harness_;
};

TEST_F(HistoryVoiceAudible, AnEntrysVoicePlaysAgainFromTheScreen) {
  folder_.WriteFile("voice/tone.ogg", TestDataFile("sound/tone_1k_48k_mono.ogg"));
  ASSERT_EQ(StartSoundThread(0), 1);
  SetVoiceTableEntry("tone", 10000, 5);
  ScenarioAssembler a;
  Label inside = a.NewLabel();
  a.Cmd("EnterMenuContext").End();
  a.Bind(inside).Cmd("ReplayBacklogVoice").Halt();
  ASSERT_TRUE(harness_->Install(a));
  HistoryLine line;
  line.text = "with a voice";
  line.voices = {"tone"};
  AddHistoryEntry(line);
  harness_->Run();
  ASSERT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
  ASSERT_EQ(CallScriptHandler(static_cast<int32_t>(a.OffsetOf(inside))), 0);
  g_WaitState = kWaitRun;
  RunScript();
  std::vector<int16_t> out = Pull(8820);
  EXPECT_EQ(IsVoicePlaying(5), 1);
  EXPECT_NEAR(CrossingsPerSecond(out, 0, 44100), 2000, 60);
  // A silenced voice replays nothing.
  StopVoice(0, -1);
  Pull(2205);
  SetVoiceTableEntry("tone", 0, 5);
  ASSERT_EQ(CallScriptHandler(static_cast<int32_t>(a.OffsetOf(inside))), 0);
  g_WaitState = kWaitRun;
  RunScript();
  Pull(2205);
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
}

}  // namespace
