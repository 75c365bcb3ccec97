/*
 * Checks how a pressed key finds its control. Key maps sit in one linked list, g_KeyMapList,
 * sorted by priority; a dispatch takes the first map from the head that holds the key and fits the
 * current level, then lets its control turn the mapped value into the answer. Fake controls log
 * each question, so a test can check who was asked as well as the result. The last two tests use
 * real pop-up menus, which bind and drop keys as they open and close.
 */
#include "ui/key_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/window_messages.h"
#include "ui/hit_regions.h"
#include "ui/popup_menu.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"

namespace {

// A control of our own behind a key map: it answers with what it was given,
// and logs each question.
struct FakeControl {
  std::string name;
  int hover = 0;
  int32_t answer = 0;  // when not 0, the decide answer; else the value itself
};
std::vector<std::string> g_Log;

// Both callbacks cast the bound pointer back to FakeControl, so a test may bind nothing else under
// the kinds that use these ops.
KeyRouteOps FakeOps() {
  KeyRouteOps ops;
  ops.hasHover = [](void* c) {
    auto* f = static_cast<FakeControl*>(c);
    g_Log.push_back(f->name + " hover?");
    return f->hover;
  };
  ops.decide = [](void* c, int32_t value) {
    auto* f = static_cast<FakeControl*>(c);
    g_Log.push_back(f->name + " decide " + std::to_string(value));
    return f->answer != 0 ? f->answer : value;
  };
  return ops;
}

class KeyRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUiState();
    RegisterUiHooks();
    // Set after RegisterUiHooks so that the fakes are the last ops stored for kinds 1 to 4.
    for (int32_t kind = 1; kind <= 4; ++kind) SetKeyRouteOps(kind, FakeOps());
    g_Log.clear();
  }
  void TearDown() override { ResetUiState(); }

  static KeyMapNode* Bind(FakeControl* c, int32_t kind, int32_t priority, int32_t context,
                          std::vector<std::pair<int32_t, int32_t>> keys) {
    KeyMapNode* node = AddKeyMapNode(priority, context);
    EXPECT_NE(node, nullptr);
    node->SetControl(kind, c);
    for (auto [key, value] : keys) EXPECT_TRUE(node->SetKey(key, value));
    return node;
  }
  static std::vector<int32_t> Priorities() {
    std::vector<int32_t> out;
    for (KeyMapNode* n = g_KeyMapList; n != nullptr; n = n->next) out.push_back(n->priority);
    return out;
  }
};

// Priorities alone cannot tell equal nodes apart: {2, 2, 2} reads the same in whatever order they
// went in. The two nodes kept by pointer at the end settle it.
TEST_F(KeyRouting, NodesStayInAscendingPriorityWithTheNewestFirstAmongEquals) {
  struct Case {
    std::vector<int32_t> added;
    std::vector<int32_t> order;
  } const cases[] = {
      {{5}, {5}}, {{5, 1}, {1, 5}}, {{1, 5, 3}, {1, 3, 5}}, {{2, 2, 2}, {2, 2, 2}}, {{3, 1, 3, 0, 9}, {0, 1, 3, 3, 9}},
  };
  for (const Case& c : cases) {
    FreeKeyMapList();
    std::vector<KeyMapNode*> nodes;
    for (int32_t p : c.added) nodes.push_back(AddKeyMapNode(p, -1));
    EXPECT_EQ(Priorities(), c.order);
    // Links both ways.
    for (KeyMapNode* n = g_KeyMapList; n != nullptr; n = n->next) {
      if (n->next != nullptr) {
        EXPECT_EQ(n->next->prev, n);
      }
    }
  }
  FreeKeyMapList();
  KeyMapNode* older = AddKeyMapNode(2, -1);
  KeyMapNode* newer = AddKeyMapNode(2, -1);
  EXPECT_EQ(g_KeyMapList, newer);
  EXPECT_EQ(newer->next, older);
}

TEST_F(KeyRouting, KeysOutsideTheTableAreNeverMapped) {
  KeyMapNode* node = AddKeyMapNode(0, -1);
  for (int32_t key : {-1, -256, 256, 1000}) EXPECT_FALSE(node->SetKey(key, 7)) << key;
  EXPECT_TRUE(node->SetKey(0, 7));
  EXPECT_TRUE(node->SetKey(255, 8));
  KeyMapEntry e;
  EXPECT_TRUE(node->Lookup(255, 0, &e));
  EXPECT_EQ(e.value, 8);
  EXPECT_FALSE(node->Lookup(256, 0, &e));
  EXPECT_FALSE(node->Lookup(0xFFFFFFFFu, 0, &e));
  EXPECT_FALSE(node->Lookup(5, 0, &e));  // never set
}

// For 'A' at level 2 the map of priority 1 answers 21 and the one of priority 5 is not asked. At
// level 0 the first map's level does not fit, so the search goes on and gives 11. The log holds
// four lines for five keys: 'D' is in no map, so no control hears of it.
TEST_F(KeyRouting, AKeyGoesToTheFirstMapThatAnswersItsLevel) {
  FakeControl low{"low"}, high{"high"}, other{"other"};
  Bind(&high, kOwnerButtonGroup, 5, -1, {{'A', 11}, {'B', 12}});
  Bind(&low, kOwnerChoiceMenu, 1, 2, {{'A', 21}});  // level 2 only
  Bind(&other, kOwnerScrollBar, 9, -1, {{'C', 31}});
  EXPECT_EQ(DispatchKeyToControls('A', 2), 21);
  EXPECT_EQ(DispatchKeyToControls('A', 0), 11);  // the level-2 map lets it through
  EXPECT_EQ(DispatchKeyToControls('B', 2), 12);
  EXPECT_EQ(DispatchKeyToControls('C', 0), 31);
  EXPECT_EQ(DispatchKeyToControls('D', 0), -1);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"low decide 21", "high decide 11", "high decide 12", "other decide 31"}));
}

TEST_F(KeyRouting, TheControlsAnswerIsReturnedAndAMapWithoutAControlAnswersItsValue) {
  FakeControl bar{"bar", 0, -2};
  Bind(&bar, kOwnerScrollBar, 0, -1, {{VK_NEXT, 4}});
  // The fake answers -2 although the map holds 4, so the control has the last word.
  EXPECT_EQ(DispatchKeyToControls(VK_NEXT, 0), -2);
  KeyMapNode* bare = AddKeyMapNode(0, -1);
  bare->SetKey('Z', 77);
  EXPECT_EQ(DispatchKeyToControls('Z', 0), 77);
  bare->SetControl(40, &bar);  // a kind without controls
  EXPECT_EQ(DispatchKeyToControls('Z', 0), 77);
}

TEST_F(KeyRouting, EnterDecidesTheFirstControlThatHoldsAHover) {
  EXPECT_EQ(ActivateSelectedControl(), -1);  // no maps at all
  FakeControl a{"a", 0}, b{"b", 1, 300}, c{"c", 1, 400};
  Bind(&a, kOwnerButtonGroup, 0, -1, {});
  Bind(&b, kOwnerListWidget, 1, -1, {});
  Bind(&c, kOwnerChoiceMenu, 2, -1, {});
  AddKeyMapNode(-5, -1);  // no control: never asked
  // The walk passes the bare node of priority -5, then a, which has no hover, and stops at b. b is
  // given -2 in place of a mapped value and its own answer, 300, is returned; c is not asked.
  EXPECT_EQ(ActivateSelectedControl(), 300);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"a hover?", "b hover?", "b decide -2"}));
  b.hover = 0;
  c.hover = 0;
  EXPECT_EQ(ActivateSelectedControl(), -1);
}

TEST_F(KeyRouting, RemovingAControlsMapTakesOnlyItsFirstNode) {
  FakeControl a{"a"}, b{"b"};
  Bind(&a, kOwnerButtonGroup, 0, -1, {{'A', 1}});
  Bind(&b, kOwnerButtonGroup, 0, -1, {{'A', 2}});
  // Equal priorities put b's map, bound last, in front of a's; with b gone the same key reaches a.
  EXPECT_EQ(DispatchKeyToControls('A', 0), 2);
  RemoveKeyMapNode(&b);
  EXPECT_EQ(DispatchKeyToControls('A', 0), 1);
  RemoveKeyMapNode(&b);  // none left: nothing
  RemoveKeyMapNode(&a);
  EXPECT_EQ(g_KeyMapList, nullptr);
}

// Pop-up menus bind their items' hot keys at priority 0 for every level.
CPopupMenu* PlainMenu(int32_t id, std::vector<std::pair<int32_t, int32_t>> entries, int32_t mode) {
  CPopupMenu* m = CreatePopupMenu(id);
  m->mode = mode;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each pair is (key, value), but SetItemAction takes the value first and the key last.
    EXPECT_TRUE(m->SetItemAction(static_cast<int32_t>(i), kPopupPlain, 3, entries[i].second, 0, entries[i].first));
  }
  return m;
}

TEST_F(KeyRouting, TwoMenusMappingOneKeyGiveItToTheMenuBoundLast) {
  CPopupMenu* first = PlainMenu(1, {{'S', 0x100}}, kPopupPlaceInPlace);
  CPopupMenu* second = PlainMenu(2, {{'S', 0x200}, {'L', 0x204}}, kPopupPlaceInPlace);
  first->Open(0, nullptr);
  second->Open(0, nullptr);
  EXPECT_EQ(DispatchKeyToControls('L', 3), 0x204);  // any level
  EXPECT_EQ(second->shown, 0);                      // a decided entry closes its menu
  // Deciding 'L' closed the second menu and took its keys off the list, so 'S' no longer gives
  // 0x200 and falls to the first menu.
  EXPECT_EQ(DispatchKeyToControls('S', 0), 0x100);
  EXPECT_EQ(first->shown, 0);
  EXPECT_EQ(DispatchKeyToControls('S', 0), -1);  // closed menus take no keys
}

TEST_F(KeyRouting, DisabledMenuEntriesAreNotBound) {
  CPopupMenu* menu = PlainMenu(1, {{'A', 0x40}, {'B', 0x44}}, kPopupPlaceInPlace);
  menu->SetItemEnabled(1, 0);
  menu->Open(0, nullptr);
  // 'B' decides nothing here, so the menu is still open when the entry is enabled below.
  EXPECT_EQ(DispatchKeyToControls('B', 0), -1);
  menu->SetItemEnabled(1, 1);  // an open menu binds it at once
  EXPECT_EQ(DispatchKeyToControls('B', 0), 0x44);
}

}  // namespace
