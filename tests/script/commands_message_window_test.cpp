// The message-window, append-mode and face commands through assembled
// scenarios on the real device: the parts they make, the window shown,
// hidden and faded, the pages cleared, the faces, and the window on screen.
#include "script/commands_message_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/presentation_state.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::At;
using testing_support::Imm;
using testing_support::Operand;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

class MessageWindowCommands : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("frame.epa", 40, 20, 0xFFFF0000);
    WriteImage("face.epa", 16, 16, 0xFF00FF00);
    WriteImage("wbutton.epa", 80, 40, 0xFF0000FF);
    WriteDef("frame", "src = frame.epa\r\n");
    WriteDef("face", "src = face.epa\r\n");
    WriteDef("wbutton", "src = wbutton.epa\r\nxpos = 600\r\nypos = 340\r\n");
  }
  void TearDown() override { TextSceneTest::TearDown(); }
  // Installs the instructions with the end after them, with the system data
  // for the seen-file marks, and runs them.
  void Play(ScenarioAssembler& a) {
    a.End();
    ASSERT_TRUE(h_.Install(a));
    ReleaseSystemData();
    ASSERT_TRUE(AllocateSystemData(h_.Counts()));
    h_.Run();
  }
  // Makes a frame part at priority 13 and leaves the script at its end.
  GraphicObject* FramePart() {
    ScenarioAssembler a;
    a.Cmd("CreateWindowPart", {static_cast<uint32_t>(a.File("frame"))});
    Play(a);
    return FindObjectById(g_ScriptRegister);
  }
  static bool Shown(const GraphicObject* o) { return o && (o->current.bits & kStateBitGroupShown) != 0; }

  ScriptHarness h_;
};

// Where each creating command puts its part, and which parts follow the
// window's alpha; every part starts hidden with its id in the register.
TEST_F(MessageWindowCommands, PartsAreMadeHiddenAtTheirPriorities) {
  struct Case {
    const char* what;
    uint32_t opcode;
    int32_t second;  // the slot kind or pair member; -1 when the command has none
    int32_t priority;
    bool parentAlpha;
  };
  const Case cases[] = {
      {"frame", 0x80020002, -1, 13, true},           {"frame of kind 0", 0x80020003, 0, 11, true},
      {"frame of kind 2", 0x80020003, 2, 15, true},  {"frame of kind 5", 0x80020003, 5, 13, true},
      {"plate of kind 0", 0x80020C03, 0, 12, false}, {"plate of kind 2", 0x80020C03, 2, 16, false},
      {"plate of kind 7", 0x80020C03, 7, 14, false}, {"first extra", 0x80020602, -1, 24, false},
      {"second extra", 0x80020802, -1, 25, false},   {"pair member 1", 0x80021303, 1, 26, false},
      {"pair member 0", 0x80021303, 0, 27, false},
  };
  for (const Case& c : cases) {
    DeleteAllObjects();
    ScenarioAssembler a;
    const int32_t file = a.File("frame");
    a.Cmd("SetMessageWindowAlpha", {Imm(128)});
    std::vector<Operand> ops{static_cast<uint32_t>(file)};
    if (c.second >= 0) ops.push_back(Imm(c.second));
    a.Op(c.opcode, ops);
    g_ScriptRegister = 0;
    Play(a);
    const GraphicObject* part = FindObjectById(g_ScriptRegister);
    ASSERT_NE(part, nullptr) << c.what;
    EXPECT_EQ(part->priority, c.priority) << c.what;
    EXPECT_FALSE(Shown(part)) << c.what;
    EXPECT_EQ((part->flags & kObjectParentAlpha) != 0, c.parentAlpha) << c.what;
    if (c.parentAlpha) {
      EXPECT_EQ(part->current.parentAlpha, 128) << c.what;
    }
  }
  // No file, or a file word outside the table: nothing made, register 0.
  for (uint32_t word : {0u, 99u}) {
    ScenarioAssembler a;
    a.File("frame");
    a.Cmd("CreateWindowPartForSlot", {word, Imm(0)});
    g_ScriptRegister = 5;
    Play(a);
    EXPECT_EQ(g_ScriptRegister, 0) << word;
  }
}

TEST_F(MessageWindowCommands, DeletingCommandsTakeTheirOwnPartsOnly) {
  struct Case {
    uint32_t opcode;
    std::vector<int32_t> gone;
  };
  const Case cases[] = {
      {0x80020701, {24}},
      {0x80020901, {25}},
      {0x80021401, {26, 27}},
      {0x80020501, {11, 13, 15, 16, 18}},  // the whole window and its faces
  };
  const int32_t all[] = {11, 13, 15, 16, 18, 24, 25, 26, 27};
  for (const Case& c : cases) {
    DeleteAllObjects();
    ScenarioAssembler a;
    const int32_t file = a.File("frame");
    const uint32_t f = static_cast<uint32_t>(file);
    a.Cmd("CreateWindowPartForSlot", {f, Imm(0)})
        .Cmd("CreateWindowPart", {f})
        .Cmd("CreateWindowPartForSlot", {f, Imm(2)})
        .Cmd("CreateWindowPartWithoutAlpha", {f, Imm(2)});
    a.Cmd("CreateFace", {Imm(0), f, Imm(0)});
    a.Cmd("CreateWindowExtraA", {f})
        .Cmd("CreateWindowExtraB", {f})
        .Cmd("CreateReadMarkLayer", {f, Imm(1)})
        .Cmd("CreateReadMarkLayer", {f, Imm(0)});
    a.Op(c.opcode);
    Play(a);
    EXPECT_EQ(g_WaitState, kWaitEnd) << std::hex << c.opcode;  // the script goes on past it
    for (int32_t p : all) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), p) != c.gone.end();
      EXPECT_EQ(FindObjectAtPriority(p, nullptr) == nullptr, gone) << std::hex << c.opcode << " priority " << p;
    }
  }
  EXPECT_EQ(g_MessageWindowShown, 0);
}

// Show and hide, at once or faded, and the wait each leaves.
TEST_F(MessageWindowCommands, ShowHideAndFadeWaits) {
  struct Case {
    const char* what;
    uint32_t opcode;
    int32_t ms;  // -2: no operand
    bool effects;
    bool shownBefore;
    int32_t wait;
    bool shownAfterCommand;
  };
  const Case cases[] = {
      {"show", 0x80020101, -2, true, false, kWaitRedrawOnce, true},
      {"hide", 0x80020201, -2, true, true, kWaitRedrawOnce, false},
      {"show without a wait", 0x80020102, -1, true, false, kWaitEnd, true},
      {"show at once", 0x80020102, 0, true, false, kWaitRedrawOnce, true},
      {"show with effects off", 0x80020102, 300, false, false, kWaitRedrawOnce, true},
      {"show fading in", 0x80020102, 300, true, false, kWaitMotion, true},
      {"hide with effects off", 0x80020A02, 300, false, true, kWaitRedrawOnce, false},
      {"hide fading out", 0x80020A02, 300, true, true, kWaitWindowFade, true},
      {"hide fading out whatever the effects", 0x80021202, 300, false, true, kWaitWindowFade, true},
  };
  for (const Case& c : cases) {
    DeleteAllObjects();
    GraphicObject* part = FramePart();
    ASSERT_NE(part, nullptr) << c.what;
    SetGroupMotionOn(c.effects);
    ShowMessageWindow(c.shownBefore ? 1 : 0, 0, 0);
    const int32_t wait = c.ms == -2 ? h_.RunOne(c.opcode) : h_.RunOne(c.opcode, {Imm(c.ms)});
    EXPECT_EQ(wait, c.wait) << c.what;
    EXPECT_EQ(g_MessageWindowShown != 0, c.shownAfterCommand) << c.what;
    EXPECT_EQ(Shown(part), c.shownAfterCommand) << c.what;
    if (c.wait != kWaitEnd) {
      EXPECT_LT(h_.StepUntilRunning(40), 40) << c.what;
      EXPECT_EQ(g_WaitState, kWaitEnd) << c.what;
    }
    // Whatever the way, the window ends at full alpha.
    EXPECT_EQ(GetObjectAlpha(part), 255) << c.what;
  }
}

// The timed show fades the window in and leaves it shown; the timed hide
// fades it out and hides it.
TEST_F(MessageWindowCommands, AFadedShowEndsShownAndAFadedHideEndsHidden) {
  GraphicObject* part = FramePart();
  ASSERT_NE(part, nullptr);
  ScenarioAssembler a;
  a.Cmd("CreateTextWindow",
        {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(2), Imm(2)});
  Play(a);
  CTextWindow* text = FindTextWindow(2);
  ASSERT_NE(text, nullptr);
  SetGroupMotionOn(true);

  ASSERT_EQ(h_.RunOne("ShowMessageWindowFaded", {Imm(340)}), kWaitMotion);
  EXPECT_EQ(GetObjectAlpha(part), 0);
  EXPECT_EQ(GetTextWindowAlpha(text), 0);
  h_.StepFrames(10);
  EXPECT_GT(GetObjectAlpha(part), 60);
  EXPECT_LT(GetObjectAlpha(part), 200);
  EXPECT_LT(h_.StepUntilRunning(40), 40);
  EXPECT_EQ(GetObjectAlpha(part), 255);
  EXPECT_EQ(GetTextWindowAlpha(text), 255);
  EXPECT_TRUE(Shown(part));
  EXPECT_EQ(g_MessageWindowShown, 1);

  ASSERT_EQ(h_.RunOne("HideMessageWindowFaded", {Imm(340)}), kWaitWindowFade);
  h_.StepFrames(10);
  EXPECT_LT(GetObjectAlpha(part), 200);
  EXPECT_TRUE(Shown(part));
  EXPECT_LT(h_.StepUntilRunning(40), 40);
  EXPECT_FALSE(Shown(part));
  EXPECT_EQ(g_MessageWindowShown, 0);
  EXPECT_EQ(GetObjectAlpha(part), 255);  // hidden at full alpha for the next show
}

// Skipping cuts the fade that allows it and not the one that does not.
TEST_F(MessageWindowCommands, OnlyTheCuttableFadeGivesWayToSkipping) {
  GraphicObject* part = FramePart();
  ASSERT_NE(part, nullptr);
  for (uint32_t opcode : {0x80020A02u, 0x80021202u}) {
    SetGroupMotionOn(true);
    ShowMessageWindow(1, 0, 0);
    ASSERT_EQ(h_.RunOne(opcode, {Imm(1000)}), kWaitWindowFade);
    g_PlayModeFlags = kPlayModeSkipAll;
    const int steps = h_.StepUntilRunning(100);
    g_PlayModeFlags = 0;
    if (opcode == 0x80020A02u) {
      EXPECT_EQ(g_EffectSkippable, 1);
      EXPECT_LE(steps, 2);
    } else {
      EXPECT_EQ(g_EffectSkippable, 0);
      EXPECT_GE(steps, 1000 / 17 - 2);
    }
    EXPECT_FALSE(Shown(part)) << std::hex << opcode;
  }
}

TEST_F(MessageWindowCommands, AlphaClickMarksButtonGroupAndAppendMode) {
  ScenarioAssembler a;
  const uint32_t f = static_cast<uint32_t>(a.File("frame"));
  a.Cmd("CreateWindowPartForSlot", {f, Imm(0)})
      .Cmd("CreateWindowPartForSlot", {f, Imm(1)})
      .Cmd("CreateWindowPartForSlot", {f, Imm(2)})
      .Cmd("CreateWindowPartWithoutAlpha", {f, Imm(0)});
  a.Cmd("SetMessageWindowAlpha", {Imm(90)});
  a.Cmd("GetMessageWindowAlpha");
  Play(a);
  EXPECT_EQ(g_MessageWindowAlpha, 90);
  EXPECT_EQ(g_ScriptRegister, 90);
  for (int32_t p : {11, 13, 15}) EXPECT_EQ(FindObjectAtPriority(p, nullptr)->current.parentAlpha, 90) << p;
  EXPECT_NE(FindObjectAtPriority(12, nullptr)->current.parentAlpha, 90);

  ASSERT_EQ(h_.RunOne("SetClickMarkFile", {Imm(4)}), kWaitEnd);
  ASSERT_EQ(h_.RunOne("SetAutoClickMarkFile", {Imm(-1)}), kWaitEnd);
  EXPECT_EQ(g_ClickMarkFile, 4);
  EXPECT_EQ(g_AutoClickMarkFile, -1);

  // Only a number of a button group binds one; the others bind none.
  const struct { int32_t group, stored; } groups[] = {{0, 0}, {31, 31}, {32, -1}, {-5, -1}, {7, 7}};
  for (const auto& g : groups) {
    ASSERT_EQ(h_.RunOne("SetMessageWindowButtonGroup", {Imm(g.group)}), kWaitEnd);
    EXPECT_EQ(g_MessageWindowButtonGroup, g.stored) << g.group;
  }
  // This one command stops the script on an operand it cannot read; the
  // others take 0 and go on.
  EXPECT_EQ(h_.RunOne("SetMessageWindowButtonGroup", {testing_support::BadSource(5)}),
            ScriptHarness::kInstructionFailed);
  EXPECT_EQ(h_.RunOne("SetClickMarkFile", {testing_support::BadSource(5)}), kWaitEnd);
  EXPECT_EQ(g_ClickMarkFile, 0);

  g_MessageFlags = 0x100;
  ASSERT_EQ(h_.RunOne("AppendModeOn"), kWaitEnd);
  EXPECT_EQ(g_MessageFlags, 0x101u);
  ASSERT_EQ(h_.RunOne("AppendModeOff"), kWaitEnd);
  EXPECT_EQ(g_MessageFlags, 0x100u);
}

// The window's button group goes and comes back with the window, group 0 (the
// one bound from the start) as any other.
TEST_F(MessageWindowCommands, TheWindowsButtonGroupHidesAndShowsWithIt) {
  auto blue = [] { return gltest::ReadPixel(640, 360) & 0xFF; };
  for (int32_t group : {0, 5}) {
    DeleteAllObjects();
    FreeButtonGroups();
    ScenarioAssembler a;
    testing_support::Label chosen = a.NewLabel();
    a.Cmd("SetMessageWindowButtonGroup", {Imm(group)});
    a.Cmd("AddButton", {Imm(group), Imm(0), Imm(600), Imm(340), Imm(680), Imm(380), a.File("wbutton"), At(chosen)});
    a.Cmd("ShowMessageWindow");
    a.Cmd("ShowButtonGroup", {Imm(group), Imm(0)});
    a.ClickWait(Imm(-1));
    a.Bind(chosen);
    Play(a);
    h_.StepFrames(2);
    ASSERT_GT(blue(), 240u) << group;

    ASSERT_EQ(h_.RunOne("HideMessageWindow"), kWaitRedrawOnce);
    h_.StepFrames(2);
    EXPECT_LT(blue(), 8u) << group;
    ASSERT_EQ(h_.RunOne("IsButtonGroupActive", {Imm(group)}), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, 0) << group;

    ASSERT_EQ(h_.RunOne("ShowMessageWindow"), kWaitRedrawOnce);
    h_.StepFrames(2);
    EXPECT_GT(blue(), 240u) << group;
    ASSERT_EQ(h_.RunOne("IsButtonGroupActive", {Imm(group)}), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, 1) << group;
  }
}

// Every slot's name and message windows lose their pages.
TEST_F(MessageWindowCommands, ClearingThePagesEmptiesEverySlot) {
  ScenarioAssembler a;
  for (int id = 1; id <= 4; ++id) {
    a.Cmd("CreateTextWindow",
          {Imm(id), Imm(100), Imm(100 * id), Imm(600), Imm(60), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  }
  a.Cmd("BindMessageSlot", {Imm(0), Imm(1), Imm(2)});
  a.Cmd("BindMessageSlot", {Imm(4), Imm(3), Imm(4)});
  Play(a);
  for (int id = 1; id <= 4; ++id) {
    ASSERT_GT(PrintTextWindowString(FindTextWindow(id), "AB", 1), 0) << id;
    ASSERT_NE(GetTextWindowCursor(FindTextWindow(id)), 0) << id;
  }
  ASSERT_EQ(h_.RunOne("ClearPages"), kWaitEnd);
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(GetTextWindowCursor(FindTextWindow(id)), 0) << id;
}

// A face is drawn only once the faces are on and the window is shown; a new
// face replaces the old one.
TEST_F(MessageWindowCommands, FacesNeedTheirOwnBitAndAShownWindow) {
  ScenarioAssembler a;
  const int32_t face = a.File("face");
  a.Cmd("CreateFace", {Imm(300), static_cast<uint32_t>(face), Imm(0)});
  Play(a);
  EXPECT_EQ(g_ScriptRegister, 300);
  EXPECT_TRUE(IsFileSeen(face));
  const GraphicObject* layer = FindObjectById(300);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->priority, 18);
  EXPECT_FALSE(Shown(layer));
  ASSERT_EQ(h_.RunOne("ShowFaces"), kWaitEnd);
  EXPECT_EQ(layer->current.bits & 0x3u, 0x3u);
  EXPECT_FALSE(Shown(layer));  // the window is still hidden
  ASSERT_EQ(h_.RunOne("ShowMessageWindow"), kWaitRedrawOnce);
  EXPECT_TRUE(Shown(layer));
  ASSERT_EQ(h_.RunOne("HideFaces"), kWaitEnd);
  EXPECT_EQ(layer->current.bits & 0x3u, 0u);
  EXPECT_FALSE(Shown(layer));

  // A second face at another position takes the place of the first.
  ASSERT_EQ(h_.RunOne("ShowFaces"), kWaitEnd);
  ScenarioAssembler b;
  const uint32_t f = static_cast<uint32_t>(b.File("face"));
  b.Cmd("CreateFace", {Imm(300), f, Imm(0)}).Cmd("CreateFaceAutoRelease", {Imm(301), f, Imm(2)});
  Play(b);
  EXPECT_EQ(FindObjectById(300), nullptr);
  const GraphicObject* second = FindObjectById(301);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->priority, 17);
  EXPECT_TRUE(Shown(second));
  ASSERT_EQ(h_.RunOne("DeleteFaces"), kWaitEnd);
  EXPECT_EQ(FindObjectInPriorityRange(17, 19, nullptr), nullptr);
  // A position no face has makes nothing.
  ScenarioAssembler c;
  c.Cmd("CreateFace", {Imm(302), static_cast<uint32_t>(c.File("face")), Imm(3)});
  Play(c);
  EXPECT_EQ(g_ScriptRegister, 0);
}

// An auto-released face goes when the click wait after it ends; the other kind stays.
TEST_F(MessageWindowCommands, AnAutoReleasedFaceGoesWithTheClick) {
  for (uint32_t opcode : {0x80060504u, 0x80060104u}) {
    ScenarioAssembler a;
    a.Op(opcode, {Imm(40), static_cast<uint32_t>(a.File("face")), Imm(1)});
    a.ClickWait(Imm(-1));
    Play(a);
    ASSERT_EQ(g_WaitState, kWaitClick);
    ASSERT_NE(FindObjectById(40), nullptr);
    EXPECT_EQ(FindObjectById(40)->priority, 19);
    h_.Click();
    h_.StepUntilRunning(5);
    EXPECT_EQ(FindObjectById(40) == nullptr, opcode == 0x80060504u) << std::hex << opcode;
    DeleteAllObjects();
  }
}

// The window part on screen: shown, at the window's alpha, hidden.
TEST_F(MessageWindowCommands, TheWindowOnScreen) {
  ScenarioAssembler a;
  const uint32_t f = static_cast<uint32_t>(a.File("frame"));
  a.Cmd("SetMessageWindowAlpha", {Imm(255)});
  a.Cmd("CreateWindowPartForSlot", {f, Imm(0)});
  a.Cmd("ShowMessageWindow");
  a.ClickWait(Imm(-1));  // wait for a click with the window shown
  a.Cmd("SetMessageWindowAlpha", {Imm(128)});
  a.ClickWait(Imm(-1));
  a.Cmd("HideMessageWindow");
  a.ClickWait(Imm(-1));
  ASSERT_TRUE(h_.Install(a.End()));
  ASSERT_TRUE(AllocateSystemData(h_.Counts()));
  // The part sits in the middle of the screen, 40 x 20 pixels.
  auto red = [] { return (gltest::ReadPixel(640, 360) >> 16) & 0xFF; };
  // Steps to the next click wait and draws one frame of it.
  auto nextClickWait = [this] {
    for (int i = 0; i < 10 && g_WaitState != kWaitClick; ++i) h_.Step();
    ASSERT_EQ(g_WaitState, kWaitClick);
    ASSERT_EQ(h_.Step(), 1);
  };
  h_.Run();
  nextClickWait();
  EXPECT_GT(red(), 240u);
  EXPECT_LT(gltest::ReadPixel(670, 360) & 0xFFFFFF, 0x080808u);  // past the part
  h_.Click();
  nextClickWait();
  EXPECT_GT(red(), 110u);
  EXPECT_LT(red(), 145u);
  h_.Click();
  nextClickWait();
  EXPECT_LT(red(), 8u);
}

}  // namespace
