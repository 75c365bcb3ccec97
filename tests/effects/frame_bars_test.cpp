/*
 * Drives the frame bars, image layers drawn over the scene, through set-up, hiding and showing,
 * timed slides, the saved block, a transition and the script commands. The fixture writes the
 * images and definitions and installs a script whose file numbers name them; SetUpFrameBars turns
 * those numbers into layers. The calls then work on the shared g_FrameBars and g_FrameBarsActive,
 * so set-up or a load has to come first. Mode 0 hides by visibility alone, while mode 1 also moves
 * the first two layers off the screen.
 */
#include "effects/frame_bars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "graphics/object_properties.h"
#include "support/effects_screen.h"
#include "vm/interpreter.h"

namespace {

using testing_support::ScenarioAssembler;

class FrameBars : public fxtest::EffectsGame {
 protected:
  void SetUp() override {
    EffectsGame::SetUp();
    WriteImage("bar1.tga", fxtest::kW, 80, 0xFFFF0000u);
    WriteImage("bar2.tga", fxtest::kW, 100, 0xFF0000FFu);
    WriteImage("corner.tga", 40, 40, 0xFF00FF00u);
    WriteDef("bar1", "src = bar1.tga\r\nxpos = 0\r\nypos = 0\r\n");
    // 620 plus the image height of 100 is 720, so the bar ends at the bottom edge of the screen.
    WriteDef("bar2", "src = bar2.tga\r\nxpos = 0\r\nypos = 620\r\n");
    WriteDef("corner", "src = corner.tga\r\nxpos = 600\r\nypos = 300\r\n");
    bar1_ = a_.File("bar1");
    bar2_ = a_.File("bar2");
    corner_ = a_.File("corner");
    a_.End();
    // Installed last, once the script is ended and its file table holds the three numbers the
    // tests pass to SetUpFrameBars.
    ASSERT_TRUE(H().Install(a_));
  }
  // The layer must exist: unused slots hold null pointers.
  static float Y(int bar) { return g_FrameBars.layers[bar]->current.y; }
  // Looks at the shown bit alone, so a bar that is off the screen or faded out can still count as
  // visible.
  static bool Visible(int bar) { return (g_FrameBars.layers[bar]->current.bits & kStateBitGroupShown) != 0; }
  uint32_t At(int x, int y) { return gltest::ReadPixel(x, y); }

  ScenarioAssembler a_;
  int32_t bar1_ = 0, bar2_ = 0, corner_ = 0;
};

TEST_F(FrameBars, SetUpShowsTheBarsOverTheScene) {
  ASSERT_EQ(SetUpFrameBars(bar1_, bar2_, corner_, 0), 1);
  ASSERT_EQ(g_FrameBarsActive, 1);
  EXPECT_EQ(g_FrameBars.shown, 1);
  EXPECT_FLOAT_EQ(g_FrameBars.height1, 80);
  EXPECT_FLOAT_EQ(g_FrameBars.height2, 100);
  EXPECT_EQ(g_FrameBars.layers[3], nullptr);
  RedrawScreen(0);
  EXPECT_TRUE(rendertest::NearRgb(At(10, 10), 0xFFFF0000u, 2));
  EXPECT_TRUE(rendertest::NearRgb(At(10, 700), 0xFF0000FFu, 2));
  EXPECT_TRUE(rendertest::NearRgb(At(620, 320), 0xFF00FF00u, 2));
  EXPECT_TRUE(rendertest::NearRgb(At(10, 360), 0, 0));
  // Mode 0 hides by visibility alone.
  ShowFrameBars(0);
  RedrawScreen(0);
  EXPECT_TRUE(rendertest::NearRgb(At(10, 10), 0, 0));
  EXPECT_TRUE(rendertest::NearRgb(At(620, 320), 0, 0));
  EXPECT_FLOAT_EQ(Y(0), 0);
  // Set up with no first bar: nothing.
  SetUpFrameBars(0, bar2_, 0, 0);
  EXPECT_EQ(g_FrameBarsActive, 0);
}

TEST_F(FrameBars, TimedSlideOutInModeOne) {
  SetUpFrameBars(bar1_, bar2_, corner_, 0);
  SetFrameBarsMode(1);  // shown bars keep their picture
  EXPECT_FLOAT_EQ(Y(0), 0);
  const int32_t now = 1000;
  EXPECT_FALSE(ShowFrameBarsTimed(1, now, 400));  // already shown
  ASSERT_TRUE(ShowFrameBarsTimed(0, now, 400));
  EXPECT_EQ(UpdateFrameBars(now + 200), 0);
  // Halfway in time the bars must be clearly on their way; the wide limits leave the exact curve
  // of the movement open.
  EXPECT_LT(Y(0), -10);
  EXPECT_GT(Y(0), -70);
  EXPECT_GT(Y(1), 630);
  EXPECT_LT(Y(1), 710);
  EXPECT_EQ(g_FrameBars.layers[0]->current.alpha, 255);  // fading only in the second half
  EXPECT_EQ(UpdateFrameBars(now + 300), 0);
  // 300 of 400 ms is the middle of the second half, so half of the 255 is left.
  EXPECT_NEAR(g_FrameBars.layers[0]->current.alpha, 128, 2);
  EXPECT_EQ(UpdateFrameBars(now + 401), 1);
  // Each bar has moved out by its own height: 0 - 80 = -80 and 620 + 100 = 720.
  EXPECT_FLOAT_EQ(Y(0), -80);
  EXPECT_FLOAT_EQ(Y(1), 720);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Visible(i)) << i;
  // Shown again at once: bars 1 and 2 move back; a timed show makes every
  // layer visible.
  ASSERT_TRUE(ShowFrameBarsTimed(1, now, 400));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Visible(i)) << i;
  EXPECT_EQ(UpdateFrameBars(-1), 1);  // skip: to the end at once
  EXPECT_FLOAT_EQ(Y(0), 0);
  EXPECT_EQ(g_FrameBars.layers[0]->current.alpha, 255);
}

TEST_F(FrameBars, ModeChangeOfHiddenBarsShowsThem) {
  SetUpFrameBars(bar1_, bar2_, 0, 0);
  ShowFrameBars(0);
  SetFrameBarsMode(1);
  EXPECT_EQ(g_FrameBars.shown, 1);
  // Shown in mode 1: moved in by their heights from where they were.
  EXPECT_FLOAT_EQ(Y(0), 80);
  // Hiding in mode 0 left the bars at 0 and 620, so the move gives 0 + 80 = 80 and 620 - 100 =
  // 520.
  EXPECT_FLOAT_EQ(Y(1), 520);
  EXPECT_TRUE(Visible(0));
}

TEST_F(FrameBars, SavedBlock) {
  // The filler shows any byte that a save leaves unwritten.
  std::vector<uint8_t> block(kFrameBarsBlockSize, 0xEE);
  // A null buffer only asks for the size.
  EXPECT_EQ(SaveFrameBarsState(nullptr), 52u);
  EXPECT_EQ(SaveFrameBarsState(block.data()), 52u);
  EXPECT_EQ(block, std::vector<uint8_t>(52, 0));  // inactive: zeros
  SetUpFrameBars(bar1_, bar2_, corner_, 0);
  SetFrameBarsMode(1);
  ShowFrameBars(0);
  ASSERT_EQ(SaveFrameBarsState(block.data()), 52u);
  std::vector<uint8_t> expected;
  ByteWriter w(&expected);
  // The block is 1 + 3 + 16 bytes, two heights, the mode, four file numbers and a last word: 20 +
  // 8 + 4 + 16 + 4 = 52. A change of layout has to change this list and the offsets used below.
  w.U8(0);
  w.Zeros(3 + 16);
  w.F32(80);
  w.F32(100);
  w.I32(1);
  w.I32(bar1_);
  w.I32(bar2_);
  w.I32(corner_);
  w.I32(0);
  w.U32(0);
  EXPECT_EQ(block, expected);
  // Loading rebuilds the bars hidden in mode 1, off the screen.
  FreeFrameBars();
  // The result points just past the block, where a caller can go on reading.
  ASSERT_EQ(LoadFrameBarsState(block.data(), block.size()), block.data() + 52);
  ASSERT_EQ(g_FrameBarsActive, 1);
  EXPECT_EQ(g_FrameBars.mode, 1);
  EXPECT_EQ(g_FrameBars.shown, 0);
  EXPECT_FLOAT_EQ(Y(0), -80);
  EXPECT_FLOAT_EQ(Y(1), 720);
  EXPECT_FALSE(Visible(0));
  // Too few bytes and indexes past the table.
  EXPECT_EQ(LoadFrameBarsState(block.data(), 51), nullptr);
  std::vector<uint8_t> wild = expected;
  // Bytes 32 to 47 are the four file numbers. The load still succeeds and consumes the block, but
  // creates no layers.
  for (int i = 32; i < 48; ++i) wild[i] = 0x7F;
  ASSERT_NE(LoadFrameBarsState(wild.data(), wild.size()), nullptr);
  for (GraphicObject* layer : g_FrameBars.layers) EXPECT_EQ(layer, nullptr);
}

// The bars are part of both frames a transition captures.
TEST_F(FrameBars, CapturedWithTheScene) {
  SetUpFrameBars(bar1_, 0, 0, 0);
  RedrawScreen(0);
  const int32_t start = BeginTransition(1, 1000, 0, 0);
  // Halfway through the transition the pixel is still full red, which holds only if both captured
  // frames contain the bar.
  ASSERT_EQ(StepTransition(start, start + 500), 0);
  EXPECT_TRUE(rendertest::NearRgb(At(10, 10), 0xFFFF0000u, 2));
}

// The commands: set-up, mode, a timed hide that waits, a show at once.
TEST_F(FrameBars, Commands) {
  using testing_support::Imm;
  // This script has a file table of its own, so the files are entered again instead of using the
  // fixture's numbers.
  ScenarioAssembler a;
  const uint32_t f1 = static_cast<uint32_t>(a.File("bar1")), f2 = static_cast<uint32_t>(a.File("bar2"));
  a.Cmd("SetUpFrameBars", {f1, f2, 0, 0}).Cmd("SetFrameBarsMode", {Imm(1)}).Cmd("HideFrameBars", {Imm(340)});
  a.TimedWait(Imm(100)).Cmd("ShowFrameBars", {Imm(0)}).End();
  ASSERT_TRUE(H().Install(a));
  EXPECT_EQ(H().Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitFrameBars);
  ASSERT_EQ(g_FrameBarsActive, 1);
  EXPECT_EQ(g_FrameBars.mode, 1);
  // The bars count as hidden as soon as the slide starts, while the script still waits for it to
  // end.
  EXPECT_EQ(g_FrameBars.shown, 0);
  const int steps = H().StepUntilRunning(100);
  // 340 ms in 20 to 22 steps allows about 15.5 to 17 ms a step.
  EXPECT_GE(steps, 20);
  EXPECT_LE(steps, 22);
  EXPECT_EQ(g_WaitState, kWaitTimed);
  EXPECT_FLOAT_EQ(Y(0), -80);
  EXPECT_FALSE(Visible(0));
  // Runs out the 100 ms wait; the show after it takes no time, so the bars are back in place at
  // once.
  H().StepUntilRunning(100);
  EXPECT_FLOAT_EQ(Y(0), 0);
  EXPECT_TRUE(Visible(0));
  // A bank operand that cannot be read stops the script.
  EXPECT_EQ(H().RunOne("ShowFrameBars", {0x70000000u}), testing_support::ScriptHarness::kInstructionFailed);
}

}  // namespace
