#include "ui/ui_state.h"

#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/history_screen.h"
#include "ui/hit_region_owners.h"
#include "ui/hit_regions.h"
#include "ui/hover_areas.h"
#include "ui/key_routing.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"
#include "ui/scroll_bar.h"

// The controls go before the hit regions, which may still name them.
void ResetUiState() {
  InstallDefaultOwnerOps();
  DeleteMouseCursor();
  DeleteChoiceMenu();
  ResetChoiceStyle();
  FreeButtonGroups();
  FreeScrollBars();
  ResetPopupMenus();
  ResetKeyMapList();
  ResetHoverAreas();
  ResetHitRegions();
  ResetBacklogScreenLayout();
}
