#include "graphics/layer_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/anim_codes.h"
#include "graphics/anim_objects.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "support/anm_writer.h"
#include "support/game_data_fixture.h"
#include "support/layer_fixtures.h"

namespace {

using testing_support::AnmWriter;
using testing_support::Word;

constexpr uint32_t kEnd = 0;

// Moves by (dx, dy) at once and ends the frame.
std::vector<uint32_t> MoveNow(int32_t dx, int32_t dy) {
  return {0x10000001u, 2, Word(dx), Word(dy), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A registered 100 x 50 layer with the creators' defaults.
GraphicObject* AddLayer(int32_t priority) {
  GraphicObject* o = AllocGraphicObject();
  o->priority = priority;
  o->width = 100;
  o->height = 50;
  ObjectState& s = o->current;
  s.zoomX = s.zoomY = 100.0f;
  s.alpha = 255;
  s.red = s.green = s.blue = 255;
  s.vertexColour = 0xFFFFFFFFu;
  s.bits = 7;
  return RegisterObject(o, 0) ? o : nullptr;
}

class LayerAnimation : public testing_support::GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    ResetGraphicsState();
    g_GraphicsReady = 1;
    g_AnimHooks = {};
    object_ = AddLayer(5);
    SetObjectPosition(object_, 100, 50, 0);
  }
  void TearDown() override {
    ResetGraphicsState();
    g_AnimHooks = {};
    g_GraphicsReady = 0;
    GameDataTest::TearDown();
  }
  // Writes graph/<name> and attaches it to the object's slot.
  CAnimController* Attach(const AnmWriter& file, int slot = 0, const std::string& name = "test.anm") {
    game_.WriteFile("graph/" + name, file.Build());
    EXPECT_EQ(AttachObjectAnim(object_, slot, name.c_str()), 1);
    return object_->anim[slot];
  }
  float X() const { return object_->current.x; }
  GraphicObject* object_ = nullptr;
};

// --- name templates and the loader ------------------------------------------

TEST(AnimNames, TemplatesExpandOrFail) {
  AnimSlotRecord record{};
  std::strcpy(record.graphicName, "stand01");
  record.values[0] = 12345;
  record.values[1] = 7;
  record.values[9] = 42;
  record.values[2] = -3;
  struct Case {
    const char* in;
    const char* out;  // null: the expansion fails
  } cases[] = {
      {"%P1D3%", "345"},
      {"%P1U2%", "12"},
      {"%P2D3%", "007"},
      {"%P2%", "7"},
      {"%DEFL2%", "st"},
      {"%def%_a.epa", "stand01_a.epa"},
      {"%DEFR3%", "d01"},
      {"%DEFR9%", "stand01"},
      {"x%P:%", "x42"},
      {"%P4%", "0"},
      {"%P3%", nullptr},
      {"%Q%", nullptr},
      {"%DEF", nullptr},
      {"%P1D0%", nullptr},
      {"%P0%", nullptr},
      {"plain.epa", "plain.epa"},
      {"%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%", nullptr},  // past 63 characters
      // 56 characters of names, then a parameter's digits: 61 fit, 64 do not.
      {"%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%P1%", "stand01stand01stand01stand01stand01stand01stand01stand0112345"},
      {"%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%P2%", nullptr},
      {"%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%DEF%%P2D1%", nullptr},
  };
  for (const Case& c : cases) {
    char out[kAnimNameChars];
    const int ok = ExpandAnimName(out, c.in, &record);
    EXPECT_EQ(ok, c.out ? 1 : 0) << c.in;
    if (c.out && ok) {
      EXPECT_STREQ(out, c.out) << c.in;
    }
  }
  record.values[0] = 1234567890;
  char out[kAnimNameChars];
  EXPECT_EQ(ExpandAnimName(out, "%P1%", &record), 0);  // ten digits
}

TEST(AnimFiles, EveryVersionHasItsStreams) {
  for (int version = 1; version <= 4; ++version) {
    AnmWriter w(version);
    w.Image(0x00, "a.epa").Image(0x13, "name only");
    for (int s = 0; s < AnmWriter::StreamCount(version); ++s) w.Stream(s, {11, kEnd});
    const std::vector<uint8_t> bytes = w.Build();
    AnimFileLayout layout;
    ASSERT_TRUE(ParseAnimFile(bytes.data(), bytes.size(), &layout)) << version;
    EXPECT_EQ(layout.kind, version);
    for (int s = 0; s < kAnimStreams; ++s) {
      EXPECT_EQ(layout.streams[s], s < AnmWriter::StreamCount(version) ? w.StreamOffset(s) : 0u) << version;
    }
    ASSERT_EQ(layout.records.size(), 2u);
    EXPECT_EQ(layout.records[1].slot, 3);
    EXPECT_TRUE(layout.records[1].nameOnly);
    EXPECT_STREQ(layout.records[1].name, "name only");
  }
}

TEST(AnimFiles, BadFilesAreRefusedWhole) {
  auto parse = [](const std::vector<uint8_t>& b) {
    AnimFileLayout layout;
    return ParseAnimFile(b.data(), b.size(), &layout);
  };
  const std::vector<uint8_t> good = AnmWriter(1).Image(0, "a").Stream(0, {7, 1, 2, 34, kEnd}).Build();
  ASSERT_TRUE(parse(good));
  std::vector<uint8_t> b = good;
  b[3] = '5';
  EXPECT_FALSE(parse(b)) << "magic";
  EXPECT_FALSE(parse(AnmWriter(1).Image(0x0A, "a").Build())) << "image slot 10";
  b = good;
  b[4] = 0xFF;
  EXPECT_FALSE(parse(b)) << "record count";
  b = good;
  b[8] = 0xF0;
  EXPECT_FALSE(parse(b)) << "stream offset past the end";
  b = good;
  b[8] += 2;
  EXPECT_FALSE(parse(b)) << "stream offset off the word grid";
  b = good;
  b.resize(b.size() - 4);
  EXPECT_FALSE(parse(b)) << "no end word";
  EXPECT_FALSE(parse(AnmWriter(1).Stream(0, {7, 1, 2}).Build())) << "command past the end";
  EXPECT_FALSE(parse(AnmWriter(1).Stream(0, {2, 400, kEnd}).Build())) << "jump past the end";
  EXPECT_FALSE(parse(AnmWriter(1).Stream(0, {4, 50, Word(-400), kEnd}).Build())) << "jump before the file";
  EXPECT_TRUE(parse(AnmWriter(1).Stream(0, {0xDEAD, 1, 2}).Build())) << "an unknown opcode ends the stream";
  EXPECT_FALSE(parse(std::vector<uint8_t>{'A', 'N', 'M'}));
}

TEST_F(LayerAnimation, AFileThatCannotBeReadLeavesTheSlotEmpty) {
  game_.WriteFile("graph/bad.anm", {'A', 'N', 'M', '9', 0, 0, 0, 0});
  ASSERT_EQ(AttachObjectAnim(object_, 0, "bad.anm"), 1);
  EXPECT_EQ(object_->anim[0]->data.kind, 0);
  EXPECT_FALSE(HasObjectAnimLoaded(object_));
  EXPECT_EQ(AttachObjectAnim(object_, 10, "bad.anm"), 0);
  EXPECT_EQ(AttachObjectAnim(object_, -1, "bad.anm"), 0);
  EXPECT_EQ(PlayObjectAnimSlot(object_, 10, 0, 0), 0);
  ASSERT_EQ(AttachObjectAnim(object_, 1, "missing.anm"), 1);
  EXPECT_STREQ(object_->block.anim[1].fileName, "missing.anm");
}

// --- players ---------------------------------------------------------------

TEST_F(LayerAnimation, ATweenMovesByItsFramesAndEndsOnItsValue) {
  CAnimController* c = Attach(AnmWriter(1).Stream(0, {7, 30, Word(-60), 51, kEnd}));
  ASSERT_TRUE(HasObjectAnimLoaded(object_));
  ASSERT_EQ(PlayObjectAnimSlot(object_, 0, 0, 0), 1);
  const float xs[] = {110, 120, 130, 130};
  for (float x : xs) {
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X(), x);
  }
  EXPECT_FLOAT_EQ(object_->current.y, -10);
  // Animation moves count as relative: what a save keeps is where the
  // layer stood, and the file named in its block brings the animation back.
  EXPECT_FLOAT_EQ(X() - object_->current.totalX, 100);
  EXPECT_FLOAT_EQ(object_->current.y - object_->current.totalY, 50);
  EXPECT_STREQ(object_->block.anim[0].fileName, "test.anm");
  EXPECT_EQ(c->first, nullptr);  // the stream ended and its player went
  EXPECT_EQ(CountAnimRunNodes(), 0);
}

TEST_F(LayerAnimation, AShortTweenCompletesInOneFrame) {
  Attach(AnmWriter(1).Stream(0, {12, Word(-100), 16, 9, 45, 5, kEnd}));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  EXPECT_EQ(GetObjectAlpha(object_), 155);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(object_->current.rotZ, 45);
}

// The zoom tweens play on the device back-end; the software back-end passes
// over them without a frame, so the move after them starts at once.
TEST_F(LayerAnimation, ZoomTweensArePassedOverOnTheSoftwareBackEnd) {
  const std::vector<uint32_t> zooms[] = {
      {8, 60, 51}, {33, 60, 1, 51}, {34, 60, 1, 51}, {35, 60, 1, 51}, {39, 60, 60, 1, 51}};
  const uint32_t saved = g_RenderBackend;
  for (uint32_t backend : {1u, 3u, 4u}) {
    for (const auto& zoom : zooms) {
      g_RenderBackend = backend;
      SetObjectPosition(object_, 100, 50, 0);
      SetObjectZoomXY(object_, 100, 100, 0);
      Attach(AnmWriter(1).Stream(0, Join({zoom, {7, 30, 0, 17, kEnd}})));
      ASSERT_EQ(PlayObjectAnimSlot(object_, 0, 0, 0), 1);
      RunAnimations(0);
      const bool software = backend != 1;
      EXPECT_FLOAT_EQ(X(), software ? 130 : 100) << zoom[0] << " on " << backend;
      const bool zoomed = object_->current.zoomX != 100 || object_->current.zoomY != 100;
      EXPECT_EQ(zoomed, !software) << zoom[0] << " on " << backend;
      for (int i = 0; i < 5; ++i) RunAnimations(0);
      EXPECT_FLOAT_EQ(X(), 130) << zoom[0] << " on " << backend;
    }
  }
  g_RenderBackend = saved;
}

// The path tweens, each over two frames (34 ms): where the layer stands
// half-way and where it ends, offsets from where the tween began.
TEST_F(LayerAnimation, PathTweensPassTheirMidpointAndEndOnTheirValue) {
  struct Case {
    std::vector<uint32_t> command;
    bool midKnown;
    float midX, midY, endX, endY;
  } cases[] = {
      // divided move: (30, -12) / 3
      {{48, 30, Word(-12), 3, 34}, true, 5, -2, 10, -4},
      // turn by 90 degrees about a centre 20 above: half-way 45 degrees round
      {{14, 0, Word(-20), 90, 34}, true, 14.142136f, -5.857864f, 20, -20},
      // the same about a centre to the right, turned the other way
      {{14, 10, 0, Word(-90), 34}, true, 2.928932f, -7.071068f, 10, -10},
      // accelerated: T = 0.034 s; x = T (vx + ax T / 2)
      {{13, 1000, 0, 2000, Word(-1000), 34}, true, 17.289f, -0.1445f, 35.156f, -0.578f},
      // move by (40, 20) starting at speed (0, 0): ends on the move
      {{31, 40, 20, 0, 0, 34}, false, 0, 0, 40, 20},
      // orbit about (30, 0) to the far side: ends on its end point
      {{32, 30, 0, 60, 0, 0, 34}, false, 0, 0, 60, 0},
      // quadratic: end (40, 0), control (0, 40)
      {{36, 40, 0, 0, 40, 34}, true, 10, 20, 40, 0},
      // cubic: end (80, 0), controls (0, 40) and (80, 40)
      {{37, 80, 0, 0, 40, 80, 40, 34}, true, 40, 30, 80, 0},
  };
  for (const Case& t : cases) {
    SetObjectPosition(object_, 100, 50, 0);
    std::vector<uint32_t> stream = t.command;
    stream.push_back(kEnd);
    Attach(AnmWriter(1).Stream(0, stream));
    ASSERT_EQ(PlayObjectAnimSlot(object_, 0, 0, 0), 1) << t.command[0];
    RunAnimations(0);
    if (t.midKnown) {
      EXPECT_NEAR(X() - 100, t.midX, 0.01f) << t.command[0];
      EXPECT_NEAR(object_->current.y - 50, t.midY, 0.01f) << t.command[0];
    }
    for (int i = 0; i < 4; ++i) RunAnimations(0);
    EXPECT_NEAR(X() - 100, t.endX, 0.01f) << t.command[0];
    EXPECT_NEAR(object_->current.y - 50, t.endY, 0.01f) << t.command[0];
  }
}

// The zoom and rotation tweens over two frames (on the device back-end):
// the layer's zoom and turn half-way and at the end, from 100 % unturned.
TEST_F(LayerAnimation, TransformTweensPassTheirMidpointAndEndOnTheirValue) {
  // zoom x, zoom y, turn about x, y and z
  struct Case {
    std::vector<uint32_t> command;
    float mid[5], end[5];
  } cases[] = {
      {{8, 60, 34}, {130, 130, 0, 0, 0}, {160, 160, 0, 0, 0}},
      {{9, 90, 34}, {100, 100, 0, 0, 45}, {100, 100, 0, 0, 90}},
      {{25, 30, 60, 90, 34}, {100, 100, 15, 30, 45}, {100, 100, 30, 60, 90}},
      // by area: the area grows evenly, sqrt(100^2 + (160^2 - 100^2) / 2)
      {{33, 120, 2, 34}, {133.41664f, 133.41664f, 0, 0, 0}, {160, 160, 0, 0, 0}},
      {{34, 120, 2, 34}, {130, 100, 0, 0, 0}, {160, 100, 0, 0, 0}},
      {{35, 120, 2, 34}, {100, 130, 0, 0, 0}, {100, 160, 0, 0, 0}},
      {{39, 120, 40, 2, 34}, {130, 110, 0, 0, 0}, {160, 120, 0, 0, 0}},
  };
  const uint32_t saved = g_RenderBackend;
  g_RenderBackend = 1;
  for (const Case& t : cases) {
    SetObjectZoomXY(object_, 100, 100, 0);
    SetObjectRotationXYZ(object_, 0, 0, 0, 0);
    std::vector<uint32_t> stream = t.command;
    stream.push_back(kEnd);
    Attach(AnmWriter(1).Stream(0, stream));
    ASSERT_EQ(PlayObjectAnimSlot(object_, 0, 0, 0), 1) << t.command[0];
    // Half-way, at the end, and still there once the stream is over.
    for (const float* want : {t.mid, t.end, t.end}) {
      RunAnimations(0);
      const ObjectState& s = object_->current;
      const float got[5] = {s.zoomX, s.zoomY, s.rotX, s.rotY, s.rotZ};
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 0.01f) << t.command[0] << " value " << i;
    }
  }
  g_RenderBackend = saved;
}

// The look tweens over two frames: the wave's amplitude, frequency and speed
// and the tint, half-way and at the end.
TEST_F(LayerAnimation, WaveAndTintTweensPassTheirMidpointAndEndOnTheirValue) {
  Attach(AnmWriter(1).Stream(0, {43, 6, 1, 4, 3, 34, 38, Word(-40), Word(-20), Word(-10), 34, kEnd}));
  ASSERT_EQ(PlayObjectAnimSlot(object_, 0, 0, 0), 1);
  float phase = 0, amplitude = 0, frequency = 0;
  int32_t speed = 0;
  RunAnimations(0);
  ASSERT_EQ(GetObjectWave(object_, &phase, &amplitude, &frequency, &speed), 1);
  EXPECT_FLOAT_EQ(amplitude, 3);
  EXPECT_FLOAT_EQ(frequency, 0.125f);
  EXPECT_EQ(speed, 1);
  RunAnimations(0);
  GetObjectWave(object_, &phase, &amplitude, &frequency, &speed);
  EXPECT_FLOAT_EQ(amplitude, 6);
  EXPECT_FLOAT_EQ(frequency, 0.25f);
  EXPECT_EQ(speed, 3);
  RunAnimations(0);
  EXPECT_EQ(object_->current.red, 235);
  EXPECT_EQ(object_->current.green, 245);
  EXPECT_EQ(object_->current.blue, 250);
  RunAnimations(0);
  EXPECT_EQ(object_->current.red, 215);
  EXPECT_EQ(object_->current.green, 235);
  EXPECT_EQ(object_->current.blue, 245);
}

// Commands that end the frame run one a frame; the others run on.
TEST_F(LayerAnimation, FrameEndingAndChainedCommands) {
  Attach(AnmWriter(1).Stream(0, Join({{47, 47}, MoveNow(1, 0), {47, 11, 18, 0}, MoveNow(10, 0), {kEnd}})));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  const float xs[] = {101, 101, 101, 111};
  for (float x : xs) {
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X(), x);
  }
}

TEST_F(LayerAnimation, LoopsJumpsAndRestart) {
  // 0: move 1; 16: jump back to 0.
  Attach(AnmWriter(1).Stream(0, Join({MoveNow(1, 0), {2, 0, kEnd}})));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  for (int i = 0; i < 6; ++i) RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 103);
  // Restart point and branches: 100 percent always jumps, 0 never.
  ResetGraphicsState();
  object_ = AddLayer(5);
  // 0: never; 12: move 1; 76: always to 152; 88: skipped; 152: move 5; 216: back to the start.
  Attach(AnmWriter(1).Stream(0, Join({{4, 0, 24}, MoveNow(1, 0), {4, 100, 152}, MoveNow(1000, 0), MoveNow(5, 0), {3}})),
         0, "restart.anm");
  PlayObjectAnimSlot(object_, 0, 0, 0);
  const float xs[] = {0, 1, 1, 6, 6, 6, 7};
  for (float x : xs) {
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X(), x);
  }
}

// A jump may land on a command whose operands the file's end cuts off: the
// stream ends there, the half-read move not made.
TEST_F(LayerAnimation, ACommandCutShortByTheFilesEndEndsTheStream) {
  // 0: jump to 12; 8: end; 12: a move of 50 with its last two words missing.
  CAnimController* c = Attach(AnmWriter(1).Stream(0, {2, 12, kEnd, 7, 50}));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->data.kind, 1);
  PlayObjectAnimSlot(object_, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X(), 100) << i;
  }
  EXPECT_EQ(c->PlayerCount(), 0);
}

// In files of every version.
TEST_F(LayerAnimation, ForkedPlayersStepInTheSamePass) {
  for (int version = 1; version <= 4; ++version) {
    SetObjectPosition(object_, 100, 50, 0);
    // 0: fork to 12 without ending the frame; 8: end. 12: move 5 a frame.
    CAnimController* c =
        Attach(AnmWriter(version).Stream(0, Join({{29, 12, kEnd}, MoveNow(5, 0), MoveNow(5, 0), {kEnd}})), 0,
               "fork" + std::to_string(version) + ".anm");
    // A first-version file plays its default stream; the others play by
    // track, the appearing one from stream 0.
    ASSERT_EQ(version == 1 ? PlayObjectAnimSlot(object_, 0, 0, 0) : c->PlayTrack(kAnimTrackAppear), 1) << version;
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X(), 105) << version;
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X(), 110) << version;
    RunAnimations(0);
    RunAnimations(0);
    EXPECT_EQ(c->first, nullptr) << version;
  }
}

TEST_F(LayerAnimation, AStreamForkingItselfIsCapped) {
  CAnimController* c = Attach(AnmWriter(1).Stream(0, {29, 0, kEnd}));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);  // the pass ends although the stream never does
  EXPECT_LE(c->PlayerCount(), kMaxPlayersPerController);
  RunAnimations(0);
  c->Stop();
  EXPECT_EQ(c->first, nullptr);
  EXPECT_EQ(CountAnimRunNodes(), 0);
}

// Reset mode 2 undoes every change the players made, totals included; a
// view-rectangle change stays.
TEST_F(LayerAnimation, StopInResetModeTwoPutsTheObjectBack) {
  ObjectRect view{0, 0, 100, 50};
  SetObjectViewRect(object_, view, 0);
  CAnimController* c = Attach(AnmWriter(1).Stream(
      0, {45, 10, 0, 0, 0, 17, 12, Word(-55), 17, 38, Word(-100), 0, 0, 17, 8, 50, 17, 7, 34, 17, 170, kEnd}));
  PlayObjectAnimSlot(object_, 0, 0, 2);
  for (int i = 0; i < 7; ++i) RunAnimations(0);
  EXPECT_NE(X(), 100);
  EXPECT_EQ(GetObjectAlpha(object_), 200);
  c->Stop();
  EXPECT_FLOAT_EQ(X(), 100);
  EXPECT_FLOAT_EQ(object_->current.y, 50);
  EXPECT_FLOAT_EQ(object_->current.totalX, 0);
  EXPECT_EQ(GetObjectAlpha(object_), 255);
  EXPECT_EQ(object_->current.totalAlpha, 0);
  EXPECT_FLOAT_EQ(object_->current.zoomX, 100);
  EXPECT_EQ(object_->current.red, 255);
  ObjectRect now{};
  GetObjectViewRect(object_, &now);
  EXPECT_EQ(now.left, 10);
}

TEST_F(LayerAnimation, StopInResetModeZeroKeepsTheChanges) {
  CAnimController* c = Attach(AnmWriter(1).Stream(0, {7, 20, 0, 34, kEnd}));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  c->Stop();
  EXPECT_FLOAT_EQ(X(), 110);
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 130);
}

TEST_F(LayerAnimation, TrackTypesPickTheirStreams) {
  AnmWriter w(2);
  for (int s = 0; s < 6; ++s) w.Stream(s, Join({MoveNow(1 << s, 0), {0x10000000u, 0, 0, 0}}));
  CAnimController* c = Attach(w);
  EXPECT_EQ(c->PlayDefault(0), 0);  // files with tracks do not play by themselves
  EXPECT_EQ(c->first, nullptr);
  struct Case {
    int32_t type;
    float dx;
    int32_t resetMode;
  } cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 4, 2}, {8, 4, 2}, {9, 8, 2}, {10, 16, 2}, {11, 32, 2}, {7, 2, 2}, {13, 2, 2}};
  for (const Case& k : cases) {
    c->resetMode = 1;  // keep what earlier tracks did
    const float before = X();
    PlayObjectAnimTrack(object_, k.type);
    RunAnimations(0);
    EXPECT_FLOAT_EQ(X() - before, k.dx) << k.type;
    EXPECT_EQ(c->resetMode, k.resetMode) << k.type;
  }
  EXPECT_EQ(c->PlayTrack(18), 0);
  CAnimController one;
  EXPECT_EQ(one.PlayTrack(1), 0);
}

TEST_F(LayerAnimation, PlayingATrackOnAFileWithoutTracksDoesNothing) {
  CAnimController* c = Attach(AnmWriter(1).Stream(0, Join({MoveNow(1, 0), {kEnd}})));
  EXPECT_EQ(c->PlayTrack(1), 0);
  EXPECT_EQ(c->first, nullptr);
}

struct Notified {
  int32_t type;
  void* control;
  int32_t data;
};
std::vector<Notified>* g_Notified = nullptr;

// The control's animation waits for the running one; when that stream ends
// the control is told and the waiting player runs.
TEST_F(LayerAnimation, ControlAnimationsWaitAndCallBack) {
  std::vector<Notified> calls;
  g_Notified = &calls;
  g_AnimHooks.notifyControl = [](int32_t type, void* control, int32_t data) {
    g_Notified->push_back({type, control, data});
  };
  AnmWriter w(2);
  w.Stream(0, Join({MoveNow(1, 0), MoveNow(1, 0), {kEnd}}));
  w.Stream(1, Join({MoveNow(100, 0), {kEnd}}));
  CAnimController* c = Attach(w);
  PlayObjectAnimTrack(object_, 1);
  RunAnimations(0);
  int control = 0;
  ASSERT_EQ(c->PlayControlAnim(1, &control, 9), 1);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 102);
  EXPECT_TRUE(calls.empty());
  RunAnimations(0);  // stream 0 ends: the control hears of it, stream 1 runs in the same pass
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].type, 1);
  EXPECT_EQ(calls[0].control, &control);
  EXPECT_EQ(calls[0].data, 9);
  EXPECT_FLOAT_EQ(X(), 202);
  EXPECT_EQ(c->PlayControlAnim(1, &control, 9), 1);
  c->Stop();
  CAnimController idle;
  EXPECT_EQ(idle.PlayControlAnim(1, &control, 0), 0);
  g_Notified = nullptr;
}

TEST_F(LayerAnimation, WaitsForShownAndForASyncFlag) {
  SetObjectStateBits(object_, 0, kStateBitShown);
  Attach(AnmWriter(1).Stream(0, Join({{27}, MoveNow(1, 0), {0x10000003u, 5}, MoveNow(1, 0), {kEnd}})));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 100);
  SetObjectStateBits(object_, 1, kStateBitShown);
  RunAnimations(0);  // the wait ends this frame
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 101);
  RunAnimations(0);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 101);
  g_AnimSyncFlags[5] = 1;
  RunAnimations(0);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 102);
}

TEST_F(LayerAnimation, PausedPlayersHold) {
  Attach(AnmWriter(1).Stream(0, {7, 17, 0, 170, kEnd}));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  SetObjectAnimsPaused(object_, 1, 1);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 101.7f);
  SetObjectAnimsPaused(object_, 0, 1);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 103.4f);
}

std::vector<std::string>* g_Heard = nullptr;

// Each sound command plays the file of the image slot it names.
TEST_F(LayerAnimation, SoundCommandsPlayTheFilesOfTheirSlots) {
  std::vector<std::string> heard;
  g_Heard = &heard;
  g_AnimHooks.playSoundEffectFile = [](const char* name, int32_t group) {
    g_Heard->push_back("effect " + std::string(name) + " " + std::to_string(group));
  };
  g_AnimHooks.playVoice = [](const char* name, int32_t pan, int32_t id, int32_t volume) {
    g_Heard->push_back("voice " + std::string(name) + " " + std::to_string(pan) + " " + std::to_string(id) + " " +
                       std::to_string(volume));
  };
  g_AnimHooks.playBgmFile = [](const char* name, int32_t loop, int32_t fadeMs) {
    g_Heard->push_back("music " + std::string(name) + " " + std::to_string(loop) + " " + std::to_string(fadeMs));
  };
  g_VoiceVolume = 8000;
  g_SecondVoiceVolume = 6000;
  AnmWriter w(1);
  w.Image(0x10, "ding").Image(0x11, "hello").Image(0x12, "theme").Image(0x13, "yuki");
  w.Stream(0, {16, 1, 50, 0, 17, 3, 40, 1, 46, 2, 1, 500, kEnd});
  Attach(w);
  ASSERT_EQ(PlayObjectAnimSlot(object_, 0, 0, 0), 1);
  for (int i = 0; i < 6; ++i) RunAnimations(0);
  // Voices play at the centre pan; -1 is the id of a voice the table lacks.
  const std::vector<std::string> want = {"effect hello 0", "effect ding 1", "voice yuki -1 -1 8000",
                                         "voice hello -1 -2 6000", "music theme 1 500"};
  EXPECT_EQ(heard, want);
  g_Heard = nullptr;
  g_VoiceVolume = g_SecondVoiceVolume = 0;
}

TEST_F(LayerAnimation, AStreamCanDeleteItsObjectOrItsChildren) {
  GraphicObject* child = CreateColorObject(0, 4, 4, 0xFFFFFFFF);
  ASSERT_EQ(AddChildObject(object_, child, 0), 1);
  Attach(AnmWriter(1).Stream(0, {22, 11, 19}));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  EXPECT_EQ(child->current.flags & kStateDeleted, kStateDeleted);
  RunAnimations(0);
  RunAnimations(0);
  EXPECT_EQ(object_->current.flags & kStateDeleted, kStateDeleted);
  CollectDeletedObjects();
  SaveAllObjectStates();
  CollectDeletedObjects();
  EXPECT_EQ(g_ObjectCount, 0);
  EXPECT_EQ(CountAnimRunNodes(), 0);
  RunAnimations(0);
}

// A duplicate's animations go on from where the source's were, on the copy.
TEST_F(LayerAnimation, DuplicatesCarryOnTheirOwnAnimations) {
  Attach(AnmWriter(1).Stream(0, {7, 40, 0, 68, kEnd}));
  PlayObjectAnimSlot(object_, 0, 0, 0);
  RunAnimations(0);
  const uint32_t id = DuplicateAndRegisterObject(object_, 0, 0, kCopyAnimations);
  GraphicObject* copy = FindObjectById(static_cast<int32_t>(id));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->anim[0], nullptr);
  EXPECT_NE(copy->anim[0], object_->anim[0]);
  EXPECT_EQ(copy->anim[0]->owner, copy);
  EXPECT_EQ(CountAnimRunNodes(), 2);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 120);
  EXPECT_FLOAT_EQ(copy->current.x, 120);
  DeleteObject(object_);
  CollectDeletedObjects();
  SaveAllObjectStates();
  CollectDeletedObjects();
  RunAnimations(0);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(copy->current.x, 140);
  RunAnimations(0);  // the end word
  EXPECT_EQ(CountAnimRunNodes(), 0);
}

TEST_F(LayerAnimation, ChildrenPlayTheirTracksFirst) {
  GraphicObject* child = CreateColorObject(0, 4, 4, 0xFFFFFFFF);
  ASSERT_EQ(AddChildObject(object_, child, 0), 1);
  game_.WriteFile("graph/child.anm", AnmWriter(2).Stream(2, Join({MoveNow(3, 0), {kEnd}})).Build());
  ASSERT_EQ(AttachObjectAnim(child, 0, "child.anm"), 1);
  Attach(AnmWriter(2).Stream(2, Join({MoveNow(1, 0), {kEnd}})));
  PlayObjectAnimTrack(object_, 3);
  RunAnimations(0);
  EXPECT_FLOAT_EQ(X(), 101);
  EXPECT_FLOAT_EQ(child->current.x, 3);
  StopObjectAnims(object_);
  StopObjectAnimSlot(object_, 99);
}

}  // namespace
