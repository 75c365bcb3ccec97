// The message instructions and the text-window commands on the frame
// harness, with text windows on the fake glyph source: the road of one line
// from the instruction to the click that continues, skip and auto modes over
// read and unread lines, and the history entries the lines leave.
#include "script/commands_text_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "base/glyph_fonts.h"
#include "graphics/frame_renderer.h"
#include "graphics/layer_animation.h"
#include "save/save_image.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "support/fake_glyph_source.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/message_history.h"
#include "text/text_hooks.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::Label;
using testing_support::Operand;
using testing_support::Reg;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

constexpr int32_t kNameWindow = 1;
constexpr int32_t kMessageWindow = 2;

// The wait mode sits in the message's options word from bit 16 up: mode 3 is 0x30000. Flags such
// as the record-only bit 0x2000000 lie above it and are combined with it.
uint32_t WaitMode(uint32_t mode) { return mode << 16; }

// The text in a window's cells up to the first empty one.
std::string WindowText(int32_t id) {
  // The cells hold one byte each, so a double-byte character fills two of them and comes back as
  // its two bytes. A missing window gives a text that no test expects, and the comparison fails
  // instead of the test crashing.
  const CTextWindow* w = FindTextWindow(id);
  if (!w) return "<none>";
  std::string s(w->text.begin(), w->text.end());
  return s.substr(0, s.find('\0'));
}

// Reads the text back out of a history snapshot and cuts it at the first zero like WindowText, so
// both can be compared with the same literal.
std::string SnapshotText(const std::vector<uint8_t>& snapshot) {
  BacklogSnapshotView v;
  if (!ReadBacklogSnapshot(snapshot, &v)) return "<bad>";
  std::string s(reinterpret_cast<const char*>(v.text), static_cast<size_t>(v.textLength));
  return s.substr(0, s.find('\0'));
}

// The name window above the message window, both bound to slot 0.
void Windows(ScenarioAssembler& a) {
  // The name window covers y 560 to 600 and the message window starts at 600, so they touch
  // without overlapping. Slot 0 is what the messages below name as their last operand.
  a.Cmd("CreateTextWindow",
        {Imm(kNameWindow), Imm(100), Imm(560), Imm(240), Imm(40), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("CreateTextWindow",
        {Imm(kMessageWindow), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(kNameWindow), Imm(kMessageWindow)});
}

// Installs the scenario with read marks sized from it, then the settings.
void Install(ScriptHarness& h, const ScenarioAssembler& a, int32_t textSpeed = 0) {
  // The order matters: the read marks are sized from the counts of the installed scenario, and a
  // test that marks a line as read has to do so after this call. A text speed of 0 prints without
  // a reveal; the tests that need one pass 50. A failed assertion leaves only this function.
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = textSpeed;
  g_SettingsFlags = 0;
  g_PlayOptions = 0;
}

// The text system on the fake glyph source; each test makes its harness
// (one per case), which starts every folder from its reset.
class MessageCommands : public ::testing::Test {
 protected:
  // The fake glyph source is in place before the text system starts, and the previous backend is
  // kept so that TearDown can put it back.
  void SetUp() override {
    savedBackend_ = g_RenderBackend;
    g_RenderBackend = 1;
    fakeglyphs::Install();
    RegisterTextHooks();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    // The save hooks go first because a test may have set them. The windows are destroyed while
    // the text system and the glyph source they were made with still exist.
    g_BacklogHooks = {};
    DestroyAllTextWindows();
    ShutdownTextSystem();
    fakeglyphs::Uninstall();
    g_RenderBackend = savedBackend_;
    g_RenderHooks = {};
    ReleaseSystemData();
  }

 private:
  uint32_t savedBackend_ = 0;
};

TEST_F(MessageCommands, OneLineRunsItsWholeRoad) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // A double-byte character in the name: the history reads both its bytes.
  const int32_t name = a.Text("A\xB0\xA1ki");
  const int32_t text = a.Text("Good morning");
  // The operands are the voice file, name, text, message id, options word and slot. Voice 0 means
  // the line has none.
  a.Message(0, name, text, 5, static_cast<int32_t>(WaitMode(3)), Imm(0));
  // The marker after the line stays 0 for as long as the message holds the script.
  a.Set(Var(1, 0), Imm(1)).End();
  Install(h_, a, 50);
  // The save image of this moment, through the save folder's provider.
  static int32_t s_capturedId;
  // Static, because the lambdas below capture nothing and still have to share it. Starting from -1
  // shows whether the hook was called at all.
  s_capturedId = -1;
  g_BacklogHooks.buildSaveImage = [](int32_t id) { s_capturedId = id; };
  g_BacklogHooks.copySaveImage = [](std::vector<uint8_t>* out) {
    *out = {static_cast<uint8_t>(s_capturedId), 0, 0, 0, 0};
    return true;
  };
  h_.Run();
  // The image is built while the line is being shown, under the message's own id, before any
  // click.
  EXPECT_EQ(s_capturedId, 5);

  // The windows: cleared and printed, the message shown and revealing.
  EXPECT_EQ(WindowText(kNameWindow), "A\xB0\xA1ki");
  EXPECT_EQ(WindowText(kMessageWindow), "Good morning");
  // The name is text for the history in its hidden window; names on the
  // screen are plates.
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kNameWindow)), 0);
  EXPECT_EQ(FindTextWindow(kNameWindow)->glyphs[0], nullptr);
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kMessageWindow)), 1);
  EXPECT_EQ(g_MessageWindowShown, 1);
  // The history entry, filled but not complete, the read mark, the wait.
  ASSERT_NE(g_BacklogList->Newest(), nullptr);
  EXPECT_EQ(g_BacklogList->Newest()->state, kBacklogFilled);
  EXPECT_EQ(SnapshotText(g_BacklogList->Newest()->nameSnapshot), "A\xB0\xA1ki");
  // The entry keeps the bytes the copy hook delivered, whose first one is the id 5 captured above.
  EXPECT_EQ(g_BacklogList->Newest()->saveImage, (std::vector<uint8_t>{5, 0, 0, 0, 0}));
  // A line counts as read once it is shown, not when the player clicks on. That it was new is kept
  // apart in g_UnreadMessageShown, since the mark alone can't tell any more.
  EXPECT_TRUE(IsTextRead(5));
  EXPECT_EQ(g_UnreadMessageShown, 1);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  EXPECT_EQ(IsAnyTextRevealRunning(), 1);

  // Frames go by: the reveal runs, the script waits.
  h_.StepFrames(2);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  // The first click completes the reveal; the entry waits for the next.
  h_.Click();
  // A click takes effect in the next step. This one is spent on finishing the reveal, so the wait
  // changes its kind while the entry stays open and the script stays where it is.
  h_.Step();
  EXPECT_EQ(IsAnyTextRevealRunning(), 0);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(g_BacklogList->Newest()->state, kBacklogFilled);
  EXPECT_EQ(g_VarBank1[0], 0);
  // The next click ends the wait, completes the entry and the script goes on.
  h_.Click();
  h_.Step();
  EXPECT_EQ(g_BacklogList->Newest()->state, kBacklogComplete);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

TEST_F(MessageCommands, TheHistorySnapshotEqualsTheWindow) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // Wait mode 1 keeps the line on the screen after the run, so the window still holds what the
  // history took from it. The literal contains a backslash and an n, not a line break byte.
  a.Message(0, a.Text("Aki"), a.Text("One\\nTwo"), 1, static_cast<int32_t>(WaitMode(1)), Imm(0));
  a.End();
  Install(h_, a);
  h_.Run();
  const BacklogEntry* e = g_BacklogList->Newest();
  ASSERT_NE(e, nullptr);
  // Compared as whole snapshots, byte for byte, so anything a snapshot stores beside the text has
  // to agree too.
  EXPECT_EQ(e->textSnapshot, SnapshotTextWindow(kMessageWindow, 0));
  EXPECT_EQ(e->nameSnapshot, SnapshotTextWindow(kNameWindow, 0));
  EXPECT_EQ(e->textWindowId, kMessageWindow);
  EXPECT_EQ(e->nameWindowId, kNameWindow);
}

TEST_F(MessageCommands, TheWaitModeDecidesHowTheLineEnds) {
  // The wait state and the entry's state right after the first run, before any frame or click.
  struct Case {
    const char* what;
    uint32_t mode;
    int32_t textSpeed;
    int32_t wait;
    int32_t entryState;
  };
  // An entry is complete at once only where the line goes on after a redraw; with a reveal or a
  // click ahead it is merely filled. Mode 2 depends on the text speed: at 0 there is nothing to
  // reveal and it ends like mode 0. Mode 3 enters the same wait at either speed. An unknown mode
  // such as 9 sets no wait and leaves the entry filled.
  const Case cases[] = {
      {"0 goes on after a redraw", 0, 50, kWaitRedrawOnce, kBacklogComplete},
      {"1 waits for a click", 1, 50, kWaitRevealThenClick, kBacklogFilled},
      {"2 reveals and goes on", 2, 50, kWaitReveal, kBacklogFilled},
      {"2 without a reveal goes on at once", 2, 0, kWaitRedrawOnce, kBacklogComplete},
      {"3 reveals, then a click", 3, 50, kWaitRevealThenClick, kBacklogFilled},
      {"3 without a reveal waits for a click", 3, 0, kWaitRevealThenClick, kBacklogFilled},
      {"others set no wait", 9, 50, kWaitEnd, kBacklogFilled},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    Windows(a);
    a.Message(0, 0, a.Text("Hello"), 1, static_cast<int32_t>(WaitMode(c.mode)), Imm(0));
    a.End();
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    g_TextSpeed = c.textSpeed;
    g_SettingsFlags = 0;
    h.Run();
    EXPECT_EQ(g_WaitState, c.wait) << c.what;
    ASSERT_NE(g_BacklogList->Newest(), nullptr) << c.what;
    EXPECT_EQ(g_BacklogList->Newest()->state, c.entryState) << c.what;
    // Modes 1 and 3 enter the same wait, but mode 1 shows its text at once even at speed 50. A
    // reveal runs for mode 2, and for mode 3, only when there is a speed.
    EXPECT_EQ(IsAnyTextRevealRunning(), c.wait == kWaitReveal || (c.mode == 3 && c.textSpeed != 0)) << c.what;
    // TearDown runs once for the whole test, so each case clears its own windows and read marks
    // before the next harness is made.
    DestroyAllTextWindows();
    ReleaseSystemData();
  }
}

TEST_F(MessageCommands, ALineWithoutAMessageHidesTheWindowAndAddsNoEntry) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // A text of 0 means the line has no message; the name alone opens no history entry.
  a.Message(0, a.Text("Aki"), 0, 1, static_cast<int32_t>(WaitMode(0)), Imm(0));
  a.End();
  Install(h_, a);
  h_.Run();
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kMessageWindow)), 0);
  EXPECT_EQ(g_BacklogList->count, 0);
}

TEST_F(MessageCommands, ARecordOnlyLineGoesIntoTheHistoryAlone) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // The record-only bit is combined with wait mode 3 and a text speed of 50, which would otherwise
  // reveal the line and hold the script.
  a.Message(0, a.Text("Aki"), a.Text("Noted"), 3, static_cast<int32_t>(0x2000000u | WaitMode(3)), Imm(0));
  a.Set(Var(1, 0), Imm(1)).End();
  Install(h_, a, 50);
  h_.Run();
  EXPECT_EQ(g_VarBank1[0], 1);  // no wait
  ASSERT_NE(g_BacklogList->Newest(), nullptr);
  EXPECT_EQ(g_BacklogList->Newest()->state, kBacklogComplete);
  EXPECT_EQ(SnapshotText(g_BacklogList->Newest()->textSnapshot), "Noted");
  // The line was not shown to the player, so it isn't marked as read although the history has it.
  EXPECT_FALSE(IsTextRead(3));
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kMessageWindow)), 0);
  EXPECT_EQ(g_MessageWindowShown, 0);
}

// With its name again or with none, a continuation keeps the entry's name
// window, which the history measures the entry by and a save writes.
TEST_F(MessageCommands, AContinuationAddsToTheLineAndItsEntry) {
  // The first line uses wait mode 0, which completes its entry after a redraw. The continuation
  // still has to add to that entry instead of opening a second one, hence the count of 1.
  for (bool named : {true, false}) {
    SCOPED_TRACE(named);
    ScriptHarness h_;
    ScenarioAssembler a;
    Windows(a);
    a.Message(0, a.Text("Aki"), a.Text("One."), 1, static_cast<int32_t>(WaitMode(0)), Imm(0));
    // The operands are the voice, name, text, options and slot. There is no message id, because
    // the text belongs to the message before it.
    a.Cmd("ContinueMessage",
          {0, named ? a.Text("Aki") : 0, a.Text(" Two."), static_cast<int32_t>(WaitMode(0)), Imm(0)});
    a.Halt();
    Install(h_, a);
    h_.Run();
    // Wait mode 0 pauses for a redraw after each text, so the script needs these frames to get
    // past both.
    h_.StepFrames(2);
    EXPECT_EQ(WindowText(kMessageWindow), "One. Two.");
    ASSERT_EQ(g_BacklogList->count, 1);
    EXPECT_EQ(SnapshotText(g_BacklogList->Newest()->textSnapshot), "One. Two.");
    EXPECT_EQ(g_BacklogList->Newest()->nameWindowId, kNameWindow);
    ReleaseSystemData();
  }
}

TEST_F(MessageCommands, AppendModeKeepsLinesInOneWindowWithTheirNames) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  a.Message(0, a.Text("Aki:"), a.Text("One"), 1, static_cast<int32_t>(WaitMode(0)), Imm(0));
  a.Message(0, a.Text("Ren:"), a.Text("Two"), 2, static_cast<int32_t>(WaitMode(0)), Imm(0));
  a.Halt();
  Install(h_, a);
  // Set after the installation and before the run, because the lines look at the flag when they
  // are printed.
  g_MessageFlags |= kMessageFlagAppend;
  h_.Run();
  h_.StepFrames(2);
  const CTextWindow* w = FindTextWindow(kMessageWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(kMessageWindow), "Aki:One");
  // The second line starts a new row, so its first byte lies at index cols. WindowText can't reach
  // it: it stops at the first empty cell, right after "Aki:One". The 7 is the length of "Ren:Two".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w->text[static_cast<size_t>(w->cols)]), 7), "Ren:Two");
  ASSERT_EQ(g_BacklogList->count, 2);
  EXPECT_EQ(g_BacklogList->Newest()->nameWindowId, -1);  // the name is inline
  // The window holds both lines, but the newest entry's snapshot has just its own.
  EXPECT_EQ(SnapshotText(g_BacklogList->Newest()->textSnapshot), "Ren:Two");
}

// Two lines, the first read before; the script counts the lines it passed.
void ReadThenUnread(ScenarioAssembler& a) {
  // Each line waits for a click, so the counter moves on only when a line is passed. A result of 1
  // means the script is standing on the second line.
  Windows(a);
  a.Message(0, 0, a.Text("Seen before"), 1, static_cast<int32_t>(WaitMode(3)), Imm(0));
  a.Inc(Var(1, 0));
  a.Message(0, 0, a.Text("New text"), 2, static_cast<int32_t>(WaitMode(3)), Imm(0));
  a.Inc(Var(1, 0));
  a.End();
}

TEST_F(MessageCommands, SkipModesPassReadLinesAndStopAtUnreadOnesAsTold) {
  struct Case {
    const char* what;
    uint32_t modes;
    uint32_t options;
    int32_t linesPassed;
  };
  const Case cases[] = {
      {"no skip stops at the first line", 0, 0, 0},
      {"read-text skip passes the read line only", kPlayModeSkipRead, 0, 1},
      {"skip everything passes both", kPlayModeSkipAll, 0, 2},
      {"skip everything with the unread rule stops at new text", kPlayModeSkipAll, kPlayUnreadSkipRule, 1},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    ReadThenUnread(a);
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    // The marks exist only after AllocateSystemData, so this can't move further up.
    MarkTextRead(1);
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    g_PlayOptions = c.options;
    g_PlayModeFlags = c.modes;
    h.Run();
    h.StepFrames(10);
    EXPECT_EQ(g_VarBank1[0], c.linesPassed) << c.what;
    // The line the script is waiting on has an entry too, but one that isn't complete, and this
    // count leaves it out: stopped at the first line it gives 0.
    EXPECT_EQ(CountBacklogEntries(), c.linesPassed) << c.what;
    if (c.linesPassed < 2) {
      EXPECT_EQ(g_WaitState, kWaitClick) << c.what;
    }
    EXPECT_TRUE(IsTextRead(2) || c.linesPassed == 0) << c.what;
    DestroyAllTextWindows();
    ReleaseSystemData();
  }
}

TEST_F(MessageCommands, AutoModeTurnsThePageAfterTheCharacterTime) {
  struct Case {
    const char* what;
    const char* continuation;   // added to the line without a wait of its own, or none
    uint32_t wait;              // 50 ms a character
    const char* text = "Four";  // the line's message, or none
  };
  // At 50 ms a character "Four" waits 4 x 50 = 200 and the added "!" makes it 250. An empty
  // continuation must neither lengthen the wait nor start it again, or the page would turn late.
  const Case cases[] = {
      {"a line", nullptr, 200},
      {"a one-letter continuation adds its letter", "!", 250},
      {"an empty continuation keeps the wait and its start", "", 200},
      {"a name without a message waits no character time", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHarness h_;
    ScenarioAssembler a;
    Windows(a);
    // With a continuation the first line gets mode 0, so the click wait belongs to the added text
    // and covers both parts.
    const uint32_t mode = WaitMode(c.continuation ? 0 : 1);
    a.Message(0, c.text ? 0 : a.Text("Aki"), c.text ? a.Text(c.text) : 0, 1, static_cast<int32_t>(mode), Imm(0));
    if (c.continuation) {
      a.Cmd("ContinueMessage", {0, 0, a.Text(c.continuation), static_cast<int32_t>(WaitMode(1)), Imm(0)});
    }
    a.Set(Var(1, 0), Imm(1)).End();
    Install(h_, a);
    // The unit is in steps of 10 ms, so 5 gives 50 ms a character. It is set before the run, since
    // the line works out its wait while it is shown.
    SetAutoAdvanceUnit(5);
    g_PlayModeFlags = kPlayModeAuto;
    // Taken before the run because the wait begins inside it.
    const uint32_t start = GetFrameTime();
    h_.Run();
    int frames = 0;
    // The limit of 100 frames ends the loop if the page doesn't turn; the checks on the time then
    // fail.
    while (g_VarBank1[0] == 0 && frames < 100) {
      h_.Step();
      ++frames;
    }
    EXPECT_EQ(g_AutoWaitMs, static_cast<int32_t>(c.wait));
    const uint32_t waited = GetFrameTime() - start;
    // Time moves in whole frames, so the page turns on a frame after the wait is over and at most
    // two frames late.
    EXPECT_GT(waited, c.wait);
    EXPECT_LE(waited, c.wait + 2 * kFrameMs);
    // A name without a message leaves no entry in the history to look at.
    if (c.text) {
      EXPECT_EQ(g_BacklogList->Newest()->state, kBacklogComplete);
    }
  }
}

TEST_F(MessageCommands, TheAutoWaitFollowsTheVoiceAsTheSettingsSay) {
  // One line's voice length and number of characters under the given setting bits, and the wait
  // that must come out in milliseconds.
  struct Case {
    const char* what;
    uint32_t bits;
    int32_t voiceMs;
    int32_t characters;
    int32_t wait;
  };
  // 10 ms a character.
  const Case cases[] = {
      {"no voice: the character time", 0, 0, 30, 300},
      {"a longer voice, not waited for", 0, 900, 30, 300},
      {"a longer voice, waited for", kAutoWaitForVoice, 900, 30, 900},
      {"a shorter voice ends the wait", 0, 100, 30, 100},
      {"a shorter voice, the character time kept", kAutoKeepCharWait, 100, 30, 300},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    g_AutoAdvanceSettings = c.bits;
    SetAutoAdvanceUnit(1);
    SetAutoAdvanceWait(1, c.voiceMs, c.characters);
    EXPECT_EQ(g_AutoWaitMs, c.wait) << c.what;
    // A settings change recomputes from what was stored.
    g_AutoWaitMs = 0;
    SetAutoAdvanceWait(4, 0, 0);
    EXPECT_EQ(g_AutoWaitMs, c.wait) << c.what;
  }
  ScriptHarness h;
  g_AutoAdvanceSettings = 0;
  SetAutoAdvanceUnit(1);
  // Mode 2 adds to the characters already stored: 20 give 200 ms, and 10 more give 30 x 10 = 300.
  // The fresh harness above starts the sum from nothing.
  SetAutoAdvanceWait(2, 0, 20);  // appended text without a message: its own time
  EXPECT_EQ(g_AutoWaitMs, 200);
  SetAutoAdvanceWait(2, 0, 10);  // adds up
  EXPECT_EQ(g_AutoWaitMs, 300);
}

TEST_F(MessageCommands, TheVoiceOfALineWithThePlayerNameIsItsVariant) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  const int32_t voice = a.File("a01.ogg");
  // The name taken from the empty window differs from the default "Taro", so the name no longer
  // counts as the default one.
  a.Cmd("SetDefaultPlayerName", {a.Text("Taro")});
  a.Cmd("SetPlayerNameFromWindow", {Imm(kNameWindow)});  // the name window is empty: a changed name
  // The \Y in the text stands for the player's name. With a changed name the voice becomes a
  // variant, a "z" put in front of the extension: "a01.ogg" turns into "a01z.ogg".
  a.Message(voice, 0, a.Text("Hi \\Y"), 1, static_cast<int32_t>(WaitMode(0)), Imm(0));
  a.Halt();
  Install(h_, a);
  h_.Run();
  EXPECT_EQ(g_PlayerName.isDefault, 0);
  ASSERT_NE(g_BacklogList->Newest(), nullptr);
  EXPECT_STREQ(g_BacklogList->Newest()->voiceNames[0], "a01z.ogg");
}

TEST_F(MessageCommands, PlayerNameCommands) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // A default name that is too long must still be taken, and the player's name still counts as the
  // default.
  a.Cmd("SetDefaultPlayerName", {a.Text("A very long default player name that does not fit")});
  a.Cmd("IsPlayerNameDefault").Set(Var(1, 0), Reg());
  // The name window stands in for typing: "Hanak" less one letter is "Hana", which becomes the
  // name and is then printed into the message window.
  a.Cmd("PrintText", {Imm(kNameWindow), a.Text("Hanak")});
  a.Cmd("TextWindowBackspace", {Imm(kNameWindow)});  // the typed name loses its last letter
  a.Cmd("SetPlayerNameFromWindow", {Imm(kNameWindow)});
  a.Cmd("IsPlayerNameDefault").Set(Var(1, 1), Reg());
  a.Cmd("PrintPlayerName", {Imm(kMessageWindow)});
  a.Cmd("ClearPlayerName").Cmd("IsPlayerNameDefault").Set(Var(1, 2), Reg());
  // Preset to 5 so that the 0 checked at the end can only have come from the dialog's result.
  a.Set(Var(1, 3), Imm(5));
  a.Cmd("ShowNameDialog", {Imm(kNameWindow)}).Set(Var(1, 3), Reg());
  a.End();
  Install(h_, a);
  h_.Run();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_EQ(WindowText(kMessageWindow), "Hana");
  EXPECT_EQ(g_VarBank1[2], 1);
  EXPECT_STREQ(g_PlayerName.currentName, "");
  EXPECT_EQ(g_VarBank1[3], 0);  // no dialog: cancelled, and the script goes on
}

TEST_F(MessageCommands, TextWindowCommandsDriveTheirWindow) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  a.Cmd("CreateTextWindow", {Imm(3), Imm(0), Imm(0), Imm(100), Imm(40), Imm(24), Imm(0), Imm(30), 0xFFFFFF, Imm(1)});
  // A window that can't be made gives -1 in the result register. It is stored at once, before a
  // later command can replace it.
  a.Set(Var(1, 0), Reg());  // a pitch of 0 makes no window
  a.Cmd("CreateTextWindow", {Imm(5), Imm(0), Imm(0), Imm(100), Imm(0), Imm(0), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Set(Var(1, 2), Reg());  // nor does a height of 0
  a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("AB")});
  a.Cmd("TextWindowBackspace", {Imm(kMessageWindow)});
  // The number goes in where the backspace removed the B. Each digit is printed as a two-byte
  // full-width character, so 37 fills four cells behind the A.
  a.Cmd("PrintNumber", {Imm(kMessageWindow), Imm(37)});
  a.Cmd("MoveTextWindowTo", {Imm(kMessageWindow), Imm(10), Imm(20)});
  a.Cmd("SetTextWindowVisible", {Imm(kNameWindow), Imm(0)});
  a.Cmd("IsMessageRead", {Imm(4)}).Set(Var(1, 1), Reg());
  a.Cmd("SetDefaultGlyphFont", {Imm(2), Imm(28)});
  a.Cmd("DestroyTextWindow", {Imm(kNameWindow)});
  a.End();
  // The scenario has no message instruction, so the highest message id is stated by hand. The read
  // marks are sized from it, and message 4 has to lie inside them.
  a.SetLastMessageId(10);
  Install(h_, a);
  // Has to follow Install, which makes the marks, and come before the run, in which the script
  // asks for this one.
  MarkTextRead(4);
  h_.Run();
  EXPECT_EQ(g_VarBank1[0], -1);
  EXPECT_EQ(g_VarBank1[2], -1);
  EXPECT_EQ(FindTextWindow(5), nullptr);
  const CTextWindow* w = FindTextWindow(kMessageWindow);
  ASSERT_NE(w, nullptr);
  // The full-width digits after the backspace.
  EXPECT_EQ(WindowText(kMessageWindow), "A\xA3\xB3\xA3\xB7");
  EXPECT_EQ(w->x, 10);
  EXPECT_EQ(w->y, 20);
  EXPECT_EQ(g_VarBank1[1], 1);
  EXPECT_EQ(g_DefaultGlyphFontSetting, 2);
  EXPECT_EQ(g_DefaultGlyphFontSize, 28);
  EXPECT_EQ(FindTextWindow(kNameWindow), nullptr);
}

// The window hidden by the script and shown again gives back each of its
// text windows as it was, a name window the script showed included: the
// flag a save writes.
TEST_F(MessageCommands, TheWindowHiddenAndShownAgainGivesBackItsTextWindowsAsTheyWere) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // The name window is normally hidden, so showing it here makes a state that the hiding and
  // showing must restore and can't just assume.
  a.Cmd("SetTextWindowVisible", {Imm(kNameWindow), Imm(1)});
  a.Cmd("SetTextWindowVisible", {Imm(kMessageWindow), Imm(1)});
  a.Cmd("HideMessageWindow");
  // Holds the script between hiding and showing, so the hidden state can be checked.
  a.ClickWait(Imm(-1));
  a.Cmd("ShowMessageWindow");
  a.End();
  Install(h_, a);
  // The message window has to be on the screen before the script runs, or its first command would
  // have nothing to hide.
  ShowMessageWindow(1, 0, 0);
  h_.Run();
  // Steps until the script reaches its click wait, with a limit so that a script that doesn't get
  // there fails the test instead of hanging it.
  for (int i = 0; i < 10 && g_WaitState != kWaitClick; ++i) h_.Step();
  ASSERT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kNameWindow)), 0);
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kMessageWindow)), 0);
  h_.Click();
  for (int i = 0; i < 10 && g_WaitState != kWaitEnd; ++i) h_.Step();
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kNameWindow)), 1);
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(kMessageWindow)), 1);
  EXPECT_EQ(g_MessageWindowShown, 1);
}

// Each text-window command run by the script, and what it changed in the
// message window (960 x 84 at (100, 600), size 24: 80 cells a row, 3 rows).
TEST_F(MessageCommands, EachTextWindowCommandChangesItsWindow) {
  // The ops function adds the commands to a scenario that already has the two windows; after the
  // run the check function gets the message window. Both are plain function pointers, so their
  // lambdas can't capture anything.
  struct Case {
    const char* what;
    void (*ops)(ScenarioAssembler& a);
    void (*check)(const CTextWindow* w);
    int32_t textSpeed = 0;
  };
  // Static, so the lambdas in the table can use it without a capture. It copies the four corner
  // values into a vector that can be compared in one go.
  static const auto colours = [](const uint32_t* c) { return std::vector<uint32_t>{c[0], c[1], c[2], c[3]}; };
  const Case cases[] = {
      {"clear",
       [](ScenarioAssembler& a) {
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("AB")});
         a.Cmd("ClearTextWindow", {Imm(kMessageWindow)});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(w->cursor, 0);
         EXPECT_EQ(w->text[0], 0);
         EXPECT_EQ(w->glyphs[0], nullptr);
       }},
      {"cursor",
       [](ScenarioAssembler& a) {
         // Column 3 of row 1 is cell 80 + 3 = 83. A cell is 960 / 80 = 12 wide and a row 30 high,
         // so the glyph stands at x 100 + 3 x 12 = 136 and y 600 + 30 = 630.
         a.Cmd("SetTextWindowCursor", {Imm(kMessageWindow), Imm(3), Imm(1)});
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("A")});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(w->text[83], 'A');
         int32_t x = 0, y = 0;
         GetTextSpritePosition(w->glyphs[83], &x, &y);
         EXPECT_EQ(x, 136);
         EXPECT_EQ(y, 630);
       }},
      {"reveal",
       [](ScenarioAssembler& a) {
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("ABC")});
         // The reveal has something to run over only because of the text printed before it and
         // this case's text speed of 50; the other cases run at 0.
         a.Cmd("RevealText", {Imm(kMessageWindow), Imm(1)});
       },
       [](const CTextWindow*) {
         EXPECT_EQ(g_WaitState, kWaitReveal);
         EXPECT_EQ(IsAnyTextRevealRunning(), 1);
       },
       50},
      {"reveal run 0 redraws once",
       [](ScenarioAssembler& a) {
         a.Cmd("RevealText", {Imm(kMessageWindow), Imm(0)});
       },
       [](const CTextWindow*) {
         EXPECT_EQ(g_WaitState, kWaitRedrawOnce);
         EXPECT_EQ(IsAnyTextRevealRunning(), 0);
       }},
      {"one colour",
       [](ScenarioAssembler& a) {
         // The colour is set before the text, so the check covers both the window's setting and
         // the glyph made from it, whose four corners all carry the one value.
         a.Cmd("SetTextWindowColor", {Imm(kMessageWindow), Imm(0x123456)});
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("A")});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(colours(w->textColours), (std::vector<uint32_t>(4, 0x123456)));
         uint32_t glyph[4];
         GetTextSpriteColors(w->glyphs[0], glyph);
         EXPECT_EQ(colours(glyph), (std::vector<uint32_t>(4, 0x123456)));
       }},
      {"four colours",
       [](ScenarioAssembler& a) {
         a.Cmd("SetTextWindowCornerColors", {Imm(kMessageWindow), Imm(0x10), Imm(0x20), Imm(0x30), Imm(0x40)});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(colours(w->textColours), (std::vector<uint32_t>{0x10, 0x20, 0x30, 0x40}));
       }},
      {"one shadow colour",
       [](ScenarioAssembler& a) {
         a.Cmd("SetTextWindowShadowColor", {Imm(kMessageWindow), Imm(0x654321)});
       },
       [](const CTextWindow* w) {
         // The shadow colours change alone; the text keeps the white that the window was created
         // with.
         EXPECT_EQ(colours(w->shadowColours), (std::vector<uint32_t>(4, 0x654321)));
         EXPECT_EQ(colours(w->textColours), (std::vector<uint32_t>(4, 0xFFFFFF)));
       }},
      {"four shadow colours",
       [](ScenarioAssembler& a) {
         a.Cmd("SetTextWindowShadowCorners", {Imm(kMessageWindow), Imm(1), Imm(2), Imm(3), Imm(4)});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(colours(w->shadowColours), (std::vector<uint32_t>{1, 2, 3, 4}));
       }},
      {"font",
       [](ScenarioAssembler& a) {
         // The whole word is kept as the font type. The window, its font object and its drawing
         // context must all agree on it, so that the next text is drawn with the new font.
         a.Cmd("SetTextWindowFont", {Imm(kMessageWindow), Imm(0x10003)});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(w->fontType, 0x10003);
         ASSERT_NE(w->font, nullptr);
         EXPECT_EQ(w->font->fontType, 0x10003);
         EXPECT_EQ(w->dc->font, w->font);
       }},
      {"flags",
       [](ScenarioAssembler& a) {
         a.Cmd("SetTextWindowFlags", {Imm(kMessageWindow), Imm(1)});
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("AB")});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(GetTextWindowFlags(w), 1u);
         // Centred: width trunc(1 x 12) + 24 = 36, dx (960 - 36) / 2 = 462.
         int32_t x = 0;
         GetTextSpritePosition(w->glyphs[0], &x, nullptr);
         EXPECT_EQ(x, 562);
       }},
      {"ruby",
       [](ScenarioAssembler& a) {
         // The text \{AB|c} prints "AB" with "c" as its reading. The reading is 14 above the row,
         // at y 586, which is the offset given here and not the size of 12.
         a.Cmd("EnableTextWindowRuby", {Imm(kMessageWindow), Imm(12), Imm(14)});
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("\\{AB|c}")});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(w->rubyOn, 1);
         EXPECT_EQ(w->rubySize, 12);
         EXPECT_EQ(w->rubyOffset, 14);
         ASSERT_NE(w->ruby[0], nullptr);
         int32_t y = 0;
         GetTextSpritePosition(w->ruby[0], nullptr, &y);
         EXPECT_EQ(y, 600 - 14);
       }},
      {"move by",
       [](ScenarioAssembler& a) {
         a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("A")});
         // The text is printed before the move, so the glyphs already on the screen have to move
         // along: x 100 - 30 = 70 and y 600 + 5 = 605.
         a.Cmd("MoveTextWindowBy", {Imm(kMessageWindow), Imm(-30), Imm(5)});
       },
       [](const CTextWindow* w) {
         EXPECT_EQ(w->x, 70);
         EXPECT_EQ(w->y, 605);
         int32_t x = 0, y = 0;
         GetTextSpritePosition(w->glyphs[0], &x, &y);
         EXPECT_EQ(x, 70);
         EXPECT_EQ(y, 605);
       }},
      {"message click wait", [](ScenarioAssembler& a) { a.Cmd("MessageClickWait", {Imm(0)}); },
       [](const CTextWindow*) {
         EXPECT_EQ(g_WaitState, kWaitClick);
         EXPECT_EQ(g_WaitDurationMs[0], 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHarness h;
    ScenarioAssembler a;
    Windows(a);
    c.ops(a);
    a.Set(Var(1, 0), Imm(1)).End();
    Install(h, a, c.textSpeed);
    h.Run();
    const CTextWindow* w = FindTextWindow(kMessageWindow);
    ASSERT_NE(w, nullptr);
    c.check(w);
  }
}

TEST_F(MessageCommands, ASlotOutsideTheTableDoesNothing) {
  ScriptHarness h_;
  ScenarioAssembler a;
  Windows(a);
  // Two ways to miss the table: a binding to slot 5, whose windows 7 and 8 were not made either,
  // and a message for slot -1. The message must leave no wait, no history entry and no read mark,
  // so the script reaches its marker in the first run despite wait mode 3.
  a.Cmd("BindMessageSlot", {Imm(5), Imm(7), Imm(8)});
  a.Message(0, 0, a.Text("x"), 1, static_cast<int32_t>(WaitMode(3)), Imm(-1));
  a.Set(Var(1, 0), Imm(1)).End();
  Install(h_, a);
  h_.Run();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_BacklogList->count, 0);
  EXPECT_FALSE(IsTextRead(1));
}

// Saves in a folder of their own, on an empty scene.
class GlyphFontSaves : public MessageCommands {
 protected:
  void SetUp() override {
    MessageCommands::SetUp();
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", folder_.Path().c_str());
  }
  void TearDown() override {
    // The base class doesn't know these two settings, so they are put back here before it takes
    // the text system down.
    g_GraphicsReady = 0;
    g_SaveFolder[0] = 0;
    MessageCommands::TearDown();
  }
  void Run(ScriptHarness& h, const ScenarioAssembler& a) {
    Install(h, a);
    // The test made its harness after SetUp ran, and a new harness starts the folders from their
    // reset, so the save folder has to be written again before the script can save.
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", folder_.Path().c_str());
    g_GraphicsReady = 1;
    h.Run();
  }
  testing_support::TempGameFolder folder_;
};

// The pair set by the script travels in the save: after a load the default
// glyph font (which sizes the choices) is the saved one.
TEST_F(GlyphFontSaves, TheDefaultGlyphFontComesBackWithALoad) {
  ScriptHarness h;
  ScenarioAssembler a;
  // The script runs twice from its save point. The first time the counter is 1, and 1 - 2 is not
  // zero, so it saves, changes the font and loads. The load returns to the save point, the counter
  // becomes 2, and the jump leaves for the end. This works because bank 2 keeps its value across
  // the load; if the load restored it, the script would go round for ever.
  Label end = a.NewLabel();
  a.Cmd("SetDefaultGlyphFont", {Imm(2), Imm(16)});
  a.SavePoint(5);
  a.Inc(Var(2, 0));
  a.Set(Var(1, 5), Var(2, 0)).Sub(Var(1, 5), Imm(2)).JumpIfZero(Var(1, 5), end);
  a.Cmd("WriteSaveSlot", {Imm(2)});  // write slot 2
  a.Cmd("SetDefaultGlyphFont", {Imm(1), Imm(28)});
  a.Cmd("LoadSaveSlot", {Imm(2)});  // load slot 2
  a.Bind(end).End();
  Run(h, a);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank2[0], 2);  // the load ran
  EXPECT_EQ(g_DefaultGlyphFontSetting, 2);
  EXPECT_EQ(g_DefaultGlyphFontSize, 16);
  // The setting and its size are the pair a save carries. The font object in use is checked as
  // well, since restoring the numbers alone would leave the wrong font drawing.
  EXPECT_EQ(g_DefaultGlyphFont.size, 16);
  ASSERT_NE(g_DefaultGlyphFont.font, nullptr);
  EXPECT_EQ(g_DefaultGlyphFont.font->fontType, 2);
}

// A size no glyph can have is refused by the command, and a save image that
// carries one is refused before the scene is torn down.
TEST_F(GlyphFontSaves, AnOutOfRangeSizeIsRefused) {
  ScriptHarness h;
  ScenarioAssembler a;
  Windows(a);
  a.Cmd("PrintText", {Imm(kMessageWindow), a.Text("AB")});
  a.Cmd("SetDefaultGlyphFont", {Imm(2), Imm(20)});
  // The sizes just above 256 and below 1 are refused as a whole, so the font set with 20 stays in
  // force.
  a.Cmd("SetDefaultGlyphFont", {Imm(2), Imm(257)});
  a.Cmd("SetDefaultGlyphFont", {Imm(2), Imm(0)});
  a.End();
  // Behind the End, so the script doesn't run through it; the save image built below needs it as
  // its place to resume.
  a.SavePoint(1);  // the resume point of the capture below
  Run(h, a);
  EXPECT_EQ(g_DefaultGlyphFontSize, 20);
  EXPECT_EQ(g_DefaultGlyphFont.size, 20);
  ASSERT_EQ(BuildSaveImage(1), 1);
  std::vector<uint8_t> image;
  ASSERT_TRUE(CopySaveImage(&image));
  // Reads four bytes as a little-endian 32-bit word, lowest byte first.
  const auto word = [&](size_t at) {
    return static_cast<uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 | image[at + 3] << 24);
  };
  // The size word: after the two size words, the two blocks they give, and
  // words 4302 + 9 of the information block.
  const size_t sizeAt = 8 + word(0) + word(4) + (4302 + 9) * 4;
  ASSERT_EQ(word(sizeAt), 20u);
  ASSERT_EQ(word(sizeAt - 4), 2u);
  // Both ends of the range, 0 and 257, and two extremes: the largest signed value, and one that
  // turns negative when read as signed.
  for (uint32_t bad : {0x7FFFFFFFu, 0u, 257u, 0x80000000u}) {
    std::vector<uint8_t> patched = image;
    for (int i = 0; i < 4; ++i) patched[sizeAt + i] = static_cast<uint8_t>(bad >> (8 * i));
    EXPECT_EQ(RestoreSaveImage(patched.data(), patched.size()), 0) << bad;
    // Nothing was torn down: the window and its glyphs are still there.
    const CTextWindow* w = FindTextWindow(kMessageWindow);
    ASSERT_NE(w, nullptr) << bad;
    EXPECT_NE(w->glyphs[0], nullptr) << bad;
  }
  // A type of 0 (none set) takes no size, and the image loads.
  std::vector<uint8_t> unset = image;
  // The type word becomes 0 and the size word 0xFFFFFFFF, a size that would be refused next to a
  // real type.
  for (int i = 0; i < 4; ++i) unset[sizeAt - 4 + i] = 0;
  for (int i = 0; i < 4; ++i) unset[sizeAt + i] = 0xFF;
  EXPECT_EQ(RestoreSaveImage(unset.data(), unset.size()), 1);
  // Without a type the font falls back to size 28. The unpatched image then brings back 20, which
  // shows that the load before it left the restoring usable.
  EXPECT_EQ(g_DefaultGlyphFont.size, 28);
  EXPECT_EQ(RestoreSaveImage(image.data(), image.size()), 1);
  EXPECT_EQ(g_DefaultGlyphFont.size, 20);
}

// Looks up each instruction word of the groups in the opcode table, so a command that lost its row
// or its handler is found without a scenario that uses it.
TEST(MessageOpcodes, EveryCommandOfTheGroupsHasAHandler) {
  ScriptHarness h;
  const uint32_t words[] = {0x0300000B, 0x03000102, 0x03000202, 0x03000303, 0x03000403, 0x03000503,
                            0x03000604, 0x03000702, 0x03000802, 0x03000903, 0x03001003, 0x03001103,
                            0x03001206, 0x03001303, 0x03001403, 0x03001503, 0x03001606, 0x03001704,
                            0x03001804, 0x03001B02, 0x03001C04, 0x03010002, 0x03010101, 0x03010202,
                            0x03010302, 0x03010401, 0x80000104, 0x80000202, 0x80000307, 0x80000406};
  for (uint32_t w : words) {
    const OpcodeDef* row = FindOpcode(w);
    // Has to hold before the next checks, which read through the row.
    ASSERT_NE(row, nullptr) << std::hex << w;
    EXPECT_NE(row->handler, nullptr) << row->name;
    // The low byte counts the opcode word together with its operands: 0x0300000B has 11 there and
    // so takes ten operands.
    EXPECT_EQ(static_cast<uint32_t>(row->OperandCount()) + 1, w & 0xFF) << row->name;
  }
}

}  // namespace
