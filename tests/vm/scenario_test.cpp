#include "vm/scenario.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/opcodes.h"

using namespace testing_support;

namespace {

SystemDataCounts CountsOf(const ScenarioAssembler& a) {
  ScenarioFiles files = a.Build();
  ScenarioImage image;
  FileNameTable names;
  ByteReader s(files.scenario), f(files.filenames);
  EXPECT_TRUE(ParseScenarioImage(s, &image));
  EXPECT_TRUE(ParseFileNameTable(f, &names));
  return ComputeSystemDataCounts(image, names);
}

TEST(ScenarioFiles, TextDataKeyStreamIsPinned) {
  // Seed 0x5B, step 0x3D: keys 5B 98 D5.
  uint8_t bytes[] = {'A', 'B', 'C'};
  XorDescramble(bytes, 3, kTextDataSeed);
  EXPECT_EQ(bytes[0], 0x1A);
  EXPECT_EQ(bytes[1], 0xDA);
  EXPECT_EQ(bytes[2], 0x96);
}

TEST(ScenarioFiles, AccessorsFindNamesAndTexts) {
  ScriptHarness h;
  ScenarioAssembler a;
  int32_t voice = a.File("voice\\a001.ogg");
  int32_t bgm = a.File("bgm01");
  int32_t odd = a.File("a.b.c");
  int32_t hello = a.Text("hello");
  int32_t chinese = a.Text("\xC4\xE3\xBA\xC3");
  a.End();
  ASSERT_TRUE(h.Install(a));

  EXPECT_STREQ(GetFileNameEntry(voice), "voice\\a001.ogg");
  EXPECT_STREQ(GetFileNameVariant(0, voice), "voice\\a001.ogg");
  EXPECT_STREQ(GetFileNameVariant(1, voice), "voice\\a001z.ogg");
  EXPECT_STREQ(GetFileNameVariant(1, bgm), "bgm01z");
  EXPECT_STREQ(GetFileNameVariant(1, odd), "az.bz.c");
  EXPECT_STREQ(GetTextData(hello), "hello");
  EXPECT_STREQ(GetTextData(chinese), "\xC4\xE3\xBA\xC3");
  // Texts are addressed at any byte offset.
  EXPECT_STREQ(GetTextData(hello + 2), "llo");
}

TEST(ScenarioFiles, OutOfRangeNumbersGiveNull) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.File("one.png");
  int32_t t = a.Text("x");
  a.End();
  ASSERT_TRUE(h.Install(a));
  const int32_t badFiles[] = {0, -1, 2, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)};
  for (int32_t n : badFiles) {
    EXPECT_EQ(GetFileNameEntry(n), nullptr) << n;
    EXPECT_EQ(GetFileNameVariant(1, n), nullptr) << n;
  }
  const int32_t badTexts[] = {0, -5, t + 2, 1 << 30};
  for (int32_t o : badTexts) EXPECT_EQ(GetTextData(o), nullptr) << o;
}

TEST(ScenarioFiles, NameOfFullWidthIsTerminated) {
  ScriptHarness h;
  ScenarioFiles files = ScenarioAssembler().End().Build();
  // One entry filling all 32 bytes without a terminator.
  ByteWriter w(&files.filenames);
  files.filenames.clear();
  w.Zeros(12);
  w.U32(2);
  w.Raw(std::string(32, 'n').data(), 32);
  w.Raw(std::string(32, '.').data(), 32);
  ASSERT_TRUE(h.Install(files));
  EXPECT_EQ(std::strlen(GetFileNameEntry(1)), 32u);
  EXPECT_EQ(std::strlen(GetFileNameVariant(1, 1)), 33u);
  // Every dot doubles: the variant is cut to whole pairs that fit with the
  // terminator.
  std::string pairs;
  for (int i = 0; i < 31; ++i) pairs += "z.";
  EXPECT_EQ(GetFileNameVariant(1, 2), pairs);
}

TEST(ScenarioFiles, TruncatedFilesAreRefused) {
  ScenarioImage image;
  std::vector<uint8_t> shortImage(31, 0);
  ByteReader s(shortImage);
  EXPECT_FALSE(ParseScenarioImage(s, &image));

  // A count that promises more entries than the file holds.
  std::vector<uint8_t> names;
  ByteWriter w(&names);
  w.Zeros(12);
  w.U32(3);
  w.Zeros(64);
  FileNameTable table;
  ByteReader f(names);
  EXPECT_FALSE(ParseFileNameTable(f, &table));
  std::vector<uint8_t> header(15, 0);
  ByteReader f2(header);
  EXPECT_FALSE(ParseFileNameTable(f2, &table));
  // A damaged count of two thousand million names (64 GB of table) in a
  // file of one name is refused before anything is made for them.
  std::vector<uint8_t> huge;
  ByteWriter h(&huge);
  h.Zeros(12);
  h.U32(0x7FFFFFFEu);
  h.Zeros(32);
  ByteReader f3(huge);
  EXPECT_FALSE(ParseFileNameTable(f3, &table));
}

TEST(ScenarioFiles, BranchFlagCounts) {
  struct Case {
    const char* what;
    bool hasRecord;  // a 0x01010902 record
    uint32_t record;
    uint32_t choiceFlags[2];
    int32_t expected;
  };
  const Case cases[] = {
      {"record", true, 500, {0, 0}, 501},
      {"small choice flags", false, 0, {40, 7}, 1024},
      {"large choice flag", false, 0, {3000, 12}, 3001},
      {"exactly 1024", false, 0, {1024, 0}, 1025},
      {"non-immediate operand ignored", false, 0, {0x10000FFF, 5}, 1024},
      // A choice names its flag by an immediate operand: 134,217,727 at most.
      {"largest immediate flag", false, 0, {0x07FFFFFF, 3}, 0x08000000},
      {"negative immediate names no flag", false, 0, {0x0FFFFFFF, 3000}, 3001},
      {"record of the largest flag", true, 0x07FFFFFF, {0, 0}, 0x08000000},
      {"record beyond every flag is ignored", true, 0x08000000, {3000, 0}, 3001},
      {"negative record is ignored", true, 0xFFFFFFFF, {40, 0}, 1024},
      {"record of 0x7FFFFFFE is ignored", true, 0x7FFFFFFE, {0, 0}, 1024},
  };
  for (const Case& c : cases) {
    ScenarioAssembler a;
    if (c.hasRecord) a.Op(kOpBranchFlagCount, {c.record});
    for (uint32_t flag : c.choiceFlags) a.Op(kOpChoiceWithBranchFlag, {0x7FFFFFu, 99999u, flag});
    a.End();
    EXPECT_EQ(CountsOf(a).branchFlags, c.expected) << c.what;
  }
}

// The header word at offset 12 is the last message id; 0xFFFFFFFF means none.
// Any id below 2^24 is taken whatever the code's size (lines numbered by
// chapter leave wide gaps); a larger one is refused before any bitmap is
// sized from it.
TEST(ScenarioFiles, MessageIdCountsFromTheHeader) {
  ScenarioAssembler base;
  for (int i = 0; i < 15; ++i) base.Nop();
  base.End();
  const uint32_t codeBytes = static_cast<uint32_t>(base.Build().scenario.size()) - 32;  // 16 words + the zero word
  ASSERT_EQ(codeBytes, 68u);
  struct Case {
    const char* what;
    uint32_t header;
    bool accepted;
    uint32_t count;
  };
  const Case cases[] = {
      {"no message ids", 0xFFFFFFFFu, true, 0},
      {"one id", 0, true, 1},
      {"42 ids", 41, true, 42},
      {"ids far past the code's size", 0x30000, true, 0x30001},
      {"the largest id", 0xFFFFFF, true, 0x1000000},
      {"one more than that", 0x1000000, false, 0},
      {"largest signed count", 0x7FFFFFFEu, false, 0},
      {"0x7FFFFFFF", 0x7FFFFFFFu, false, 0},
      {"0x80000000", 0x80000000u, false, 0},
      {"one short of none", 0xFFFFFFFEu, false, 0},
  };
  for (const Case& c : cases) {
    ScenarioAssembler a = base;
    a.SetLastMessageId(c.header);
    ScenarioFiles files = a.Build();
    ScenarioImage image;
    ByteReader s(files.scenario);
    ASSERT_EQ(ParseScenarioImage(s, &image), c.accepted) << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(image.messageIdCount, c.count) << c.what;
    FileNameTable names;
    EXPECT_EQ(ComputeSystemDataCounts(image, names).messageIds, static_cast<int32_t>(c.count)) << c.what;
  }
}

// Random bytes never size the system data beyond what the image could hold.
TEST(ScenarioFiles, RandomImagesGetBoundedCounts) {
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(4096);
    for (uint8_t& b : bytes) b = next();
    // Every other image gets a small header so that its code is walked too.
    if (round % 2) bytes[12] = bytes[13] = bytes[14] = bytes[15] = 0;
    ScenarioImage image;
    ByteReader s(bytes);
    if (!ParseScenarioImage(s, &image)) {
      EXPECT_EQ(round % 2, 0) << round;
      continue;
    }
    FileNameTable names;
    SystemDataCounts c = ComputeSystemDataCounts(image, names);
    EXPECT_LE(c.messageIds, 1 << 24) << round;
    EXPECT_GE(c.branchFlags, 1) << round;
    EXPECT_LE(c.branchFlags, 0x08000000) << round;
  }
}

TEST(ScenarioFiles, SystemDataCountsFromTheHeaders) {
  ScenarioAssembler a;
  a.File("a");
  a.File("b");
  a.Message(0, 0, 0, 41, 0, 0).End();
  SystemDataCounts c = CountsOf(a);
  EXPECT_EQ(c.systemVariables, 2000);
  EXPECT_EQ(c.messageIds, 42);
  EXPECT_EQ(c.fileNames, 3);
  EXPECT_EQ(c.branchFlags, 1024);
}

TEST(ScenarioFiles, FormatRecords) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.OldFormat().Format(1200).End();
  ASSERT_TRUE(h.Install(a));
  int32_t value = 0;
  EXPECT_EQ(FindHeaderRecordValue(kOpScenarioFormat, 0, &value), 1);
  EXPECT_EQ(value, 1200);
  EXPECT_EQ(HasOldFormatMarker(), 1);

  ScenarioAssembler plain;
  plain.End();
  ASSERT_TRUE(h.Install(plain));
  EXPECT_EQ(FindHeaderRecordValue(kOpScenarioFormat, 0, &value), 0);
  EXPECT_EQ(HasOldFormatMarker(), 0);
}

TEST(ScenarioFiles, MarkersAreFoundByTheirIdWord) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Nop();
  uint32_t savePoint = a.Here();
  a.SavePoint(7);
  uint32_t message = a.Here();
  a.Message(1, 2, 3, 9, 0, 0);
  // An id only in a later word of a save point does not count.
  a.Op(kOpSavePoint, {5});
  a.End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(FindScenarioMarker(7), savePoint);
  EXPECT_EQ(FindScenarioMarker(9), message);
  EXPECT_EQ(FindScenarioMarker(3), 0u);
  EXPECT_EQ(FindScenarioMarker(1234), 0u);
}

TEST(ScenarioFiles, WalksStopAtZeroLengthAndOverruns) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Word(0x12345600);  // length 0: nothing after it is searched
  a.SavePoint(7);
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(FindScenarioMarker(7), 0u);

  // A length byte that runs past the file ends the walk without reading on.
  ScenarioAssembler b;
  b.Word(0x010000FF);
  b.OmitTerminator();
  ASSERT_TRUE(h.Install(b));
  EXPECT_EQ(FindScenarioMarker(0), 0u);
  EXPECT_EQ(MaxHeaderRecordValue(0x010000FF, 0), 0u);
}

TEST(ScenarioFiles, ShortRecordReadsZeroForMissingWords) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Op(kOpOldFormatMarker);
  a.End();
  ASSERT_TRUE(h.Install(a));
  int32_t value = 5;
  EXPECT_EQ(FindHeaderRecordValue(kOpOldFormatMarker, 3, &value), 1);
  EXPECT_EQ(value, 0);
}

}  // namespace
