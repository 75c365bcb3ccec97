/*
 * Checks how pointer moves, clicks and drags find their way through the global list of hit regions
 * to the controls that own them. A region stores its owner as a plain number plus a kind, and the
 * kind selects a table of callbacks; fake owners plug into these tables and log each call, so
 * tests can compare the order across owners. Hover areas take another path: their trigger swaps
 * the region and returns a label, which ends up in the input event queue. Regions, callback
 * tables, queue and log are shared state, set up afresh before each test.
 */
#include "ui/hit_regions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control of any kind that logs what the dispatch tells it.
struct FakeOwner {
  std::string name;
  // -1 stands for no hovered entry; any other value makes hasHover report focus.
  int32_t hover = -1;
  int32_t decideResult = -1;
  int32_t outsideAnswer = -1;  // what a click outside answers
  int32_t label = 0;
  // Reported as the decision's group and as the value of a scroll event.
  int32_t number = 0;
  // What dragTo and jumpTo return: 1 says the thumb moved, 0 that it stayed.
  int moved = 0;
};

// One log serves all owners, so a test sees the order of calls between them and not just within
// one.
std::vector<std::string> g_Log;

// The cast holds only for kinds that SetUp gives FakeOps; the two hover area kinds carry a
// FakeArea instead.
FakeOwner* Fake(uintptr_t owner) { return reinterpret_cast<FakeOwner*>(owner); }

HitRegionOwnerOps FakeOps() {
  HitRegionOwnerOps ops;
  ops.hasHover = [](uintptr_t o) { return Fake(o)->hover != -1 ? 1 : 0; };
  ops.setHover = [](uintptr_t o, int32_t index) {
    FakeOwner* f = Fake(o);
    // -2 keeps the present entry, or takes entry 0 if there is none: from -1 it becomes 0, from 5
    // it stays 5 and the next line returns without a log entry.
    if (index == -2) index = f->hover == -1 ? 0 : f->hover;
    if (index == f->hover) return;
    f->hover = index;
    g_Log.push_back(f->name + (index == -1 ? " drop" : " hover " + std::to_string(index)));
  };
  // Leaving is logged but does not clear the hover; that takes a separate setHover with -1. So a
  // pointer that moves off an owner shows as two entries, "leave" and then "drop".
  ops.leave = [](uintptr_t o) { g_Log.push_back(Fake(o)->name + " leave"); };
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    info->group = Fake(o)->number;
    info->entry = Fake(o)->hover;
    info->result = Fake(o)->decideResult;
    info->value = 0;
    return kDecideButton;
  };
  ops.clickOutside = [](uintptr_t o) {
    g_Log.push_back(Fake(o)->name + " outside");
    // The answer is read before it is reset, so it is given once and a second question gets -1.
    int32_t answer = Fake(o)->outsideAnswer;
    Fake(o)->outsideAnswer = -1;  // a closed menu answers nothing more
    return answer;
  };
  ops.beginDrag = [](uintptr_t o, int32_t, int32_t) { g_Log.push_back(Fake(o)->name + " begin drag"); };
  ops.dragTo = [](uintptr_t o, int32_t, int32_t) { return Fake(o)->moved; };
  ops.endDrag = [](uintptr_t o) { g_Log.push_back(Fake(o)->name + " end drag"); };
  ops.jumpTo = [](uintptr_t o, int32_t, int32_t) { return Fake(o)->moved; };
  ops.number = [](uintptr_t o) { return Fake(o)->number; };
  ops.focusEntry = [](uintptr_t o) { return Fake(o)->hover; };
  return ops;
}

// A hover area as its owner builds it: one trigger region at a time, swapped
// by each trigger.
struct FakeArea {
  Rect rect;
  int32_t enterLabel;
  int32_t leaveLabel;
  int32_t level = 0;
};

// Replaces the area's trigger region: armed (a rectangle list hit inside) or
// entered (hit outside its rectangle).
void SwapAreaRegion(FakeArea* area, bool entered) {
  // Priority -1 removes the owner's regions of every priority. It also drops the owner's queued
  // events, so the swap has to come before the new label is queued; the triggers keep to this by
  // returning the label after the swap.
  RemoveOwnerRegions(OwnerOf(area), -1);
  HitRegion* r = CreateHitRegion(entered ? 18 : 17, area->level);
  r->SetOwner(entered ? kOwnerHoverEntered : kOwnerHoverArmed, OwnerOf(area));
  // An armed area waits for a hit inside its rectangle and an entered one for a hit outside it.
  // With one region at a time each crossing fires once, and moves that cross no edge stay silent.
  r->SetType(entered ? kRegionOutside : kRegionRectList, nullptr);
  r->SetRect(area->rect, 0);
}

void ArmArea(FakeArea* area) { SwapAreaRegion(area, false); }
void EnterArea(FakeArea* area) { SwapAreaRegion(area, true); }

class HitRegions : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHitRegions();
    g_Log.clear();
    // These five kinds share one table, so the tests tell owners apart by the name in the log and
    // not by kind.
    for (int32_t kind : {kOwnerChoiceMenu, kOwnerButtonGroup, kOwnerListWidget, kOwnerScrollBar, kOwnerPopupMenu}) {
      SetHitRegionOwnerOps(kind, FakeOps());
    }
    HitRegionOwnerOps armed;
    // Only trigger is set for the two hover area kinds. It deletes the region that is being
    // dispatched and creates another, so the dispatch must not go on using the old one.
    armed.trigger = [](uintptr_t o) {
      auto* area = reinterpret_cast<FakeArea*>(o);
      EnterArea(area);
      return area->enterLabel;
    };
    SetHitRegionOwnerOps(kOwnerHoverArmed, armed);
    HitRegionOwnerOps entered;
    entered.trigger = [](uintptr_t o) {
      auto* area = reinterpret_cast<FakeArea*>(o);
      ArmArea(area);
      return area->leaveLabel;
    };
    SetHitRegionOwnerOps(kOwnerHoverEntered, entered);
  }
  // The fake owners are locals of the test body and are gone by now, so no region that points at
  // them may reach the next test.
  void TearDown() override { DestroyAllHitRegions(); }

  // The checks inside are EXPECT because ASSERT cannot be used in a function that returns a value.
  // The type is set before the rectangle, since the type decides how a rectangle is stored.
  static HitRegion* AddRect(int32_t priority, int32_t level, int32_t kind, const void* owner, Rect rect,
                            int32_t index = 0) {
    HitRegion* r = CreateHitRegion(priority, level);
    r->SetOwner(kind, OwnerOf(owner));
    EXPECT_TRUE(r->SetType(kRegionRectList, nullptr));
    EXPECT_TRUE(r->SetRect(rect, index));
    return r;
  }

  // Walks from the front of the list, which is the top of the stack: a lower priority number lies
  // above a higher one.
  static std::vector<int32_t> Priorities() {
    std::vector<int32_t> p;
    for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) p.push_back(r->priority);
    return p;
  }

  // Popping ends at code 0, which means an empty queue. Draining leaves nothing behind, so the
  // next call returns just the events queued since.
  static std::vector<std::pair<int32_t, int32_t>> DrainEvents() {
    std::vector<std::pair<int32_t, int32_t>> events;
    int32_t value = 0;
    while (int32_t code = PopInputEvent(&value)) events.emplace_back(code, value);
    return events;
  }
};

TEST_F(HitRegions, ListIsSortedAndNewestOfEqualPriorityIsOnTop) {
  FakeOwner older{"older"}, newer{"newer"};
  HitRegion* a = AddRect(16, 0, kOwnerButtonGroup, &older, {0, 0, 100, 100});
  AddRect(19, 0, kOwnerScrollBar, &older, {0, 0, 100, 100});
  AddRect(0, -1, kOwnerPopupMenu, &older, {500, 500, 600, 600});
  // Same priority and same rectangle as the first, so nothing but the order of creation can decide
  // between them.
  HitRegion* b = AddRect(16, 0, kOwnerButtonGroup, &newer, {0, 0, 100, 100});
  EXPECT_EQ(Priorities(), (std::vector<int32_t>{0, 16, 16, 19}));
  EXPECT_EQ(FindRegionAt(50, 50, 0), b);
  // A disabled region is passed over by the search but stays in the list, as the last priority
  // check shows.
  b->disabled = 1;
  EXPECT_EQ(FindRegionAt(50, 50, 0), a);
  DeleteHitRegion(a);
  EXPECT_EQ(Priorities(), (std::vector<int32_t>{0, 16, 19}));
}

TEST_F(HitRegions, HitTestFollowsTypeLevelAndEdges) {
  FakeOwner o{"o"};
  // Left and top edges belong to the rectangle, right and bottom do not: x runs from 10 to 29 and
  // y from 20 to 39. The region answers level 2 alone, while level -1 below answers at each level
  // tried.
  HitRegion* list = AddRect(16, 2, kOwnerButtonGroup, &o, {10, 20, 30, 40}, 3);
  HitRegion* any = CreateHitRegion(10, -1);
  ASSERT_TRUE(any->SetType(kRegionOutside, nullptr));
  // An outside region returns its hit, 0, for points off the rectangle. Clipping to 1280 by 720 is
  // what makes (-1, 5) count as outside; the rectangle as given would contain it.
  ASSERT_TRUE(any->SetRect({-50, -50, 2000, 2000}, 0));  // clipped to the screen
  struct {
    const HitRegion* region;
    int32_t x, y, level, expected;
  } const cases[] = {
      {list, 10, 20, 2, 3},   {list, 29, 39, 2, 3},  {list, 30, 20, 2, -1},
      {list, 10, 40, 2, -1},  {list, 15, 25, 0, -1},  // another level
      {any, 640, 360, 4, -1}, {any, 0, 0, 0, -1},    {any, -1, 5, 3, 0},
      {any, 1280, 719, 0, 0}, {any, 5, 720, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.region->HitTest(c.x, c.y, c.level), c.expected) << c.x << "," << c.y << " level " << c.level;
  }
  list->disabled = 1;
  EXPECT_EQ(list->HitTest(15, 25, 2), -1);
  // 256 and -1 lie just past the two ends of the index range, so both are refused.
  EXPECT_FALSE(list->SetRect({0, 0, 10, 10}, 256));
  EXPECT_FALSE(list->SetRect({0, 0, 10, 10}, -1));
  EXPECT_FALSE(list->SetRect({1300, 0, 1400, 10}, 4));  // empty once clipped
  // Enabled again first, so that the miss below comes from the cleared rectangle and not from the
  // flag.
  list->disabled = 0;
  list->ClearRect(3);
  EXPECT_EQ(list->HitTest(15, 25, 2), -1);
}

TEST_F(HitRegions, IndexMapPaintsAndClearsEntries) {
  HitRegion* map = CreateHitRegion(16, 0);
  // Without a mask file the map starts empty, and each pixel holds an index or nothing. That is
  // why a later rectangle overwrites an earlier one here.
  ASSERT_TRUE(map->SetType(kRegionIndexMap, nullptr));
  EXPECT_EQ(map->HitTest(100, 100, 0), -1);
  EXPECT_TRUE(map->SetRect({90, 90, 110, 110}, 7));
  EXPECT_TRUE(map->SetRect({100, 100, 120, 120}, 8));  // painted over the first
  EXPECT_TRUE(map->SetRect({-100, -100, -1, -1}, 9));  // off the screen: paints nothing
  EXPECT_EQ(map->HitTest(95, 95, 0), 7);
  EXPECT_EQ(map->HitTest(105, 105, 0), 8);
  EXPECT_EQ(map->HitTest(0, 0, 0), -1);
  EXPECT_EQ(map->HitTest(-1, 100, 0), -1);
  EXPECT_EQ(map->HitTest(1280, 100, 0), -1);
  // Clears the pixels that hold 8. The overlap at (105, 105) does not go back to 7, because
  // painting 8 replaced it.
  map->ClearRect(8);
  EXPECT_EQ(map->HitTest(105, 105, 0), -1);
  EXPECT_EQ(map->HitTest(95, 95, 0), 7);
  // Strips down both sides: the first and last pixels are hit, and a point
  // just off one side never reads the far side's pixel of a neighbouring row.
  EXPECT_TRUE(map->SetRect({-5, -5, 10, 800}, 5));
  // Clipped to x 1270 to 1279, as the strip before is to x 0 to 9 and y 0 to 719.
  EXPECT_TRUE(map->SetRect({1270, 0, 1300, 720}, 6));
  EXPECT_EQ(map->HitTest(0, 0, 0), 5);
  EXPECT_EQ(map->HitTest(9, 719, 0), 5);
  EXPECT_EQ(map->HitTest(10, 300, 0), -1);
  EXPECT_EQ(map->HitTest(1279, 719, 0), 6);
  EXPECT_EQ(map->HitTest(1269, 0, 0), -1);
  // With 1280 pixels to a row, an unchecked (1280, 100) would read pixel (0, 101), which holds 5,
  // and (-1, 100) would read (1279, 99), which holds 6. The two strips are painted so that a
  // missing bounds check shows.
  EXPECT_EQ(map->HitTest(1280, 100, 0), -1);
  EXPECT_EQ(map->HitTest(-1, 100, 0), -1);
  EXPECT_EQ(map->HitTest(5, -1, 0), -1);
  EXPECT_EQ(map->HitTest(5, 720, 0), -1);

  HitRegion* missing = CreateHitRegion(16, 0);
  // A mask that cannot be loaded leaves the region without a usable type: it then refuses
  // rectangles and is never hit.
  EXPECT_FALSE(missing->SetType(kRegionIndexMap, "nomask.bmp"));
  EXPECT_FALSE(missing->SetRect({0, 0, 10, 10}, 0));
  EXPECT_EQ(missing->HitTest(5, 5, 0), -1);
}

TEST_F(HitRegions, HoverMovesFromOneOwnerToTheNext) {
  FakeOwner a{"A"}, b{"B"};
  AddRect(16, 0, kOwnerButtonGroup, &a, {0, 0, 100, 100}, 1);
  AddRect(16, 0, kOwnerButtonGroup, &b, {200, 0, 300, 100}, 2);
  // The return value tells whether the move queued an event. A change of hover alone does not, so
  // this is false although the log has an entry.
  EXPECT_FALSE(DispatchMouseMove(50, 50, 0));
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A hover 1"}));
  g_Log.clear();
  DispatchMouseMove(250, 50, 0);
  // The old owner is told to leave and loses its hover before the new one gets its own, so two
  // owners are not lit at once.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"A leave", "A drop", "B hover 2"}));
  g_Log.clear();
  DispatchMouseMove(250, 50, 1);  // the regions answer level 0 only
  EXPECT_EQ(g_Log, (std::vector<std::string>{"B leave", "B drop"}));
}

TEST_F(HitRegions, TopmostRegionOfOverlappingOnesDecidesTheEntry) {
  FakeOwner menu{"menu"}, group{"group"};
  AddRect(16, 0, kOwnerButtonGroup, &group, {0, 0, 400, 400}, 5);
  AddRect(0, -1, kOwnerPopupMenu, &menu, {100, 100, 200, 200}, 2);
  // The point lies in both rectangles, but hover goes to the topmost region alone; the group below
  // is not told.
  DispatchMouseMove(150, 150, 0);
  EXPECT_EQ(menu.hover, 2);
  EXPECT_EQ(group.hover, -1);
  DispatchMouseMove(300, 300, 0);
  EXPECT_EQ(menu.hover, -1);
  EXPECT_EQ(group.hover, 5);
}

TEST_F(HitRegions, HoverAreaFiresOncePerCrossingAndSurvivesItsRegionSwap) {
  FakeArea first{{100, 100, 200, 200}, 0x100, 0x104};
  FakeArea second{{150, 150, 250, 250}, 0x200, 0x204};
  ArmArea(&first);
  ArmArea(&second);
  EXPECT_FALSE(DispatchMouseMove(10, 10, 0));
  // Unlike hover, triggers do not exclude each other: one move fires every armed area that
  // contains the point.
  EXPECT_TRUE(DispatchMouseMove(175, 175, 0));  // into both
  auto events = DrainEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, kInputHoverLabel);
  // The newer area's region lies on top, so it fires first.
  EXPECT_EQ(events[0].second, 0x200);
  EXPECT_EQ(events[1].second, 0x100);
  EXPECT_FALSE(DispatchMouseMove(180, 180, 0));  // still inside: nothing
  // The point (120, 120) is inside the first area, which starts at 100, and outside the second,
  // which starts at 150.
  EXPECT_TRUE(DispatchMouseMove(120, 120, 0));   // leaves the second only
  events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, 0x204);
  // Leaving armed the second area again, so it can fire; the first was never left and stays
  // silent.
  EXPECT_TRUE(DispatchMouseMove(175, 175, 0));  // back in
  events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, 0x200);
  DispatchMouseMove(175, 175, 3);  // another level: the areas do not answer
  EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(HitRegions, CaptureHoldsThePointer) {
  FakeOwner bar{"bar"}, group{"group"};
  bar.number = 4;
  FakeArea area{{0, 0, 1280, 720}, 0x300, 0x304};
  HitRegion* thumb = AddRect(19, 0, kOwnerScrollBar, &bar, {0, 0, 50, 50}, kScrollThumbEntry);
  AddRect(16, 0, kOwnerButtonGroup, &group, {100, 0, 200, 100}, 1);
  ArmArea(&area);
  // Set by hand, so the start of the capture has a hover to take away from another owner.
  group.hover = 1;
  // The thumb's owner gets its hover and the start of the drag before the group is dropped. The
  // group gets no "leave" here, only the drop.
  BeginRegionCapture(thumb, 10, 10);
  EXPECT_EQ(g_RegionCaptureActive, 1);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"bar hover 0", "bar begin drag", "group drop"}));
  g_Log.clear();
  bar.moved = 1;
  // The pointer is over the group and inside the armed area, yet neither hears of it: while the
  // capture lasts, moves go to the dragged owner alone. The event's value, 4, is the bar's number.
  EXPECT_TRUE(DispatchMouseMove(150, 50, 0));  // over the group and inside the area
  EXPECT_TRUE(g_Log.empty());
  auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(kInputScrollValue, 4));
  bar.moved = 0;
  // dragTo now reports no movement, so no scroll event is queued and the move returns false.
  EXPECT_FALSE(DispatchMouseMove(160, 50, 0));
  EndRegionCapture();
  EXPECT_EQ(g_RegionCaptureActive, 0);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"bar end drag", "bar drop"}));
  g_Log.clear();
  // The area was still armed through the whole drag, so its enter label comes with the first free
  // move, along with the group's hover.
  EXPECT_TRUE(DispatchMouseMove(150, 50, 0));  // after the capture all answer again
  EXPECT_EQ(group.hover, 1);
  EXPECT_EQ(DrainEvents().size(), 1u);
}

TEST_F(HitRegions, DecideFocusedAsksTheHoveredOwner) {
  FakeOwner group{"group"};
  group.number = 3;
  group.decideResult = 0x400;
  AddRect(16, 0, kOwnerButtonGroup, &group, {0, 0, 100, 100}, 6);
  // DecideFocused gets no coordinates; it goes by the hover that this move has set. The entry it
  // reports, 6, is the index of the rectangle.
  DispatchMouseMove(10, 10, 0);
  FocusDecision info;
  EXPECT_EQ(DecideFocused(&info), kDecideButton);
  EXPECT_EQ(info.group, 3);
  EXPECT_EQ(info.entry, 6);
  EXPECT_EQ(info.result, 0x400);
}

TEST_F(HitRegions, ClickOutsideClosesOpenMenus) {
  FakeOwner menu{"menu"}, other{"other"};
  AddRect(0, -1, kOwnerPopupMenu, &menu, {0, 0, 100, 100});
  AddRect(0, -1, kOwnerPopupMenu, &other, {200, 0, 300, 100});
  FocusDecision info;
  EXPECT_EQ(DecideFocused(&info), kDecideNone);
  // The call before already asked both menus, so its entries are removed before the order is
  // checked.
  g_Log.clear();
  // An answer of -2 turns into kDecidePopupClick, while -1 lets the walk go on. The other menu is
  // newer, so it is asked first.
  menu.outsideAnswer = -2;
  EXPECT_EQ(DecideFocused(&info), kDecidePopupClick);
  // After the close the walk starts again and asks each remaining menu once.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"other outside", "menu outside"}));
}

TEST_F(HitRegions, GuardRegionHoldsAFlagAndDecidesNothing) {
  HitRegion* guard = CreateHitRegion(10, 0);
  // The owner is the bare number 1, not an address, and this kind has no callbacks here. Its hover
  // therefore lives in the region's own flag.
  guard->SetOwner(kOwnerTransitionGuard, 1);
  ASSERT_TRUE(guard->SetType(kRegionOutside, nullptr));
  guard->SetRect({0, 0, 1280, 720}, 0);
  guard->disabled = 1;
  EXPECT_EQ(guard->OwnerHasFocus(), 0);
  guard->SetOwnerHover(true);
  EXPECT_EQ(guard->flag, 1);
  guard->OwnerLeave();
  EXPECT_EQ(guard->flag, 0);
  // Nothing is decided, so no result has to be written and a null info will do.
  EXPECT_EQ(DecideFocused(nullptr), kDecideNone);
}

TEST_F(HitRegions, TrackPressMovesTheThumb) {
  FakeOwner bar{"bar"};
  bar.number = 2;
  HitRegion* r = AddRect(19, 0, kOwnerScrollBar, &bar, {0, 0, 20, 400}, kScrollTrackEntry);
  // The second rectangle of the same region marks the thumb, y 100 to 139, on top of the track. A
  // press at y 300 therefore lands on the track.
  r->SetRect({0, 100, 20, 140}, kScrollThumbEntry);
  FocusDecision info;
  // The results build up: 0 without a focused owner, the track entry if the thumb stayed,
  // kDecideScrollTrack with info filled once it moved, and -1 for a point off the region, as at x
  // 100.
  EXPECT_EQ(ClickScrollTrack(10, 300, 0, &info), 0);  // nothing focused
  bar.hover = kScrollTrackEntry;
  EXPECT_EQ(ClickScrollTrack(10, 300, 0, &info), kScrollTrackEntry);  // thumb did not move
  bar.moved = 1;
  EXPECT_EQ(ClickScrollTrack(10, 300, 0, &info), kDecideScrollTrack);
  EXPECT_EQ(info.group, 2);
  EXPECT_EQ(info.entry, kScrollTrackEntry);
  EXPECT_EQ(ClickScrollTrack(100, 300, 0, &info), -1);
}

TEST_F(HitRegions, EventQueueIsFirstInFirstOutAndFollowsItsOwners) {
  int a = 0, b = 0;
  PushInputEvent(OwnerOf(&a), kInputHoverLabel, 1);
  PushInputEvent(OwnerOf(&b), kInputHoverLabel, 2);
  PushInputEvent(OwnerOf(&a), kInputScrollValue, 3);
  PushInputEvent(OwnerOf(&b), kInputScrollValue, 4);
  AddRect(17, 0, kOwnerHoverArmed, &a, {0, 0, 10, 10});
  // Takes the owner's queued events along with its region, so no label arrives from an owner that
  // is gone. The events of the other owner keep their order.
  RemoveOwnerRegions(OwnerOf(&a), -1);
  EXPECT_EQ(g_HitRegions, nullptr);
  EXPECT_EQ(DrainEvents(), (std::vector<std::pair<int32_t, int32_t>>{{kInputHoverLabel, 2}, {kInputScrollValue, 4}}));
  int32_t value = 99;
  EXPECT_EQ(PopInputEvent(&value), 0);
  // An empty queue leaves the caller's variable as it was.
  EXPECT_EQ(value, 99);
}

TEST_F(HitRegions, RemovingByPriorityAndDisablingByKind) {
  FakeOwner menu{"menu"};
  AddRect(0, -1, kOwnerPopupMenu, &menu, {0, 0, 10, 10});
  AddRect(31, -1, kOwnerMenuSlideOut, &menu, {0, 0, 1280, 5});
  AddRect(31, -1, kOwnerMenuSlideBack, &menu, {0, 100, 1280, 720});
  SetHitRegionsDisabled(OwnerOf(&menu), kOwnerMenuSlideOut, 1);
  int disabled = 0;
  // Adds up the flags, so 1 means that just the region of the named kind was disabled, though all
  // three have the same owner.
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) disabled += r->disabled;
  EXPECT_EQ(disabled, 1);
  // Kind -1 stands for all kinds, which takes the popup region at (5, 5) out of the search as
  // well.
  SetHitRegionsDisabled(OwnerOf(&menu), -1, 1);
  EXPECT_EQ(FindRegionAt(5, 5, 0), nullptr);
  // Removes both regions of priority 31, whatever their kind, and leaves the one of priority 0.
  RemoveOwnerRegions(OwnerOf(&menu), 31);
  EXPECT_EQ(Priorities(), (std::vector<int32_t>{0}));
}

}  // namespace
