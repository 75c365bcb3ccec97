#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/name_entry_dialog.h"
#include "platform/window.h"
#include "script/commands_text_windows.h"
#include "support/fake_glyph_source.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/name_dialog.h"
#include "support/text_fixture.h"
#include "text/text_windows.h"
#include "vm/variable_banks.h"

namespace {

using platform::DialogInput;

DialogInput Text(const std::string& utf8) { return DialogInput{DialogInput::kText, utf8}; }
const DialogInput kEnter{DialogInput::kEnter, {}};
const DialogInput kEscape{DialogInput::kEscape, {}};
const DialogInput kClose{DialogInput::kClose, {}};
const DialogInput kBackspace{DialogInput::kBackspace, {}};

std::string WindowText(const CTextWindow* w) {
  std::string s(w->text.begin(), w->text.end());
  return s.substr(0, s.find('\0'));
}

class NameDialog : public texttest::TextSystem {
 protected:
  void TearDown() override {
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
  std::string many(35, 'a');
  std::vector<DialogInput> limit{Text(many)};
  for (int i = 0; i < 28; ++i) limit.push_back(kBackspace);
  limit.push_back(kEnter);
  const NameCase cases[] = {
      {"ascii", {Text("Taro"), kEnter}, 1, "Taro"},
      {"a GB2312 name committed at once", {Text("张三"), kEnter}, 1, "\xD5\xC5\xC8\xFD"},
      {"committed in pieces", {Text("张"), Text("三丰"), kEnter}, 1, "\xD5\xC5\xC8\xFD\xB7\xE1"},
      {"ten single-byte characters keep eight", {Text("ABCDEFGHIJ"), kEnter}, 1, "ABCDEFGH"},
      {"five double-byte characters keep four", {Text("张三丰李四"), kEnter}, 1, "\xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE"},
      {"a lead byte at the eighth byte stays alone", {Text("ABCDEFG张"), kEnter}, 1, "ABCDEFG\xD5"},
      {"backspace takes the last character", {Text("Tarx"), kBackspace, Text("o"), kEnter}, 1, "Taro"},
      {"characters the code page lacks are dropped", {Text("A\xF0\x9F\x98\x80" "B"), kEnter}, 1, "AB"},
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
    EXPECT_FALSE(platform::IsTextInputEnabled()) << c.what;
    DestroyAllTextWindows();
  }
}

TEST_F(NameDialog, TheLoneLeadBytePrintsAsACodeWithASecondByteOfZero) {
  ASSERT_EQ(Show({Text("ABCDEFG张"), kEnter}), 1);
  const std::vector<texttest::Placed> glyphs = texttest::Glyphs(window_);
  ASSERT_EQ(glyphs.size(), 8u);
  // Codes keep the first byte low: the lead byte with a second byte of 0,
  // placed as a double-byte character.
  EXPECT_EQ(glyphs.back().code, 0x00D5);
  EXPECT_EQ(GetTextSpriteWidthClass(window_->glyphs[glyphs.back().cell]), 2);
}

TEST_F(NameDialog, WithoutItsWindowTheNameGoesNowhere) {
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
// becomes the player's name in the system data.
TEST_F(NameDialog, TheScriptStoresTheTypedName) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Op(0x0300000B, {Imm(5), Imm(100), Imm(560), Imm(240), Imm(40), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Op(0x03010002, {a.Text("Taro")});
  a.Op(0x03010202, {Imm(5)}).Set(Var(1, 0), Reg());
  a.Op(0x03010302, {Imm(5)});
  a.Op(0x03010401).Set(Var(1, 1), Reg());
  a.End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_NameDialogHook = &OpenNameDialog;
  platform::UseScriptedDialogInput(true, {Text("李四"), kEnter});
  h.Run();
  g_NameDialogHook = nullptr;
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_STREQ(g_PlayerName.currentName, "\xC0\xEE\xCB\xC4");
  EXPECT_EQ(g_VarBank1[1], 0);  // not the default name
  ReleaseSystemData();
}

}  // namespace
