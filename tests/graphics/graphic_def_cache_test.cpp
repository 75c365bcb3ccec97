/*
 * Checks a cache of graphic definitions that can be filled from a binary table, from a definition
 * text, or by a lookup that misses and reads a ".def" file under graph/. The first group of tests
 * works on the cache alone, with tables built in memory, and looks at capacity, growth and refusal
 * of damaged input. The second group starts the whole graphic pool over a game folder written by
 * the test, so graphic.bin has to be in place before InitGraphicPool, while ".def" files are read
 * when their name is first asked for.
 */
#include "graphics/graphic_def_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "graphics/graphic_pool.h"
#include "support/game_data_fixture.h"

namespace {

// A "graphic.bin" image holding `count` records named "def<i>", each with
// xsize = i.
std::vector<uint8_t> GraphicBin(uint32_t count) {
  ByteWriter w;
  // The header is 16 bytes: 12 zero bytes, then the 32-bit record count at offset 12. The tests of
  // damaged tables depend on these offsets.
  w.Zeros(12);
  w.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    GraphicDef def{};
    std::snprintf(def.defName, sizeof def.defName, "def%u", i);
    def.xsize = static_cast<int32_t>(i);
    WriteGraphicDefRecord(w, def);
  }
  return w.Bytes();
}

class GraphicDefCache : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphicDefCache(); }
  void TearDown() override { FreeGraphicDefCache(); }
};

TEST_F(GraphicDefCache, PreloadedNamesAreFoundInAnyCase) {
  std::vector<uint8_t> bin = GraphicBin(3);
  ASSERT_TRUE(LoadGraphicDefTable(bin.data(), bin.size()));
  EXPECT_EQ(GraphicDefCount(), 3);
  EXPECT_EQ(GraphicDefCapacity(), 1024);
  GraphicDef out{};
  ASSERT_TRUE(FindGraphicDef("DEF2", &out));
  EXPECT_EQ(out.xsize, 2);
  // The name is in the table, but without a place to copy the record to the lookup reports
  // failure.
  EXPECT_FALSE(FindGraphicDef("def1", nullptr));
}

TEST_F(GraphicDefCache, CapacityIsTheCountRoundedUpToSteps) {
  const struct {
    uint32_t count;
    int capacity;
  } cases[] = {{0, 0}, {1, 1024}, {1024, 1024}, {1025, 2048}, {1500, 2048}};
  // The cases run without a new start between them, so each load also has to replace the table
  // before it instead of adding to it.
  for (const auto& c : cases) {
    std::vector<uint8_t> bin = GraphicBin(c.count);
    ASSERT_TRUE(LoadGraphicDefTable(bin.data(), bin.size())) << c.count;
    EXPECT_EQ(GraphicDefCount(), static_cast<int>(c.count));
    EXPECT_EQ(GraphicDefCapacity(), c.capacity) << c.count;
  }
}

TEST_F(GraphicDefCache, ASmallerStepSizesTheArrayAndItsGrowth) {
  const struct {
    uint32_t count;
    int step;
    int capacity;
    int grown;  // after one more record is added
  } cases[] = {
      {0, 1, 0, 1},          {2, 1, 2, 3}, {3, 4, 4, 4}, {4, 4, 4, 8}, {2, 0, 2, 3},  // below 1: one record at a time
      {2, 5000, 1024, 1024},                                                          // the program's step is the most
  };
  // Capacity is the count rounded up to the step, and a full array grows by one step: 3 records
  // with step 4 get 4 places and the extra one fits, while 4 records fill them and the extra one
  // makes it 8. Steps are held between 1 and 1024.
  for (const auto& c : cases) {
    // Starting anew keeps the step and the "extra" record of the previous case out of this one.
    InitGraphicDefCache();
    std::vector<uint8_t> bin = GraphicBin(c.count);
    ASSERT_TRUE(LoadGraphicDefTable(bin.data(), bin.size(), c.step)) << c.count << " " << c.step;
    EXPECT_EQ(GraphicDefCapacity(), c.capacity) << c.count << " " << c.step;
    ASSERT_NE(AddGraphicDef("extra", "xsize = 3\n"), nullptr);
    EXPECT_EQ(GraphicDefCapacity(), c.grown) << c.count << " " << c.step;
    GraphicDef out{};
    ASSERT_TRUE(FindGraphicDef("EXTRA", &out));
    EXPECT_EQ(out.xsize, 3);
    if (c.count > 0) {
      // The records loaded before the growth must still be found after it.
      ASSERT_TRUE(FindGraphicDef("def0", &out));
      EXPECT_EQ(out.xsize, 0);
    }
  }
  // A new start goes back to the program's step.
  InitGraphicDefCache();
  EXPECT_EQ(GraphicDefStep(), 1024);
  ASSERT_NE(AddGraphicDef("first", "xsize = 1\n"), nullptr);
  EXPECT_EQ(GraphicDefCapacity(), 1024);
}

TEST_F(GraphicDefCache, TruncatedOrHostileTablesAreRefused) {
  std::vector<uint8_t> bin = GraphicBin(2);
  // One missing byte in the last record refuses the whole table; the complete first record is not
  // kept either.
  std::vector<uint8_t> cut(bin.begin(), bin.end() - 1);
  EXPECT_FALSE(LoadGraphicDefTable(cut.data(), cut.size()));
  EXPECT_EQ(GraphicDefCount(), 0);
  // One byte short of the header, so the count itself cannot be read in full.
  std::vector<uint8_t> header(bin.begin(), bin.begin() + 15);
  EXPECT_FALSE(LoadGraphicDefTable(header.data(), header.size()));
  std::vector<uint8_t> huge = GraphicBin(1);
  // Overwrites the count with 0xFFFFFFFF while the data holds one record. The capacity of 0
  // checked below shows that the claimed count was not used to size the array.
  huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
  EXPECT_FALSE(LoadGraphicDefTable(huge.data(), huge.size()));
  EXPECT_EQ(GraphicDefCapacity(), 0);
}

TEST_F(GraphicDefCache, TheFirstStepPastTheCapacityGrowsItAndKeepsTheRecords) {
  for (int i = 0; i < 1025; ++i) {
    std::string name = "n" + std::to_string(i);
    std::string text = "xsize = " + std::to_string(i) + "\n";
    ASSERT_NE(AddGraphicDef(name.c_str(), text.c_str()), nullptr) << i;
    // Indexes 0 to 1023 fill the first 1024 places; adding index 1024 is what takes the capacity
    // to 2048.
    EXPECT_EQ(GraphicDefCapacity(), i < 1024 ? 1024 : 2048);
  }
  GraphicDef out{};
  // Looks up the first and last records from before the growth and the one that caused it.
  ASSERT_TRUE(FindGraphicDef("N0", &out));
  EXPECT_EQ(out.xsize, 0);
  ASSERT_TRUE(FindGraphicDef("n1023", &out));
  EXPECT_EQ(out.xsize, 1023);
  ASSERT_TRUE(FindGraphicDef("n1024", &out));
  EXPECT_EQ(out.xsize, 1024);
}

TEST_F(GraphicDefCache, LongNamesAreKeptInTheirStoredForm) {
  const std::string longName(40, 'a');
  GraphicDef* def = AddGraphicDef(longName.c_str(), "xsize = 7\n");
  ASSERT_NE(def, nullptr);
  // The name field holds 31 characters and a terminator, so 40 letters are cut.
  EXPECT_EQ(std::strlen(def->defName), 31u);
  EXPECT_EQ(def->xsize, 7);  // the fields after the name are untouched
  GraphicDef out{};
  // The lookup has to cut the name in the same way, or the full 40 letters would never match the
  // stored 31.
  ASSERT_TRUE(FindGraphicDef(longName.c_str(), &out));
  EXPECT_EQ(GraphicDefCount(), 1);
}

}  // namespace

namespace {

using testing_support::BytesOf;

class GraphicPoolStart : public testing_support::GameDataTest {
 protected:
  // The pool goes down before the base fixture, which provides the game folder the pool reads
  // from.
  void TearDown() override {
    ShutdownGraphicPool();
    GameDataTest::TearDown();
  }
};

TEST_F(GraphicPoolStart, PreloadsGraphicBinAndReadsEachDefOnce) {
  game_.WriteFile("graphic.bin", GraphicBin(2));
  // A ".def" beside a preloaded name is never read: the record wins.
  game_.WriteText("graph/def1.def", "xsize = 99\n");
  game_.WriteText("graph/Face.def", "xsize = 640\nysize = 480\n");
  InitGraphicPool();
  EXPECT_EQ(g_GraphicPoolReady, 1);
  EXPECT_EQ(GraphicDefCount(), 2);
  GraphicDef out{};
  ASSERT_TRUE(FindGraphicDef("Def1", &out));
  EXPECT_EQ(out.xsize, 1);
  ASSERT_TRUE(FindGraphicDef("face", &out));
  EXPECT_EQ(out.xsize, 640);
  EXPECT_EQ(out.ysize, 480);
  // The file is called Face.def, but the record is stored under the lower-case name.
  EXPECT_STREQ(out.defName, "face");
  EXPECT_EQ(GraphicDefCount(), 3);
  game_.WriteText("graph/Face.def", "xsize = 1\n");  // parsed once per run
  ASSERT_TRUE(FindGraphicDef("FACE", &out));
  EXPECT_EQ(out.xsize, 640);
  EXPECT_EQ(GraphicDefCount(), 3);
}

TEST_F(GraphicPoolStart, MissingOrEscapingNamesAddNothing) {
  // This file lies beside graph/, so the names with ".." below would reach it if they were
  // followed.
  game_.WriteText("outside.def", "xsize = 1\n");
  InitGraphicPool();
  EXPECT_EQ(GraphicDefCount(), 0);  // no graphic.bin: an empty cache
  GraphicDef out{};
  EXPECT_FALSE(FindGraphicDef("nothing", &out));
  EXPECT_FALSE(FindGraphicDef("..\\outside", &out));
  EXPECT_FALSE(FindGraphicDef("../outside", &out));
  EXPECT_FALSE(FindGraphicDef("", &out));
  // Failed lookups leave no empty record behind.
  EXPECT_EQ(GraphicDefCount(), 0);
}

// A definition may sit in a folder of graph/, however short its name; a name
// from the root of the disc is refused.
TEST_F(GraphicPoolStart, DefinitionsInFoldersOfGraphAreFound) {
  game_.WriteText("graph/s/face.def", "xsize = 7\n");
  game_.WriteText("graph/cast/face.def", "xsize = 9\n");
  InitGraphicPool();
  GraphicDef out{};
  ASSERT_TRUE(FindGraphicDef("s/face", &out));
  EXPECT_EQ(out.xsize, 7);
  // Either kind of slash separates folders inside a name, but neither may begin one.
  ASSERT_TRUE(FindGraphicDef("cast\\face", &out));
  EXPECT_EQ(out.xsize, 9);
  EXPECT_FALSE(FindGraphicDef("/s/face", &out));
  EXPECT_FALSE(FindGraphicDef("\\cast\\face", &out));
  EXPECT_EQ(GraphicDefCount(), 2);
}

TEST_F(GraphicPoolStart, TruncatedGraphicBinLeavesTheCacheEmpty) {
  std::vector<uint8_t> bin = GraphicBin(3);
  // The loss only touches the end of the table, yet def0 at its start must not survive either.
  bin.resize(bin.size() - 100);
  game_.WriteFile("graphic.bin", bin);
  InitGraphicPool();
  EXPECT_EQ(GraphicDefCount(), 0);
  game_.WriteText("graph/def0.def", "xsize = 5\n");
  GraphicDef out{};
  ASSERT_TRUE(FindGraphicDef("def0", &out));  // the texts still serve
  // The preloaded record would have given 0, so 5 proves that the text file was read.
  EXPECT_EQ(out.xsize, 5);
}

TEST_F(GraphicPoolStart, AStartOverImagesMadeEarlierFreesThem) {
  // A creator starts the pool on first use; the graphics start that follows
  // starts it again and must not lose what the first start holds.
  InitGraphicPool();
  ASSERT_NE(LoadMaskImage(0x00100010, "early", nullptr, nullptr), nullptr);
  ASSERT_NE(LoadMaskImage(0x00200008, "later", nullptr, nullptr), nullptr);
  // The second start has to release both images made since the first one.
  InitGraphicPool();
  int inUse = 0;
  // Adds up the flags over the whole pool, so a single entry still held makes the sum nonzero.
  for (const GraphicImage& e : g_GraphicPool) inUse += e.inUse;
  EXPECT_EQ(inUse, 0);
}

}  // namespace
