// The message history on text windows of the fake glyph source: entries,
// their snapshots and voices, the cursor, jump back and the save block.
#include "text/message_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text_fixture.h"
#include "text/glyph_sprites.h"
#include "text/text_windows.h"

namespace {

constexpr int32_t kName = 1;
constexpr int32_t kText = 2;

// Every test begins with a new list and two windows, one for the speaker's name and one for the
// text. The hook table is a global, so it is reset at both ends; a hook set by one test would
// otherwise still answer in the next.
class MessageHistory : public texttest::TextSystem {
 protected:
  void SetUp() override {
    TextSystem::SetUp();
    g_BacklogHooks = {};  // no history screen measures the entries
    ASSERT_EQ(InitBacklog(), 1);
    name_ = Make(texttest::StandardDesc(kName));
    text_ = Make(texttest::StandardDesc(kText));
  }
  void TearDown() override {
    g_BacklogHooks = {};
    // The last test has already shut the list down when this runs, so ShutdownBacklog must accept
    // a second call.
    ShutdownBacklog();
    TextSystem::TearDown();
  }
  // One line: the windows printed, the entry added, optionally completed.
  void Line(const std::string& name, const std::string& text, const char* voice = nullptr, bool complete = true) {
    // Without clearing, the windows would still hold the previous line and the new entry's
    // snapshots would contain both texts.
    ClearTextWindow(name_);
    ClearTextWindow(text_);
    FreeDeletedTextSprites();  // as the frame's collection would
    PrintTextWindowString(name_, name.c_str(), 1);
    PrintTextWindowString(text_, text.c_str(), 1);
    // 7 and 8 are the speaker images that later checks look for in the entry and in its saved
    // record. An ASSERT that fails here ends only this helper; the calling test goes on.
    ASSERT_EQ(AddBacklogEntry(kName, 7, 8, kText, voice, 0), 1);
    if (complete) {
      ASSERT_EQ(CompleteBacklogEntry(), 1);
    }
  }
  // A snapshot's text field is as long as the window has cells, with zeros behind a short text, so
  // the string is cut at the first zero. With no zero, find returns npos and substr keeps the
  // whole field.
  static std::string TextOf(const std::vector<uint8_t>& snapshot) {
    BacklogSnapshotView v;
    EXPECT_TRUE(ReadBacklogSnapshot(snapshot, &v));
    std::string s(reinterpret_cast<const char*>(v.text), static_cast<size_t>(v.textLength));
    return s.substr(0, s.find('\0'));
  }
  // The names are copied into strings because the list they are read from is a local that ends
  // with this call.
  static std::vector<std::string> Pending() {
    BacklogVoiceList list;
    EXPECT_EQ(GetPendingVoiceNames(&list), 1);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count; ++i) out.emplace_back(list.names[i]);
    return out;
  }
  CTextWindow* name_ = nullptr;
  CTextWindow* text_ = nullptr;
};

TEST_F(MessageHistory, AnEntryKeepsSnapshotsEqualToItsWindows) {
  Line("Aki", "Hello there", "v001.ogg", false);
  BacklogEntry* e = g_BacklogList->Newest();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, kBacklogFilled);
  EXPECT_EQ(e->textSnapshot, SnapshotTextWindow(kText, 0));
  EXPECT_EQ(e->nameSnapshot, SnapshotTextWindow(kName, 0));
  EXPECT_EQ(TextOf(e->textSnapshot), "Hello there");
  EXPECT_EQ(TextOf(e->nameSnapshot), "Aki");
  // The size follows the window, not the text: 28 bytes plus one byte per cell, even though "Hello
  // there" fills only 11 of them.
  EXPECT_EQ(e->textSnapshot.size(), 28u + static_cast<size_t>(text_->cells));
  EXPECT_EQ(e->speakerImageA, 7);
  EXPECT_EQ(e->speakerImageB, 8);
  EXPECT_EQ(Pending(), (std::vector<std::string>{"v001.ogg"}));
  EXPECT_EQ(CountBacklogEntries(), 0);  // not complete yet
  EXPECT_EQ(CompleteBacklogEntry(), 1);
  // An entry can be completed once. The second call returns 0 and the count below stays at 1.
  EXPECT_EQ(CompleteBacklogEntry(), 0);
  EXPECT_EQ(CountBacklogEntries(), 1);
}

TEST_F(MessageHistory, ASnapshotSinceTheMarkHoldsOnlyTheNewText) {
  PrintTextWindowString(text_, "First", 1);
  TextWindowNewLine(text_);
  MarkTextWindowMessage(text_);
  PrintTextWindowString(text_, "Second", 1);
  EXPECT_EQ(TextOf(SnapshotTextWindow(kText, 1)), "Second");
  // TextOf stops at the first zero, here the one after "First" in its row, so this check says
  // nothing about the cells of the second row.
  EXPECT_EQ(TextOf(SnapshotTextWindow(kText, 0)), "First");  // the cells from the start
  EXPECT_TRUE(SnapshotTextWindow(99, 0).empty());
}

TEST_F(MessageHistory, WithoutAMessageWindowNothingIsAdded) {
  Line("Aki", "one", "a.ogg");
  EXPECT_EQ(AddBacklogEntry(kName, 0, 0, -1, "b.ogg", 0), 0);
  EXPECT_EQ(AppendBacklogEntry(kName, -1, "c.ogg", 0), 0);
  EXPECT_EQ(g_BacklogList->count, 1);
  EXPECT_EQ(Pending(), (std::vector<std::string>{"a.ogg"}));
}

TEST_F(MessageHistory, AppendedTextAndVoicesJoinTheNewestEntry) {
  Line("Aki", "one", "a.ogg", false);
  PrintTextWindowString(text_, " two", 1);
  // The name window may be -1 here, unlike the text window. The text snapshot is taken again from
  // the whole window, which is why it reads "one two" and not just " two".
  ASSERT_EQ(AppendBacklogEntry(-1, kText, "b.ogg", 0), 1);
  BacklogEntry* e = g_BacklogList->Newest();
  EXPECT_EQ(TextOf(e->textSnapshot), "one two");
  EXPECT_EQ(e->voiceCount, 2);
  EXPECT_EQ(Pending(), (std::vector<std::string>{"a.ogg", "b.ogg"}));
  // A seventeenth voice is dropped.
  for (int i = 0; i < 20; ++i) AppendBacklogEntry(-1, kText, "c.ogg", 0);
  // Two voices are already in, so of the 20 calls above 14 fill the entry up to 16 and the last
  // six add nothing.
  EXPECT_EQ(e->voiceCount, kBacklogVoiceNames);
  EXPECT_EQ(Pending().size(), static_cast<size_t>(kBacklogVoiceNames));
}

// The loop runs once more than the capacity, from m0 to m512. The last add finds 512 entries, so
// m0 goes and the count does not grow.
TEST_F(MessageHistory, The513thMessagePushesOutTheFirst) {
  for (int i = 0; i <= kBacklogCapacity; ++i) Line("", "m" + std::to_string(i));
  EXPECT_EQ(g_BacklogList->count, kBacklogCapacity);
  EXPECT_EQ(CountBacklogEntries(), kBacklogCapacity);
  EXPECT_EQ(TextOf(g_BacklogList->Oldest()->textSnapshot), "m1");
  EXPECT_EQ(TextOf(g_BacklogList->Newest()->textSnapshot), "m512");
}

TEST_F(MessageHistory, TheCursorWalksCompleteEntriesOnly) {
  Line("", "old");
  Line("", "middle");
  Line("", "shown", nullptr, false);
  BacklogEntry* e = ResetBacklogCursor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(TextOf(e->textSnapshot), "middle");
  EXPECT_EQ(BacklogCursorNewer(), nullptr);
  // A move past either end returns null and leaves the cursor on its entry: after the failed step
  // to a newer one, this step still starts from "middle".
  ASSERT_NE(BacklogCursorOlder(), nullptr);
  EXPECT_EQ(TextOf(g_BacklogList->cursor->textSnapshot), "old");
  EXPECT_EQ(BacklogCursorOlder(), nullptr);
  // Numbers start at 1 with the newest entry and include the incomplete one: "shown" is 1,
  // "middle" 2 and "old" 3.
  EXPECT_EQ(NumberBacklogEntries(), 3);
  EXPECT_EQ(TextOf(FindBacklogEntry(1)->textSnapshot), "shown");
  // Deleting newer entries leaves the cursor where it stands; deleting its
  // own entry leaves it nowhere, and its voices are asked of nothing.
  BacklogVoiceList voices;
  ASSERT_EQ(DeleteBacklogFrom(1), 1);
  ASSERT_NE(g_BacklogList->cursor, nullptr);
  EXPECT_EQ(TextOf(g_BacklogList->cursor->textSnapshot), "old");
  EXPECT_EQ(GetBacklogVoiceNames(&voices), 1);
  // The first deletion did not renumber the rest, so "old" still answers to 3. Deleting from 3
  // takes "middle" along, as it is newer.
  ASSERT_EQ(DeleteBacklogFrom(3), 1);
  EXPECT_EQ(g_BacklogList->cursor, nullptr);
  EXPECT_EQ(GetBacklogVoiceNames(&voices), 0);
  EXPECT_EQ(BacklogCursorOlder(), nullptr);
}

TEST_F(MessageHistory, JumpingBackToEntryThreeDeletesItAndEveryNewerOne) {
  std::vector<uint8_t> image = {1, 2, 3, 4};
  // The hook's lambda captures nothing, so it reaches the local image through this static pointer.
  // The assignment stands apart from the declaration because a static's initialiser runs only
  // once, and a repeated run of the test would keep the address of a dead local.
  static std::vector<uint8_t>* s_image;
  s_image = &image;
  g_BacklogHooks.copySaveImage = [](std::vector<uint8_t>* out) {
    *out = *s_image;
    return true;
  };
  for (int i = 0; i < 5; ++i) {
    // The first byte changes before each line, so an entry's image shows which line it was taken
    // for.
    image[0] = static_cast<uint8_t>(i);
    Line("", "m" + std::to_string(i));
  }
  ASSERT_EQ(NumberBacklogEntries(), 5);
  static int32_t s_selected = 3;
  g_BacklogHooks.selectedEntry = [] { return s_selected; };
  const std::vector<uint8_t>* saved = GetSelectedBacklogSaveImage();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ((*saved)[0], 2);  // the scene of the third newest message
  EXPECT_EQ(DeleteBacklogFrom(3), 1);
  EXPECT_EQ(g_BacklogList->count, 2);
  EXPECT_EQ(TextOf(g_BacklogList->Newest()->textSnapshot), "m1");
  // m4, m3 and m2 had the numbers 1 to 3 and are gone, so there is no entry 3 left to start from.
  EXPECT_EQ(DeleteBacklogFrom(3), 0);

  // The line jumped back to is shown again and read; a save made then and
  // loaded after more lines holds the history as it stood at the save.
  Line("", "m2 again");
  // This line is in the list when the save is made but is not complete, so it must be absent after
  // the load, just like the two lines added later.
  Line("", "still shown", nullptr, false);
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  const uint32_t size = SaveBacklog(&out);
  ASSERT_EQ(size, block.size());
  Line("", "after the save");
  Line("", "and another");
  ByteReader in(block);
  ASSERT_EQ(LoadBacklog(in), 1);
  ASSERT_EQ(CountBacklogEntries(), 3);
  std::vector<std::string> texts;
  // The walk ends when IsEntry rejects the pointer, not at a null.
  for (const BacklogEntry* e = g_BacklogList->Oldest(); g_BacklogList->IsEntry(e); e = e->next) {
    texts.push_back(TextOf(e->textSnapshot));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"m0", "m1", "m2 again"}));
}

TEST_F(MessageHistory, ASaveCarriesTheTenNewestCompleteEntries) {
  for (int i = 0; i < 12; ++i) Line("N", "m" + std::to_string(i), "v.ogg");
  Line("N", "still shown", nullptr, false);
  // Without a writer SaveBacklog only reports the size, which must match what a real save then
  // writes.
  const uint32_t size = SaveBacklog(nullptr);
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  ASSERT_EQ(SaveBacklog(&out), size);
  const uint32_t perEntry =
      kBacklogRecordHeaderBytes + static_cast<uint32_t>(name_->cells + 28) + static_cast<uint32_t>(text_->cells + 28);
  // A 4-byte count comes first, then ten records of equal size. Of the twelve complete lines m0
  // and m1 are left out, and the incomplete one is not counted.
  EXPECT_EQ(size, 4 + 10 * perEntry);
  ByteReader in(block);
  uint32_t count = 0, textSize = 0;
  ASSERT_TRUE(in.U32(count));
  EXPECT_EQ(count, 10u);
  ASSERT_TRUE(in.U32(textSize));
  EXPECT_EQ(textSize, static_cast<uint32_t>(text_->cells + 28));

  // Loaded, the entries come back complete, oldest first, without voices.
  Line("", "after the save");
  ByteReader load(block);
  ASSERT_EQ(LoadBacklog(load), 1);
  // The load must stop exactly at the end of the block, so that a caller can read on from there.
  EXPECT_EQ(load.Position(), block.size());
  EXPECT_EQ(CountBacklogEntries(), 10);
  EXPECT_EQ(TextOf(g_BacklogList->Oldest()->textSnapshot), "m2");
  EXPECT_EQ(TextOf(g_BacklogList->Newest()->textSnapshot), "m11");
  EXPECT_EQ(g_BacklogList->Newest()->voiceCount, 0);
  EXPECT_TRUE(g_BacklogList->Newest()->saveImage.empty());
  EXPECT_EQ(g_BacklogList->Newest()->speakerImageA, 7);
}

// Each record of the block, field by field, oldest first; loaded and saved
// again, the block is the same but for the voices, which a load drops.
TEST_F(MessageHistory, EachSavedRecordHoldsItsEntryAndSurvivesALoad) {
  Line("N", "first", "a.ogg");
  Line("\xB0\xA1", "second", nullptr);
  AddPendingVoiceName("b.ogg");
  Line("", "not complete", "c.ogg", false);
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  const uint32_t written = SaveBacklog(&out);
  ASSERT_EQ(written, block.size());
  const uint32_t nameBytes = static_cast<uint32_t>(name_->cells + 28);
  const uint32_t textBytes = static_cast<uint32_t>(text_->cells + 28);
  const size_t record = kBacklogRecordHeaderBytes + nameBytes + textBytes;
  ASSERT_EQ(block.size(), 4 + 2 * record);
  EXPECT_EQ(LoadU32LE(&block[0]), 2u);
  // This gives 48, the same 48 bytes that the twelve words of head cover in the loop below.
  const size_t voices = 4 * 9 + 12;  // the voice count's offset in a record
  const char* const texts[] = {"first", "second"};
  const char* const voiceNames[] = {"a.ogg", ""};
  const BacklogEntry* entry = g_BacklogList->Oldest();
  for (size_t i = 0; i < 2; ++i, entry = entry->next) {
    const uint8_t* r = &block[4 + i * record];
    // Only the size of the save image is in the record. Its bytes are not, since the block
    // measured above is just the count and two records of header and snapshots.
    const uint32_t image = static_cast<uint32_t>(entry->saveImage.size());  // its resume point's save
    // The sizes stand with the text first and the name second, but behind the header the name's
    // snapshot comes first. The text is therefore read from nameBytes past the header.
    const uint32_t head[] = {textBytes, nameBytes, image, 0, 0, 7, 8, kName, kText, 0, 0, 0};
    for (size_t k = 0; k < 12; ++k) EXPECT_EQ(LoadU32LE(r + 4 * k), head[k]) << "record " << i << " word " << k;
    EXPECT_EQ(LoadU32LE(r + voices), i == 0 ? 1u : 0u) << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(r + voices + 4), voiceNames[i]) << i;
    // A zero first byte is enough to make an unused name slot an empty string, so the rest of the
    // slot is not looked at.
    for (size_t k = 1; k < kBacklogVoiceNames; ++k) EXPECT_EQ(r[voices + 4 + k * kBacklogVoiceNameBytes], 0) << i;
    const size_t tail = voices + 4 + kBacklogVoiceNames * kBacklogVoiceNameBytes;
    EXPECT_EQ(LoadU32LE(r + tail), 0u) << i;
    EXPECT_EQ(LoadU32LE(r + tail + 4), 0u) << "height, " << i;
    // Ties the offsets worked out here to the header size the code uses; a field added to the
    // record without a change here fails at this line.
    ASSERT_EQ(tail + 8, kBacklogRecordHeaderBytes);
    const std::vector<uint8_t> text(r + kBacklogRecordHeaderBytes + nameBytes, r + record);
    EXPECT_EQ(TextOf(text), texts[i]);
  }
  // A voice named after its entry is complete does not join it.
  ByteReader load(block);
  ASSERT_EQ(LoadBacklog(load), 1);
  EXPECT_EQ(CountBacklogEntries(), 2);
  std::vector<uint8_t> again;
  ByteWriter out2(&again);
  SaveBacklog(&out2);
  std::vector<uint8_t> expected = block;
  // Only the first record had a voice, so only its count and first name slot need clearing. The
  // image size, at offset 8, is cleared in both records.
  StoreU32LE(&expected[4 + voices], 0);
  std::fill_n(&expected[4 + voices + 4], kBacklogVoiceNameBytes, 0);
  for (size_t i = 0; i < 2; ++i) StoreU32LE(&expected[4 + i * record + 8], 0);  // nor their saves
  EXPECT_EQ(again, expected);
}

TEST_F(MessageHistory, ABadBlockLeavesTheHistoryAsItWas) {
  Line("N", "kept");
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  SaveBacklog(&out);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut(block.begin(), block.end() - 1);
  // A little-endian count of 11, one more than the ten entries a save carries.
  std::vector<uint8_t> tooMany = {11, 0, 0, 0};
  std::vector<uint8_t> huge = block;
  // Byte 4 is the first after the count, where the first record's text size begins. With its two
  // low bytes at 0xFF the size is at least 65535.
  huge[4] = 0xFF;  // a text size past the end
  huge[5] = 0xFF;
  const Case cases[] = {{"cut short", cut}, {"eleven entries", tooMany}, {"a size past the end", huge}, {"empty", {}}};
  for (const Case& c : cases) {
    ByteReader in(c.bytes);
    EXPECT_EQ(LoadBacklog(in), 0) << c.what;
    // A load that emptied the list before it had checked the whole block would leave 0 entries
    // here, for instance with the block that lacks only its last byte.
    EXPECT_EQ(CountBacklogEntries(), 1) << c.what;
  }
  const std::vector<uint8_t> none = {0, 0, 0, 0};
  ByteReader in(none);
  EXPECT_EQ(LoadBacklog(in), 1);
  EXPECT_EQ(CountBacklogEntries(), 1);  // a count of 0 keeps the live history
}

TEST_F(MessageHistory, WithoutAListEveryCallFails) {
  ShutdownBacklog();
  EXPECT_EQ(AddBacklogEntry(kName, 0, 0, kText, "a", 0), 0);
  EXPECT_EQ(CompleteBacklogEntry(), 0);
  EXPECT_EQ(CountBacklogEntries(), 0);
  // With no list the size is that of the entry count alone.
  EXPECT_EQ(SaveBacklog(nullptr), 4u);
  EXPECT_EQ(DeleteBacklogFrom(1), 0);
  BacklogVoiceList list;
  EXPECT_EQ(GetPendingVoiceNames(&list), 0);
}

}  // namespace
