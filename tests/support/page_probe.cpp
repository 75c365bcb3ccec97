/*
 * Puts the globals that the end of a message page touches into a known starting state through the
 * engine's own calls, then answers each question by reading those globals back.
 */
#include "support/page_probe.h"

#include "graphics/frame_renderer.h"
#include "graphics/graphic_object.h"
#include "graphics/graphics_state.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/presentation_state.h"
#include "system_data/settings.h"
#include "text/message_history.h"
#include "vm/interpreter.h"

namespace testing_support {

PageProbe::PageProbe() {
  ResetGraphicsState();
  g_GraphicsReady = 1;
  GraphicObject* mark = AllocGraphicObject();
  mark->priority = kClickMarkPriority;
  mark->width = mark->height = 16;
  RegisterObject(mark, 0);
  InitBacklog();
  // InitBacklog has to come first, because g_BacklogList is dereferenced here without a null
  // check.
  g_BacklogList->TakeEntry()->state = kBacklogFilled;
  SetAutoAdvanceUnit(1);
  SetAutoAdvanceWait(1, 0, 40);
}

PageProbe::~PageProbe() {
  SetAutoAdvanceWait(0, 0, 0);
  ShutdownBacklog();
  ResetGraphicsState();
  g_GraphicsReady = 0;
}

bool PageProbe::MarkUp() const { return FindObjectAtPriority(kClickMarkPriority, nullptr) != nullptr; }

bool PageProbe::EntryComplete() const {
  const BacklogEntry* e = g_BacklogList != nullptr ? g_BacklogList->Newest() : nullptr;
  return e != nullptr && e->state == kBacklogComplete;
}

bool PageProbe::AutoWaitStartedOver() const {
  // Recomputing the wait from what it counts gives 0 ms once it started over.
  const int32_t saved = g_AutoWaitMs;
  SetAutoAdvanceWait(4, 0, 0);
  const bool over = g_AutoWaitMs == 0;
  // The recomputation overwrites g_AutoWaitMs, so the old value goes back and asking the question
  // leaves that figure as it was.
  g_AutoWaitMs = saved;
  return over;
}

}  // namespace testing_support
