// The layers' save block over layers made from definitions on the real
// device: what a record keeps (properties without relative motions, hidden
// state, colour layers by id) and what comes back with the definition block
// (the layer animation).
#include "graphics/object_save_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/layer_animation.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "support/anm_writer.h"
#include "support/layer_fixtures.h"

namespace {

class ObjectSaveBlock : public layertest::LayerSceneTest {
 protected:
  // The layer of the id in the table, live or just made.
  static GraphicObject* Layer(uint32_t id) {
    for (int i = 0; i < g_ObjectCount; ++i) {
      if (g_ObjectTable[i]->id == id && !(g_ObjectTable[i]->current.flags & kStateDeleted)) return g_ObjectTable[i];
    }
    return nullptr;
  }
  // Saves the scene, clears it as a load does and restores the block.
  static int SaveClearRestore(std::vector<uint8_t>* block) {
    ByteWriter out(block);
    const uint32_t size = SaveObjectList(&out, kSavedPriorityLimit);
    EXPECT_EQ(size, block->size());
    ClearObjectsForLoad();
    return RestoreObjectList(ByteReader(*block));
  }
};

TEST_F(ObjectSaveBlock, LayersComeBackWithoutRelativeMotionsAndWithTheirAnimation) {
  WriteImage("base.epa", 16, 16, 0xFF0000FFu);
  testing_support::AnmWriter w(1);
  w.Image(0, "base.epa");
  w.Stream(0, {5, 34, 4, 100, 0, 0});
  game_.WriteFile("graph/walk.anm", w.Build());
  WriteDef("plain", "src = base.epa\r\n");
  WriteDef("walker", "src = base.epa\r\nanime = walk.anm\r\n");
  ASSERT_NE(CreateNamedObject("plain", 0, 3, 0), 0);
  ASSERT_NE(CreateNamedObject("walker", 0, 4, 0), 0);
  ASSERT_NE(CreateColorScreenObject(0x10000000u, 0xFF000000u, 6, 9), 0u);
  GraphicObject* plain = Layer(3);
  ASSERT_NE(plain, nullptr);
  SetObjectPosition(plain, 100, 40, 0);
  MoveObject(plain, 50, 0, 1);  // a relative motion's share
  SetObjectAlpha(plain, 128, 0);
  SetObjectStateBits(Layer(4), 0, 0x3);  // hidden

  std::vector<uint8_t> block;
  ASSERT_EQ(SaveClearRestore(&block), 1);
  EXPECT_EQ(LoadU32LE(block.data()), 3u);
  plain = Layer(3);
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->current.x, 100.0f);
  EXPECT_FLOAT_EQ(plain->current.y, 40.0f);
  EXPECT_EQ(plain->current.alpha, 128);
  GraphicObject* walker = Layer(4);
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->current.bits & 0x3, 0u);
  ASSERT_NE(walker->anim[0], nullptr);  // made again from the definition block
  EXPECT_EQ(walker->anim[0]->data.kind, 1);
  GraphicObject* colour = Layer(9);
  ASSERT_NE(colour, nullptr);
  EXPECT_STREQ(colour->block.name, "COLORff000000");
  EXPECT_EQ(colour->priority, 6);
}

TEST_F(ObjectSaveBlock, AnEmptySceneIsABlockOfNoRecordsAndAMalformedColourFails) {
  std::vector<uint8_t> block;
  ASSERT_EQ(SaveClearRestore(&block), 1);
  EXPECT_EQ(block, std::vector<uint8_t>(4, 0));
  EXPECT_TRUE(CheckObjectList(ByteReader(block)));
  // A block that is not exactly its records is refused whole.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>{1, 0, 0, 0}, std::vector<uint8_t>(5, 0), std::vector<uint8_t>{0, 0, 0}}) {
    EXPECT_FALSE(CheckObjectList(ByteReader(bad))) << bad.size();
    EXPECT_EQ(RestoreObjectList(ByteReader(bad)), 0) << bad.size();
  }
  // With the graphics down nothing is written, and nothing restored.
  g_GraphicsReady = 0;
  std::vector<uint8_t> none;
  ByteWriter noneOut(&none);
  EXPECT_EQ(SaveObjectList(&noneOut, kSavedPriorityLimit), 0u);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(RestoreObjectList(ByteReader(block)), 0);
  g_GraphicsReady = 1;
  ASSERT_NE(CreateColorScreenObject(0x10000000u, 0xFF000000u, 6, 9), 0u);
  block.clear();
  ByteWriter out(&block);
  SaveObjectList(&out, kSavedPriorityLimit);
  std::memcpy(block.data() + 4 + ObjectListBlock::kDefinitionOffset, "COLORxyz", 9);
  EXPECT_FALSE(CheckObjectList(ByteReader(block)));
  ClearObjectsForLoad();
  EXPECT_EQ(RestoreObjectList(ByteReader(block)), 0);
  EXPECT_EQ(Layer(9), nullptr);
}

float F32At(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t bits = LoadU32LE(b.data() + at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

int32_t I32At(const std::vector<uint8_t>& b, size_t at) { return static_cast<int32_t>(LoadU32LE(b.data() + at)); }

// Every property of a record, each of its own value, in the place a save
// file keeps it; the restored scene saves again to the same bytes.
TEST_F(ObjectSaveBlock, EveryPropertyIsKeptInItsPlaceAndSavesAgainTheSame) {
  WriteImage("base.epa", 16, 16, 0xFF0000FFu);
  WriteImage("arm.epa", 4, 4, 0xFF00FF00u);
  WriteDef("body", "src = base.epa\r\nchild = arm, 2\r\n");
  ASSERT_NE(CreateNamedObject("body", 0, 3, 0), 0);
  ASSERT_NE(CreateNamedObject("base", 0, 4, 10), 0);
  ASSERT_NE(CreateColorScreenObject(0x10000000u, 0x80402010u, 6, 9), 0u);
  GraphicObject* o = Layer(3);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->childCount, 1u);  // saved with its parent, not as a record
  SetObjectPivot(o, 3, 5);
  SetObjectPosition(o, 100, 40, 0);
  AddObjectRotationXYZ(o, 10, 20, 30, 0);
  AddObjectZoomXY(o, -20, 30, 0);
  SetObjectViewRect(o, ObjectRect{1, 2, 13, 14}, 0);
  SetObjectAlpha(o, 128, 0);
  AddObjectColor(o, -10, -20, -30, 0);
  SetObjectSourceOffset(o, 2, 6, 0);
  AddObjectWave(o, 2, 0.5f, 11, 0);
  // Shares of relative motions, left out of the save.
  MoveObject(o, 50, 7, 1);
  AddObjectRotationXYZ(o, 1, 2, 3, 1);
  AddObjectZoomXY(o, 4, 5, 1);
  AddObjectAlpha(o, -8, 1);
  AddObjectColor(o, -1, -2, -3, 1);
  AddObjectWave(o, 1, 0.25f, 2, 1);
  GraphicObject* quiet = Layer(4);
  ASSERT_NE(quiet, nullptr);
  quiet->current.wave.amplitude = 6;  // an inactive wave keeps its values
  quiet->current.wave.step = 0.75f;
  quiet->current.wave.speed = 9;

  std::vector<uint8_t> block;
  ASSERT_EQ(SaveClearRestore(&block), 1);
  ASSERT_EQ(block.size(), 4u + 3 * ObjectListBlock::kRecordBytes);
  EXPECT_EQ(LoadU32LE(block.data()), 3u);
  const size_t r = 4;  // the first record: layer 3
  EXPECT_EQ(I32At(block, r + 4), 3);
  EXPECT_EQ(I32At(block, r + 16), 5);
  const float floats[] = {100, 40, 3, 5, 10, 20, 30, 80, 130};
  for (size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(F32At(block, r + 20 + 4 * i), floats[i]) << i;
  const int32_t ints[] = {128, 245, 235, 225, 2, 6, 1, 2, 13, 14};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(I32At(block, r + 56 + 4 * i), ints[i]) << i;
  EXPECT_EQ(block[r + 96], 1);
  EXPECT_FLOAT_EQ(F32At(block, r + 100), 2);
  EXPECT_FLOAT_EQ(F32At(block, r + 104), 0.5f);
  EXPECT_EQ(I32At(block, r + 108), 11);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + r + ObjectListBlock::kDefinitionOffset), "body");
  const size_t c = r + ObjectListBlock::kRecordBytes;  // then by priority: the colour layer
  EXPECT_EQ(I32At(block, c + 4), 9);
  EXPECT_EQ(LoadU32LE(block.data() + c + 8), 0x10000000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + c + ObjectListBlock::kDefinitionOffset), "COLOR80402010");
  const size_t q = c + ObjectListBlock::kRecordBytes;
  EXPECT_EQ(I32At(block, q + 16), 15);
  EXPECT_EQ(block[q + 96], 0);
  EXPECT_FLOAT_EQ(F32At(block, q + 100), 6);
  EXPECT_FLOAT_EQ(F32At(block, q + 104), 0.75f);
  EXPECT_EQ(I32At(block, q + 108), 9);

  o = Layer(3);
  ASSERT_NE(o, nullptr);
  const ObjectState& s = o->current;
  EXPECT_EQ(o->priority, 5);
  EXPECT_FLOAT_EQ(s.pivotX, 3);
  EXPECT_FLOAT_EQ(s.pivotY, 5);
  EXPECT_FLOAT_EQ(s.x, 100);
  EXPECT_FLOAT_EQ(s.y, 40);
  EXPECT_FLOAT_EQ(s.rotX, 10);
  EXPECT_FLOAT_EQ(s.rotY, 20);
  EXPECT_FLOAT_EQ(s.rotZ, 30);
  EXPECT_FLOAT_EQ(s.zoomX, 80);
  EXPECT_FLOAT_EQ(s.zoomY, 130);
  EXPECT_EQ(s.alpha, 128);
  EXPECT_EQ(s.red, 245);
  EXPECT_EQ(s.green, 235);
  EXPECT_EQ(s.blue, 225);
  EXPECT_EQ(s.sourceX, 2);
  EXPECT_EQ(s.sourceY, 6);
  EXPECT_EQ(s.viewLeft, 1);
  EXPECT_EQ(s.viewTop, 2);
  EXPECT_EQ(s.viewRight, 13);
  EXPECT_EQ(s.viewBottom, 14);
  EXPECT_EQ(s.wave.active, 1);
  EXPECT_FLOAT_EQ(s.wave.amplitude, 2);
  EXPECT_FLOAT_EQ(s.wave.step, 0.5f);
  EXPECT_EQ(s.wave.speed, 11);
  EXPECT_EQ(o->childCount, 1u);
  quiet = Layer(4);
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->current.wave.active, 0);
  EXPECT_FLOAT_EQ(quiet->current.wave.amplitude, 6);
  EXPECT_FLOAT_EQ(quiet->current.wave.step, 0.75f);
  EXPECT_EQ(quiet->current.wave.speed, 9);
  const GraphicObject* colour = Layer(9);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->drawMode, 0x10000000u);
  EXPECT_EQ(colour->priority, 6);
  SaveAllObjectStates();
  CollectDeletedObjects();
  std::vector<uint8_t> again;
  ByteWriter out(&again);
  SaveObjectList(&out, kSavedPriorityLimit);
  EXPECT_EQ(again, block);
}

}  // namespace
