// The save image's layout with recording providers, and the check that
// refuses every damaged image before anything of the live game goes.
#include "save/save_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/commands_flow.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "text/message_history.h"
#include "vm/call_stack.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

// Shared by the instances of RecordingWrite, which are plain function pointers and can carry no
// state of their own; the SaveImageLayout setup clears it so that a test sees its own calls alone.
std::vector<std::string> g_Calls;

// A provider whose block is `size` bytes of `fill`; every call is recorded.
template <SaveBlockId Id, uint32_t Size, uint8_t Fill>
uint32_t RecordingWrite(ByteWriter* out) {
  // A null writer marks the sizing pass and a real one the writing pass, so block 0 leaves "size
  // 0" and later "write 0".
  g_Calls.push_back((out ? "write " : "size ") + std::to_string(Id));
  if (out) {
    for (uint32_t i = 0; i < Size; ++i) out->U8(Fill);
  }
  // Both passes return the same size, and it must equal the bytes written: a capture whose block
  // differs from what it announced is refused.
  return Size;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) { return LoadU32LE(b.data() + at); }

// Puts a recorder in place of each real provider, with sizes and fill bytes chosen here, so the
// offsets in the tests can be worked out by hand. Each block has its own fill byte, so two swapped
// blocks show up.
class SaveImageLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Calls.clear();
    g_SaveBlockProviders[kBlockObjects].write = &RecordingWrite<kBlockObjects, 12, 0xA1>;
    g_SaveBlockProviders[kBlockTextWindows].write = &RecordingWrite<kBlockTextWindows, 8, 0xA2>;
    g_SaveBlockProviders[kBlockCallStack].write = &RecordingWrite<kBlockCallStack, 16, 0xA3>;
    g_SaveBlockProviders[kBlockBankSnapshots].write = &RecordingWrite<kBlockBankSnapshots, 4, 0xA4>;
    g_SaveBlockProviders[kBlockSpriteField].write = &RecordingWrite<kBlockSpriteField, 48, 0xA5>;
    g_SaveBlockProviders[kBlockHoverAreas].write = &RecordingWrite<kBlockHoverAreas, 36, 0xA6>;
    g_SaveBlockProviders[kBlockFrameBars].write = &RecordingWrite<kBlockFrameBars, 52, 0xA7>;
    g_SaveBlockProviders[kBlockButtonGroups].write = &RecordingWrite<kBlockButtonGroups, 128, 0xA8>;
    g_SaveBlockProviders[kBlockHistoryControl].write = &RecordingWrite<kBlockHistoryControl, 4, 0xA9>;
    g_SaveBlockProviders[kBlockHistory].write = &RecordingWrite<kBlockHistory, 20, 0xAA>;
  }
  ScriptHarness h_;
};

// Follows one capture from the front of the image to its end marker, then checks the separate
// history buffer and the copy handed out by CopySaveImage.
TEST_F(SaveImageLayout, BlocksComeInTheirFixedOrderAroundTheInformationBlock) {
  g_VarBank1[3] = 77;
  std::strcpy(g_SaveTitle, "Chapter");
  // The player name is a global outside the fixture's setup, so the test keeps the old record and
  // puts it back once the image is built.
  const PlayerNameRecord names = g_PlayerName;
  std::strcpy(g_PlayerName.defaultName, "Taro");
  std::strcpy(g_PlayerName.currentName, "Hanako");
  ASSERT_EQ(BuildSaveImage(42), 1);
  g_PlayerName = names;
  const std::vector<uint8_t>& image = g_SaveBuffers.image;
  // Adds up to 252. The 52 bytes of frame bars and the 4 of the history control are left out
  // because kSaveImageFixedBytes already counts them, and the 20 bytes of history go to their own
  // buffer.
  const uint32_t variable = 12 + 8 + 16 + 4 + 48 + 36 + 128;
  ASSERT_EQ(image.size(), kSaveImageFixedBytes + variable);
  EXPECT_EQ(kSaveImageFixedBytes, 17492u);

  std::vector<std::string> expected;
  // Every block of the image is sized before the first one is written; the history is sized and
  // written only after that. The loops rely on kBlockHistory being the highest id.
  for (int id = 0; id < kBlockHistory; ++id) expected.push_back("size " + std::to_string(id));
  for (int id = 0; id < kBlockHistory; ++id) expected.push_back("write " + std::to_string(id));
  expected.push_back("size " + std::to_string(kBlockHistory));
  expected.push_back("write " + std::to_string(kBlockHistory));
  EXPECT_EQ(g_Calls, expected);

  EXPECT_EQ(Word(image, 0), 12u);
  EXPECT_EQ(Word(image, 4), 8u);
  EXPECT_EQ(image[8], 0xA1);
  // Two size words take 8 bytes and the layers 12, so the text windows begin at 20 and, 8 bytes
  // long, end at 28, where the information block starts.
  EXPECT_EQ(image[20], 0xA2);
  const size_t info = 8 + 12 + 8;
  EXPECT_EQ(Word(image, info), kSaveInfoMagic);
  EXPECT_EQ(Word(image, info + 4 * (kInfoBank1 + 3)), 77u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[info + 4 * kInfoTitle])), "Chapter");
  EXPECT_EQ(Word(image, info + 4 * kInfoResumeMarker), 42u);
  EXPECT_EQ(Word(image, info + 4 * kInfoThumbnailSize), 160u);
  EXPECT_EQ(Word(image, info + 4 * kInfoPlayMs), 0u);
  EXPECT_EQ(Word(image, info + 4 * kInfoPlayHours), 0u);
  // The two player names follow their flag word, each in its own 32 bytes.
  const char* nameArea = reinterpret_cast<const char*>(&image[info + 4 * (kInfoPlayerName + 1)]);
  // Compares all 32 bytes, so the 28 after "Taro" must be zero; the second name is read only up to
  // its terminator.
  EXPECT_EQ(std::string(nameArea, kPlayerNameBytes), std::string("Taro").append(kPlayerNameBytes - 4, '\0'));
  EXPECT_EQ(std::string(nameArea + kPlayerNameBytes), "Hanako");
  size_t at = info + kSaveInfoBytes;
  for (uint8_t fill : {0xA3, 0xA4, 0xA5, 0xA6, 0xA7}) {
    EXPECT_EQ(image[at], fill);
    // These steps repeat the sizes given in the setup and must change with them, or each later
    // offset is wrong.
    at += fill == 0xA3 ? 16 : fill == 0xA4 ? 4 : fill == 0xA5 ? 48 : fill == 0xA6 ? 36 : 52;
  }
  EXPECT_EQ(Word(image, at), 0u);  // the message window's button group
  EXPECT_EQ(image[at + 4], 0xA8);
  EXPECT_EQ(image[at + 4 + 128], 0xA9);
  EXPECT_EQ(Word(image, image.size() - 4), kSaveImageEndMarker);
  EXPECT_EQ(g_SaveBuffers.history, std::vector<uint8_t>(20, 0xAA));

  std::vector<uint8_t> copy;
  ASSERT_TRUE(CopySaveImage(&copy));
  ASSERT_EQ(copy.size(), image.size() + 4);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), copy.begin()));
  // The copy is the image followed by one extra zero word.
  EXPECT_EQ(Word(copy, image.size()), 0u);
}

TEST_F(SaveImageLayout, ABlockThatWritesOtherThanItAnnouncedSpoilsTheCapture) {
  // Announces 8 bytes in both passes but writes one word of 4.
  g_SaveBlockProviders[kBlockHoverAreas].write = [](ByteWriter* out) -> uint32_t {
    if (out) out->U32(0);
    return 8;
  };
  EXPECT_EQ(BuildSaveImage(1), 0);
  std::vector<uint8_t> copy;
  EXPECT_FALSE(CopySaveImage(&copy));
}

TEST_F(SaveImageLayout, NothingIsCapturedWithoutTheObjectBlock) {
  g_SaveBlockProviders[kBlockObjects].write = [](ByteWriter*) -> uint32_t { return 0; };
  // A marker left by an earlier capture: the failed one for 9 must not replace it.
  g_ResumeMarkerId = 3;
  EXPECT_EQ(BuildSaveImage(9), 0);
  EXPECT_EQ(g_ResumeMarkerId, 3);
  std::vector<uint8_t> copy;
  EXPECT_FALSE(CopySaveImage(&copy));
}

TEST_F(SaveImageLayout, TheBuffersGrowInStepsAndAreReusedByTheNextCapture) {
  ASSERT_EQ(BuildSaveImage(1), 1);
  const size_t capacity = g_SaveBuffers.image.capacity();
  EXPECT_EQ(capacity % kSaveBufferStep, 0u);
  const uint8_t* data = g_SaveBuffers.image.data();
  ASSERT_EQ(BuildSaveImage(2), 1);
  // A second capture of the same size must fit the storage already held, so neither the address
  // nor the capacity may change.
  EXPECT_EQ(g_SaveBuffers.image.data(), data);
  EXPECT_EQ(g_SaveBuffers.image.capacity(), capacity);
}

// The real providers over a small scene of layers without a device.
class SaveImageCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioAssembler a;
    // Code starts at offset 32, so these instructions make 40, the return offset pushed below, the
    // start of one. A frame returning elsewhere would fail the check at the end of this setup.
    for (int i = 0; i < 8; ++i) a.Op(0x01000201, {});  // code to jump to
    a.End();
    a.SavePoint(7);  // where the capture resumes
    ASSERT_TRUE(h_.Install(a));
    g_GraphicsReady = 1;
    Add(5, 10);
    Add(12, 11);
    g_VarBank1[0] = 1234;
    // One call frame and one bank snapshot put real records behind their count words, 12 and 8000
    // bytes long.
    ASSERT_EQ(PushCallFrame(40, 0, 0, 0), 1);
    ASSERT_EQ(PushVariableBank(1), 1);
    ASSERT_EQ(BuildSaveImage(7), 1);
    image_ = g_SaveBuffers.image;
    ASSERT_TRUE(CheckSaveImage(image_.data(), image_.size()));
    // The live game moves on from the capture.
    g_VarBank1[0] = 99;
  }
  void TearDown() override {
    ResetGraphicsState();
    g_GraphicsReady = 0;
  }
  // Takes the priority first and the id second. The COLOR name describes a plain colour layer,
  // which needs no picture file.
  static void Add(int32_t priority, uint32_t id) {
    GraphicObject* o = AllocGraphicObject();
    o->priority = priority;
    o->current.zoomX = o->current.zoomY = 100.0f;
    o->current.alpha = 255;
    o->current.bits = 7;
    std::strcpy(o->block.name, "COLORff000000");
    ASSERT_NE(RegisterObject(o, id), 0u);
  }
  // The live game is as the setup left it.
  void ExpectUntouched() const {
    EXPECT_EQ(g_VarBank1[0], 99);
    EXPECT_EQ(g_ObjectCount, 2);
    EXPECT_NE(FindObjectById(10), nullptr);
    EXPECT_EQ(g_CallStack.count, 1);
    EXPECT_EQ(g_BankSnapshotCount, 1);
  }
  // The offsets of every count and size word of the image.
  std::vector<size_t> CountWords() const {
    const size_t sizeA = Word(image_, 0), sizeB = Word(image_, 4);
    std::vector<size_t> at = {0, 4, 8, 8 + sizeA};
    size_t p = 8 + sizeA + sizeB + kSaveInfoBytes;
    at.push_back(p);  // call frames
    p += 4 + 12 * Word(image_, p);
    at.push_back(p);  // bank snapshots
    p += 4 + 8000 * Word(image_, p);
    at.push_back(p + 40);  // emitters
    at.push_back(p + 44);  // cameras (none: right after the emitters)
    p += 48;
    at.push_back(p);  // hover areas
    // Steps over the empty hover area count, the frame bars and the message window's button group.
    // That last word is not listed because all ones is a valid value there, meaning none.
    p += 4 + 52 + 4;
    // A free group is a single zero word, so the entries lie 4 bytes apart.
    for (int i = 0; i < kSavedButtonGroups; ++i) at.push_back(p + 4 * i);
    p += 4 * kSavedButtonGroups;
    at.push_back(p);      // the history control's size
    at.push_back(p + 4);  // the end marker
    return at;
  }
  ScriptHarness h_;
  std::vector<uint8_t> image_;
};

TEST_F(SaveImageCheck, EveryPrefixOfAnImageIsRefusedWithTheGameUntouched) {
  // Starts at zero bytes, so empty input is covered too.
  for (size_t n = 0; n < image_.size(); ++n) {
    // A copy of exactly n bytes, so that a read past them is caught.
    std::vector<uint8_t> cut(image_.begin(), image_.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(RestoreSaveImage(cut.data(), cut.size()), 0) << n;
  }
  ExpectUntouched();
}

TEST_F(SaveImageCheck, EveryCountSetToAllOnesIsRefusedWithTheGameUntouched) {
  for (size_t at : CountWords()) {
    std::vector<uint8_t> bad = image_;
    // All ones is -1 when read as signed, and a product such as 12 times the count wraps to
    // 0xFFFFFFF4 in 32 bits, so a bounds check must withstand both.
    StoreU32LE(bad.data() + at, 0xFFFFFFFFu);
    EXPECT_EQ(RestoreSaveImage(bad.data(), bad.size()), 0) << at;
  }
  ExpectUntouched();
}

TEST_F(SaveImageCheck, AnImageOfAnotherKindOrWithAStrayHandlerIsRefused) {
  const size_t info = 8 + Word(image_, 0) + Word(image_, 4);
  struct Case {
    const char* what;
    uint32_t word, value;
  } cases[] = {
      {"magic", kInfoMagic, 4401},
      {"scenario format", kInfoFormat, 0x1234},
      {"handler inside an instruction", kInfoHandlers + 3, 34},
      {"handler before the code", kInfoHandlers, 28},
      {"handler past the code", kInfoHandlers + 94, 0x7FFFFFF0},
      {"message window's button group", kInfoMessageButtonGroup, 32},
      {"message window's button group below -1", kInfoMessageButtonGroup, 0x80000000u},
      {"a resume point the scenario lacks", kInfoResumeMarker, 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = image_;
    // The information block is addressed in words, hence the factor 4. Handler 34 falls between
    // instruction starts and 28 lies before the code at 32; marker 8 fails because the scenario
    // has only save point 7.
    StoreU32LE(bad.data() + info + 4 * c.word, c.value);
    EXPECT_FALSE(CheckSaveImage(bad.data(), bad.size())) << c.what;
  }
  // The second copy of the group, after the frame bars; -1 (none) is sound.
  const size_t copy = CountWords()[8] + 4 + 52;
  std::vector<uint8_t> bad = image_;
  // The copy in the information block is still sound here, so this shows that the second one is
  // checked by itself.
  StoreU32LE(bad.data() + copy, 40);
  EXPECT_FALSE(CheckSaveImage(bad.data(), bad.size()));
  StoreU32LE(bad.data() + copy, 0xFFFFFFFFu);
  StoreU32LE(bad.data() + info + 4 * kInfoMessageButtonGroup, 0xFFFFFFFFu);
  EXPECT_TRUE(CheckSaveImage(bad.data(), bad.size()));
  ExpectUntouched();
}

TEST_F(SaveImageCheck, AMalformedColourNameOrACallIntoNowhereIsRefused) {
  std::vector<uint8_t> bad = image_;
  // Past the two size words and the layer count, 116 bytes into the first layer's record, lies its
  // name. Nine bytes include the terminator, so nothing of the old name follows.
  std::memcpy(bad.data() + 8 + 4 + 116, "COLORxyz", 9);
  EXPECT_FALSE(CheckSaveImage(bad.data(), bad.size()));
  bad = image_;
  const size_t calls = 8 + Word(image_, 0) + Word(image_, 4) + kSaveInfoBytes;
  // The word after the frame count is the first frame's return offset; 42 is two bytes into the
  // instruction at 40.
  StoreU32LE(bad.data() + calls + 4, 42);
  EXPECT_FALSE(CheckSaveImage(bad.data(), bad.size()));
  ExpectUntouched();
}

// A sound image whose layers cannot be made again (the graphics are not
// running) is a failed load, not a loaded game without its scene.
TEST_F(SaveImageCheck, ALoadWhoseLayersCannotBeMadeFails) {
  g_GraphicsReady = 0;
  EXPECT_EQ(RestoreSaveImage(image_.data(), image_.size()), 0);
}

TEST_F(SaveImageCheck, AGoodImageRestoresTheBanksTheStackAndTheColourLayers) {
  ASSERT_EQ(RestoreSaveImage(image_.data(), image_.size()), 1);
  EXPECT_EQ(g_VarBank1[0], 1234);
  // The live game already holds one frame and one snapshot, so a count of one shows that the
  // restore replaces them instead of adding to them.
  EXPECT_EQ(g_CallStack.count, 1);
  EXPECT_EQ(g_BankSnapshotCount, 1);
  EXPECT_EQ(g_ResumeMarkerId, 7);
}

}  // namespace
