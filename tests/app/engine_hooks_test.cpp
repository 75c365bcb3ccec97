/*
 * Checks that the first start step fills the function-pointer tables through which engine folders
 * call each other, and that a reset neither empties nor fills them. One list of named probes,
 * kEntries, serves all the tests: each probe looks at a global pointer when called, so the same
 * list can be expected full or empty. The tables are process-wide, so the fixture saves them,
 * clears them before the test body and puts them back afterwards. A test therefore sees only what
 * its own calls registered.
 */
#include "app/engine_hooks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/app_state.h"
#include "app/engine_lifecycle.h"
#include "graphics/image_buffers.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"
#include "save/save_image.h"
#include "script/commands_history.h"
#include "script/commands_text_windows.h"
#include "sound/sound_requests.h"
#include "text/message_history.h"
#include "ui/button_group.h"
#include "ui/history_screen.h"

namespace {

// Every entry that a folder above fills, by the table it sits in. The anim
// hooks' sound entries and the motion queue's sound cue are left out: no
// folder fills them.
struct Entry {
  // Printed when a check fails, since the probe alone could not say which pointer was at fault.
  const char* name;
  // Reads the global at the time of the call, not when the list is built, so a probe follows the
  // clearing and filling done during a test.
  bool (*filled)();
};
// Builds the name from the macro arguments, so it cannot drift from the field tested:
// (g_RenderHooks, drawWeather) gives "g_RenderHooks.drawWeather". The lambda captures nothing,
// which lets it convert to the plain function pointer in Entry.
#define KESTO_ENTRY(table, field)                            \
  {                                                          \
#table "." #field, [] { return table.field != nullptr; } \
  }
// The tests check only what is listed here, so a hook without a row can stay empty unnoticed. The
// last two rows are written out by hand because those hooks are single global pointers, not fields
// of a table.
const Entry kEntries[] = {
    KESTO_ENTRY(g_RenderHooks, updateTextReveals),
    KESTO_ENTRY(g_RenderHooks, updateWeather),
    KESTO_ENTRY(g_RenderHooks, updateEmitterField),
    KESTO_ENTRY(g_RenderHooks, stepAllMenuSlides),
    KESTO_ENTRY(g_RenderHooks, updateCursor),
    KESTO_ENTRY(g_RenderHooks, drawWeather),
    KESTO_ENTRY(g_RenderHooks, drawEmitterField),
    KESTO_ENTRY(g_RenderHooks, drawFrameBars),
    KESTO_ENTRY(g_RenderHooks, drawTextSprites),
    KESTO_ENTRY(g_RenderHooks, drawAllPopupMenus),
    KESTO_ENTRY(g_RenderHooks, drawCursorLayers),
    KESTO_ENTRY(g_RenderHooks, movieFrameTexture),
    KESTO_ENTRY(g_RenderHooks, setMovieLoopMode),
    KESTO_ENTRY(g_RenderHooks, jumpMovieClip),
    KESTO_ENTRY(g_RenderHooks, initScreenTiles),
    KESTO_ENTRY(g_RenderHooks, freeTransitionResources),
    KESTO_ENTRY(g_RenderHooks, freeSpriteEmittersAndCameras),
    KESTO_ENTRY(g_RenderHooks, freeEmitterField),
    KESTO_ENTRY(g_RenderHooks, setUpFrameBars),
    KESTO_ENTRY(g_RenderHooks, freeFrameBars),
    KESTO_ENTRY(g_RenderHooks, shutdownTextSprites),
    KESTO_ENTRY(g_RenderHooks, freeDeletedTextSprites),
    KESTO_ENTRY(g_RenderHooks, endTransition),
    KESTO_ENTRY(g_RenderHooks, renderPlainFrame),
    KESTO_ENTRY(g_RenderHooks, prepareMoviesForDeviceReset),
    KESTO_ENTRY(g_RenderHooks, releaseTransitionForDeviceReset),
    KESTO_ENTRY(g_RenderHooks, releaseGlyphAtlasTextures),
    KESTO_ENTRY(g_RenderHooks, restoreGlyphAtlasTextures),
    KESTO_ENTRY(g_RenderHooks, restoreTransitionAfterDeviceReset),
    KESTO_ENTRY(g_RenderHooks, restoreMoviesAfterDeviceReset),
    KESTO_ENTRY(g_MotionHooks, getTextWindowAlpha),
    KESTO_ENTRY(g_MotionHooks, addTextWindowAlpha),
    KESTO_ENTRY(g_MotionHooks, addCameraPosition),
    KESTO_ENTRY(g_MotionHooks, addCameraRotation),
    KESTO_ENTRY(g_MotionHooks, addCameraIntensity),
    KESTO_ENTRY(g_ObjectOwnedHooks, destroyMovie),
    KESTO_ENTRY(g_ObjectOwnedHooks, destroyAnim),
    KESTO_ENTRY(g_ObjectOwnedHooks, saveExtraStates),
    KESTO_ENTRY(g_ObjectOwnedHooks, openMovie),
    KESTO_ENTRY(g_ObjectRefHandlers, stopMotions),
    KESTO_ENTRY(g_ObjectRefHandlers, retargetMotions),
    KESTO_ENTRY(g_ObjectRefHandlers, removeButton),
    KESTO_ENTRY(g_ObjectRefHandlers, retargetButton),
    KESTO_ENTRY(g_AnimHooks, notifyControl),
    KESTO_ENTRY(g_AnimHooks, playSoundEffectFile),
    KESTO_ENTRY(g_AnimHooks, playVoice),
    KESTO_ENTRY(g_AnimHooks, playBgmFile),
    KESTO_ENTRY(g_MotionHooks, playSoundEffect),
    KESTO_ENTRY(g_ImageBufferHooks, thumbnailFileName),
    KESTO_ENTRY(g_ImageBufferHooks, thumbnailSize),
    KESTO_ENTRY(g_BacklogHooks, measureEntry),
    KESTO_ENTRY(g_BacklogHooks, selectedEntry),
    KESTO_ENTRY(g_BacklogHooks, buildSaveImage),
    KESTO_ENTRY(g_BacklogHooks, copySaveImage),
    KESTO_ENTRY(g_BacklogButtonHooks, add),
    KESTO_ENTRY(g_BacklogButtonHooks, remove),
    KESTO_ENTRY(g_BacklogButtonHooks, moveBy),
    KESTO_ENTRY(g_BacklogButtonHooks, setLabel),
    KESTO_ENTRY(g_BacklogButtonHooks, refresh),
    KESTO_ENTRY(g_ButtonModeHooks, controlSkipMode),
    KESTO_ENTRY(g_ButtonModeHooks, controlAutoMode),
    KESTO_ENTRY(g_SaveImageHooks, tearDownScript),
    KESTO_ENTRY(g_HistoryJumpHooks, checkSaveImage),
    KESTO_ENTRY(g_HistoryJumpHooks, restoreSaveImage),
    {"g_SetMoviesMutedHook", [] { return g_SetMoviesMutedHook != nullptr; }},
    {"g_NameDialogHook", [] { return g_NameDialogHook != nullptr; }},
};
#undef KESTO_ENTRY

// The tables as a process has them before anything registers, and back to
// what the test found afterwards.
class EngineHooks : public ::testing::Test {
 protected:
  // Save must come before Clear. The other way round it would store empty tables, and Restore
  // would leave later tests in the same process without hooks.
  void SetUp() override {
    Save();
    Clear();
  }
  void TearDown() override { Restore(); }

  // Assigning {} resets a whole table, including fields that have no row in kEntries. A new table
  // has to be added here and in Save and Restore, or its hooks leak from one test into the next.
  static void Clear() {
    g_RenderHooks = {};
    g_MotionHooks = {};
    g_ObjectOwnedHooks = {};
    g_ObjectRefHandlers = {};
    g_AnimHooks = {};
    g_ImageBufferHooks = {};
    g_BacklogHooks = {};
    g_BacklogButtonHooks = {};
    g_ButtonModeHooks = {};
    g_SaveImageHooks = {};
    g_HistoryJumpHooks = {};
    g_SetMoviesMutedHook = nullptr;
    g_NameDialogHook = nullptr;
  }
  // EXPECT rather than ASSERT lets the loop go on after a failure, so one run names every empty
  // entry.
  static void ExpectEveryEntryFilled() {
    for (const Entry& e : kEntries) EXPECT_TRUE(e.filled()) << e.name;
  }

 private:
  // Copies whole tables by value, so the later Clear does not touch the saved pointers.
  void Save() {
    render_ = g_RenderHooks;
    motion_ = g_MotionHooks;
    owned_ = g_ObjectOwnedHooks;
    refs_ = g_ObjectRefHandlers;
    anim_ = g_AnimHooks;
    buffers_ = g_ImageBufferHooks;
    backlog_ = g_BacklogHooks;
    buttons_ = g_BacklogButtonHooks;
    modes_ = g_ButtonModeHooks;
    save_ = g_SaveImageHooks;
    jump_ = g_HistoryJumpHooks;
    muted_ = g_SetMoviesMutedHook;
    dialog_ = g_NameDialogHook;
  }
  // Has to cover the same thirteen globals as Clear, eleven tables and two single pointers; one
  // left out would stay as the test left it.
  void Restore() {
    g_RenderHooks = render_;
    g_MotionHooks = motion_;
    g_ObjectOwnedHooks = owned_;
    g_ObjectRefHandlers = refs_;
    g_AnimHooks = anim_;
    g_ImageBufferHooks = buffers_;
    g_BacklogHooks = backlog_;
    g_BacklogButtonHooks = buttons_;
    g_ButtonModeHooks = modes_;
    g_SaveImageHooks = save_;
    g_HistoryJumpHooks = jump_;
    g_SetMoviesMutedHook = muted_;
    g_NameDialogHook = dialog_;
  }

  RenderHooks render_{};
  MotionHooks motion_{};
  ObjectOwnedHooks owned_{};
  ObjectRefHandlers refs_{};
  AnimHooks anim_{};
  ImageBufferHooks buffers_{};
  BacklogHooks backlog_{};
  BacklogButtonHooks buttons_{};
  ButtonModeHooks modes_{};
  SaveImageHooks save_{};
  HistoryJumpHooks jump_{};
  // The two single hooks have no struct type to copy, so their signatures are spelled out and must
  // match the globals.
  void (*muted_)(int) = nullptr;
  int (*dialog_)(int32_t) = nullptr;
};

// The start's first step fills every table before the graphics start, which
// already call the transitions' hooks.
TEST_F(EngineHooks, TheFirstStartStepFillsEveryTable) {
  // The names are asserted first because the step is then run by its index: with another step in
  // slot 0, the call below would start something else.
  ASSERT_STREQ(g_EngineInitSteps[0].name, "RegisterEngineHooks");
  ASSERT_STREQ(g_EngineInitSteps[1].name, "InitGraphics");
  // No window exists here, so the handle is 0; a step reports success with 1.
  ASSERT_EQ(g_EngineInitSteps[0].run(0), 1);
  ExpectEveryEntryFilled();
}

// A new game or a load resets every folder; the wiring stays as the start left it.
TEST_F(EngineHooks, AResetKeepsEveryEntry) {
  // SetUp left the tables empty, so whatever is filled after the reset came from this call and
  // survived the reset.
  RegisterEngineHooks();
  ResetEngineState();
  ExpectEveryEntryFilled();
}

// Resets fill nothing: what a reset leaves empty stays empty.
TEST_F(EngineHooks, AResetFillsNoTable) {
  // Nothing is registered first, so the reset also has to get through with all of these hooks
  // null.
  ResetEngineState();
  // The same probes with the opposite expectation: a reset that registered a hook on the side
  // would be named here.
  for (const Entry& e : kEntries) EXPECT_FALSE(e.filled()) << e.name;
}

}  // namespace
