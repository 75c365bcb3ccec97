// The commands a save screen is built from, on the real device: what the
// printing commands write into their windows from a saved slot, and the
// thumbnails made, written and shown (a blank one where a slot has none,
// one of a layer of its own size, one whose last write was cut short).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "graphics/graphic_object.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "platform/files.h"
#include "save/save_image.h"
#include "save/save_slots.h"
#include "script/commands_flow.h"
#include "support/gl_test_support.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/system_data.h"
#include "text/text_windows.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::Reg;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

// The slot number appears in the file names padded to three digits, so slot 3 is save003.sav.
constexpr int32_t kSlot = 3;
// The message instruction in the script and the call that builds the save image must name the same
// number, or the slot would not be saved at that message.
constexpr int32_t kSavedMessage = 9;
// Opaque fill of the test picture. The pixel check at the end compares without the alpha byte.
constexpr uint32_t kHero = 0xFF20A040;

// Full-width digits, as the number printing writes them.
std::string Wide(const std::string& digits) {
  std::string out;
  for (char c : digits) {
    // Each digit becomes two bytes, 0xA3 and then 0xB0 plus its value: "04" gives A3 B0 A3 B4. The
    // input must hold the characters 0 to 9 and nothing else.
    out += '\xA3';
    out += static_cast<char>(0xB0 + (c - '0'));
  }
  return out;
}

// The words are written as bytes so that they do not depend on the encoding of the source. They
// have to match what the windows hold byte for byte.
const std::string kYear = "\xC4\xEA", kMonth = "\xD4\xC2", kDay = "\xC8\xD5", kSlash = "\xA3\xAF", kColon = "\xA3\xBA",
                  kHour = "\xCA\xB1", kMinute = "\xB7\xD6", kSecond = "\xC3\xEB", kAfternoon = "\xCE\xE7\xBA\xF3",
                  kPm = "\xA3\xD0\xA3\xCD", kDayNumber = "\xC8\xD5\xC4\xBF";

// What a window holds from its first cell to its cursor.
std::string Printed(int32_t id) {
  const CTextWindow* w = FindTextWindow(id);
  // A missing window gives a text of its own, so that a case expecting an empty window cannot pass
  // because there is no window at all.
  if (!w) return "<no window>";
  // The cursor marks the end of what was printed; cells behind it do not count. Limiting it to the
  // text's size keeps the end iterator in range.
  const size_t n = static_cast<size_t>(GetTextWindowCursor(w));
  return std::string(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(std::min(n, w->text.size())));
}

// Each case plays one or more small scripts and reads what they left in the text windows, in
// variable bank 1, in the layer table and in the save folder. Slots and thumbnails are real files
// in the case's own game folder, so they outlast a single script and later ones can read them.
class SaveScreenCommands : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    // A fatal failure in the base set-up returns from that function only, so it is asked for here
    // before the scene is used.
    if (HasFatalFailure()) return;
    WriteImage("hero.epa", 20, 30, kHero);
    WriteDef("hero", "src = hero.epa\r\n");
    // File names are appended directly to the folder, so it has to end in a slash.
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", game_.PathOf("save").c_str());
  }
  void TearDown() override {
    // A case that stops early may leave its interrupt set, which would break the writes of later
    // cases. It is therefore cleared here as well.
    g_SaveWriteInterrupt = nullptr;
    g_SaveFolder[0] = 0;
    TextSceneTest::TearDown();
  }
  // Two windows, the instructions, a halt, and the message the slot was
  // saved at (never run).
  static ScenarioAssembler Screen(uint32_t opcode, const std::vector<int32_t>& operands) {
    ScenarioAssembler a;
    a.Text("-");  // no text has offset 0: it means none
    const int32_t name = a.Text("Aki"), text = a.Text("Hello");
    a.Cmd("CreateTextWindow", {Imm(1), Imm(0), Imm(0), Imm(960), Imm(30), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    a.Cmd("CreateTextWindow",
          {Imm(2), Imm(0), Imm(40), Imm(960), Imm(30), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    // Opcode 0 leaves the printing command out; the case uses this form to have the message in
    // place for saving without printing anything.
    if (opcode) {
      std::vector<testing_support::Operand> words;
      for (int32_t v : operands) words.push_back(Imm(v));
      a.Op(opcode, words);
    }
    a.Halt();
    a.Message(0, name, text, kSavedMessage, 0, Imm(0));
    return a;
  }
  void Play(const ScenarioAssembler& a) {
    // The same window ids are used again for each script, so the old windows go first and no text
    // of an earlier case can be read. The system data is then replaced to fit the counts of the
    // newly installed script.
    DestroyAllTextWindows();
    ASSERT_TRUE(h_.Install(a));
    ReleaseSystemData();
    ASSERT_TRUE(AllocateSystemData(h_.Counts()));
    h_.Run();
  }
  ScriptHarness h_;
};

// Each printing command on a slot saved at the message, with its info values
// set and its file dated 2026-03-07 12:04:09; a missing slot prints nothing.
TEST_F(SaveScreenCommands, ThePrintingCommandsWriteTheSlotIntoTheirWindows) {
  Play(Screen(0, {}));
  std::snprintf(g_SaveTitle, sizeof g_SaveTitle, "Chapter 1");
  // The table below finds these values again: 2031, 4 and 9 as the date, 12 as the hour. The
  // seventh entry is the one the loop further down changes as the period.
  const int32_t info[8] = {2031, 4, 9, 3, 12, 5, 5, 0};
  std::memcpy(g_SaveInfoValues, info, sizeof info);
  // The image takes up the info values as it is built and the write then stores it, so the values
  // have to be set before, and each slot needs its own build and write.
  ASSERT_EQ(BuildSaveImage(kSavedMessage), 1);
  ASSERT_EQ(WriteSaveSlot(kSlot), 1);
  // The fields count years from 1900 and months from 0, so 126 and 2 mean March 2026. The -1
  // leaves daylight saving to mktime. As mktime reads local time, the expected 12:04:09 does not
  // depend on the time zone.
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 7;
  noon.tm_hour = 12;
  noon.tm_min = 4;
  noon.tm_sec = 9;
  noon.tm_isdst = -1;
  const int64_t seconds = static_cast<int64_t>(std::mktime(&noon));
  // The file time is given in nanoseconds, about 1.77e18 here, which needs the 64-bit type. Just
  // slot 3 gets a fixed date, so cases for the file's date or time have to use that slot.
  ASSERT_TRUE(platform::SetFileModifiedTime(game_.PathOf("save/save003.sav"), seconds * 1000000000));
  // Slots whose period is the morning word's, and one no word has.
  for (const auto& [slot, period] : {std::pair{5, 10}, std::pair{6, 7}}) {
    int32_t at[8] = {2031, 4, 9, 3, 12, 5, period, 0};
    std::memcpy(g_SaveInfoValues, at, sizeof at);
    ASSERT_EQ(BuildSaveImage(kSavedMessage), 1);
    ASSERT_EQ(WriteSaveSlot(slot), 1);
  }

  struct Case {
    const char* what;
    uint32_t opcode;
    // A format of -1 marks a command that has no format operand; any other value, also 0, is
    // passed on.
    int32_t slot, format;
    std::string window1, window2;
  };
  // The tens of a format choose the style and the ones the parts. For times, 0 is 24-hour with
  // words, 1 is 12-hour, 2 uses colons and 3 puts PM in front; 31 thus gives PM 00:04, as hour 12
  // counts as 0 in the 12-hour forms. Dates use slashes from 10 on. Game dates print 4 without
  // padding, file dates 03 with it. Unknown forms print nothing.
  const Case cases[] = {
      {"title", 0x01030505, kSlot, -1, "Chapter 1", ""},
      {"title of a missing slot", 0x01030505, 4, -1, "", ""},
      {"game date", 0x01030606, kSlot, 0, Wide("2031") + kYear + Wide("4") + kMonth + Wide("9") + kDay, ""},
      {"game date with slashes", 0x01030606, kSlot, 11, Wide("4") + kSlash + Wide("9"), ""},
      {"game date, month and day", 0x01030606, kSlot, 1, Wide("4") + kMonth + Wide("9") + kDay, ""},
      {"game date, day", 0x01030606, kSlot, 2, Wide("9") + kDay, ""},
      {"game date, day number", 0x01030606, kSlot, 3, Wide("9") + kDayNumber, ""},
      {"game date, whole with slashes", 0x01030606, kSlot, 10, Wide("2031") + kSlash + Wide("4") + kSlash + Wide("9"),
       ""},
      {"game date, day alone", 0x01030606, kSlot, 12, Wide("9"), ""},
      {"game date, unknown form", 0x01030606, kSlot, 5, "", ""},
      {"file date", 0x01030706, kSlot, 1, Wide("26") + kYear + Wide("03") + kMonth + Wide("07") + kDay, ""},
      {"file date with slashes", 0x01030706, kSlot, 10, Wide("2026") + kSlash + Wide("03") + kSlash + Wide("07"), ""},
      {"file date, four-digit year", 0x01030706, kSlot, 0,
       Wide("2026") + kYear + Wide("03") + kMonth + Wide("07") + kDay, ""},
      {"file date without the year", 0x01030706, kSlot, 2, Wide("03") + kMonth + Wide("07") + kDay, ""},
      {"file date, short year with slashes", 0x01030706, kSlot, 11,
       Wide("26") + kSlash + Wide("03") + kSlash + Wide("07"), ""},
      {"file date, month and day with a slash", 0x01030706, kSlot, 12, Wide("03") + kSlash + Wide("07"), ""},
      {"file date, unknown form", 0x01030706, kSlot, 3, "", ""},
      {"file date, unknown slash form", 0x01030706, kSlot, 13, "", ""},
      {"file time at noon, 12-hour", 0x01030806, kSlot, 10,
       kAfternoon + Wide("00") + kHour + Wide("04") + kMinute + Wide("09") + kSecond, ""},
      {"file time with colons", 0x01030806, kSlot, 20, Wide("12") + kColon + Wide("04") + kColon + Wide("09"), ""},
      {"file time, PM form", 0x01030806, kSlot, 31, kPm + Wide("00") + kColon + Wide("04"), ""},
      {"file time, 24-hour", 0x01030806, kSlot, 0, Wide("12") + kHour + Wide("04") + kMinute + Wide("09") + kSecond,
       ""},
      {"file time, 24-hour without seconds", 0x01030806, kSlot, 1, Wide("12") + kHour + Wide("04") + kMinute, ""},
      {"file time, 12-hour without seconds", 0x01030806, kSlot, 11,
       kAfternoon + Wide("00") + kHour + Wide("04") + kMinute, ""},
      {"file time with a colon, without seconds", 0x01030806, kSlot, 21, Wide("12") + kColon + Wide("04"), ""},
      {"file time, whole PM form", 0x01030806, kSlot, 30, kPm + Wide("00") + kColon + Wide("04") + kColon + Wide("09"),
       ""},
      {"file time, unknown kind", 0x01030806, kSlot, 2, "", ""},
      {"file time, unknown tens", 0x01030806, kSlot, 40, "", ""},
      {"file time of a missing slot", 0x01030806, 4, 0, "", ""},
      {"weekday", 0x01030B06, kSlot, 1, "\xCB\xAE\xEA\xD7", ""},
      {"weekday, other form", 0x01030B06, kSlot, 0, "\xCB\xAE\xEA\xD7", ""},
      {"weekday, unknown form", 0x01030B06, kSlot, 2, "", ""},
      {"game time at hour 12, 12-hour", 0x01030C06, kSlot, 10,
       kAfternoon + Wide("00") + kHour + Wide("05") + kMinute + Wide("05") + kSecond, ""},
      {"game time, hours and minutes", 0x01030C06, kSlot, 1, Wide("12") + kHour + Wide("05") + kMinute, ""},
      {"game time, PM alone", 0x01030C06, kSlot, 33, kPm, ""},
      {"game time, whole", 0x01030C06, kSlot, 0, Wide("12") + kHour + Wide("05") + kMinute + Wide("05") + kSecond, ""},
      {"game time, hours", 0x01030C06, kSlot, 2, Wide("12") + kHour, ""},
      {"game time, afternoon alone", 0x01030C06, kSlot, 13, kAfternoon, ""},
      {"game time with colons", 0x01030C06, kSlot, 20, Wide("12") + kColon + Wide("05") + kColon + Wide("05"), ""},
      {"game time, hours with colons", 0x01030C06, kSlot, 22, Wide("12"), ""},
      {"game time, 12-hour hours with colons", 0x01030C06, kSlot, 32, kPm + Wide("00"), ""},
      {"game time, no half-day word with colons", 0x01030C06, kSlot, 23, "", ""},
      {"game time, no half-day word", 0x01030C06, kSlot, 3, "", ""},
      {"game time, unknown kind", 0x01030C06, kSlot, 4, "", ""},
      {"game time, unknown tens", 0x01030C06, kSlot, 41, "", ""},
      {"game time, period", 0x01030C06, kSlot, 40, "\xC9\xEE\xD2\xB9", ""},
      {"game time, morning period", 0x01030C06, 5, 40, "\xCE\xE7\xC7\xB0", ""},
      {"game time, period without a word", 0x01030C06, 6, 40, "", ""},
      {"saved message", 0x01030E08, kSlot, -1, "Aki", "Hello"},
      {"message of a missing slot", 0x01030E08, 4, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slot, window 1 and two zeros make four operands, so the title opcode ends in 05. A
    // format adds one word, ending in 06, and the message command adds a second window with its
    // own two zeros, ending in 08.
    std::vector<int32_t> operands = {c.slot, 1, 0, 0};
    if (c.opcode == 0x01030E08) {
      operands.insert(operands.end(), {2, 0, 0});
    } else if (c.format >= 0) {
      operands.push_back(c.format);
    }
    Play(Screen(c.opcode, operands));
    // The halt is reached even for a missing slot or an unknown form: such a command prints
    // nothing but does not stop the script.
    EXPECT_EQ(g_WaitState, kWaitHalt);
    EXPECT_EQ(Printed(1), c.window1);
    EXPECT_EQ(Printed(2), c.window2);
  }
}

// Where a slot has no thumbnail, mode 0 shows a blank layer of the thumbnail
// size, which can itself be written as the slot's thumbnail; mode 1 gives 0
// and no layer, other modes the failed result.
TEST_F(SaveScreenCommands, ABlankThumbnailIsMadeWhereASlotHasNoneAndCanBeWritten) {
  ScenarioAssembler a;
  // The small size makes the blank layer easy to tell from one of the default size, and keeps the
  // file at 16 + 8 * 4 * 4 = 144 bytes.
  a.Cmd("SetThumbnailSize", {Imm(8), Imm(4)});
  a.Cmd("ShowThumbnail", {Imm(30), Imm(6)}).Set(Var(1, 0), Reg());
  a.Cmd("WriteThumbnail", {Imm(30), Imm(6)}).Set(Var(1, 1), Reg());
  a.Cmd("ShowThumbnailMode", {Imm(31), Imm(7), Imm(1)}).Set(Var(1, 2), Reg());
  a.Cmd("ShowThumbnailMode", {Imm(32), Imm(7), Imm(2)}).Set(Var(1, 3), Reg());
  a.Cmd("ShowThumbnailMode", {Imm(33), Imm(7), Imm(0)}).Set(Var(1, 4), Reg());
  a.Halt();
  Play(a);
  EXPECT_EQ(g_VarBank1[0], 30);
  const GraphicObject* blank = FindObjectById(30);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->width, 8);
  EXPECT_EQ(blank->height, 4);
  EXPECT_EQ(g_VarBank1[1], 1);
  const std::vector<uint8_t> file = game_.ReadFile("save/thumb006.gra");
  ASSERT_EQ(file.size(), 16u + 8 * 4 * 4);
  // The header starts with the four letters and holds width and height as little-endian 32-bit
  // numbers at offsets 8 and 12.
  EXPECT_EQ(std::memcmp(file.data(), "THUM", 4), 0);
  EXPECT_EQ(LoadU32LE(file.data() + 8), 8u);
  EXPECT_EQ(LoadU32LE(file.data() + 12), 4u);
  EXPECT_EQ(g_VarBank1[2], 0);
  EXPECT_EQ(FindObjectById(31), nullptr);
  EXPECT_EQ(g_VarBank1[3], 0);
  EXPECT_EQ(FindObjectById(32), nullptr);
  EXPECT_EQ(g_VarBank1[4], 33);
  // A size no image can have makes no layer.
  g_ThumbnailSize = ThumbnailSize{0, 90};
  // The instruction is run alone on the same harness, so its result is read straight from the
  // register and not from a variable.
  ASSERT_EQ(h_.RunOne("ShowThumbnail", {Imm(34), Imm(7)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
  EXPECT_EQ(FindObjectById(34), nullptr);
}

// A thumbnail of a 20 x 30 layer under the default 160 x 90 thumbnail size
// tells its own size, and after a later write of it was cut short (the old
// file already the backup) the save screen still shows it.
TEST_F(SaveScreenCommands, AThumbnailOfItsOwnSizeIsShownAfterAnInterruptedWrite) {
  ScenarioAssembler a;
  a.Cmd("CreateLayer", {Imm(8), a.File("hero"), Imm(0)});
  a.Cmd("WriteThumbnail", {Imm(8), Imm(6)}).Set(Var(1, 0), Reg());
  a.Cmd("WriteThumbnail", {Imm(9), Imm(7)}).Set(Var(1, 2), Reg());  // no such layer
  a.Halt();
  Play(a);
  ASSERT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[2], 0);
  EXPECT_FALSE(platform::IsFile(game_.PathOf("save/thumb007.gra")));
  const std::vector<uint8_t> file = game_.ReadFile("save/thumb006.gra");
  // The size is the layer's own, 16 + 20 * 30 * 4 = 2416 bytes, not that of the default thumbnail.
  ASSERT_EQ(file.size(), 16u + 20 * 30 * 4);
  EXPECT_EQ(LoadU32LE(file.data() + 8), 20u);
  EXPECT_EQ(LoadU32LE(file.data() + 12), 30u);

  // The callback is asked at each step of replacing the file, and false ends the write there. It
  // lets the steps pass until the old file has become the backup, so the write fails with 0 and
  // thumb006.gra itself is gone.
  g_SaveWriteInterrupt = [](platform::ReplaceStep step) { return step != platform::ReplaceStep::kOldBackedUp; };
  EXPECT_EQ(WriteSlotThumbnail(6, FindObjectById(8)), 0);
  g_SaveWriteInterrupt = nullptr;
  ASSERT_FALSE(platform::IsFile(game_.PathOf("save/thumb006.gra")));
  // Without the layer, the picture found on the screen later can come only from the saved
  // thumbnail.
  DeleteObject(FindObjectById(8));

  ScenarioAssembler b;
  b.Cmd("ShowThumbnailAt", {Imm(31), Imm(6), Imm(300), Imm(200)}).Set(Var(1, 1), Reg());
  b.Cmd("ShowLayer", {Imm(31), Imm(1)}).TimedWait(Imm(10000));  // a wait that draws its frames
  Play(b);
  EXPECT_EQ(g_VarBank1[1], 31);
  const GraphicObject* shown = FindObjectById(31);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 20);
  EXPECT_EQ(shown->height, 30);
  h_.Step();
  int32_t x = 0, y = 0;
  // The position is asked of the layer instead of assuming (300, 200). Adding 10 and 15 gives the
  // middle of the 20 x 30 picture, away from its edges.
  GetObjectPositionInt(shown, &x, &y);
  EXPECT_EQ(gltest::ReadPixel(x + 10, y + 15) & 0xFFFFFF, kHero & 0xFFFFFF);
}

}  // namespace
