/*
 * Feeds the name dialog with prepared inputs in place of a user's keys and checks what text ends
 * up in the target window. Show makes a window holding "Old", queues the inputs and opens the
 * dialog, so a cancelled dialog can be told from one that cleared the window. Names are typed as
 * UTF-8 and read back as GB2312 bytes, of which at most eight are kept. The last test opens the
 * dialog from a script instead and follows the name into the system data. Scripted input and the
 * dialog hook outlast the dialog, so they are set before it opens and reset afterwards.
 */
#include "text/name_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/name_entry_dialog.h"
#include "platform/window.h"
#include "script/commands_text_windows.h"
#include "support/fake_glyph_source.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"
#include "vm/variable_banks.h"

namespace {

using platform::DialogInput;

DialogInput Text(const std::string& utf8) { return DialogInput{DialogInput::kText, utf8}; }
const DialogInput kEnter{DialogInput::kEnter, {}};
const DialogInput kEscape{DialogInput::kEscape, {}};
const DialogInput kClose{DialogInput::kClose, {}};
const DialogInput kBackspace{DialogInput::kBackspace, {}};

// Cells without a character are zero bytes, so the text ends at the first one and a cleared window
// gives an empty string.
std::string WindowText(const CTextWindow* w) {
  std::string s(w->text.begin(), w->text.end());
  return s.substr(0, s.find('\0'));
}

class NameDialog : public texttest::TextSystem {
 protected:
  void TearDown() override {
    // This runs even after a failed ASSERT, so inputs left in the queue do not reach the next
    // test.
    platform::UseScriptedDialogInput(false);
    texttest::TextSystem::TearDown();
  }
  // Shows the dialog for window 1, which holds "Old", with the inputs.
  int Show(std::vector<DialogInput> inputs, int32_t target = 1) {
    window_ = Make(texttest::StandardDesc(1));
    PrintTextWindowString(window_, "Old", 1);
    platform::UseScriptedDialogInput(true, std::move(inputs));
    return ShowNameDialog(nullptr, 0, target);
  }
  CTextWindow* window_ = nullptr;
};

struct NameCase {
  const char* what;
  std::vector<DialogInput> inputs;
  int result;
  std::string text;  // the window's bytes afterwards
};

TEST_F(NameDialog, TypedNamesAndWhatIsKept) {
  // The field takes 30 of the 35 characters, and 28 backspaces leave two. Had it taken all 35,
  // seven would remain.
  std::string many(35, 'a');
  std::vector<DialogInput> limit{Text(many)};
  for (int i = 0; i < 28; ++i) limit.push_back(kBackspace);
  limit.push_back(kEnter);
  // The limit counts bytes after the conversion. "ABCDEFG" is seven bytes and a double-byte
  // character would make nine, so that character is left out whole. Likewise "a" and three hanzi
  // make seven, and the fourth hanzi does not fit.
  const NameCase cases[] = {
      {"ascii", {Text("Taro"), kEnter}, 1, "Taro"},
      {"a GB2312 name committed at once", {Text("张三"), kEnter}, 1, "\xD5\xC5\xC8\xFD"},
      {"committed in pieces", {Text("张"), Text("三丰"), kEnter}, 1, "\xD5\xC5\xC8\xFD\xB7\xE1"},
      {"ten single-byte characters keep eight", {Text("ABCDEFGHIJ"), kEnter}, 1, "ABCDEFGH"},
      {"five double-byte characters keep four", {Text("张三丰李四"), kEnter}, 1, "\xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE"},
      // The cut falls before a character that does not fit whole.
      {"a character over the eighth byte is left out", {Text("ABCDEFG张"), kEnter}, 1, "ABCDEFG"},
      {"after a single byte, the fourth double-byte character is left out",
       {Text("a张三丰李"), kEnter},
       1,
       "a\xD5\xC5\xC8\xFD\xB7\xE1"},
      {"exactly eight bytes of mixed text", {Text("ab张三丰李"), kEnter}, 1, "ab\xD5\xC5\xC8\xFD\xB7\xE1"},
      {"backspace takes the last character", {Text("Tarx"), kBackspace, Text("o"), kEnter}, 1, "Taro"},
      {"characters the code page lacks are dropped",
       {Text("A\xF0\x9F\x98\x80"
             "B"),
        kEnter},
       1,
       "AB"},
      // GBK holds these, GB2312 does not: their lead bytes would split.
      {"characters outside GB2312 are dropped", {Text("劉漢a"), kEnter}, 1, "a"},
      {"the field holds thirty characters", limit, 1, "aa"},
      {"an empty name clears the window", {kEnter}, 1, ""},
      {"cancel", {Text("Taro"), kEscape}, 0, "Old"},
      {"the close button", {Text("Taro"), kClose}, 0, "Old"},
      {"inputs that run out close it", {Text("Taro")}, 0, "Old"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(Show(c.inputs), c.result) << c.what;
    EXPECT_EQ(WindowText(window_), c.text) << c.what;
    EXPECT_TRUE(platform::ScriptedDialogSawTextInput()) << c.what;
    // Text input must be off again however the dialog ended: by Enter, Escape, the close button or
    // a lack of inputs.
    EXPECT_FALSE(platform::IsTextInputEnabled()) << c.what;
    // Show makes window 1 anew for each case, so the previous one has to be gone first.
    DestroyAllTextWindows();
  }
}

// What the window shows of a name cut short: whole characters only, no
// cell of half a character.
TEST_F(NameDialog, ANameCutShortShowsOnlyWholeCharacters) {
  ASSERT_EQ(Show({Text("a张三丰李"), kEnter}), 1);
  const std::vector<texttest::Placed> glyphs = texttest::Glyphs(window_);
  // Seven bytes are kept, "a" and three hanzi, which makes four glyphs. Half of the fourth hanzi
  // would show up as a fifth.
  ASSERT_EQ(glyphs.size(), 4u);
  // Codes keep the first byte low.
  const uint16_t codes[] = {'a', 0xC5D5, 0xFDC8, 0xE1B7};
  for (size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].code, codes[i]) << i;
}

TEST_F(NameDialog, WithoutItsWindowTheNameGoesNowhere) {
  // Enter returns 1 even though no window 77 exists. Window 1 must not receive the name in its
  // place.
  EXPECT_EQ(Show({Text("Taro"), kEnter}, 77), 1);
  EXPECT_EQ(WindowText(window_), "Old");
  EXPECT_EQ(NameDialogTarget(1), nullptr);
}

using testing_support::Imm;
using testing_support::Reg;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

// The script's road: the dialog prints into the window, the window's text
// becomes the player's name in the system data; a name cut short keeps
// whole characters there too.
TEST_F(NameDialog, TheScriptStoresTheTypedName) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"李四", "\xC0\xEE\xCB\xC4"},
      {"a张三丰李", "a\xD5\xC5\xC8\xFD\xB7\xE1"},
      {"劉漢a", "a"},
      {"劉张", "\xD5\xC5"},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.Cmd("CreateTextWindow",
          {Imm(5), Imm(100), Imm(560), Imm(240), Imm(40), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    // The default has to differ from the typed names, or the last check could not tell a stored
    // name from an unchanged one.
    a.Cmd("SetDefaultPlayerName", {a.Text("Taro")});
    // The command's result is kept in Var(1, 0), which the test reads as g_VarBank1[0]; 1 means
    // the name was entered.
    a.Cmd("ShowNameDialog", {Imm(5)}).Set(Var(1, 0), Reg());
    a.Cmd("SetPlayerNameFromWindow", {Imm(5)});
    a.Cmd("IsPlayerNameDefault").Set(Var(1, 1), Reg());
    a.End();
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    // The hook leads the script's command to the real dialog, so it must be set before the run. It
    // is cleared right after, ahead of the checks.
    g_NameDialogHook = &OpenNameDialog;
    platform::UseScriptedDialogInput(true, {Text(c.typed), kEnter});
    h.Run();
    g_NameDialogHook = nullptr;
    EXPECT_EQ(g_VarBank1[0], 1) << c.typed;
    EXPECT_STREQ(g_PlayerName.currentName, c.stored) << c.typed;
    EXPECT_EQ(g_VarBank1[1], 0) << c.typed;  // not the default name
    ReleaseSystemData();
  }
}

}  // namespace
