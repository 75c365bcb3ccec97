// Save slots in a temporary save folder: their names, writes that survive an
// interruption at every step, the newest save, copies, deletions and the
// fields a save screen reads.
#include "save/save_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "save/save_image.h"
#include "script/commands_flow.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/temp_game_folder.h"
#include "text/message_history.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::TempGameFolder;

class SaveSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioAssembler a;
    a.End();
    // The points the captures below resume at.
    for (int32_t mark : {1, 2, 3, 5, 11, 22}) a.SavePoint(mark);
    ASSERT_TRUE(h_.Install(a));
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/save/", folder_.Path().c_str());
    g_GraphicsReady = 1;  // an empty scene, no device
  }
  void TearDown() override {
    g_GraphicsReady = 0;
    g_SaveFolder[0] = 0;
  }
  // A capture whose bank 1 word 0 and title tell it apart.
  static void Capture(int32_t mark) {
    g_VarBank1[0] = mark;
    std::snprintf(g_SaveTitle, sizeof g_SaveTitle, "save %d", static_cast<int>(mark));
    g_SaveInfoValues[0] = mark * 10;
    ASSERT_EQ(BuildSaveImage(mark), 1);
  }
  std::string File(const std::string& name) const { return folder_.PathOf("save/" + name); }
  static void SetTime(const std::string& path, int64_t seconds) {
    ASSERT_TRUE(platform::SetFileModifiedTime(path, seconds * 1000000000));
  }

  ScriptHarness h_;
  TempGameFolder folder_;
};

TEST_F(SaveSlots, SlotNumbersNameTheirFilesInsideTheSaveFolder) {
  struct Case {
    int32_t slot;
    const char* save;
    const char* thumb;
  } cases[] = {
      {0, "save000.sav", "thumb000.gra"}, {7, "save007.sav", "thumb007.gra"}, {999, "save999.sav", "thumb999.gra"},
      {1000, "qsave.sav", "qthumb.gra"},  {5000, "qsave.sav", "qthumb.gra"},  {-1, "", nullptr},
      {-2147483647 - 1, "", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSaveSlotFileName(c.slot), c.save) << c.slot;
    const char* thumb = GetThumbnailFileName(c.slot, nullptr);
    if (c.thumb) {
      ASSERT_NE(thumb, nullptr);
      EXPECT_STREQ(thumb, c.thumb);
      char path[kMaxPathChars];
      EXPECT_EQ(std::string(GetThumbnailFileName(c.slot, path)), std::string(g_SaveFolder) + c.thumb);
    } else {
      EXPECT_EQ(thumb, nullptr) << c.slot;
    }
  }
  Capture(1);
  EXPECT_EQ(WriteSaveSlot(-1), 0);
  EXPECT_EQ(LoadSaveSlot(-1), 0);
  EXPECT_EQ(SaveSlotExists(-1), 0);
  EXPECT_FALSE(DeleteSaveSlot(-1));
}

TEST_F(SaveSlots, NothingIsWrittenBeforeTheFirstCapture) {
  EXPECT_EQ(WriteSaveSlot(3), 0);
  EXPECT_FALSE(platform::IsFile(File("save003.sav")));
}

TEST_F(SaveSlots, ANumberedSaveLoadsBackWithItsPlayTime) {
  Capture(5);
  g_SavePlayMs = 1234;
  g_SavePlayHours = 2;
  ASSERT_EQ(WriteSaveSlot(7), 1);
  EXPECT_TRUE(platform::IsFile(File("save007.sav")));
  EXPECT_EQ(SaveSlotExists(7), 1);
  EXPECT_EQ(SaveSlotExists(8), 0);
  g_VarBank1[0] = 0;
  g_SavePlayMs = g_SavePlayHours = 0;
  ASSERT_EQ(LoadSaveSlot(7), 1);
  EXPECT_EQ(g_VarBank1[0], 5);
  EXPECT_EQ(g_ResumeMarkerId, 5);
  EXPECT_EQ(g_SavePlayMs, 1234u);
  EXPECT_EQ(g_SavePlayHours, 2u);
  int32_t time[2] = {};
  ASSERT_EQ(ReadSaveSlotField(7, time, 6), 1);
  EXPECT_EQ(time[0], 1234);
  EXPECT_EQ(time[1], 2);
}

TEST_F(SaveSlots, TheQuickSaveHoldsNoHistoryAndItsLoadKeepsTheLiveOne) {
  Capture(2);
  ASSERT_EQ(WriteSaveSlot(1000), 1);
  const std::vector<uint8_t> quick = folder_.ReadFile("save/qsave.sav");
  EXPECT_EQ(quick.size(), g_SaveBuffers.image.size());
  ASSERT_EQ(WriteSaveSlot(4), 1);
  EXPECT_EQ(folder_.ReadFile("save/save004.sav").size(), g_SaveBuffers.image.size() + 4);  // no entries
  EXPECT_EQ(SaveSlotExists(5000), 1);
  g_VarBank1[0] = 0;
  ASSERT_EQ(LoadSaveSlot(5000), 1);
  EXPECT_EQ(g_VarBank1[0], 2);
  EXPECT_FALSE(CopySaveSlot(1000, 1001));
  EXPECT_FALSE(CopySaveSlot(4, 4));
}

// A write stopped at each of its steps leaves the previous save loadable.
TEST_F(SaveSlots, AWriteInterruptedAtAnyStepLeavesThePreviousSaveLoadable) {
  using platform::ReplaceStep;
  for (ReplaceStep stop : {ReplaceStep::kTempWritten, ReplaceStep::kOldBackedUp}) {
    DeleteSaveSlot(3);
    Capture(11);
    ASSERT_EQ(WriteSaveSlot(3), 1);
    Capture(22);
    static ReplaceStep s_stop;
    s_stop = stop;
    g_SaveWriteInterrupt = [](ReplaceStep step) { return step != s_stop; };
    EXPECT_EQ(WriteSaveSlot(3), 0);
    // A copy stopped the same way says it failed.
    EXPECT_FALSE(CopySaveSlot(3, 5)) << static_cast<int>(stop);
    g_SaveWriteInterrupt = nullptr;
    g_VarBank1[0] = 0;
    EXPECT_EQ(SaveSlotExists(3), 1);
    ASSERT_EQ(LoadSaveSlot(3), 1) << static_cast<int>(stop);
    EXPECT_EQ(g_VarBank1[0], 11);
    platform::RemoveFile(File("save003.sav.tmp"));
    platform::RemoveFile(File("save005.sav.tmp"));
  }
}

// Every reader of a damaged slot takes its backup: the load, the copy, the
// fields and the time. A numbered slot must hold its history block whole, so
// a file cut right after the image's end marker is damaged too.
TEST_F(SaveSlots, ADamagedSaveFallsBackToItsBackup) {
  Capture(1);
  ASSERT_EQ(WriteSaveSlot(2), 1);
  SetTime(File("save002.sav"), 5000);
  Capture(2);
  ASSERT_EQ(WriteSaveSlot(2), 1);
  const std::vector<uint8_t> whole = folder_.ReadFile("save/save002.sav");
  const size_t image = g_SaveBuffers.image.size();
  ASSERT_EQ(whole.size(), image + 4);
  struct Case {
    const char* what;
    size_t keep;
  } cases[] = {
      {"cut in half", whole.size() / 2},
      {"cut after the end marker", image},
      {"cut inside the history count", image + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.WriteFile("save/save002.sav", std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep));
    g_VarBank1[0] = 0;
    ASSERT_EQ(LoadSaveSlot(2), 1);
    EXPECT_EQ(g_VarBank1[0], 1);
    int32_t title[64];
    ASSERT_EQ(ReadSaveSlotField(2, title, 1), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(title), "save 1");
    SlotTime t{};
    platform::LocalTime backup{};
    ASSERT_EQ(GetSaveSlotTime(2, &t), 1);
    ASSERT_TRUE(platform::ToLocalTime(5000, &backup));
    EXPECT_EQ(t.minute, backup.minute);
    EXPECT_EQ(t.second, backup.second);
    // The copy holds the backup's save, not the damaged file.
    DeleteSaveSlot(6);
    ASSERT_TRUE(CopySaveSlot(2, 6));
    g_VarBank1[0] = 0;
    ASSERT_EQ(LoadSaveSlot(6), 1);
    EXPECT_EQ(g_VarBank1[0], 1);
    EXPECT_EQ(folder_.ReadFile("save/save006.sav"), folder_.ReadFile("save/save002.sav.BAK"));
  }
  // The quick save has no history: its image alone is whole.
  ASSERT_EQ(WriteSaveSlot(1000), 1);
  EXPECT_EQ(LoadSaveSlot(1000), 1);
  // With the backup damaged too nothing is read, copied or listed.
  folder_.WriteText("save/save002.sav.BAK", "not a save");
  EXPECT_EQ(LoadSaveSlot(2), 0);
  EXPECT_EQ(SaveSlotExists(2), 0);
  EXPECT_FALSE(CopySaveSlot(2, 7));
  EXPECT_FALSE(platform::IsFile(File("save007.sav")));
}

// A write stopped after the old file became the backup leaves no
// "saveNNN.sav": the search and the time still find the slot by its backup.
TEST_F(SaveSlots, TheNewestSearchSeesASlotWhoseWriteWasInterrupted) {
  Capture(1);
  ASSERT_EQ(WriteSaveSlot(3), 1);
  ASSERT_EQ(WriteSaveSlot(4), 1);
  SetTime(File("save003.sav"), 2000);
  SetTime(File("save004.sav"), 3000);
  g_SaveWriteInterrupt = [](platform::ReplaceStep step) { return step != platform::ReplaceStep::kOldBackedUp; };
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteSaveSlot(4), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  g_SaveWriteInterrupt = nullptr;
  // The failed write names its slot and file.
  EXPECT_NE(said.find("slot 4"), std::string::npos) << said;
  EXPECT_NE(said.find(File("save004.sav")), std::string::npos) << said;
  ASSERT_FALSE(platform::IsFile(File("save004.sav")));
  EXPECT_EQ(SaveSlotExists(4), 1);
  EXPECT_EQ(FindNewestSave(), 4);
  EXPECT_EQ(FindNewestSaveInRange(4, 5), 4);
  EXPECT_EQ(FindNewestSaveInRange(0, 4), 3);
  SlotTime t{};
  EXPECT_EQ(GetSaveSlotTime(4, &t), 1);
  // A damaged file counts by its backup's time; with no good file, not at all.
  SetTime(File("save004.sav.BAK"), 1000);
  EXPECT_EQ(FindNewestSave(), 3);
  folder_.WriteText("save/save003.sav", "not a save");
  EXPECT_EQ(FindNewestSave(), 4);
}

TEST_F(SaveSlots, TheNewestSaveWinsAndTiesGoToTheFirstName) {
  EXPECT_EQ(FindNewestSave(), -1);
  Capture(1);
  for (int32_t slot : {3, 12, 40, 41}) ASSERT_EQ(WriteSaveSlot(slot), 1);
  SetTime(File("save003.sav"), 1000);
  SetTime(File("save012.sav"), 3000);
  SetTime(File("save040.sav"), 3000);
  SetTime(File("save041.sav"), 2000);
  folder_.WriteText("save/saveabc.sav", "x");
  SetTime(File("saveabc.sav"), 9000);
  folder_.MakeFolder("save/save500.sav");
  EXPECT_EQ(FindNewestSave(), 12);
  EXPECT_EQ(FindNewestSaveInRange(13, 100), 40);
  EXPECT_EQ(FindNewestSaveInRange(41, 100), 41);
  EXPECT_EQ(FindNewestSaveInRange(0, 12), 3);
  EXPECT_EQ(FindNewestSaveInRange(100, 200), -1);
  // A copy keeps its source's time, so it does not become the newest.
  ASSERT_TRUE(CopySaveSlot(3, 60));
  EXPECT_EQ(FindNewestSave(), 12);
  SlotTime a{}, b{};
  ASSERT_EQ(GetSaveSlotTime(3, &a), 1);
  ASSERT_EQ(GetSaveSlotTime(60, &b), 1);
  EXPECT_EQ(a.second, b.second);
  EXPECT_EQ(a.minute, b.minute);
  EXPECT_EQ(GetSaveSlotTime(61, &a), 0);
}

TEST_F(SaveSlots, DeletedSavesAndThumbnailsAreGoneWithTheirBackups) {
  Capture(1);
  ASSERT_EQ(WriteSaveSlot(9), 1);
  ASSERT_EQ(WriteSaveSlot(9), 1);  // leaves a backup
  EXPECT_TRUE(DeleteSaveSlot(9));
  EXPECT_EQ(SaveSlotExists(9), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSaveSlot(9), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("slot 9 (save009.sav) not loaded"), std::string::npos) << said;
  EXPECT_FALSE(DeleteSaveSlot(9));
  folder_.WriteText("save/thumb009.gra", "THUM");
  EXPECT_TRUE(DeleteThumbnailFile(9));
  EXPECT_FALSE(DeleteThumbnailFile(9));
}

// A slot whose default glyph font size no glyph can have: the save screen's
// queries pass over it in silence, and its load names the file and why, once.
TEST_F(SaveSlots, ARefusedSlotIsNamedOnceByItsLoad) {
  Capture(1);
  ASSERT_EQ(WriteSaveSlot(4), 1);
  std::vector<uint8_t> bytes = folder_.ReadFile("save/save004.sav");
  const size_t info = 8 + LoadU32LE(bytes.data()) + LoadU32LE(bytes.data() + 4);
  StoreU32LE(bytes.data() + info + 4 * (kInfoChoiceStyle + 8), 2);
  StoreU32LE(bytes.data() + info + 4 * (kInfoChoiceStyle + 9), 999);
  folder_.WriteFile("save/save004.sav", bytes);
  testing::internal::CaptureStderr();
  EXPECT_EQ(SaveSlotExists(4), 0);
  int32_t title[64];
  EXPECT_EQ(ReadSaveSlotField(4, title, 1), 0);
  SlotTime t{};
  EXPECT_EQ(GetSaveSlotTime(4, &t), 0);
  EXPECT_EQ(FindNewestSave(), -1);
  EXPECT_EQ(LoadSaveSlot(4), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (char c : said) lines += c == '\n';
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_NE(said.find("slot 4 (save004.sav) not loaded: its default glyph font size 999 is out of range; it has no "
                      "backup"),
            std::string::npos)
      << said;
}

TEST_F(SaveSlots, SlotFieldsReadTheTitleTheValuesTheMarkerAndTheBank) {
  Capture(3);
  ASSERT_EQ(WriteSaveSlot(1), 1);
  g_VarBank1[0] = 0;
  struct Case {
    int32_t field;
    int32_t first;
  } cases[] = {{2, 30}, {4, 3}};
  for (const Case& c : cases) {
    int32_t out[8] = {-1};
    ASSERT_EQ(ReadSaveSlotField(1, out, c.field), 1);
    EXPECT_EQ(out[0], c.first) << c.field;
  }
  int32_t title[64];
  ASSERT_EQ(ReadSaveSlotField(1, title, 1), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(title), "save 3");
  EXPECT_EQ(ReadSaveSlotField(1, nullptr, 9), 1);
  EXPECT_EQ(g_VarBank1[0], 0);
  ASSERT_EQ(ReadSaveSlotField(1, nullptr, 3), 1);
  EXPECT_EQ(g_VarBank1[0], 3);
  EXPECT_EQ(ReadSaveSlotField(2, title, 1), 0);
}

TEST_F(SaveSlots, TheThumbnailHeaderCarriesTheThumbnailSize) {
  g_ThumbnailSize = ThumbnailSize{200, 100};
  const uint8_t* h = GetThumbnailHeader();
  EXPECT_EQ(std::memcmp(h, "THUM", 4), 0);
  EXPECT_EQ(LoadU32LE(h + 4), 0u);
  EXPECT_EQ(LoadU32LE(h + 8), 200u);
  EXPECT_EQ(LoadU32LE(h + 12), 100u);
  EXPECT_EQ(GetThumbnailHeaderSize(), 16u);
}

}  // namespace
