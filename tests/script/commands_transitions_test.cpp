// The transition commands played on the frame harness with the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "effects/screen_effect.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_save_block.h"
#include "script/commands_layers.h"
#include "script/menu_context.h"
#include "script/presentation_state.h"
#include "support/effects_screen.h"
#include "support/history_fixture.h"
#include "system_data/settings.h"
#include "ui/hit_regions.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"

namespace {

using fxtest::Mix;
using fxtest::NewAt;
using fxtest::OldAt;
using testing_support::Imm;
using testing_support::ScenarioAssembler;

bool GuardPresent() {
  for (HitRegion* r = g_HitRegions; r; r = r->next) {
    if (r->kind == kOwnerTransitionGuard && !r->dead) return true;
  }
  return false;
}

class TransitionCommands : public fxtest::EffectsGame {
 protected:
  void SetUp() override {
    EffectsGame::SetUp();
    WritePicture("old.epa", &OldAt);
    WritePicture("new.epa", &NewAt);
  }
  // The scene change of the sample game: a background, a plain frame, the
  // next background and a transition to it, then the end.
  void InstallSceneChange(uint32_t kind, int32_t duration, uint32_t flags) {
    ScenarioAssembler a;
    const uint32_t oldFile = static_cast<uint32_t>(a.File("old.epa"));
    const uint32_t newFile = static_cast<uint32_t>(a.File("new.epa"));
    a.Cmd("ShowBackground", {oldFile}).Cmd("Transition", {Imm(0), Imm(0), Imm(0)});
    a.Cmd("ShowBackground", {newFile})
        .Cmd("Transition", {Imm(static_cast<int32_t>(kind)), Imm(duration), Imm(static_cast<int32_t>(flags))});
    a.End();
    ASSERT_TRUE(H().Install(a));
    ASSERT_EQ(H().Run(), 0);
    ASSERT_EQ(g_WaitState, kWaitRedrawOnce);
    H().Step();  // the old scene drawn; the script makes the new one and starts
    ASSERT_EQ(g_WaitState, kWaitTransition);
  }
};

TEST_F(TransitionCommands, SceneChangeWithACrossFade) {
  InstallSceneChange(1, 340, 0);
  EXPECT_EQ(g_Transition.kind, 1u);
  EXPECT_TRUE(GuardPresent());
  // The old background went when the new one came: one layer at priority 1.
  int32_t position = 0, layers = 0;
  while (FindObjectAtPriority(1, &position)) ++layers;
  EXPECT_EQ(layers, 1);
  H().StepFrames(10);  // about half of 340 ms
  const std::vector<uint32_t> screen = Screen();
  int matched = 0;
  for (int e : {153, 170, 187}) {
    const double p = std::min(255, (255 * e + 170) / 340) / 255.0;
    if (fxtest::ScreenMatches(
            screen, [&](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), p); }, 3))
      ++matched;
  }
  EXPECT_EQ(matched, 1);
  const int steps = H().StepUntilRunning(100);
  EXPECT_GE(steps, 9);
  EXPECT_LE(steps, 12);
  EXPECT_FALSE(GuardPresent());
  EXPECT_TRUE(fxtest::ScreenMatches(
      Screen(), [](int x, int y) { return NewAt(x, y); }, 2));
}

TEST_F(TransitionCommands, ClickOrSkipCutsItShort) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool skipMode;
    bool cut;
  };
  const Case cases[] = {
      {"click", 0, false, true},
      {"skip mode", 0, true, true},
      {"click on an unskippable one", 1, false, false},
      {"skip mode on an unskippable one", 1, true, false},
  };
  for (const Case& c : cases) {
    InstallSceneChange(8, 1000, c.flags);
    H().StepFrames(5);
    if (c.skipMode) {
      g_PlayModeFlags |= 1;
    } else {
      H().Click(640, 360);
    }
    H().StepFrames(2);
    EXPECT_EQ(g_WaitState != kWaitTransition, c.cut) << c.what;
    if (c.cut) {
      EXPECT_EQ(g_Transition.kind, 0u) << c.what;
      EXPECT_FALSE(GuardPresent()) << c.what;
      RedrawScreen(0);
      EXPECT_TRUE(fxtest::ScreenMatches(
          Screen(), [](int x, int y) { return NewAt(x, y); }, 2))
          << c.what;
    }
    g_PlayModeFlags = 0;
    H().StepUntilRunning(100);
    DeleteAllObjects();
  }
}

// The history idles on plain frames, which leave effects skippable: a fade,
// which keeps the skippability it finds, is still cut by a click after the
// player has looked back through the history.
TEST_F(TransitionCommands, AFadeAfterTheHistoryIsStillCutByAClick) {
  ScenarioAssembler a;
  const uint32_t oldFile = static_cast<uint32_t>(a.File("old.epa"));
  testing_support::Label open = a.NewLabel();
  a.BindHandler(8, open);  // the wheel turned forward
  a.Cmd("ShowBackground", {oldFile}).Cmd("Transition", {Imm(0), Imm(0), Imm(0)});
  a.ClickWait(0);
  a.Cmd("FadeToColor", {Imm(1), Imm(1000), Imm(0)});
  a.Cmd("Transition", {Imm(0), Imm(0), Imm(0)}).End();
  a.Bind(open).Cmd("EnterMenuContext").Return();
  ASSERT_TRUE(H().Install(a));
  testing_support::AddHistoryEntry("a line to look back at");
  H().Run();
  H().StepFrames(2);
  ASSERT_EQ(g_WaitState, kWaitClick);
  ASSERT_EQ(H().Wheel(120), 0);
  H().Run();
  ASSERT_EQ(g_InMenuContext, 1);
  H().StepFrames(3);
  ASSERT_EQ(H().Wheel(-120), 0);  // back past the newest line: the history closes
  H().Run();
  ASSERT_EQ(g_InMenuContext, 0);
  ASSERT_EQ(g_WaitState, kWaitClick);
  H().Click(640, 360);
  H().StepFrames(2);
  ASSERT_EQ(g_WaitState, kWaitTransition);
  H().StepFrames(5);
  H().Click(640, 360);
  H().StepFrames(2);
  EXPECT_NE(g_WaitState, kWaitTransition);
}

TEST_F(TransitionCommands, PreambleRules) {
  // A kind of 100 or more is a cross-fade that long.
  EXPECT_EQ(H().RunOne("Transition", {Imm(250), Imm(5000), Imm(0)}), kWaitTransition);
  EXPECT_EQ(g_Transition.kind, 1u);
  EXPECT_EQ(g_Transition.duration, 250);
  EXPECT_EQ(g_EffectSkippable, 1);
  EXPECT_EQ(g_ReplaceBackgroundPending[0], 1);
  EXPECT_EQ(g_ReplaceCharacterPending[0], 1);
  H().StepUntilRunning(100);
  // Flags 4 leave the pending flags alone; flags 1 make it unskippable.
  g_ReplaceBackgroundPending[0] = g_ReplaceCharacterPending[0] = 0;
  EXPECT_EQ(H().RunOne("Transition", {Imm(1), Imm(100), Imm(5)}), kWaitTransition);
  EXPECT_EQ(g_ReplaceBackgroundPending[0], 0);
  EXPECT_EQ(g_EffectSkippable, 0);
  H().StepUntilRunning(100);
  // Kind 0, the menu idle program's form, is one plain redraw.
  EXPECT_EQ(H().RunOne("Transition", {Imm(0), Imm(0), Imm(0)}), kWaitRedrawOnce);
  // Effects off: every transition redraws once; the flags still count.
  g_SettingsFlags &= ~kSettingsGroupMotion;
  for (const std::string command : {"Transition", "StarWipe", "ScreenEffect", "PluginTransition", "FadeFromColor"}) {
    g_ReplaceBackgroundPending[0] = 0;
    const std::vector<testing_support::Operand> ops =
        command == "ScreenEffect" ? std::vector<testing_support::Operand>{Imm(1), Imm(1), Imm(100), Imm(0), Imm(0)}
                                  : std::vector<testing_support::Operand>{Imm(1), Imm(100), Imm(0)};
    EXPECT_EQ(H().RunOne(command, ops), kWaitRedrawOnce) << command;
    EXPECT_EQ(g_ReplaceBackgroundPending[0], 1) << command;
  }
  g_SettingsFlags |= kSettingsGroupMotion;
  // A plug-in slot that holds nothing: the script does not wait.
  EXPECT_EQ(H().RunOne("PluginTransition", {Imm(3), Imm(100), Imm(0)}), kWaitEnd);
  // File 0 is the zero test: one redraw.
  EXPECT_EQ(H().RunOne("RuleTransition", {0u, Imm(100), Imm(0)}), kWaitRedrawOnce);
  // A rule transition whose mask file does not exist still waits, from time
  // 0: it is over once the frame clock passes its 100 ms.
  ScenarioAssembler a;
  a.Cmd("RuleTransition", {static_cast<uint32_t>(a.File("nomask.epa")), Imm(100), Imm(0)}).End();
  ASSERT_TRUE(H().Install(a));
  H().Run();
  EXPECT_EQ(g_WaitState, kWaitTransition);
  EXPECT_EQ(g_WaitStartTime[0], 0);
  EXPECT_NE(g_Transition.kind, 1000u);
  EXPECT_EQ(g_Transition.mask, nullptr);
  EXPECT_LT(H().StepUntilRunning(10), 10);
  EXPECT_NE(g_WaitState, kWaitTransition);
  EXPECT_LE(H().Now(), 17u * 8);
}

TEST_F(TransitionCommands, ColourFadeAndScreenEffect) {
  EXPECT_EQ(H().RunOne("FadeFromColor", {Imm(1), Imm(340), Imm(0x0000FF)}), kWaitTransition);
  EXPECT_EQ(g_Transition.kind, 0x10000001u);
  ASSERT_NE(g_Transition.fadeLayer, nullptr);
  H().StepUntilRunning(100);
  EXPECT_EQ(g_Transition.fadeLayer, nullptr);
  EXPECT_EQ(H().RunOne("ScreenEffect", {Imm(2), Imm(1), Imm(170), Imm(170), Imm(0)}), kWaitScreenEffect);
  EXPECT_EQ(g_ScreenEffect.total, 340);
  const int steps = H().StepUntilRunning(100);
  EXPECT_GE(steps, 20);
  EXPECT_LE(steps, 22);
}

// The probe of the fade tests and its channels.
struct Probe {
  int r, g, b;
};
Probe ProbeAt(int x, int y) {
  const uint32_t p = gltest::ReadPixel(x, y);
  return Probe{fxtest::Ch(p, 16), fxtest::Ch(p, 8), fxtest::Ch(p, 0)};
}

// The usual change of scene: out to black, the next background, in from
// black. Every frame is the old scene growing darker or the new one growing
// lighter; the old one never comes back once it has started to go.
TEST_F(TransitionCommands, FadeOutAndInShowsNoFrameOfTheOldSceneBetween) {
  ScenarioAssembler a;
  const uint32_t oldFile = static_cast<uint32_t>(a.File("old.epa"));
  const uint32_t newFile = static_cast<uint32_t>(a.File("new.epa"));
  a.Cmd("ShowBackground", {oldFile}).Cmd("Transition", {Imm(0), Imm(0), Imm(0)});
  a.Cmd("FadeToColor", {Imm(1), Imm(800), Imm(0)});
  a.Cmd("ShowBackground", {newFile});
  a.Cmd("FadeFromColor", {Imm(1), Imm(800), Imm(0)});
  a.Cmd("Transition", {Imm(0), Imm(0), Imm(0)}).End();
  ASSERT_TRUE(H().Install(a));
  ASSERT_EQ(H().Run(), 0);
  H().Step();  // the old scene; the fade out starts
  ASSERT_EQ(g_WaitState, kWaitTransition);
  // Bright in both scenes: green is the old one's, blue the new one's.
  constexpr int kX = 1200, kY = 680;
  int lastOldGreen = 255, frames = 0, blackFrames = 0;
  bool newSeen = false;
  while (g_WaitState != kWaitEnd && frames < 200) {
    H().Step();
    ++frames;
    const Probe p = ProbeAt(kX, kY);
    const bool black = p.g <= 3 && p.b <= 3;
    if (black) {
      ++blackFrames;
      continue;
    }
    if (p.g > p.b) {
      EXPECT_FALSE(newSeen) << "the old scene after the new one, frame " << frames;
      EXPECT_LE(p.g, lastOldGreen + 3) << "the old scene grew lighter, frame " << frames;
      lastOldGreen = std::min(lastOldGreen, p.g);
    } else {
      newSeen = true;
      lastOldGreen = 0;  // nothing of the old scene may follow
    }
  }
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_GE(frames, 2 * 47);
  EXPECT_GE(blackFrames, 1);
  EXPECT_TRUE(newSeen);
  EXPECT_TRUE(fxtest::ScreenMatches(
      Screen(), [](int x, int y) { return NewAt(x, y); }, 2));
}

// A fade to white with nothing after it is a flash: its last frame is
// white, and the frame after it is the scene again.
TEST_F(TransitionCommands, ALoneFadeToWhiteEndsOnTheScene) {
  ScenarioAssembler a;
  const uint32_t oldFile = static_cast<uint32_t>(a.File("old.epa"));
  a.Cmd("ShowBackground", {oldFile}).Cmd("Transition", {Imm(0), Imm(0), Imm(0)});
  a.Cmd("FadeToColor", {Imm(1), Imm(350), Imm(0xFFFFFF)});
  a.Cmd("Transition", {Imm(0), Imm(0), Imm(0)});
  a.Cmd("Transition", {Imm(0), Imm(0), Imm(0)}).End();
  ASSERT_TRUE(H().Install(a));
  ASSERT_EQ(H().Run(), 0);
  H().Step();
  ASSERT_EQ(g_WaitState, kWaitTransition);
  // Dark in the old scene: red rises with the white.
  constexpr int kX = 20, kY = 20;
  int lastRed = 0, frames = 0;
  while (g_WaitState == kWaitTransition && frames < 100) {
    H().Step();
    ++frames;
    const Probe p = ProbeAt(kX, kY);
    EXPECT_GE(p.r, lastRed - 1) << "frame " << frames;
    lastRed = p.r;
  }
  ASSERT_NE(g_WaitState, kWaitTransition);
  // The frame that ends the fade is all white...
  const Probe last = ProbeAt(kX, kY);
  EXPECT_GE(std::min({last.r, last.g, last.b}), 253);
  EXPECT_TRUE(fxtest::ScreenMatches(
      Screen(), [](int, int) { return 0xFFFFFFFFu; }, 2));
  EXPECT_EQ(g_Transition.fadeLayer, nullptr);
  // ...and the next one is the scene.
  H().Step();
  EXPECT_TRUE(fxtest::ScreenMatches(
      Screen(), [](int x, int y) { return OldAt(x, y); }, 2));
  H().Step();
  EXPECT_TRUE(fxtest::ScreenMatches(
      Screen(), [](int x, int y) { return OldAt(x, y); }, 2));
  int32_t position = 0;
  EXPECT_EQ(FindObjectAtPriority(33, &position), nullptr);
}

// Characters move to a position code together; with effects off at once.
TEST_F(TransitionCommands, MoveCharacters) {
  for (bool effects : {true, false}) {
    if (!effects) g_SettingsFlags &= ~kSettingsGroupMotion;
    ScenarioAssembler a;
    const uint32_t file = static_cast<uint32_t>(a.File("old.epa"));
    a.Cmd("ShowCharacter", {Imm(7), file, Imm(-1)}).Cmd("ShowCharacter", {Imm(8), file, Imm(-1)});
    a.Cmd("MoveCharacters", {Imm(0), Imm(5), Imm(170)}).End();
    ASSERT_TRUE(H().Install(a));
    H().Run();
    GraphicObject* one = FindObjectById(7);
    GraphicObject* two = FindObjectById(8);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(g_WaitState, effects ? kWaitMotion : kWaitRedrawOnce);
    H().StepUntilRunning(100);
    float x1, y1, x2, y2;
    GetObjectPosition(one, &x1, &y1);
    GetObjectPosition(two, &x2, &y2);
    EXPECT_FLOAT_EQ(x1, x2) << effects;
    DeleteAllObjects();
  }
}

// As many characters as a motion queue has tracks all move: each has a track
// of its own, from the first to the last.
TEST_F(TransitionCommands, MoveCharactersMovesAsManyCharactersAsTheQueueHasTracks) {
  ScenarioAssembler a;
  const uint32_t file = static_cast<uint32_t>(a.File("old.epa"));
  for (int32_t id = 1; id <= kMotionTracks; ++id) a.Cmd("ShowCharacter", {Imm(id), file, Imm(-1)});
  a.Cmd("MoveCharacters", {Imm(0), Imm(5), Imm(170)}).End();
  ASSERT_TRUE(H().Install(a));
  H().Run();
  H().StepUntilRunning(100);
  float x0 = 0, y0 = 0;
  GraphicObject* first = FindObjectById(1);
  ASSERT_NE(first, nullptr);
  GetObjectPosition(first, &x0, &y0);
  EXPECT_NE(x0, 0.0f);
  for (int32_t id = 2; id <= kMotionTracks; ++id) {
    GraphicObject* o = FindObjectById(id);
    ASSERT_NE(o, nullptr) << id;
    float x = 0, y = 0;
    GetObjectPosition(o, &x, &y);
    EXPECT_FLOAT_EQ(x, x0) << id;
  }
  DeleteAllObjects();
}

// A character placed by its pivot stands there in a save too: loaded back,
// it is where the player saw it, not where its picture starts.
TEST_F(TransitionCommands, ACharacterShownAtAPivotIsLoadedWhereItStood) {
  ScenarioAssembler a;
  const uint32_t file = static_cast<uint32_t>(a.File("old.epa"));
  a.Cmd("ShowCharacterAtPivot", {Imm(7), file, Imm(400), Imm(300)}).End();
  ASSERT_TRUE(H().Install(a));
  H().Run();
  H().StepUntilRunning(10);
  auto pivotAt = [](float* x, float* y) {
    const GraphicObject* o = FindObjectById(7);
    if (!o) return false;
    *x = o->current.x + o->current.pivotX;
    *y = o->current.y + o->current.pivotY;
    return true;
  };
  float x = 0, y = 0;
  ASSERT_TRUE(pivotAt(&x, &y));
  EXPECT_FLOAT_EQ(x, 400);
  EXPECT_FLOAT_EQ(y, 300);
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  ASSERT_GT(SaveObjectList(&out, kSavedPriorityLimit), 4u);
  ClearObjectsForLoad();
  ASSERT_EQ(RestoreObjectList(ByteReader(block)), 1);
  ASSERT_TRUE(pivotAt(&x, &y));
  EXPECT_FLOAT_EQ(x, 400);
  EXPECT_FLOAT_EQ(y, 300);
  DeleteAllObjects();
}

}  // namespace
