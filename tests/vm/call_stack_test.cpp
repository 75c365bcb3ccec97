/*
 * Exercises two global stacks, the script's return frames and its variable bank snapshots, each
 * holding at most 255 entries. The cases push entries, then pop or read them back and compare. The
 * save cases carry both stacks through byte blocks, and a block must be read in the order it was
 * written, frames before snapshots. Cases that load frames install a scenario first, because
 * loading refuses return offsets that cannot be instruction positions.
 */
#include "vm/call_stack.h"

#include <gtest/gtest.h>

#include "core/byte_io.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// A scenario long enough that offsets up to 1000 are instruction positions.
void InstallLongScenario(ScriptHarness& h) {
  ScenarioAssembler a;
  // Code starts at offset 32 and a Nop is one word, so these cover the word offsets 32 to 1228.
  for (int i = 0; i < 300; ++i) a.Nop();
  a.End();
  ASSERT_TRUE(h.Install(a));
}

TEST(CallStack, FramesComeBackInReverse) {
  ScriptHarness h;
  // The arguments are return offset, wait state, button group and level, while PopCallFrame hands
  // back wait, level, group.
  EXPECT_EQ(PushCallFrame(100, 1, 2, 0), 1);
  EXPECT_EQ(PushCallFrame(200, 3, 4, 1), 1);
  // Frames are read from the bottom; none below it or past the top.
  CallFrame f{};
  ASSERT_TRUE(GetCallFrame(0, &f));
  EXPECT_EQ(f.returnOffset, 100);
  ASSERT_TRUE(GetCallFrame(1, &f));
  EXPECT_EQ(f.buttonGroup, 4);
  EXPECT_FALSE(GetCallFrame(2, &f));
  EXPECT_FALSE(GetCallFrame(-1, &f));
  int32_t wait = -1, level = -1, group = -1;
  EXPECT_EQ(PopCallFrame(&wait, &level, &group), 200);
  EXPECT_EQ(wait, 3);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(group, 4);
  EXPECT_EQ(PopCallFrame(&wait, &level, &group), 100);
  EXPECT_EQ(wait, 1);
  // Popping an empty stack returns 0 and must leave the outputs alone, which the 77 shows.
  wait = level = group = 77;
  EXPECT_EQ(PopCallFrame(&wait, &level, &group), 0);
  EXPECT_EQ(wait, 77);
}

TEST(CallStack, HoldsAtMost255Frames) {
  ScriptHarness h;
  for (int i = 0; i < 255; ++i) ASSERT_EQ(PushCallFrame(32 + 4 * i, 0, 0, 0), 1) << i;
  EXPECT_EQ(PushCallFrame(32, 0, 0, 0), 0);
  EXPECT_EQ(g_CallStack.count, 255);
  ClearCallStack();
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST(CallStack, SnapshotsNameTheirBankAtThePop) {
  ScriptHarness h;
  g_VarBank1[0] = 5;
  g_VarBank1[1999] = 6;
  EXPECT_EQ(PushVariableBank(1), 1);
  // Only banks 1 to 3 can be pushed; a refused push stores nothing, so the second pop below finds
  // the stack empty.
  EXPECT_EQ(PushVariableBank(4), 0);
  EXPECT_EQ(PushVariableBank(0), 0);
  EXPECT_EQ(PopVariableBank(2), 1);
  EXPECT_EQ(g_VarBank2[0], 5);
  EXPECT_EQ(g_VarBank2[1999], 6);
  EXPECT_EQ(PopVariableBank(2), 0);  // empty

  g_VarBank3[3] = 9;
  EXPECT_EQ(PushVariableBank(3), 1);
  // A pop into a bank that does not exist returns 0 yet still removes the snapshot, so 0 does not
  // always mean empty.
  EXPECT_EQ(PopVariableBank(7), 0);  // discarded
  EXPECT_EQ(g_BankSnapshotCount, 0);

  for (int i = 0; i < 255; ++i) ASSERT_EQ(PushVariableBank(1), 1);
  EXPECT_EQ(PushVariableBank(1), 0);
}

TEST(CallStack, SaveBlocksRoundTrip) {
  ScriptHarness h;
  InstallLongScenario(h);
  PushCallFrame(100, 1, 3, 0);
  PushCallFrame(200, 2, 0, 0);
  PushCallFrame(300, 0, 0, 1);  // a level above 0 is not saved
  g_VarBank1[7] = 70;
  PushVariableBank(1);
  g_VarBank1[7] = 71;
  PushVariableBank(1);

  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  // A null writer only measures: a 4-byte count plus 2 frames of 12 bytes, and below a count plus
  // 2 snapshots of 2000 four-byte values.
  EXPECT_EQ(SaveCallStack(nullptr), 4u + 24u);
  EXPECT_EQ(SaveCallStack(&w), 4u + 24u);
  EXPECT_EQ(SaveVariableBankStack(nullptr), 4u + 16000u);
  EXPECT_EQ(SaveVariableBankStack(&w), 4u + 16000u);
  ASSERT_EQ(bytes.size(), 4u + 24u + 4u + 16000u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4], 100);  // first frame from the bottom

  // Loading appends to the frames present, so without this the count would be 3 + 2 = 5.
  ClearCallStack();
  ByteReader r(bytes);
  EXPECT_EQ(LoadCallStack(r), 28u);
  EXPECT_EQ(LoadVariableBankStack(r), 16004u);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(g_CallStack.count, 2);
  int32_t wait, level, group;
  EXPECT_EQ(PopCallFrame(&wait, &level, &group), 200);
  EXPECT_EQ(PopCallFrame(&wait, &level, &group), 100);
  EXPECT_EQ(wait, 1);
  EXPECT_EQ(group, 3);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(PopVariableBank(1), 1);
  EXPECT_EQ(g_VarBank1[7], 71);
  EXPECT_EQ(PopVariableBank(1), 1);
  EXPECT_EQ(g_VarBank1[7], 70);
}

TEST(CallStack, BadSaveBlocksAreRefused) {
  ScriptHarness h;
  InstallLongScenario(h);
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
  };
  // A frame is three words after the count: offset, wait state, button group. Offset 8 lies before
  // the code at 32, and 102 is no multiple of 4.
  const Case frames[] = {
      {"empty", {}},
      {"short count", {}},
      {"truncated frame", {1, 100, 0}},
      {"256 frames", {256}},
      {"huge count", {0xFFFFFFFF}},
      {"offset in the header", {1, 8, 0, 0}},
      {"offset off a word", {1, 102, 0, 0}},
      {"marker offset", {1, 0xFFFFFFFF, 108, 0}},
  };
  for (const Case& c : frames) {
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    for (uint32_t v : c.words) w.U32(v);
    ByteReader r(bytes);
    EXPECT_EQ(LoadCallStack(r), 0u) << c.what;
    // A refused block consumes nothing and leaves no partial frames behind.
    EXPECT_EQ(r.Position(), 0u) << c.what;
    EXPECT_EQ(g_CallStack.count, 0) << c.what;
  }
  // Appending past 255 frames is refused too.
  for (int i = 0; i < 250; ++i) PushCallFrame(100, 0, 0, 0);
  std::vector<uint8_t> six;
  ByteWriter w6(&six);
  w6.U32(6);
  // Six valid frames on top of 250 would make 256; none is taken, although five would fit.
  for (int i = 0; i < 18; ++i) w6.U32(i % 3 == 0 ? 100 : 0);
  ByteReader r6(six);
  EXPECT_EQ(LoadCallStack(r6), 0u);
  EXPECT_EQ(g_CallStack.count, 250);

  // Snapshots: truncated and over-long counts leave the old snapshots.
  PushVariableBank(1);
  // One snapshot needs 2000 values, so two are too few.
  const std::vector<uint32_t> banks[] = {{1, 5, 6}, {256}, {2}};
  for (const auto& words : banks) {
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    for (uint32_t v : words) w.U32(v);
    ByteReader r(bytes);
    EXPECT_EQ(LoadVariableBankStack(r), 0u);
    EXPECT_EQ(g_BankSnapshotCount, 1);
  }
}

// A block that fills either stack to its last slot is taken whole.
TEST(CallStack, SaveBlocksFillTheStacksToTheirLastSlot) {
  ScriptHarness h;
  InstallLongScenario(h);
  for (int i = 0; i < 250; ++i) PushCallFrame(100, 0, 0, 0);
  std::vector<uint8_t> five;
  ByteWriter w5(&five);
  w5.U32(5);
  for (uint32_t i = 0; i < 5; ++i) {
    w5.U32(200 + 4 * i);
    w5.U32(i);
    w5.U32(10 + i);
  }
  ByteReader r5(five);
  EXPECT_EQ(LoadCallStack(r5), 64u);
  EXPECT_TRUE(r5.AtEnd());
  ASSERT_EQ(g_CallStack.count, 255);
  CallFrame f{};
  ASSERT_TRUE(GetCallFrame(254, &f));
  EXPECT_EQ(f.returnOffset, 216);
  EXPECT_EQ(f.waitState, 4);
  EXPECT_EQ(f.buttonGroup, 14);
  EXPECT_EQ(f.contextLevel, 0);
  ASSERT_TRUE(GetCallFrame(250, &f));
  EXPECT_EQ(f.returnOffset, 200);

  std::vector<uint8_t> banks;
  ByteWriter wb(&banks);
  wb.U32(255);
  for (uint32_t i = 0; i < 255; ++i) {
    // Snapshot i carries i + 1 in its first and last value, so a misplaced snapshot boundary would
    // show.
    for (int v = 0; v < kVariableBankSize; ++v) wb.U32(v == 0 || v == kVariableBankSize - 1 ? i + 1 : 0);
  }
  ByteReader rb(banks);
  EXPECT_EQ(LoadVariableBankStack(rb), 4u + 255u * kBankSnapshotBytes);
  EXPECT_TRUE(rb.AtEnd());
  EXPECT_EQ(g_BankSnapshotCount, 255);
  EXPECT_EQ(PushVariableBank(1), 0);
  EXPECT_EQ(PopVariableBank(3), 1);
  EXPECT_EQ(g_VarBank3[0], 255);
  EXPECT_EQ(g_VarBank3[kVariableBankSize - 1], 255);
  // The first pop gave 255; 254 more reach the bottom snapshot, which holds 1.
  for (int i = 0; i < 254; ++i) ASSERT_EQ(PopVariableBank(3), 1);
  EXPECT_EQ(g_VarBank3[0], 1);
  EXPECT_EQ(PopVariableBank(3), 0);
}

}  // namespace
