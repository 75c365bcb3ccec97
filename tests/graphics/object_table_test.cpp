/*
 * Checks the table of top-level graphic objects: its order, ids and handles, delayed deletion,
 * child trees, link chains, quads and the snapshot count. Deleting a registered object only marks
 * its current state; a frame end copies the mark into the saved state and the next one frees the
 * record, because the backup table still shows the previous frame. Children and unregistered
 * objects have no such delay and are freed at once. Since a freed pointer must not be read, the
 * tests take a handle beforehand and ask whether it still resolves.
 */
#include "graphics/object_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "graphics/object_tree.h"

namespace {

class ObjectTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests count table entries from 0 and expect the first generated id to end in serial 0, so
    // nothing may be left over from an earlier test.
    ResetGraphicsState();
    g_GraphicsReady = 1;
  }
  void TearDown() override {
    ResetGraphicsState();
    g_GraphicsReady = 0;
  }

  static GraphicObject* Make(int32_t priority, uint32_t id = 0) {
    GraphicObject* o = AllocGraphicObject();
    o->priority = priority;
    o->current.bits = 7;
    // A refused object has already been freed by RegisterObject, so its pointer must not be handed
    // back.
    if (RegisterObject(o, id) == 0) return nullptr;
    return o;
  }
  static void FrameEnd() {
    // Collecting comes before saving, so a mark set during this frame is not yet in the saved
    // state and the object lives until the next call.
    CollectDeletedObjects();
    SaveAllObjectStates();
  }
  static bool InBackup(const GraphicObject* o) {
    for (int i = 0; i < g_BackupObjectCount; ++i) {
      if (g_BackupObjectTable[i] == o) return true;
    }
    return false;
  }
};

TEST_F(ObjectTable, OrderByPriorityThenRegistration) {
  struct Case {
    std::vector<int32_t> priorities;
    std::vector<int> order;  // indexes into priorities, in table order
  };
  // In the third case -1 (index 4) comes first, then the two 4s in the order they were registered
  // (1, 3), then the two 8s (0, 2).
  const Case cases[] = {
      {{5, 1, 3}, {1, 2, 0}},
      {{5, 5, 5}, {0, 1, 2}},
      {{8, 4, 8, 4, -1}, {4, 1, 3, 0, 2}},
      {{40, 0, 40, 45}, {1, 0, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<GraphicObject*> made;
    for (int32_t p : c.priorities) made.push_back(Make(p));
    ASSERT_EQ(g_ObjectCount, static_cast<int32_t>(c.priorities.size()));
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(g_ObjectTable[i], made[c.order[i]]) << i;
    // The next case expects its own objects alone in the table, starting at index 0.
    DestroyAllObjects();
  }
}

TEST_F(ObjectTable, FullTableRefusesWithoutWritingPastTheEnd) {
  for (int i = 0; i < kMaxGraphicObjects; ++i) ASSERT_NE(Make(10 + (i % 3)), nullptr);
  GraphicObject* last = g_ObjectTable[kMaxGraphicObjects - 1];
  GraphicObject* extra = AllocGraphicObject();
  // Priority 0 sorts before the 10, 11 and 12 already there, so inserting it would push the last
  // entry past the end of the table.
  extra->priority = 0;
  // Taken before the call, because a refusal frees the object and the pointer is then dead.
  ObjectHandle h = GetObjectHandle(extra);
  EXPECT_EQ(RegisterObject(extra, 0), 0u);
  EXPECT_EQ(ResolveObjectHandle(h), nullptr);  // freed
  EXPECT_EQ(g_ObjectCount, kMaxGraphicObjects);
  EXPECT_EQ(g_ObjectTable[kMaxGraphicObjects - 1], last);
}

TEST_F(ObjectTable, GeneratedIdsCarryPriorityAndSkipIdsInUse) {
  // Priority 0x805 shifted left by 20 is 0x80500000, the same bits as priority 5 with the top bit
  // set. Its id therefore collides with those generated for priority 5, which the last step relies
  // on.
  GraphicObject* a = Make(0x805);
  EXPECT_EQ(a->id, 0x80000000u | (0x005u << 20) | 0u);
  // This is the highest 20-bit serial: b takes it and the counter goes back to 0.
  g_ObjectIdSerial = 0xFFFFF;
  GraphicObject* b = Make(5);
  EXPECT_EQ(b->id, 0x80000000u | (5u << 20) | 0xFFFFFu);
  // The serial wrapped to 0, whose id a already holds.
  EXPECT_EQ(g_ObjectIdSerial, 0u);
  // Serial 0 would give 0x80500000, which a holds, so c takes 1 and the counter is left at 2.
  GraphicObject* c = Make(5);
  EXPECT_EQ(c->id, 0x80000000u | (5u << 20) | 1u);
  EXPECT_EQ(g_ObjectIdSerial, 2u);
}

TEST_F(ObjectTable, GivenIdReplacesTheHolderAcrossTwoFrameEnds) {
  GraphicObject* old = Make(5, 77);
  FrameEnd();
  ObjectHandle oldHandle = GetObjectHandle(old);
  GraphicObject* fresh = Make(5, 77);
  EXPECT_EQ(fresh->id, 77u);
  // Both objects share id 77 for now: the old one is marked at once but keeps its table place
  // until it is collected.
  EXPECT_EQ(g_ObjectCount, 2);
  EXPECT_TRUE(old->current.flags & kStateDeleted);
  EXPECT_FALSE(fresh->current.flags & kStateDeleted);
  EXPECT_TRUE(InBackup(old));  // the old frame still shows it
  FrameEnd();
  EXPECT_EQ(ResolveObjectHandle(oldHandle), old);  // marked in its saved state now
  EXPECT_EQ(g_ObjectCount, 2);
  FrameEnd();
  EXPECT_EQ(ResolveObjectHandle(oldHandle), nullptr);
  EXPECT_EQ(g_ObjectCount, 1);
  EXPECT_EQ(g_ObjectTable[0], fresh);
}

TEST_F(ObjectTable, NewObjectsAreMissingFromTheBackupUntilAFrameEnd) {
  GraphicObject* a = Make(5);
  EXPECT_FALSE(InBackup(a));
  // The saved state carries kStateNew until the first frame end, which is also what first brings
  // the object into the backup table.
  EXPECT_TRUE(a->saved.flags & kStateNew);
  FrameEnd();
  EXPECT_TRUE(InBackup(a));
  EXPECT_FALSE(a->saved.flags & kStateNew);
}

TEST_F(ObjectTable, HandlesOfLaterEntriesSurviveEarlierRemovals) {
  GraphicObject* a = Make(1);
  GraphicObject* b = Make(2);
  GraphicObject* c = Make(3);
  ObjectHandle ha = GetObjectHandle(a), hb = GetObjectHandle(b), hc = GetObjectHandle(c);
  DeleteObject(a);
  FrameEnd();
  FrameEnd();
  EXPECT_EQ(ResolveObjectHandle(ha), nullptr);
  // Removing a moves b from index 1 to 0, so a handle must name the record and not its place in
  // the table.
  EXPECT_EQ(ResolveObjectHandle(hb), b);
  EXPECT_EQ(ResolveObjectHandle(hc), c);
  EXPECT_EQ(g_ObjectTable[0], b);
  // A new record never answers to a freed record's handle, even in its slot.
  GraphicObject* d = Make(4);
  EXPECT_EQ(ResolveObjectHandle(ha), nullptr);
  EXPECT_EQ(ResolveObjectHandle(GetObjectHandle(d)), d);
}

TEST_F(ObjectTable, DeleteObjectIgnoresPointersOutsideTheTable) {
  GraphicObject* a = Make(5);
  GraphicObject* stray = AllocGraphicObject();
  // A pointer that is not in the table is left alone: neither marked nor freed, so stray can still
  // be read below.
  DeleteObject(stray);
  EXPECT_FALSE(stray->current.flags & kStateDeleted);
  // A temporary deleted directly is freed at once instead of leaking.
  ObjectHandle h = GetObjectHandle(stray);
  DeleteObjectDeferred(stray);
  EXPECT_EQ(ResolveObjectHandle(h), nullptr);
  EXPECT_EQ(g_ObjectCount, 1);
  EXPECT_EQ(g_ObjectTable[0], a);
}

TEST_F(ObjectTable, FilterWrapperTakesItsCaptureAlong) {
  GraphicObject* capture = Make(33);
  GraphicObject* wrapper = Make(33);
  wrapper->chainedSuccessor = capture;
  capture->flags |= kObjectChainedSuccessor;
  // An object flagged as a chained successor cannot be deleted by itself, since the wrapper still
  // points at it; it goes when the wrapper goes.
  DeleteObject(capture);
  EXPECT_FALSE(capture->current.flags & kStateDeleted);
  DeleteFilterObjects();
  EXPECT_TRUE(wrapper->current.flags & kStateDeleted);
  EXPECT_TRUE(capture->current.flags & kStateDeleted);
  FrameEnd();
  FrameEnd();
  EXPECT_EQ(g_ObjectCount, 0);
}

TEST_F(ObjectTable, RangeDeletions) {
  struct Case {
    int kind;  // 0 at, 1 from, 2 window
    int32_t a, b;
    std::vector<bool> deleted;  // for priorities 1, 5, 5, 8, 40
  };
  // The window includes its lower bound and excludes its upper one: 5 to 40 deletes 5, 5 and 8 but
  // keeps 40, and 1 to 5 deletes only 1. Deleting from 8 includes 8 itself.
  const Case cases[] = {
      {0, 5, 0, {false, true, true, false, false}},
      {1, 8, 0, {false, false, false, true, true}},
      {2, 5, 40, {false, true, true, true, false}},
      {2, 1, 5, {true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<GraphicObject*> made;
    for (int32_t p : {1, 5, 5, 8, 40}) made.push_back(Make(p));
    if (c.kind == 0) DeleteObjectsAtPriority(c.a);
    if (c.kind == 1) DeleteObjectsFromPriority(c.a);
    if (c.kind == 2) DeleteObjectsInPriorityWindow(c.a, c.b);
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ((made[i]->current.flags & kStateDeleted) != 0, c.deleted[i]) << c.kind << " " << i;
    }
    DestroyAllObjects();
  }
}

TEST_F(ObjectTable, DeleteAllKeepsTheBackupFrameThenFreesEverything) {
  GraphicObject* a = Make(1);
  GraphicObject* b = Make(5);
  GraphicObject* child = AllocGraphicObject();
  AddChildObject(b, child, 0);
  MarkSnapshotObject(a);
  FrameEnd();
  ObjectHandle ha = GetObjectHandle(a), hb = GetObjectHandle(b), hc = GetObjectHandle(child);
  // The live table is emptied at once while the records stay alive for the backup table, so here a
  // single frame end is enough to free them, child included.
  DeleteAllObjects();
  EXPECT_EQ(g_ObjectCount, 0);
  EXPECT_FALSE(HasSnapshotObjects());
  ASSERT_EQ(g_BackupObjectCount, 2);  // a transition now still shows both
  EXPECT_EQ(g_BackupObjectTable[0], a);
  EXPECT_EQ(ResolveObjectHandle(hc), child);
  FrameEnd();
  EXPECT_EQ(g_BackupObjectCount, 0);
  EXPECT_EQ(ResolveObjectHandle(ha), nullptr);
  EXPECT_EQ(ResolveObjectHandle(hb), nullptr);
  EXPECT_EQ(ResolveObjectHandle(hc), nullptr);
}

TEST_F(ObjectTable, ChildrenAreFreedAtOnceAndOrderedByTheirFlags) {
  GraphicObject* parent = Make(5);
  // Adds a child with the given inherit flags and add flags. The comments beside the calls give
  // the place each one lands in.
  auto child = [&](uint32_t inherit, uint32_t flags) {
    GraphicObject* c = AllocGraphicObject();
    c->inheritFlags = inherit;
    EXPECT_EQ(AddChildObject(parent, c, flags), 1);
    return c;
  };
  // The array grows as: after1; before1, after1; front, before1, after1; front, before1, before2,
  // after1.
  GraphicObject* after1 = child(0, 0);
  GraphicObject* before1 = child(0x20, 0x20);   // after the leading run of "before" children
  GraphicObject* front = child(0x20, 0x120);    // at the front
  GraphicObject* before2 = child(0x20, 0x100);  // after front and before1
  const GraphicObject* expected[] = {front, before1, before2, after1};
  ASSERT_EQ(parent->childCount, 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(parent->children[i], expected[i]) << i;
  EXPECT_TRUE(before1->flags & kObjectIsChild);
  EXPECT_EQ(before1->parent, parent);

  ObjectHandle h = GetObjectHandle(before1);
  // The child's record goes without a frame end, the later children close the gap, and the vacated
  // last slot is set to null.
  DeleteObjectDeferred(before1);
  EXPECT_EQ(ResolveObjectHandle(h), nullptr);
  ASSERT_EQ(parent->childCount, 3u);
  EXPECT_EQ(parent->children[1], before2);
  EXPECT_EQ(parent->children[3], nullptr);

  // Marking the children of a top-level object sweeps them at the frame ends.
  DeleteObjectChildren(parent);
  EXPECT_TRUE(parent->current.flags & kStateSweepChildren);
  FrameEnd();
  EXPECT_EQ(parent->childCount, 3u);
  FrameEnd();
  EXPECT_EQ(parent->childCount, 0u);
  EXPECT_EQ(g_ObjectCount, 1);
  EXPECT_FALSE(parent->current.flags & kStateSweepChildren);  // swept once, then done
}

TEST_F(ObjectTable, LayersFollowingAFreedObjectTakeItsOwnAnchor) {
  GraphicObject* anchor = Make(5);
  GraphicObject* parent = Make(5);
  GraphicObject* child = AllocGraphicObject();
  ASSERT_EQ(AddChildObject(parent, child, 0), 1);
  // The child follows anchor while the parent follows nothing, so the two deletions below show
  // both results: a follower inherits the anchor, or is left with null.
  child->attachedTo = anchor;
  GraphicObject* followsChild = Make(6);
  followsChild->attachedTo = child;
  GraphicObject* followsParent = Make(6);
  followsParent->attachedTo = parent;
  DeleteObjectDeferred(child);  // a child goes at once
  EXPECT_EQ(followsChild->attachedTo, anchor);
  DeleteObject(parent);
  FrameEnd();
  FrameEnd();
  // With the parent gone the table holds anchor, followsChild and followsParent, hence index 2.
  EXPECT_EQ(FindObjectTableIndex(followsParent), 2);
  EXPECT_EQ(followsParent->attachedTo, nullptr);
}

TEST_F(ObjectTable, ChildThatWouldCloseALoopIsRefused) {
  GraphicObject* root = Make(5);
  GraphicObject* middle = AllocGraphicObject();
  GraphicObject* leaf = AllocGraphicObject();
  ASSERT_EQ(AddChildObject(root, middle, 0), 1);
  ASSERT_EQ(AddChildObject(middle, leaf, 0), 1);
  struct Case {
    const char* what;
    GraphicObject* parent;
    GraphicObject* child;
  };
  // The first three would make an object its own ancestor. The last two would put leaf into a
  // second children slot, so that two entries claimed one record.
  const Case cases[] = {
      {"itself", leaf, leaf},
      {"its parent", leaf, middle},
      {"the root", leaf, root},
      {"already a child elsewhere", root, leaf},
      {"already a child here", middle, leaf},
  };
  for (const Case& c : cases) {
    const uint32_t before = c.parent->childCount;
    const GraphicObject* oldParent = c.child->parent;
    // A refusal returns 0 and changes neither side. Unlike a refused RegisterObject it does not
    // free the object, which is why the child can be read afterwards.
    EXPECT_EQ(AddChildObject(c.parent, c.child, 0), 0) << c.what;
    EXPECT_EQ(c.parent->childCount, before) << c.what;
    EXPECT_EQ(c.child->parent, oldParent) << c.what;
  }
  EXPECT_EQ(root->flags & kObjectIsChild, 0u);
  // The tree is as it was: saved, drawn and freed without end.
  FrameEnd();
  ObjectHandle hl = GetObjectHandle(leaf);
  // Only root is in the table; middle and leaf are freed through it, one level after the other.
  DeleteObject(root);
  FrameEnd();
  FrameEnd();
  EXPECT_EQ(ResolveObjectHandle(hl), nullptr);
  EXPECT_EQ(g_ObjectCount, 0);
}

TEST_F(ObjectTable, ChildArrayGrowsBeyondTenChildren) {
  GraphicObject* parent = Make(5);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(AddChildObject(parent, AllocGraphicObject(), 0), 1);
  EXPECT_EQ(parent->childCount, 25u);
  // Strictly greater: the array keeps at least one spare place behind the last child.
  EXPECT_GT(parent->childCapacity, 25u);
}

TEST_F(ObjectTable, CloneCopiesTheTreeAndCanTakeMoreChildren) {
  GraphicObject* parent = Make(5);
  parent->current.x = 12.5f;
  AddChildObject(parent, AllocGraphicObject(), 0);
  LinkObjectAfter(parent, Make(6));
  GraphicObject* copy = CloneObjectTree(parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, parent);
  EXPECT_EQ(copy->current.x, 12.5f);
  // The copy starts outside the link chain. Had it kept the pointer, two objects would claim the
  // same neighbour.
  EXPECT_EQ(copy->linkNext, nullptr);
  ASSERT_EQ(copy->childCount, 1u);
  EXPECT_NE(copy->children[0], parent->children[0]);
  EXPECT_EQ(copy->children[0]->parent, copy);
  // The copy needs a child array of its own that can grow: 1 copied child and 12 new ones make 13.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(AddChildObject(copy, AllocGraphicObject(), 0), 1);
  EXPECT_EQ(copy->childCount, 13u);

  GraphicObject* other = Make(7);
  GraphicObject* original = parent->children[0];
  // The original child moves to other, and a clone takes over its place in parent.
  EXPECT_EQ(SwapChildForClone(parent, 0, other), 0);
  EXPECT_EQ(other->children[0], original);
  EXPECT_EQ(original->parent, other);
  EXPECT_NE(parent->children[0], original);
  EXPECT_EQ(parent->children[0]->parent, parent);
  DeleteObjectDeferred(copy);  // a temporary: freed at once with its children
}

TEST_F(ObjectTable, LinkChains) {
  GraphicObject* a = Make(1);
  GraphicObject* b = Make(2);
  GraphicObject* c = Make(3);
  LinkObjectAfter(a, c);
  // Inserting after a puts b between a and its present successor c; c is not dropped from the
  // chain.
  LinkObjectAfter(a, b);  // a b c
  EXPECT_EQ(a->linkNext, b);
  EXPECT_EQ(b->linkNext, c);
  EXPECT_EQ(c->linkPrev, b);
  // A null second argument takes the first object out of the chain and joins its neighbours.
  LinkObjectAfter(b, nullptr);  // a c
  EXPECT_EQ(a->linkNext, c);
  EXPECT_EQ(c->linkPrev, a);
  EXPECT_EQ(b->linkNext, nullptr);
  LinkObjectAfter(a, b);
  // In contrast to the unlink above, clearing the links of b leaves a and c unjoined, so all three
  // stand alone.
  ClearObjectLinks(b);
  for (GraphicObject* o : {a, b, c}) {
    EXPECT_EQ(o->linkNext, nullptr);
    EXPECT_EQ(o->linkPrev, nullptr);
  }
  LinkObjectAfter(a, c);
  DeleteObject(a);
  FrameEnd();
  FrameEnd();  // freeing a unlinks it
  EXPECT_EQ(c->linkPrev, nullptr);
}

TEST_F(ObjectTable, RelinkingMovesAnObjectWithoutClosingALoop) {
  GraphicObject* a = Make(1);
  GraphicObject* b = Make(2);
  GraphicObject* c = Make(3);
  LinkObjectAfter(a, b);
  LinkObjectAfter(b, c);  // a b c
  // b must leave its old place, joining a to c, before it goes in after c. Otherwise b would still
  // point at c and c at b, which is a loop.
  LinkObjectAfter(c, b);  // a c b
  LinkObjectAfter(a, a);  // nothing
  const GraphicObject* expected[] = {a, c, b};
  int n = 0;
  // The bound of 10 ends the walk even if the chain has become a loop; n would then not be 3.
  for (const GraphicObject* o = a; o && n < 10; o = o->linkNext, ++n) EXPECT_EQ(o, expected[n]) << n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(a->linkPrev, nullptr);
  EXPECT_EQ(c->linkPrev, a);
  EXPECT_EQ(b->linkPrev, c);
}

TEST_F(ObjectTable, QuadsAndTheirAlpha) {
  GraphicObject* o = Make(7);
  o->current.alpha = 128;
  // Four x, y corner pairs come first, then four colours with alpha in the top byte. The drawn
  // alpha is scaled by the object's alpha of 128 and rounded down, so the last colour's alpha of 1
  // gives 1 * 128 / 255 = 0.
  const int32_t quad[12] = {0, 0, 10, 0, 0, 10, 10, 10, static_cast<int32_t>(0xFF102030u), 0x7F000000, 0, 0x01FFFFFF};
  for (int i = 0; i < kMaxObjectQuads; ++i) ASSERT_EQ(AddObjectQuad(o, quad), 1);
  // A full quad list refuses the next one and keeps its count; a null object is refused as well.
  EXPECT_EQ(AddObjectQuad(o, quad), 0);
  EXPECT_EQ(AddObjectQuad(nullptr, quad), 0);
  EXPECT_EQ(o->quadCount, kMaxObjectQuads);
  EXPECT_EQ(o->current.geometry.transformed[0].x[1], 10.0f);
  EXPECT_EQ(o->current.geometry.drawnColours[0][0], 0x80102030u);  // 255 * 128 / 255
  EXPECT_EQ(o->current.geometry.drawnColours[0][1], 0x3F000000u);  // 127 * 128 / 255 = 63
  EXPECT_EQ(o->current.geometry.drawnColours[0][3], 0x00FFFFFFu);
  uint32_t out[4];
  // This replaces the alpha instead of scaling it: 0xFF102030 becomes 0x44102030.
  SetQuadAlpha(o->current.geometry.quadColours[0], out, 0x44);
  EXPECT_EQ(out[0], 0x44102030u);
  EXPECT_EQ(out[2], 0x44000000u);
}

TEST_F(ObjectTable, SavedPriorityClass) {
  // The values sit around the gaps: 22 and 24 pass but 23 does not, 29 and 31 pass but 30 does
  // not, 31 and 33 pass but 32 does not.
  for (int32_t p : {1, 22, 24, 29, 31, 33, 34}) EXPECT_TRUE(TestLayerPriorityClass(p)) << p;
  for (int32_t p : {23, 30, 32, 0, 35, -1, 40}) EXPECT_FALSE(TestLayerPriorityClass(p)) << p;
}

TEST_F(ObjectTable, SnapshotCount) {
  GraphicObject* a = Make(5);
  MarkSnapshotObject(a);
  // Marking twice counts once, so a single deletion brings the count back to 0.
  MarkSnapshotObject(a);
  EXPECT_EQ(g_SnapshotObjectCount, 1);
  DeleteObject(a);
  EXPECT_FALSE(HasSnapshotObjects());
  // The object is still alive, as no frame end has run, but it was already uncounted by
  // DeleteObject; unmarking it again must not take the count below 0.
  UnmarkSnapshotObject(a);
  EXPECT_EQ(g_SnapshotObjectCount, 0);
}

TEST_F(ObjectTable, NothingHappensWhileGraphicsAreDown) {
  GraphicObject* a = Make(5);
  g_GraphicsReady = 0;
  DeleteObject(a);
  DeleteAllObjects();
  // Neither the single deletion nor the sweep has touched the table or the object's state.
  EXPECT_EQ(g_ObjectCount, 1);
  EXPECT_FALSE(a->current.flags & kStateDeleted);
  GraphicObject* b = AllocGraphicObject();
  EXPECT_EQ(RegisterObject(b, 0), 0u);
  g_GraphicsReady = 1;
}

}  // namespace
