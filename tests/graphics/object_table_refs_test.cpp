/*
 * Checks the list on which a graphic object counts its referrers, and the calls that tell those
 * referrers when the object is freed or replaced. The fixture puts four test callbacks into the
 * global g_ObjectRefHandlers; the list hands them the owner pointer given to AddRef, here a Holder
 * whose fields the tests then read. A registered object is freed at frame ends, so the tests run
 * CollectDeletedObjects and SaveAllObjectStates in pairs before they look at the holders.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/frame_renderer.h"
#include "graphics/object_table.h"

namespace {

struct Holder {
  GraphicObject* object = nullptr;
  int stops = 0;
  int removes = 0;
  bool releaseOnStop = false;
};

void StopMotions(void* owner, GraphicObject* object) {
  auto* h = static_cast<Holder*>(owner);
  ++h->stops;
  // The list is locked: the holder's own release must change nothing.
  if (h->releaseOnStop) {
    EXPECT_TRUE(object->refs->Release(kRefMotionQueue, owner));
  }
  // The entry must still be found here, whether or not the holder has just released it.
  EXPECT_EQ(object->refs->Find(kRefMotionQueue, owner) != nullptr, true);
  h->object = nullptr;
}
void RetargetMotions(void* owner, GraphicObject* from, GraphicObject* to) {
  auto* h = static_cast<Holder*>(owner);
  if (h->object == from) h->object = to;
}
void RetargetButton(void* owner, GraphicObject* from, GraphicObject* to) {
  auto* h = static_cast<Holder*>(owner);
  if (h->object == from) h->object = to;
}
void RemoveButton(void* owner, GraphicObject*) {
  auto* h = static_cast<Holder*>(owner);
  ++h->removes;
  h->object = nullptr;
}

class ObjectRefs : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GraphicsReady = 1;
    engine_ = g_ObjectRefHandlers;
    // Stop and remove share one signature and the two retarget handlers share another, so a
    // swapped pair would still compile and only the holders' fields would show it.
    g_ObjectRefHandlers = {&StopMotions, &RetargetMotions, &RemoveButton, &RetargetButton};
  }
  void TearDown() override {
    // Objects go first, while the test handlers are installed: their owners are Holders, which the
    // engine's own handlers must not receive.
    DestroyAllObjects();
    g_ObjectRefHandlers = engine_;
  }
  ObjectRefHandlers engine_{};
  static GraphicObject* Make(int32_t priority) {
    GraphicObject* o = AllocGraphicObject();
    o->priority = priority;
    RegisterObject(o, 0);
    return o;
  }
  // Holders outlive the objects: TearDown frees what is left and tells them.
  Holder q, transient, persistent, queue, group;
  Holder holders[25];
};

TEST_F(ObjectRefs, CountedPerOwnerAndKey) {
  GraphicObject* o = Make(5);
  ObjectRefList& refs = *o->refs;
  EXPECT_EQ(refs.owner, o);
  // AddRef returns the entry's number. The same kind and owner share one entry and raise its count
  // to 2, while kRefButton for the same owner gets entry 1.
  EXPECT_EQ(refs.AddRef(kRefMotionQueue, &q), 0);
  EXPECT_EQ(refs.AddRef(kRefMotionQueue, &q), 0);
  EXPECT_EQ(refs.AddRef(kRefButton, &q), 1);
  EXPECT_EQ(refs.Find(kRefMotionQueue, &q)->count, 2);
  EXPECT_TRUE(refs.Release(kRefMotionQueue, &q));
  EXPECT_NE(refs.Find(kRefMotionQueue, &q), nullptr);
  EXPECT_TRUE(refs.Release(kRefMotionQueue, &q));
  EXPECT_EQ(refs.Find(kRefMotionQueue, &q), nullptr);
  EXPECT_FALSE(refs.Release(kRefMotionQueue, &q));
  // The button entry keeps its number; the freed place is taken next.
  EXPECT_EQ(refs.entries[1], refs.Find(kRefButton, &q));
  EXPECT_EQ(refs.AddRef(kRefMotionQueue, &transient), 0);
  // Entry 0 is held by transient, so dropping entry 1 leaves a count of 1.
  EXPECT_TRUE(refs.Release(kRefButton, &q));
  EXPECT_EQ(refs.count, 1u);  // trailing free places are dropped
}

TEST_F(ObjectRefs, ListGrowsPastTenEntries) {
  GraphicObject* o = Make(5);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(o->refs->AddRef(kRefMotionQueue, &holders[i]), i);
  EXPECT_EQ(o->refs->count, 25u);
  EXPECT_GE(o->refs->capacity, 25u);
}

TEST_F(ObjectRefs, RemovingAnEarlierReferrerKeepsALaterOnesTrackedMoves) {
  GraphicObject* o = Make(5);
  o->refs->AddRef(kRefMotionQueue, &transient);
  const int number = o->refs->AddRef(kRefMotionQueue, &persistent);
  ObjectRef* mine = o->refs->Find(kRefMotionQueue, &persistent);
  mine->dx = 30.0f;
  o->refs->Release(kRefMotionQueue, &transient);
  // The later holder's stored number still names its own entry, also after
  // another holder takes the freed place.
  EXPECT_EQ(number, 1);
  EXPECT_EQ(o->refs->entries[number], mine);
  EXPECT_EQ(o->refs->AddRef(kRefMotionQueue, &queue), 0);
  EXPECT_EQ(o->refs->entries[number], mine);
  EXPECT_EQ(mine->dx, 30.0f);
  EXPECT_EQ(o->refs->Find(kRefMotionQueue, &transient), nullptr);
}

TEST_F(ObjectRefs, HoldersAreToldWhenTheObjectIsFreed) {
  GraphicObject* o = Make(5);
  // The holders' pointers are set by hand, since AddRef is given only the kind and the owner.
  queue.object = group.object = o;
  queue.releaseOnStop = true;
  o->refs->AddRef(kRefMotionQueue, &queue);
  o->refs->AddRef(kRefButton, &group);
  DeleteObject(o);
  CollectDeletedObjects();
  SaveAllObjectStates();
  EXPECT_EQ(queue.stops, 0);  // still drawn by the backup frame
  CollectDeletedObjects();
  SaveAllObjectStates();
  EXPECT_EQ(queue.stops, 1);
  EXPECT_EQ(group.removes, 1);
  EXPECT_EQ(queue.object, nullptr);
  EXPECT_EQ(group.object, nullptr);
}

TEST_F(ObjectRefs, RetargetMovesQueuesAndButtonsToTheNewObject) {
  GraphicObject* old = Make(5);
  GraphicObject* fresh = Make(5);
  queue.object = old;
  group.object = old;
  old->refs->AddRef(kRefMotionQueue, &queue);
  old->refs->AddRef(kRefButton, &group);
  old->refs->Retarget(fresh);
  EXPECT_EQ(queue.object, fresh);
  EXPECT_EQ(group.object, fresh);
  EXPECT_EQ(old->refs->owner, fresh);
  // The replacing object takes the list over, as a replacement does.
  std::swap(old->refs, fresh->refs);
  // After the swap old holds the list that fresh started with, whose owner still reads fresh.
  old->refs->owner = old;
  // Only fresh now carries the two referrers, so freeing it must tell each of them once, while old
  // stays registered until TearDown.
  DeleteObject(fresh);
  for (int i = 0; i < 2; ++i) {
    CollectDeletedObjects();
    SaveAllObjectStates();
  }
  EXPECT_EQ(queue.stops, 1);
  EXPECT_EQ(queue.object, nullptr);
  EXPECT_EQ(group.removes, 1);
}

}  // namespace
