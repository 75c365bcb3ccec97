// The motion, image-buffer, layer-animation and movie-layer commands run
// through the assembler and the frame harness on the manual clock. The image
// worker runs in every case and is joined before the case returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base_paths.h"
#include "graphics/image_buffers.h"
#include "graphics/image_worker.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "platform/files.h"
#include "script/commands_flow.h"
#include "script/commands_save.h"
#include "script/opcode_groups.h"
#include "script/presentation_state.h"
#include "support/anm_writer.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/renderer_fixture.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/sound_request_recorder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::BadSource;
using testing_support::Imm;
using testing_support::Operand;
using testing_support::Reg;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

// The scripts create the main layer under this id and the checks look it up again by the same id,
// so both sides have to use the constant.
constexpr int32_t kHero = 7;

// Each case writes a script into the assembler, runs it until it waits or ends, then steps frames
// on the manual clock and reads the results. Those results lie in globals: the wait state,
// variable bank 1, the motion queue, the layers and the image buffers. Cases that loop over
// opcodes build their own assembler and harness per round and clean up the globals themselves
// before the next round.
class MotionCommands : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    // Both layers have the same opaque grey: the canvas fill colour -8355712 is 0xFF808080 read as
    // a signed 32-bit number. A pixel check can therefore compare with 0x808080 for either
    // definition.
    WriteImage("pic.epa", 20, 10, 0xFF808080);
    WriteDef("hero", "src = pic.epa\r\n");
    // A layer of its own pixels, which pastes may write into.
    WriteDef("canvas", "xsize = 20\r\nysize = 10\r\nfillcolor = -8355712\r\n");
    // The worker is a process-wide thread, so it is started here only when none is running yet.
    if (!IsImageWorkerRunning()) {
      ASSERT_TRUE(StartImageWorker());
    }
    // The setting outlives a case, and one case turns it off. Turning it on here gives each case
    // the same start, whatever ran before.
    SetGroupMotionOn(true);
  }
  // The buffers are freed while the worker still runs, then the worker is joined. All that this
  // fixture added is gone before the base class takes the scene down.
  void TearDown() override {
    FreeAllImageBuffers();
    StopImageWorker();
    FreeSystemData();
    LayerSceneTest::TearDown();
  }
  // Creates the hero layer (id 7) at (0, 0), then the instructions.
  ScenarioAssembler& Begin(const char* def = "hero") {
    // Nothing runs yet; this only appends to the script, and the returned assembler lets the
    // caller chain further instructions. Starting at (0, 0) makes a target coordinate equal to the
    // distance travelled, so a move to x = 170 covers 170 pixels.
    a_.Cmd("CreateLayer", {Imm(kHero), a_.File(def), Imm(0)}).Cmd("SetLayerPosition", {Imm(kHero), Imm(0), Imm(0)});
    return a_;
  }
  // The script is installed first because the counts given to the system data are asked of the
  // harness that holds it. The call comes back when the script waits or ends, so a case can look
  // at the state in the middle of a wait.
  void Run() {
    ASSERT_TRUE(h_.Install(a_));
    LoadSystemData(h_.Counts());
    h_.Run();
  }
  // The layer is looked up anew on each call instead of being kept, since it does not exist until
  // the script has run CreateLayer. Calling it before Run gives no layer.
  GraphicObject* Hero() { return FindObjectById(kHero); }

  ScenarioAssembler a_;
  ScriptHarness h_;
};

TEST_F(MotionCommands, EveryOpcodeOfTheFourGroupsIsRegisteredWithItsLength) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  // The low byte of an opcode word is the instruction's length in words, the opcode itself
  // included. 0x04010206, the timed move, has track, id, x, y and time: five operands and one
  // opcode word make 6. The upper half names the group, one of 0x0401, 0x0404, 0x0405 and 0x0406.
  const uint32_t words[] = {
      0x04010001, 0x04010103, 0x04010205, 0x04010206, 0x04010307, 0x04010308, 0x04010406, 0x04010407, 0x04010504,
      0x04010505, 0x04010604, 0x04010605, 0x04010704, 0x04010705, 0x04010808, 0x04010809, 0x04010906, 0x04010907,
      0x04010a07, 0x04010a08, 0x04010b03, 0x04010c02, 0x04010d04, 0x04010d05, 0x04010e07, 0x04010e08, 0x04010f08,
      0x04010f09, 0x04011005, 0x04011006, 0x04011105, 0x04011106, 0x04011205, 0x04011206, 0x04011307, 0x04011308,
      0x04011409, 0x0401140a, 0x04011508, 0x04011509, 0x04011606, 0x04011607, 0x04011705, 0x04011706, 0x04011807,
      0x04011808, 0x04012006, 0x04012007, 0x04012106, 0x04012107, 0x04012204, 0x04012205, 0x04018004, 0x04040004,
      0x04040103, 0x04040207, 0x04040302, 0x04040404, 0x04040504, 0x04040603, 0x04040703, 0x04040803, 0x04040905,
      0x04040a03, 0x04040b05, 0x04040c02, 0x04040d0b, 0x04040e02, 0x04041003, 0x0404110b, 0x04041206, 0x0404130c,
      0x0404140b, 0x0404150c, 0x04050104, 0x04050203, 0x04050303, 0x04060103, 0x04060203, 0x04060304};
  // The count guards the table itself: a row lost or added by an edit fails here, where the loop
  // alone would go on passing.
  EXPECT_EQ(sizeof words / sizeof words[0], 80u);
  for (uint32_t w : words) {
    const OpcodeDef* row = FindOpcode(w);
    ASSERT_NE(row, nullptr) << std::hex << w;
    // The registry counts operands without the opcode word, hence the 1 added before the
    // comparison with the low byte.
    EXPECT_EQ(static_cast<uint32_t>(row->OperandCount()) + 1, w & 0xFF) << row->name;
    EXPECT_NE(row->handler, nullptr) << row->name;
  }
}

// Each adder row: the opcode, its operands after the track and the id, the
// motion type it queues and whether it is the timed (appending) form.
struct AdderCase {
  uint32_t opcode;
  std::vector<int32_t> values;
  int32_t type;
  bool timed;
};

TEST_F(MotionCommands, EachAdderQueuesItsTypeShortFormsReplaceLongFormsAppend) {
  // Each timed row ends in 300, its duration, and its opcode's low byte is one higher than that of
  // the short form: 0x04010205 moves at once, 0x04010206 over a time. Several opcodes may queue
  // the same type, as 0x04010d04 with its single value also gives a move.
  const AdderCase cases[] = {
      {0x04010205, {10, 20}, kMotionMove, false},
      {0x04010206, {10, 20, 300}, kMotionMove, true},
      {0x04010307, {1, 2, 3, 4}, kMotionAccelerate, false},
      {0x04010407, {5, 5, 90, 300}, kMotionRotateAround, true},
      {0x04010504, {-100}, kMotionAlpha, false},
      {0x04010605, {50, 300}, kMotionZoom, true},
      {0x04010704, {90}, kMotionRotation, false},
      {0x04010809, {4, 2, 1, 0, 0, 300}, kMotionShake, true},
      {0x04010906, {1, 2, 3}, kMotionRotationXYZ, false},
      {0x04010a08, {1, 1, -1, -1, 300}, kMotionViewRect, true},
      {0x04010d04, {5}, kMotionMove, false},
      {0x04010e08, {1, 1, 10, 10, 300}, kMotionMoveWithVelocity, true},
      {0x04010f08, {0, 0, 10, 10, 1}, kMotionOrbitTo, false},
      {0x04011006, {1, 2, 300}, kMotionZoomQuadratic, true},
      {0x04011105, {1, 2}, kMotionZoomX, false},
      {0x04011206, {1, 2, 300}, kMotionZoomY, true},
      {0x04011307, {10, 10, 5, 0}, kMotionQuadBezier, false},
      {0x0401140a, {10, 10, 5, 0, 0, 5, 300}, kMotionCubicBezier, true},
      {0x04011508, {4, 2, 1, 0, 0}, kMotionShakeFreq, false},
      {0x04011607, {-10, -20, -30, 300}, kMotionColor, true},
      {0x04011705, {3, 4}, kMotionTextureScroll, false},
      {0x04011808, {1, 3, 2, 4, 300}, kMotionWave, true},
  };
  for (const AdderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
    // Each row needs a script of its own with its own harness, so the fixture's pair stays unused
    // here.
    ScenarioAssembler a;
    // Track 3 and the layer id lead the operands of each adder; the row's values follow in order.
    std::vector<Operand> ops = {Imm(3), Imm(kHero)};
    for (int32_t v : c.values) ops.push_back(Imm(v));
    a.Cmd("CreateLayer", {Imm(kHero), a.File("hero"), Imm(0)}).Cmd("NewMotionQueue");
    // A first motion on the track, which a short form replaces.
    a.Cmd("AddMotionWait", {Imm(3), Imm(100)});
    a.Op(c.opcode, ops).End();
    ScriptHarness h;
    ASSERT_TRUE(h.Install(a));
    LoadSystemData(h.Counts());
    h.Run();
    // The script never starts the queue, so it is still there exactly as the adders left it.
    ASSERT_NE(g_KindGroupMotion, nullptr);
    MotionSlot* const* track = g_KindGroupMotion->slots[3];
    // The wait queued before stands at index 0. A timed form goes behind it to index 1, while a
    // short form clears the track and takes index 0 itself. The empty slot after it shows that one
    // motion was added and, for a short form, that the wait did not survive.
    const int index = c.timed ? 1 : 0;
    ASSERT_NE(track[index], nullptr);
    EXPECT_EQ(track[index]->type, c.type);
    EXPECT_EQ(track[index]->requested, c.timed ? 300 : 0);
    EXPECT_EQ(track[index + 1], nullptr);
    // The queue is a global that would carry this row's motions into the next one, so it is
    // destroyed and its pointer cleared. The system data goes too, because the next row loads its
    // own.
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
    FreeSystemData();
  }
}

TEST_F(MotionCommands, AMoveRunsOverFramesAndTheScriptWaitsForIt) {
  // The move and the fade sit on different tracks and so run side by side over the same 340 ms. On
  // one track the second would have to wait for the first.
  Begin().Cmd("NewMotionQueue").Cmd("AddMotionMoveTimed", {Imm(0), Imm(kHero), Imm(170), Imm(0), Imm(340)});
  a_.Cmd("AddMotionAlphaTimed", {Imm(1), Imm(kHero), Imm(-255), Imm(340)});
  a_.Cmd("StartMotionQueue", {Imm(340), Imm(0)}).Set(Var(1, 0), Imm(1)).End();
  Run();
  // Run comes back at the wait that StartMotionQueue began. The variable is set by the instruction
  // after it, so 0 here means the script is held and 1 later means it went on.
  EXPECT_EQ(g_WaitState, kWaitMotion);
  EXPECT_EQ(g_EffectSkippable, 1);
  EXPECT_EQ(g_VarBank1[0], 0);
  h_.StepFrames(10);
  // The move covers 0.5 pixels per ms, so the bounds 40 and 130 stand for 80 to 260 ms. They are
  // wide so that the check does not hang on the exact frame length, yet they exclude both a move
  // not begun and one already finished.
  const float mid = Hero()->current.x;
  EXPECT_GT(mid, 40.0f);
  EXPECT_LT(mid, 130.0f);
  EXPECT_GT(GetObjectAlpha(Hero()), 0);
  EXPECT_LT(GetObjectAlpha(Hero()), 255);
  h_.StepUntilRunning(30);
  EXPECT_FLOAT_EQ(Hero()->current.x, 170.0f);
  EXPECT_EQ(GetObjectAlpha(Hero()), 0);
  EXPECT_EQ(g_VarBank1[0], 1);
}

// A wave grows over its time and stays on the layer at its end: the second
// change is n / d.
TEST_F(MotionCommands, AWaveRunByTheScriptEndsOnTheLayerAtItsValues) {
  // The four values after the layer id are amplitude 6, frequency 1 / 4 and speed 5, then the time
  // of 340 ms. The frequency is passed as numerator and denominator because operands are whole
  // numbers; it has to come out as 0.25.
  Begin()
      .Cmd("NewMotionQueue")
      .Cmd("AddMotionWaveTimed", {Imm(0), Imm(kHero), Imm(6), Imm(1), Imm(4), Imm(5), Imm(340)});
  a_.Cmd("StartMotionQueue", {Imm(340), Imm(0)}).Set(Var(1, 0), Imm(1)).End();
  Run();
  ASSERT_EQ(g_WaitState, kWaitMotion);
  h_.StepUntilRunning(30);
  EXPECT_EQ(g_VarBank1[0], 1);
  float amplitude = 0, frequency = 0;
  int32_t speed = 0;
  // The output values mean something only when the call reports a wave, so the case stops here if
  // it does not. The first output is not needed and is passed as null.
  ASSERT_TRUE(GetObjectWave(Hero(), nullptr, &amplitude, &frequency, &speed));
  EXPECT_FLOAT_EQ(amplitude, 6.0f);
  EXPECT_FLOAT_EQ(frequency, 0.25f);
  EXPECT_EQ(speed, 5);
}

// A half turn around a point run by the script leaves the layer on the far
// side of the point, where the turn ended.
TEST_F(MotionCommands, AHalfTurnAroundAPointEndsOnTheFarSide) {
  // The layer starts at (0, 0) and turns 180 degrees about (100, 0). The point opposite is 2 * 100
  // - 0 = 200 in x and 0 in y; the half pixel allowed below leaves room for rounding in the turn.
  Begin()
      .Cmd("NewMotionQueue")
      .Cmd("AddMotionRotateAroundTimed", {Imm(0), Imm(kHero), Imm(100), Imm(0), Imm(180), Imm(340)});
  a_.Cmd("StartMotionQueue", {Imm(340), Imm(0)}).Set(Var(1, 0), Imm(1)).End();
  Run();
  ASSERT_EQ(g_WaitState, kWaitMotion);
  h_.StepUntilRunning(30);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_NEAR(Hero()->current.x, 200.0f, 0.5f);
  EXPECT_NEAR(Hero()->current.y, 0.0f, 0.5f);
}

// A queue started without a time limit waits until a click cuts it; the cut
// puts the shaken hero back and leaves the falling one where it had got to.
TEST_F(MotionCommands, AClickCutsAnUntimedQueueWithEveryLayerInPlace) {
  Begin().Cmd("CreateLayer", {Imm(8), a_.File("hero"), Imm(0)}).Cmd("SetLayerPosition", {Imm(8), Imm(0), Imm(0)});
  // The two motions are on separate tracks and layers so that one cut shows both rules: a shake is
  // an offset that must vanish, an acceleration is real travel that must stay.
  a_.Cmd("NewMotionQueue").Cmd("AddMotionShake", {Imm(0), Imm(kHero), Imm(10), Imm(3000), Imm(0), Imm(0), Imm(0)});
  a_.Cmd("AddMotionAccelerate", {Imm(1), Imm(8), Imm(0), Imm(100), Imm(0), Imm(200)});
  // A time of -1 starts the queue without a limit, which is why the wait still holds after 30
  // frames and needs the click.
  a_.Cmd("StartMotionQueue", {Imm(-1), Imm(0)}).Set(Var(1, 0), Imm(1)).End();
  Run();
  ASSERT_EQ(g_WaitState, kWaitMotion);
  h_.StepFrames(30);
  EXPECT_EQ(g_WaitState, kWaitMotion) << "an untimed queue does not end by itself";
  // The height is read before the click and compared exactly afterwards. The frames stepped to
  // process the click must not let the layer fall any further.
  const float fallen = FindObjectById(8)->current.y;
  EXPECT_GT(fallen, 50.0f);
  h_.Click();
  h_.StepUntilRunning(5);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_NEAR(Hero()->current.x, 0.0f, 0.001);
  EXPECT_NEAR(Hero()->current.y, 0.0f, 0.001);
  EXPECT_FLOAT_EQ(FindObjectById(8)->current.y, fallen);
  EXPECT_FLOAT_EQ(FindObjectById(8)->current.x, 0.0f);
}

// Amplitude 10 along x, frequency 1000 (one swing a second), no decay: the
// hero reaches +10 a quarter into the second and -10 three quarters in.
TEST_F(MotionCommands, AShakeWithAFrequencySwingsOnceASecondAndEndsInPlace) {
  Begin().Cmd("NewMotionQueue");
  a_.Cmd("AddMotionShakeFreqTimed", {Imm(0), Imm(kHero), Imm(10), Imm(1000), Imm(0), Imm(0), Imm(0), Imm(1000)});
  a_.Cmd("StartMotionQueue", {Imm(1000), Imm(0)}).Set(Var(1, 0), Imm(1)).End();
  Run();
  ASSERT_EQ(g_WaitState, kWaitMotion);
  // The clock is read right after Run, when the queue has just started, so the times below count
  // from the start of the shake.
  const uint32_t start = h_.Now();
  float highest = 0, lowest = 0;
  uint32_t highAt = 0, lowAt = 0;
  // The loop keeps the largest and smallest x seen and when each was first reached; a later equal
  // value does not move the time. Samples come once a frame and the curve is flat near its peaks,
  // so the heights get a tolerance of 0.2 and the times one of 40 ms around 250 and 750.
  for (int i = 0; i < 52; ++i) {
    h_.Step();
    const float x = Hero()->current.x;
    EXPECT_NEAR(Hero()->current.y, 0.0f, 0.001) << i;
    if (x > highest) highest = x, highAt = h_.Now() - start;
    if (x < lowest) lowest = x, lowAt = h_.Now() - start;
  }
  EXPECT_NEAR(highest, 10.0f, 0.2);
  EXPECT_NEAR(lowest, -10.0f, 0.2);
  EXPECT_NEAR(static_cast<double>(highAt), 250.0, 40.0);
  EXPECT_NEAR(static_cast<double>(lowAt), 750.0, 40.0);
  h_.StepUntilRunning(30);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_NEAR(Hero()->current.x, 0.0f, 0.001);
  EXPECT_NEAR(Hero()->current.y, 0.0f, 0.001);
}

TEST_F(MotionCommands, WithMotionEffectsOffTheEndStateShowsAtOnce) {
  SetGroupMotionOn(false);
  Begin().Cmd("NewMotionQueue").Cmd("AddMotionMoveTimed", {Imm(0), Imm(kHero), Imm(50), Imm(60), Imm(1000)});
  a_.Cmd("StartMotionQueue", {Imm(1000), Imm(1)}).End();
  // The steps of Run are written out here because the setting has to be off at the moment
  // StartMotionQueue runs, and so it is set once more between loading the system data and running
  // the script.
  ASSERT_TRUE(h_.Install(a_));
  LoadSystemData(h_.Counts());
  SetGroupMotionOn(false);
  h_.Run();
  // The end state is put on the layer at once and the script waits for a single redraw, not for
  // the 1000 ms it asked for. No frame is stepped before the position is read.
  EXPECT_EQ(g_WaitState, kWaitRedrawOnce);
  EXPECT_EQ(g_EffectSkippable, 0);
  EXPECT_FLOAT_EQ(Hero()->current.x, 50.0f);
  EXPECT_FLOAT_EQ(Hero()->current.y, 60.0f);
}

TEST_F(MotionCommands, WithoutAQueueOrATargetNothingIsQueuedAndNothingWaits) {
  // Four ways to end with nothing queued: an adder before any queue exists, an unknown layer 99,
  // an unknown camera 5, and a sound cue that is queued but cleared from its track again. The
  // StartMotionQueue before NewMotionQueue has nothing to start and must not wait.
  Begin().Cmd("AddMotionMoveTimed", {Imm(0), Imm(kHero), Imm(50), Imm(0), Imm(100)});
  a_.Cmd("StartMotionQueue", {Imm(100), Imm(0)});
  a_.Cmd("NewMotionQueue").Cmd("AddMotionMoveTimed", {Imm(0), Imm(99), Imm(50), Imm(0), Imm(100)});
  a_.Cmd("AddMotionCameraMove", {Imm(1), Imm(5), Imm(1), Imm(1), Imm(1)});  // no such camera
  a_.Cmd("AddMotionSoundCue", {Imm(2), Imm(4), Imm(100)}).Cmd("ClearMotionTrack", {Imm(2)}).End();
  Run();
  // The script reached its end in one run, so none of the instructions made it wait. The queue
  // made later exists but was never started, and each track's first slot is empty.
  EXPECT_EQ(g_WaitState, kWaitEnd);
  ASSERT_NE(g_KindGroupMotion, nullptr);
  for (int t = 0; t < kMotionTracks; ++t) EXPECT_EQ(g_KindGroupMotion->slots[t][0], nullptr) << t;
  EXPECT_FLOAT_EQ(Hero()->current.x, 0.0f);
}

TEST_F(MotionCommands, ABadOperandStopsTheScript) {
  // The bad operand stands where x belongs. The script has to stop before the motion is built, so
  // the variable set by the next instruction stays 0 and track 0 stays empty.
  Begin().Cmd("NewMotionQueue").Cmd("AddMotionMove", {Imm(0), Imm(kHero), BadSource(6), Imm(0)});
  a_.Set(Var(1, 0), Imm(1)).End();
  Run();
  EXPECT_EQ(g_VarBank1[0], 0);
  EXPECT_EQ(g_KindGroupMotion->slots[0][0], nullptr);
}

// ---- image buffers --------------------------------------------------------

TEST_F(MotionCommands, BuffersAreMadeFoundAndFreedByKey) {
  // After each command its result is copied from the register into the next variable of bank 1.
  // Creating gives the key back, or 0 on failure: object 99, the file "none" and a width of 0 all
  // give 0. Exists gives 1 for key 5, and 0 once it is freed, which makes the row 5, 1, 0, 6, 8,
  // 0, 0, 0.
  Begin().Cmd("CreateBlankImageBuffer", {Imm(5), Imm(8), Imm(4)}).Set(Var(1, 0), Reg());
  a_.Cmd("ImageBufferExists", {Imm(5)}).Set(Var(1, 1), Reg());
  a_.Cmd("CreateImageBufferFromObject", {Imm(6), Imm(99), Imm(0), Imm(0), Imm(4), Imm(4)}).Set(Var(1, 2), Reg());
  a_.Cmd("CreateImageBufferFromObject", {Imm(6), Imm(kHero), Imm(2), Imm(2), Imm(4), Imm(4)}).Set(Var(1, 3), Reg());
  a_.Cmd("CreateImageBufferFromFile", {Imm(8), a_.File("pic")}).Set(Var(1, 4), Reg());
  a_.Cmd("CreateImageBufferFromFile", {Imm(9), a_.File("none")}).Set(Var(1, 5), Reg());
  a_.Cmd("CreateBlankImageBuffer", {Imm(10), Imm(0), Imm(4)}).Set(Var(1, 6), Reg());
  a_.Cmd("FreeImageBuffer", {Imm(5)}).Cmd("ImageBufferExists", {Imm(5)}).Set(Var(1, 7), Reg());
  a_.Cmd("CreateBlankImageBuffer", {Imm(11), Imm(4), Imm(4)})
      .Cmd("CopyObjectToImageBuffer", {Imm(11), Imm(kHero), Imm(18), Imm(8)})
      .End();
  Run();
  // Only the part of the rectangle inside the 20 x 10 image is copied.
  ImageBuffer* corner = FindImageBuffer(11);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->x, 18);
  // The 4 x 4 buffer is copied from (18, 8), so just columns 18 and 19 and rows 8 and 9 lie in the
  // image. Pixel (1, 1), index 5, is the last one filled; (2, 0) and (0, 2) are just outside and
  // stay 0.
  EXPECT_EQ(corner->pixels[1 * 4 + 1], 0xFF808080u);
  EXPECT_EQ(corner->pixels[2], 0u);
  EXPECT_EQ(corner->pixels[2 * 4], 0u);
  EXPECT_EQ((std::vector<int32_t>(g_VarBank1, g_VarBank1 + 8)), (std::vector<int32_t>{5, 1, 0, 6, 8, 0, 0, 0}));
  ImageBuffer* copy = FindImageBuffer(6);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pixels[0], 0xFF808080u);
  EXPECT_EQ(copy->pixels[3 * 4 + 3], 0xFF808080u);
  ASSERT_NE(FindImageBuffer(8), nullptr);
  EXPECT_EQ(FindImageBuffer(8)->kind, kImageBufferPooled);
}

TEST_F(MotionCommands, WorkerJobsMoveCopyAndBlendBuffersAndPasteShowsThem) {
  WriteImage("red.epa", 2, 2, 0xFFFF0000);
  Begin("canvas")
      .Cmd("CreateBlankImageBuffer", {Imm(1), Imm(4), Imm(4)})
      .Cmd("CreateBlankImageBuffer", {Imm(2), Imm(2), Imm(2)});
  a_.Cmd("BlendImageIntoBuffer", {Imm(2), a_.File("red"), Imm(0), Imm(0)});
  // Buffer 2 is set to (3, 3) and moved by (-2, -1), which leaves it at (1, 2). The copy into
  // buffer 1 honours that position, so the red lands at index 2 * 4 + 1 and pixel 0 stays blank.
  a_.Cmd("SetImageBufferPosition", {Imm(2), Imm(3), Imm(3)}).Cmd("MoveImageBuffer", {Imm(2), Imm(-2), Imm(-1)});
  a_.Cmd("CopyImageBuffer", {Imm(1), Imm(2)});
  a_.Cmd("SetImageBufferPosition", {Imm(1), Imm(5), Imm(5)})
      .Cmd("PasteImageBufferToObject", {Imm(1), Imm(kHero)})
      .End();
  Run();
  ImageBuffer* b = FindImageBuffer(1);
  ASSERT_NE(b, nullptr);
  // The worker writes the pixels on its own thread; they may be read only after the buffer is
  // idle.
  WaitImageBufferIdle(b);
  EXPECT_EQ(FindImageBuffer(2)->x, 1);
  EXPECT_EQ(FindImageBuffer(2)->y, 2);
  // The blend leaves 0xFD of the source's 0xFF in red, and this value is what the check pins.
  // Alpha is masked out.
  EXPECT_EQ(b->pixels[2 * 4 + 1] & 0x00FFFFFF, 0xFD0000u);
  EXPECT_EQ(b->pixels[0], 0u);
  // The pasted buffer sits at (5, 5) of the layer's image: (6, 7) is red.
  RedrawScreen(0);
  EXPECT_TRUE(rendertest::NearRgb(gltest::ReadPixel(6, 7), 0xFD0000, 2));
  // (2, 2) lies outside the pasted square, which begins at (5, 5), so the canvas keeps its grey
  // there.
  EXPECT_TRUE(rendertest::NearRgb(gltest::ReadPixel(2, 2), 0x808080, 2));
}

TEST_F(MotionCommands, CopyModesThroughTheirOpcodes) {
  // One source pixel with a different value in each byte shows what a mode carries over: the first
  // opcode copies the whole pixel, the second alpha alone, the third colour alone. The target
  // starts at 0, so bytes not copied show as 00.
  const struct {
    uint32_t opcode;
    uint32_t expected;
  } cases[] = {{0x04040603, 0x11223344}, {0x04040703, 0x11000000}, {0x04040803, 0x00223344}};
  for (const auto& c : cases) {
    ScenarioAssembler a;
    a.Cmd("CreateBlankImageBuffer", {Imm(1), Imm(2), Imm(2)})
        .Cmd("CreateBlankImageBuffer", {Imm(2), Imm(2), Imm(2)})
        .End();
    ScriptHarness h;
    ASSERT_TRUE(h.Install(a));
    h.Run();
    // The source pixel is written from here after the script has made both buffers; the copy then
    // runs as a single instruction on the same harness. The first operand is the target, the
    // second the source.
    FindImageBuffer(2)->pixels[0] = 0x11223344;
    ASSERT_EQ(h.RunOne(c.opcode, {Imm(1), Imm(2)}), kWaitEnd);
    WaitImageBufferIdle(FindImageBuffer(1));
    EXPECT_EQ(FindImageBuffer(1)->pixels[0], c.expected) << std::hex << c.opcode;
    // The next round uses keys 1 and 2 again and must find them free.
    FreeAllImageBuffers();
  }
}

TEST_F(MotionCommands, TextCommandsDrawTheirTextsIntoTheBuffer) {
  fakeglyphs::Install();
  // These nine operands end each text command. With the opcode and the buffer key they make 11
  // words, the 0x0b of 0x0404110b; the command that carries its own text has one more, the 0x0c of
  // 0x0404130c.
  const std::vector<Operand> layout = {Imm(0),  Imm(0), Imm(64), Imm(16),      Imm(16),
                                       Imm(16), Imm(8), Imm(1),  Imm(0xFFFFFF)};
  auto with = [&layout](std::vector<Operand> head) {
    head.insert(head.end(), layout.begin(), layout.end());
    return head;
  };
  const uint32_t drawing[] = {0x0404110b, 0x0404140b, 0x0404130c};
  for (uint32_t opcode : drawing) {
    ScenarioAssembler a;
    a.Cmd("CreateBlankImageBuffer", {Imm(1), Imm(64), Imm(16)});
    if (opcode == 0x0404130c) {
      a.Op(opcode, with({Imm(1), a.Text("AB")}));
    } else {
      a.Op(opcode, with({Imm(1)}));
    }
    a.End();
    ScriptHarness h;
    ASSERT_TRUE(h.Install(a));
    // Two of the commands take no text operand and draw from globals, so the title and the player
    // name have to be filled before the script runs.
    std::snprintf(g_SaveTitle, sizeof g_SaveTitle, "%s", "T");
    std::snprintf(g_PlayerName.currentName, sizeof g_PlayerName.currentName, "%s", "P");
    h.Run();
    ImageBuffer* b = FindImageBuffer(1);
    ASSERT_NE(b, nullptr);
    WaitImageBufferIdle(b);
    int covered = 0;
    // Any pixel that is not 0 counts as drawn. The shapes of the glyphs are left open on purpose
    // by this check; it asks just whether text reached the buffer.
    for (int i = 0; i < 64 * 16; ++i) covered += b->pixels[i] != 0;
    EXPECT_GT(covered, 0) << std::hex << opcode;
    FreeAllImageBuffers();
  }
  // Without a text window or a resume message nothing is drawn, and the
  // script goes on.
  ScenarioAssembler a;
  a.Cmd("CreateBlankImageBuffer", {Imm(1), Imm(64), Imm(16)}).Cmd("DrawTextWindowIntoBuffer", with({Imm(1), Imm(3)}));
  a.Cmd("DrawResumeMessageIntoBuffer", with({Imm(1)})).Set(Var(1, 0), Imm(1)).End();
  ScriptHarness h;
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 1);
  ImageBuffer* b = FindImageBuffer(1);
  WaitImageBufferIdle(b);
  // An assertion is used so that a failure stops at the first drawn pixel instead of reporting up
  // to 1024 of them.
  for (int i = 0; i < 64 * 16; ++i) ASSERT_EQ(b->pixels[i], 0u) << i;
  FreeAllImageBuffers();
  fakeglyphs::Uninstall();
}

TEST_F(MotionCommands, ThumbnailsGoToTheSlotsFileAtTheThumbnailSize) {
  // The thumbnails go to the save folder, pointed here at the base folder, so the names below are
  // looked up there.
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", g_BaseDir);
  g_ThumbnailSize = ThumbnailSize{8, 4};
  // The 2 x 2 buffer at (6, 2) fits exactly into the lower right corner of the 8 x 4 thumbnail,
  // since 6 + 2 = 8 and 2 + 2 = 4.
  Begin()
      .Cmd("CreateBlankImageBuffer", {Imm(1), Imm(2), Imm(2)})
      .Cmd("SetImageBufferPosition", {Imm(1), Imm(6), Imm(2)});
  a_.Cmd("SaveBufferAsThumbnail", {Imm(1), Imm(12)})
      .Cmd("SaveBufferAsThumbnail", {Imm(1), Imm(1200)})
      .Cmd("SaveBufferAsThumbnail", {Imm(1), Imm(-1)})
      .End();
  Run();
  // The files are looked for only after the buffer is idle, because the worker does the writing.
  WaitImageBufferIdle(FindImageBuffer(1));
  for (const char* name : {"thumb012.gra", "qthumb.gra"}) {
    EXPECT_TRUE(platform::IsFile(std::string(g_BaseDir) + name)) << name;
  }
  // A 16-byte header and four bytes a pixel give 16 + 8 * 4 * 4 = 144 bytes. The 2 x 2 buffer's
  // own size would give 32.
  EXPECT_EQ(game_.ReadFile("thumb012.gra").size(), 16u + 8 * 4 * 4);
}

TEST_F(MotionCommands, ScreenCaptureScalesTheSceneIntoTheBuffer) {
  Begin().Cmd("CreateBlankImageBuffer", {Imm(1), Imm(128), Imm(72)}).Cmd("CaptureScreenToBuffer", {Imm(1)}).End();
  Run();
  ImageBuffer* b = FindImageBuffer(1);
  ASSERT_NE(b, nullptr);
  // The 20 x 10 grey layer at (0, 0) becomes 2 x 1 pixels.
  EXPECT_TRUE(rendertest::NearRgb(b->pixels[0], 0x808080, 2));
  // One buffer pixel covers 10 x 10 of the scene, so (10, 10) stands for the area at (100, 100),
  // far outside the layer, and must be exactly black.
  EXPECT_TRUE(rendertest::NearRgb(b->pixels[10 * 128 + 10], 0, 0));
}

// ---- layer animations and movie layers ------------------------------------

TEST_F(MotionCommands, AnimationsAttachPlayAndStopBySlot) {
  testing_support::AnmWriter w(1);
  w.Stream(0, {7, 100, 0, 17, 0});  // one tween frame: 100 to the right
  game_.WriteFile("graph/slide.anm", w.Build());
  Begin().Cmd("AttachLayerAnim", {Imm(kHero), Imm(2), a_.File("slide.anm")});
  // The script must go on after the attach to slot 10, since the play instruction the case depends
  // on comes after it.
  a_.Cmd("AttachLayerAnim", {Imm(kHero), Imm(10), a_.File("slide.anm")});
  a_.Cmd("PlayLayerAnimSlot", {Imm(kHero), Imm(2)}).End();
  Run();
  ASSERT_NE(Hero()->anim[2], nullptr);
  EXPECT_STREQ(Hero()->block.anim[2].fileName, "slide.anm");
  for (int i = 0; i < 4; ++i) RedrawScreen(0);
  EXPECT_FLOAT_EQ(Hero()->current.x, 100.0f);
  // Stopped right after it was restarted, it moves no further.
  ASSERT_EQ(h_.RunOne("PlayLayerAnimSlot", {Imm(kHero), Imm(-1)}), kWaitEnd);
  ASSERT_EQ(h_.RunOne("StopLayerAnimSlot", {Imm(kHero), Imm(2)}), kWaitEnd);
  // The position is read after the stop and serves as the reference, so the check holds wherever
  // the restart has put the layer.
  const float stopped = Hero()->current.x;
  for (int i = 0; i < 4; ++i) RedrawScreen(0);
  EXPECT_FLOAT_EQ(Hero()->current.x, stopped);
}

// An animation's sound, second-voice and music commands are heard: each
// reaches the sound thread as its request, named by the image slot.
TEST_F(MotionCommands, AnimationsPlayTheirSoundsVoicesAndMusic) {
  testing_support::AnmWriter w(1);
  w.Image(0x10, "ding").Image(0x11, "hello").Image(0x12, "theme");  // names only
  w.Stream(0, {16, 0, 50, 0, 40, 1, 46, 2, 1, 500, 0});
  game_.WriteFile("graph/cues.anm", w.Build());
  Begin().Cmd("AttachLayerAnim", {Imm(kHero), Imm(2), a_.File("cues.anm")});
  a_.Cmd("PlayLayerAnimSlot", {Imm(kHero), Imm(2)}).End();
  // The recorder has to exist before the script runs, or requests made early would be missed.
  testing_support::SoundRequestRecorder requests;
  Run();
  for (int i = 0; i < 6; ++i) RedrawScreen(0);
  using testing_support::CallArgs;
  EXPECT_EQ(requests.Calls("LoadSoundEffect"), (CallArgs{{-1, -1, 0}, {-1, -1, 1}}));
  EXPECT_EQ(requests.Count("PlaySoundEffect"), 2);
  // The expected volume is read from the setting and not written as a number, so the check follows
  // the default.
  EXPECT_EQ(requests.Calls("PlayVoice"), (CallArgs{{-1, -2, g_SecondVoiceVolume}}));
  EXPECT_EQ(requests.Calls("LoadBgm"), (CallArgs{{1}}));
  EXPECT_EQ(requests.Calls("CrossfadeBgm"), (CallArgs{{500}}));
}

// A queue's sound cue plays its sound effect once its time has come, and
// only then, as a request to the sound thread.
TEST_F(MotionCommands, ASoundCuePlaysItsSoundEffectWhenItsTimeComes) {
  Begin().Cmd("NewMotionQueue").Cmd("AddMotionMoveTimed", {Imm(0), Imm(kHero), Imm(170), Imm(0), Imm(340)});
  // The cue for sound 5 is due at 170 ms, half way through the 340 ms move. No request may exist
  // right after the start; by the end there must be exactly one, which also rules out a second
  // play on a later frame.
  a_.Cmd("AddMotionSoundCue", {Imm(1), Imm(5), Imm(170)}).Cmd("StartMotionQueue", {Imm(340), Imm(0)}).End();
  testing_support::SoundRequestRecorder requests;
  Run();
  EXPECT_EQ(requests.Count("PlaySoundEffect"), 0);
  h_.StepUntilRunning(30);
  EXPECT_EQ(requests.Calls("PlaySoundEffect"), (testing_support::CallArgs{{5, 0}}));
}

TEST_F(MotionCommands, MovieLayerCommandsOnAPictureLayerDoNothingButReadTheirOperands) {
  Begin().Cmd("SetMovieLayerLoopMode", {Imm(kHero), Imm(1)}).Cmd("JumpMovieLayerClip", {Imm(kHero), Imm(2), Imm(0)});
  // Layer 99 does not exist and the hero is a picture, yet the commands let the script go on to
  // set the first variable. The last one gets a bad operand and stops it, which shows that even a
  // command without effect reads its operands.
  a_.Cmd("SetMovieLayerLoopMode", {Imm(99), Imm(1)}).Cmd("MovieLayerNoOp", {Imm(kHero), Imm(5)}).Set(Var(1, 0), Imm(1));
  a_.Cmd("MovieLayerNoOp", {Imm(kHero), BadSource(6)}).Set(Var(1, 1), Imm(1)).End();
  Run();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_NE(Hero(), nullptr);
}

}  // namespace
