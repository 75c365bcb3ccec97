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

}  // namespace
