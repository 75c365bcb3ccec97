/*
 * Checks the order in which a frame calls its hooks and draws its objects by recording names
 * instead of looking at pixels. Recorders placed in g_RenderHooks append to one shared list, and
 * movie layers add their priority when they ask for a texture. A test builds a scene, installs the
 * recorders, clears the list, runs one step and compares what was recorded. The same method covers
 * the old and current scene around a frame end, the restart of graphics and the recovery of a lost
 * device; wave phases and the spiral tile table are checked by value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/image_worker.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "platform/gl_device.h"
#include "support/renderer_fixture.h"

namespace {

// The recording lambdas capture nothing, so they share this list. It outlives a single test, which
// is why it is cleared just before each step that is measured.
std::vector<std::string> g_Calls;

void Rec(const std::string& s) { g_Calls.push_back(s); }
// Adds "+worker" when the image worker runs at the moment of the call, so "tiles+worker" and
// "tiles" tell the two situations apart.
void RecWithWorker(const std::string& s) { Rec(s + (IsImageWorkerRunning() ? "+worker" : "")); }

// Movie layers ask for their frame texture when drawn: that records the
// drawing order of the objects without a picture.
DisplayTexture* MovieFrame(GraphicObject* o) {
  // The mark "!" singles out the object registered under id 500, so a test can recognise it by id
  // as well as by priority.
  Rec("p" + std::to_string(o->priority) + (o->id == 500 ? "!" : ""));
  return nullptr;
}

// Arguments are appended as digits in call order, so a wrong argument fails the comparison just
// like a wrong order: "bars10" is selection 1 with map 0, and "text011" is band 0, selection 1,
// map 1.
void InstallRecorders() {
  RenderHooks& h = g_RenderHooks;
  h.updateTextReveals = [] { Rec("reveal"); };
  h.updateWeather = [] { Rec("weather"); };
  h.updateEmitterField = [] { Rec("emitter"); };
  h.stepAllMenuSlides = [] { Rec("slides"); };
  h.updateCursor = [] { Rec("cursor"); };
  h.drawWeather = [](int front, int map) { Rec((front ? "weatherFront" : "weatherBack") + std::to_string(map)); };
  h.drawEmitterField = [](int front) { Rec("field" + std::to_string(front)); };
  h.drawFrameBars = [](int sel, int map) { Rec("bars" + std::to_string(sel) + std::to_string(map)); };
  h.drawTextSprites = [](int band, int sel, int map) {
    Rec("text" + std::to_string(band) + std::to_string(sel) + std::to_string(map));
  };
  h.drawAllPopupMenus = [] { Rec("popups"); };
  h.drawCursorLayers = [] { Rec("cursorLayers"); };
  h.movieFrameTexture = &MovieFrame;
}

class Bands : public rendertest::Renderer {
 protected:
  // Makes a 16 by 16 layer whose draw mode leads the renderer to ask MovieFrame for a texture.
  // Several layers may share the default id 0 and still all be drawn.
  static GraphicObject* MovieLayer(int32_t priority, uint32_t id = 0) {
    GraphicObject* o = AllocGraphicObject();
    o->drawMode = 0x20000000u;
    o->priority = priority;
    o->width = o->height = 16;
    o->textureWidth = o->textureHeight = 16;
    rendertest::ShowState(o->current, 16, 16, 0, 0);
    // A zero result counts as a failed registration; without this check a missing record could be
    // mistaken for a drawing fault.
    EXPECT_NE(RegisterObject(o, id), 0u);
    return o;
  }
};

TEST_F(Bands, ObjectsAndHooksInBandOrder) {
  // The priorities sit on both sides of each band edge (3|4, 7|8, 34|35, 74|75) and are registered
  // out of order, so the expected list also proves the sorting.
  for (int32_t p : {75, 3, 35, 4, 8, 34, 74, 7}) MovieLayer(p);
  InstallRecorders();
  g_Calls.clear();
  RedrawScreen(2);
  const std::vector<std::string> expected = {"reveal", "weather",      "emitter",       "slides",
                                             "cursor",  // after the animations
                                             "p3",     "weatherBack1", "field0",        "bars11",  // band 1
                                             "p4",     "p7",           "weatherFront1", "field1",  // band 2
                                             "p8",     "p34",          "text011",                  // band 3
                                             "p35",    "p74",          "text111",                  // band 4
                                             "p75",                                                // band 5
                                             "popups", "cursorLayers"};
  EXPECT_EQ(g_Calls, expected);
}

TEST_F(Bands, EmptyTableStillCallsEveryHookOnce) {
  InstallRecorders();
  g_Calls.clear();
  // The first argument says whether the frame advances, the second selects the old (0) or current
  // (1) scene, and the third is the map value passed on to the hooks.
  RenderFrame(0, 1, 1);
  const std::vector<std::string> expected = {"weatherBack1", "field0",  "bars11", "weatherFront1",
                                             "field1",       "text011", "text111"};
  EXPECT_EQ(g_Calls, expected);  // no updates and no overlays without advancing
}

TEST_F(Bands, CaptureFramesLeaveOutMarkedObjectsAndMapNothing) {
  MovieLayer(5);
  GraphicObject* excluded = MovieLayer(6);
  // The flag is set after registration, so it has to be read when the capture frame is drawn.
  excluded->defFlags |= kDefFlagNoCapture;
  FinishFrame();
  InstallRecorders();
  g_Calls.clear();
  RenderCaptureFrame(1);
  const std::vector<std::string> capture = {"weatherBack0",  "field0", "bars10",  "p5",
                                            "weatherFront0", "field1", "text010", "text110"};
  EXPECT_EQ(g_Calls, capture);
  g_Calls.clear();
  // An ordinary frame still draws the marked object; the flag only affects captures.
  RenderFrame(0, 1, 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p6"), 1);
}

TEST_F(Bands, BackupFrameShowsTheOldSceneUntilTheFrameEnd) {
  GraphicObject* old = MovieLayer(5, 9);
  // Drawing the scene saves it as the old frame, so the layer with priority 5 is in it before the
  // changes below.
  RedrawScreen(0);
  InstallRecorders();
  MovieLayer(6);      // new: not in the old frame yet
  DeleteObject(old);  // deleted: still in the old frame
  g_Calls.clear();
  // Selection 0 draws the old scene. A deleted object must therefore remain drawable until
  // FinishFrame, when the current scene takes the place of the old one.
  DrawAllObjects(0, 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p5"), 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p6"), 0);
  g_Calls.clear();
  DrawAllObjects(1, 1);  // the current frame is the new scene
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p5"), 0);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p6"), 1);
  FinishFrame();
  g_Calls.clear();
  DrawAllObjects(0, 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p5"), 0);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p6"), 1);
}

TEST_F(Bands, DeleteAllThenTransitionDrawsTheOldFrame) {
  MovieLayer(5, 500);
  RedrawScreen(0);
  // Deleting everything follows the same rule as deleting one object: the old frame keeps its
  // picture for a transition until the frame ends.
  DeleteAllObjects();
  InstallRecorders();
  g_Calls.clear();
  RenderFrame(0, 0, 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p5!"), 1);
  FinishFrame();
  g_Calls.clear();
  RenderFrame(0, 0, 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p5!"), 0);
}

TEST_F(Bands, HiddenObjectsAndPendingLoadsAreSkipped) {
  GraphicObject* hidden = MovieLayer(5);
  // Either value, 4 here or 1 below, keeps a registered object from being drawn; the third layer
  // keeps the bits ShowState gave it and is drawn.
  hidden->current.bits = 4;  // a definition with show 0
  GraphicObject* group = MovieLayer(6);
  group->current.bits = 1;  // its priority group switched off
  MovieLayer(7);
  InstallRecorders();
  g_Calls.clear();
  DrawAllObjects(1, 1);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p5"), 0);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p6"), 0);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "p7"), 1);
}

TEST_F(Bands, WavesMoveOnlyInFramesThatAdvance) {
  GraphicObject* o = MovieLayer(5);
  o->current.wave.active = 1;
  o->current.wave.speed = 10;
  o->current.wave.step = 0.5f;
  o->current.wave.amplitude = 4.0f;
  RenderFrame(0, 1, 1);
  EXPECT_EQ(o->current.wave.phase, 0.0f);
  RenderFrame(1, 1, 1);
  // One advancing frame adds speed * step / 33.3, here 10 * 0.5 / 33.3, about 0.15. The frame
  // before it did not advance and left the phase at 0.
  EXPECT_FLOAT_EQ(o->current.wave.phase, 10 * 0.5f / 33.3f);
}

TEST_F(Bands, ChildrenBeforeAndAfterTheirParent) {
  GraphicObject* parent = MovieLayer(5);
  // The child is not registered in the object table; it is reached through its parent alone.
  // Inherit flag 0x20 puts it before the parent, and without the flag it comes after.
  auto child = [&](int32_t tag, uint32_t inherit) {
    GraphicObject* c = AllocGraphicObject();
    c->drawMode = 0x20000000u;
    c->priority = tag;  // only names the child in the record
    c->inheritFlags = inherit;
    c->width = c->height = c->textureWidth = c->textureHeight = 16;
    rendertest::ShowState(c->current, 16, 16, 0, 0);
    AddChildObject(parent, c, inherit);
  };
  child(100, 0);
  child(101, 0x20);
  InstallRecorders();
  g_Calls.clear();
  DrawAllObjects(1, 1);
  std::vector<std::string> objects;
  for (const std::string& s : g_Calls) {
    // The name "popups" would pass this filter too; the test relies on DrawAllObjects not calling
    // that hook.
    if (s[0] == 'p') objects.push_back(s);
  }
  // Child 101 was added last and has a higher priority number than its parent, yet it is drawn
  // first, so the flag alone decides.
  EXPECT_EQ(objects, (std::vector<std::string>{"p101", "p5", "p100"}));
}

}  // namespace

namespace {

// Each step also notes whether the image worker runs: it stops after the
// emitter field goes and starts again before the screen tiles are made.
TEST_F(Bands, StartAndStopCallTheirSubsystemsInOrder) {
  RenderHooks& h = g_RenderHooks;
  h.initScreenTiles = [] { RecWithWorker("tiles"); };
  h.freeSpriteEmittersAndCameras = [] { RecWithWorker("freeEmitters"); };
  // The four arguments are summed, so "bars0" stands for a start with a total of zero.
  h.setUpFrameBars = [](int a, int b, int c, int d) { RecWithWorker("bars" + std::to_string(a + b + c + d)); };
  h.freeFrameBars = [](int which) { RecWithWorker("freeBars" + std::to_string(which)); };
  h.freeEmitterField = [] { RecWithWorker("freeField"); };
  h.freeTransitionResources = [] { RecWithWorker("freeTransition"); };
  h.shutdownTextSprites = [] { RecWithWorker("textSprites"); };
  GraphicObject* o = MovieLayer(5);
  // Taken before the restart, because afterwards the handle is the only thing that may still be
  // asked about the object; it must resolve to null.
  ObjectHandle handle = GetObjectHandle(o);
  g_Calls.clear();
  // The fixture has already started graphics, so the first four records come from stopping it and
  // the last three from the new start.
  ASSERT_EQ(InitGraphics(0, "test", 1), 1);  // a second start stops the first
  const std::vector<std::string> expected = {"freeBars0+worker", "freeField+worker",    "freeTransition", "textSprites",
                                             "tiles+worker",     "freeEmitters+worker", "bars0+worker"};
  EXPECT_EQ(g_Calls, expected);
  EXPECT_EQ(ResolveObjectHandle(handle), nullptr);
  EXPECT_EQ(g_ObjectCount, 0);
  EXPECT_EQ(g_GraphicsReady, 1);
}

TEST_F(Bands, DeviceLossChainStopsAtTheFirstFailedRestore) {
  // Static, so that the lambda without captures can read it and the test can switch the outcome
  // between two attempts.
  static bool glyphsOk = false;
  RenderHooks& h = g_RenderHooks;
  h.prepareMoviesForDeviceReset = [] { Rec("prepareMovies"); };
  h.releaseTransitionForDeviceReset = [] { Rec("releaseTransition"); };
  h.releaseGlyphAtlasTextures = [] { Rec("releaseGlyphs"); };
  h.restoreGlyphAtlasTextures = [] {
    Rec("restoreGlyphs");
    return glyphsOk;
  };
  h.restoreTransitionAfterDeviceReset = [] {
    Rec("restoreTransition");
    return true;
  };
  h.restoreMoviesAfterDeviceReset = [] {
    Rec("restoreMovies");
    return true;
  };
  g_Calls.clear();
  platform::gpu::SimulateDeviceLoss();
  // The failed glyph restore ends the chain, so transition and movie restores are not tried and
  // the result is 0. Restoring runs in the reverse order of releasing.
  EXPECT_EQ(HandleDeviceLost(1), 0);
  EXPECT_EQ(g_Calls,
            (std::vector<std::string>{"prepareMovies", "releaseTransition", "releaseGlyphs", "restoreGlyphs"}));
  glyphsOk = true;
  g_Calls.clear();
  // The retry starts again from the releases instead of resuming at the step that failed, so the
  // release hooks must tolerate being called twice in a row.
  EXPECT_EQ(HandleDeviceLost(1), 1);  // the failed restore is done again
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"prepareMovies", "releaseTransition", "releaseGlyphs", "restoreGlyphs",
                                               "restoreTransition", "restoreMovies"}));
  g_Calls.clear();
  EXPECT_EQ(HandleDeviceLost(0), 1);  // a working device asks nothing
  EXPECT_EQ(HandleDeviceLost(1), 1);  // and a forced reset only changes the presentation
  EXPECT_TRUE(g_Calls.empty());
}

TEST_F(Bands, SpiralCoversTheTileGridOnce) {
  ASSERT_EQ(g_SpiralTileCount, 260);
  ASSERT_NE(g_SpiralTable, nullptr);
  // The grid has 20 columns and 13 rows of 64-pixel tiles, 260 in all. The rows start at y = -56,
  // so they reach down to 776.
  std::vector<int> seen(20 * 13, 0);
  for (int i = 0; i < g_SpiralTileCount; ++i) {
    const SpiralTile t = g_SpiralTable[i];
    ASSERT_EQ(t.x % 64, 0) << i;
    // Adding 56 moves the first row to zero: y = -56 becomes row 0 and y = 8 becomes row 1.
    ASSERT_EQ((t.y + 56) % 64, 0) << i;
    const int col = t.x / 64, row = (t.y + 56) / 64;
    // Must come before the count below, as it keeps a bad tile from indexing outside the vector.
    ASSERT_TRUE(col >= 0 && col < 20 && row >= 0 && row < 13) << i;
    ++seen[row * 20 + col];
  }
  for (int n : seen) EXPECT_EQ(n, 1);
  EXPECT_EQ(g_SpiralTable[0].x, 0);
  EXPECT_EQ(g_SpiralTable[0].y, -56);
  // Entry 19 ends the top row at 19 * 64 = 1216.
  EXPECT_EQ(g_SpiralTable[19].x, 1216);
  EXPECT_EQ(g_SpiralTable[20].y, 8);  // then down the right edge
  EXPECT_EQ(g_SpiralTable[20].x, 1216);
}

}  // namespace
