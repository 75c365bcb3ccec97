#include "ui/ui_hooks.h"

#include "graphics/frame_reuse.h"
#include "graphics/render_hooks.h"
#include "ui/history_screen.h"
#include "ui/hit_region_owners.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"

namespace {

// The menus slide and the cursor counts its idle frames with every drawn
// frame; both draw as the frame's last overlays.
void RegisterUiRenderHooks() {
  RenderHooks& h = g_RenderHooks;
  h.stepAllMenuSlides = &StepAllMenuSlides;
  h.updateCursor = [] {
    if (g_MouseCursor != nullptr) g_MouseCursor->Update();
  };
  h.drawAllPopupMenus = &DrawAllPopupMenus;
  h.drawCursorLayers = [] {
    if (g_MouseCursor != nullptr) g_MouseCursor->DrawLayers();
  };
}

}  // namespace

void RegisterUiHooks() {
  RegisterUiRenderHooks();
  RegisterControlHooks();
  RegisterBacklogButtonHooks();
  RegisterBacklogScreenHooks();
  // A menu slides, the cursor glides or is dragged.
  AddMovesByItselfHook([] {
    return g_SlidingMenuCount != 0 ||
           (g_MouseCursor != nullptr && (g_MouseCursor->glideActive || g_MouseCursor->leftState != 0));
  });
}
