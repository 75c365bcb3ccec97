#include "ui/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/object_properties.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"
#include "ui/hit_regions.h"
#include "ui/key_routing.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"

namespace {

// --- without pictures -----------------------------------------------------

class PopupMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUiState();
    RegisterUiHooks();
  }
  void TearDown() override { ResetUiState(); }
  // A shown menu of one plain entry (no layer), in the given placement mode.
  static CPopupMenu* OpenPlain(int32_t id, int32_t mode) {
    CPopupMenu* m = CreatePopupMenu(id);
    m->mode = mode;
    EXPECT_TRUE(m->SetItemAction(0, kPopupPlain, 3, 0x40, 0, 'P'));
    m->Open(0, nullptr);
    return m;
  }
};

TEST_F(PopupMenus, MenusAreFoundByIdAndDeletedOneOrAll) {
  CPopupMenu* a = CreatePopupMenu(4);
  CPopupMenu* b = CreatePopupMenu(9);
  EXPECT_EQ(FindPopupMenu(9), b);
  EXPECT_EQ(FindPopupMenu(5), nullptr);
  EXPECT_EQ(g_PopupMenus, a);
  DeletePopupMenu(4);
  EXPECT_EQ(g_PopupMenus, b);
  EXPECT_EQ(b->prev, nullptr);
  DeletePopupMenu(77);
  CreatePopupMenu(1);
  DeleteAllPopupMenus();
  EXPECT_EQ(g_PopupMenus, nullptr);
}

TEST_F(PopupMenus, ItemIndexesOutsideTheTableAreRefused) {
  CPopupMenu* m = CreatePopupMenu(1);
  for (int32_t index : {-2, -1, 256, 300}) {
    EXPECT_FALSE(m->SetItemAction(index, kPopupPlain, 3, 1, 0, 0)) << index;
    EXPECT_EQ(m->AddItem(index == -1 ? -7 : index, "x", 0, 0, 10, 10), -1) << index;
  }
  // Without a layer only a plain entry is taken.
  EXPECT_FALSE(m->SetItemAction(3, kPopupCommand, 3, 1, 0, 0));
  EXPECT_TRUE(m->SetItemAction(255, kPopupPlain, 3, 1, 0, 0));
  EXPECT_EQ(m->items[255].enabled, 1);
  EXPECT_EQ(m->hasItems, 1);
}

TEST_F(PopupMenus, AClickOutsideClosesAnOpenMenu) {
  struct Case {
    int32_t mode;
    int decided;  // DecideFocused's code
    bool stillShown;
  } const cases[] = {{kPopupPlaceSubMenu, kDecidePopupClick, false},
                     {kPopupPlaceInPlace, kDecideNone, false},
                     {kPopupPlaceEdge, kDecideNone, true}};
  for (const Case& c : cases) {
    ResetUiState();
    CPopupMenu* m = OpenPlain(1, c.mode);
    FocusDecision info;
    EXPECT_EQ(DecideFocused(&info), c.decided) << c.mode;
    EXPECT_EQ(m->shown != 0, c.stillShown) << c.mode;
    EXPECT_EQ(g_HitRegions != nullptr, c.stillShown) << c.mode;
  }
}

TEST_F(PopupMenus, SuspendedMenusTakeNoKeysUntilResumed) {
  CPopupMenu* m = OpenPlain(1, kPopupPlaceEdge);
  m->Suspend(1);
  EXPECT_EQ(DispatchKeyToControls('P', 0), -1);
  EXPECT_EQ(g_HitRegions, nullptr);
  m->Suspend(0);
  EXPECT_EQ(DispatchKeyToControls('P', 0), 0x40);
  EXPECT_EQ(m->shown, 1);  // an edge menu stays open after a decision
  m->Close();
  m->Suspend(1);
  m->Suspend(0);  // a closed menu gets no regions back
  EXPECT_EQ(g_HitRegions, nullptr);
  EXPECT_EQ(DispatchKeyToControls('P', 0), -1);
}

// --- with pictures on the device ------------------------------------------

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kMenuBlue = 0xFF2040A0u;
constexpr uint32_t kItemGrey = 0xFF808080u;
constexpr uint32_t kSubGreen = 0xFF30A030u;
constexpr uint32_t kItemRed = 0xFFC04040u;

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = gltest::Channel(a, shift) - gltest::Channel(b, shift);
    if (d > 6 || d < -6) return false;
  }
  return true;
}

class PopupScene : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    ResetUiState();
    RegisterUiHooks();
    WriteImage("mbg.epa", 200, 100, kMenuBlue);
    WriteImage("item.epa", 180, 30, kItemGrey);
    WriteImage("sbg.epa", 150, 60, kSubGreen);
    WriteImage("red.epa", 130, 20, kItemRed);
    WriteDef("mbg", "src = mbg.epa\r\nxpos = 100\r\nypos = 100\r\n");
    WriteDef("i_top", "src = item.epa\r\nxpos = 10\r\nypos = 10\r\n");
    WriteDef("i_low", "src = item.epa\r\nxpos = 10\r\nypos = 50\r\n");
    WriteDef("sbg", "src = sbg.epa\r\n");
    WriteDef("j_a", "src = red.epa\r\nxpos = 10\r\nypos = 10\r\n");
    WriteDef("edge", "src = mbg.epa\r\n");
    WriteDef("edge_item", "src = red.epa\r\nxpos = 20\r\nypos = 40\r\n");
  }
  void TearDown() override {
    // The menus' layers go while the device still exists.
    ResetUiState();
    LayerSceneTest::TearDown();
  }
  static uint32_t Frame(int x, int y) {
    RedrawScreen(0);
    return gltest::ReadPixel(x, y);
  }
  static uint32_t At(int x, int y) { return gltest::ReadPixel(x, y); }
  static int32_t LayerY(const GraphicObject* o) {
    int32_t x = 0, y = 0;
    GetObjectPositionInt(o, &x, &y);
    return y;
  }
  static int32_t LayerX(const GraphicObject* o) {
    int32_t x = 0, y = 0;
    GetObjectPositionInt(o, &x, &y);
    return x;
  }

  // A pop-up at (100, 100): a command (hot key S) and an opener of menu 2
  // (hot key M), which opens on the item's right with one command (hot key A).
  void BuildMainAndSubMenu() {
    main_ = CreatePopupMenu(1);
    ASSERT_TRUE(main_->SetBackground("mbg", kPopupPlaceInPlace, 0, 0, 0));
    ASSERT_EQ(main_->AddItem(-1, "i_top", 10, 10, 180, 30), 0);
    ASSERT_TRUE(main_->SetItemAction(0, kPopupCommand, 3, 0x40, 0, 'S'));
    ASSERT_EQ(main_->AddItem(-1, "i_low", 10, 50, 180, 30), 1);
    ASSERT_TRUE(main_->SetItemAction(1, kPopupSubMenu, 3, 2, 0, 'M'));
    sub_ = CreatePopupMenu(2);
    ASSERT_TRUE(sub_->SetBackground("sbg", kPopupPlaceSubMenu, kEdgeRight, 0, 0));
    ASSERT_EQ(sub_->AddItem(0, "j_a", 10, 10, 130, 20), 0);
    ASSERT_TRUE(sub_->SetItemAction(0, kPopupCommand, 3, 0x80, 0, 'A'));
  }
  CPopupMenu* main_ = nullptr;
  CPopupMenu* sub_ = nullptr;
};

TEST_F(PopupScene, APopupWalkedByKeysIntoItsSubMenuChoosesAnItemAndCloses) {
  for (bool byEnter : {false, true}) {
    ResetUiState();
    ASSERT_NO_FATAL_FAILURE(BuildMainAndSubMenu());
    EXPECT_TRUE(Near(Frame(150, 120), kBlack));  // built, not open
    main_->Open(0, nullptr);
    EXPECT_TRUE(Near(Frame(105, 105), kMenuBlue));
    EXPECT_TRUE(Near(At(150, 120), kItemGrey));
    EXPECT_TRUE(Near(At(150, 165), kItemGrey));
    EXPECT_TRUE(Near(At(350, 170), kBlack));  // the sub-menu is closed

    // M opens the sub-menu beside its item; the menu took the key.
    EXPECT_EQ(DispatchKeyToControls('M', 0), -2);
    EXPECT_EQ(sub_->shown, 1);
    EXPECT_EQ(sub_->opener, main_);
    EXPECT_EQ(LayerX(sub_->background), 290);
    EXPECT_EQ(LayerY(sub_->background), 150);
    EXPECT_TRUE(Near(Frame(295, 155), kSubGreen));
    EXPECT_TRUE(Near(At(350, 170), kItemRed));
    EXPECT_TRUE(testing_support::ScreenMatches("tests/ui/screen_digests.txt", "the sub-menu beside its item"));

    int32_t answer = 0;
    if (byEnter) {
      // The pointer over the sub-menu's item, then Enter.
      DispatchMouseMove(350, 170, 0);
      EXPECT_EQ(sub_->hover, 0);
      answer = ActivateSelectedControl();
    } else {
      answer = DispatchKeyToControls('A', 0);
    }
    EXPECT_EQ(answer, 0x80) << (byEnter ? "Enter" : "hot key");
    // The whole chain closed from its top menu.
    EXPECT_EQ(main_->shown, 0);
    EXPECT_EQ(sub_->shown, 0);
    EXPECT_EQ(g_KeyMapList, nullptr);
    EXPECT_EQ(g_HitRegions, nullptr);
    EXPECT_TRUE(Near(Frame(105, 105), kBlack));
    EXPECT_TRUE(Near(At(350, 170), kBlack));
  }
}

// A menu deleted while a chain is open leaves the chain's links alone: the
// sub-menu's choice still closes the menu that opened it.
TEST_F(PopupScene, DeletingAnotherMenuKeepsAnOpenChainLinked) {
  ASSERT_NO_FATAL_FAILURE(BuildMainAndSubMenu());
  main_->Open(0, nullptr);
  EXPECT_EQ(DispatchKeyToControls('M', 0), -2);
  ASSERT_EQ(sub_->shown, 1);
  CreatePopupMenu(9);
  DeletePopupMenu(9);
  EXPECT_EQ(sub_->opener, main_);
  EXPECT_EQ(DispatchKeyToControls('A', 0), 0x80);
  EXPECT_EQ(sub_->shown, 0);
  EXPECT_EQ(main_->shown, 0);
  EXPECT_TRUE(Near(Frame(105, 105), kBlack));
}

TEST_F(PopupScene, ThePointerMovingToAnotherItemClosesTheOpenSubMenu) {
  ASSERT_NO_FATAL_FAILURE(BuildMainAndSubMenu());
  main_->Open(0, nullptr);
  DispatchMouseMove(150, 165, 0);
  EXPECT_EQ(main_->hover, 1);
  FocusDecision info;
  EXPECT_EQ(DecideFocused(&info), kDecidePopupClick);  // the opener decided: the menu took the click
  EXPECT_EQ(sub_->shown, 1);
  EXPECT_EQ(g_ActivePopupMenu, main_);
  DispatchMouseMove(150, 120, 0);
  EXPECT_EQ(main_->hover, 0);
  EXPECT_EQ(sub_->shown, 0);
  // A press outside every item closes the active menu's chain.
  DispatchMouseMove(900, 600, 0);
  CloseIdleActiveMenu();
  EXPECT_EQ(main_->shown, 0);
  EXPECT_EQ(g_ActivePopupMenu, nullptr);
}

TEST_F(PopupScene, AnEdgeMenuSlidesInOverFiveFramesAndBackAtOnce) {
  struct Case {
    int32_t edge;
    int32_t triggerLine, slideBackLine;
    int32_t hidden;                  // the moving coordinate before the slide
    std::vector<int32_t> positions;  // of the moving coordinate, one per frame
    int32_t bx, by;                  // the menu slid in
    int32_t nearX, nearY;            // just short of the trigger line
    int32_t touchX, touchY;          // over the edge's trigger
    int32_t backX, backY;            // past the slide-back line
  } const cases[] = {
      {kEdgeTop, 8, 200, -100, {-79, -58, -37, -16, 0}, 0, 0, 640, 8, 640, 3, 640, 400},
      {kEdgeBottom, 712, 500, 720, {699, 678, 657, 636, 620}, 0, 620, 640, 711, 640, 716, 640, 300},
      {kEdgeLeft, 8, 400, -200, {-159, -118, -77, -36, 0}, 0, 0, 8, 300, 3, 300, 800, 300},
      {kEdgeRight, 1272, 900, 1280, {1239, 1198, 1157, 1116, 1080}, 1080, 0, 1271, 300, 1276, 300, 800, 300},
  };
  for (const Case& c : cases) {
    ResetUiState();
    CPopupMenu* m = CreatePopupMenu(5);
    ASSERT_TRUE(m->SetBackground("edge", kPopupPlaceEdge, kEdgeAutoHide | c.edge, c.triggerLine, c.slideBackLine));
    ASSERT_EQ(m->AddItem(0, "edge_item", 20, 40, 130, 20), 0);
    ASSERT_TRUE(m->SetItemAction(0, kPopupCommand, 3, 0x40, 0, 0));
    // A menu whose number is the command's value is no sub-menu of it:
    // the slide leaves it where it is.
    CPopupMenu* other = CreatePopupMenu(0x40);
    ASSERT_TRUE(other->SetBackground("edge", kPopupPlaceInPlace, 0, 0, 0));
    const int32_t otherX = LayerX(other->background), otherY = LayerY(other->background);
    m->Open(1, nullptr);
    SetAllMenusAutoHide(1);
    const bool across = c.edge == kEdgeTop || c.edge == kEdgeBottom;
    auto moving = [&] { return across ? LayerY(m->background) : LayerX(m->background); };
    EXPECT_EQ(moving(), c.hidden) << c.edge;
    DispatchMouseMove(c.nearX, c.nearY, 0);
    EXPECT_EQ(g_SlidingMenuCount, 0) << c.edge << ": not yet at the edge";
    DispatchMouseMove(c.touchX, c.touchY, 0);  // touches the edge
    EXPECT_EQ(g_SlidingMenuCount, 1) << c.edge;
    std::vector<int32_t> seen;
    for (size_t f = 0; f < c.positions.size(); ++f) {
      RedrawScreen(0);
      seen.push_back(moving());
    }
    EXPECT_EQ(seen, c.positions) << c.edge;
    EXPECT_EQ(LayerX(other->background), otherX) << c.edge;
    EXPECT_EQ(LayerY(other->background), otherY) << c.edge;
    EXPECT_EQ(g_SlidingMenuCount, 0);
    EXPECT_EQ(m->slidOut, 1);
    EXPECT_EQ(LayerX(m->background), c.bx) << c.edge;
    EXPECT_EQ(LayerY(m->background), c.by) << c.edge;
    // Slid in: the menu and its item are on the screen and the item is hit.
    EXPECT_TRUE(Near(Frame(c.bx + 5, c.by + 5), kMenuBlue)) << c.edge;
    EXPECT_TRUE(Near(At(c.bx + 30, c.by + 45), kItemRed)) << c.edge;
    DispatchMouseMove(c.bx + 30, c.by + 45, 0);
    EXPECT_EQ(m->hover, 0) << c.edge;
    // Past the slide-back line it goes back at once.
    DispatchMouseMove(c.backX, c.backY, 0);
    EXPECT_EQ(m->slidOut, 0) << c.edge;
    EXPECT_EQ(moving(), c.hidden) << c.edge;
    EXPECT_TRUE(Near(Frame(c.bx + 5, c.by + 5), kBlack)) << c.edge;
    // Put back, its regions made anew (an item enabled again): the edge
    // still brings it in, and its item's place is not hit.
    m->SetItemEnabled(0, 1);
    DispatchMouseMove(c.bx + 30, c.by + 45, 0);
    EXPECT_EQ(m->hover, -1) << c.edge;
    DispatchMouseMove(c.touchX, c.touchY, 0);
    EXPECT_EQ(g_SlidingMenuCount, 1) << c.edge;
  }
}

// While a menu slides its items are on their way: Enter decides no item
// hovered before, until the slide has ended.
TEST_F(PopupScene, ASlidingMenuAnswersNoHover) {
  CPopupMenu* m = CreatePopupMenu(5);
  ASSERT_TRUE(m->SetBackground("edge", kPopupPlaceEdge, kEdgeAutoHide | kEdgeTop, 8, 200));
  ASSERT_EQ(m->AddItem(0, "edge_item", 20, 40, 130, 20), 0);
  ASSERT_TRUE(m->SetItemAction(0, kPopupCommand, 3, 0x40, 0, 0));
  m->Open(1, nullptr);
  SetAllMenusAutoHide(1);
  m->SetHover(0);
  DispatchMouseMove(640, 3, 0);  // touches the edge
  ASSERT_EQ(g_SlidingMenuCount, 1);
  EXPECT_EQ(m->HasHover(), 0);
  EXPECT_EQ(ActivateSelectedControl(), -1) << "Enter decides nothing mid-slide";
  for (int f = 0; f < 5; ++f) RedrawScreen(0);
  ASSERT_EQ(g_SlidingMenuCount, 0);
  DispatchMouseMove(30, 45, 0);
  EXPECT_EQ(m->HasHover(), 1);
  EXPECT_EQ(ActivateSelectedControl(), 0x40);
}

TEST_F(PopupScene, TogglesOfARadioMenuSwitchEachOtherOff) {
  // The top edge's word doubles as the radio flag.
  CPopupMenu* m = CreatePopupMenu(3);
  ASSERT_TRUE(m->SetBackground("edge", kPopupPlaceEdge, kEdgeTop, 0, 0));
  ASSERT_EQ(m->AddItem(0, "edge_item", 20, 40, 130, 20), 0);
  ASSERT_EQ(m->AddItem(1, "edge_item", 20, 70, 130, 20), 1);
  ASSERT_TRUE(m->SetItemAction(0, kPopupToggle, 3, 0x100, 0x104, 'W'));
  ASSERT_TRUE(m->SetItemAction(1, kPopupToggle, 3, 0x200, 0x204, 'F'));
  m->Open(0, nullptr);
  EXPECT_EQ(DispatchKeyToControls('W', 0), 0x100);
  EXPECT_EQ(m->items[0].toggleOn, 1);
  EXPECT_EQ(DispatchKeyToControls('F', 0), 0x200);
  EXPECT_EQ(m->items[0].toggleOn, 0);
  EXPECT_EQ(m->items[1].toggleOn, 1);
  EXPECT_EQ(DispatchKeyToControls('F', 0), 0x204);  // switched off again
  EXPECT_EQ(m->items[1].toggleOn, 0);
  EXPECT_EQ(m->shown, 1);
}

// An item added to an open menu waits for the menu's next opening, as its
// mask and state are only read then.
TEST_F(PopupScene, AnItemAddedToAnOpenMenuShowsFromItsNextOpening) {
  ASSERT_NO_FATAL_FAILURE(BuildMainAndSubMenu());
  main_->Open(0, nullptr);
  ASSERT_TRUE(Near(Frame(150, 120), kItemGrey));
  ASSERT_EQ(main_->AddItem(-1, "j_a", 10, 10, 130, 20), 2);
  ASSERT_TRUE(main_->SetItemAction(2, kPopupCommand, 3, 0x44, 0, 'N'));
  EXPECT_TRUE(Near(Frame(150, 120), kItemGrey));
  main_->Close();
  main_->Open(0, nullptr);
  EXPECT_TRUE(Near(Frame(150, 120), kItemRed));
  EXPECT_EQ(DispatchKeyToControls('N', 0), 0x44);
}

TEST_F(PopupScene, AMenuHoldsAtMost256Items) {
  CPopupMenu* m = CreatePopupMenu(1);
  for (int i = 0; i < kPopupItems; ++i) ASSERT_EQ(m->AddItem(-1, "edge_item", 0, 0, 4, 4), i);
  EXPECT_EQ(m->AddItem(-1, "edge_item", 0, 0, 4, 4), -1);
  EXPECT_EQ(m->AddItem(7, "no_such_picture", 0, 0, 4, 4), -1);
  EXPECT_NE(m->items[7].layer, nullptr);  // a failed replacement keeps the item
}

TEST_F(PopupScene, TwoMenusThatOpenEachOtherDoNotLoop) {
  ASSERT_NO_FATAL_FAILURE(BuildMainAndSubMenu());
  ASSERT_EQ(sub_->AddItem(1, "j_a", 10, 35, 130, 20), 1);
  ASSERT_TRUE(sub_->SetItemAction(1, kPopupSubMenu, 3, 1, 0, 'B'));  // back to the first
  main_->Open(0, nullptr);
  EXPECT_EQ(DispatchKeyToControls('M', 0), -2);
  EXPECT_EQ(DispatchKeyToControls('B', 0), -2);
  main_->MoveBy(5, 5);
  EXPECT_EQ(LayerX(main_->background), 105);
  EXPECT_EQ(main_->FindRoot(), main_);
  main_->Close();
  EXPECT_EQ(sub_->shown, 0);
}

}  // namespace
