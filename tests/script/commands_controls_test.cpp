// The choice, button-group and scroll-bar commands: what each stores, which
// numbers name nothing, and the waits they set or end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/graphic_object.h"
#include "graphics/graphics_state.h"
#include "graphics/object_table.h"
#include "graphics/render_state.h"
#include "script/opcode_groups.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/scroll_bar.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

constexpr int32_t kFailed = ScriptHarness::kInstructionFailed;

// Runs one command's handler with the wait state it is entered with, as the
// interpreter never does for a wait other than 0.
int32_t RunWithWait(uint32_t opcode, const std::vector<uint32_t>& words, int32_t wait) {
  const OpcodeDef* row = FindOpcode(opcode);
  EXPECT_NE(row, nullptr);
  if (row == nullptr || row->handler == nullptr) return kFailed;
  std::vector<uint8_t> bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) StoreU32LE(&bytes[i * 4], words[i]);
  ScriptInstruction in;
  in.opcode = opcode;
  in.args = OperandReader(bytes.data(), words.size());
  uint32_t fx = 0;
  in.waitState = &wait;
  in.pendingFx = &fx;
  return row->handler(in) ? wait : kFailed;
}

TEST(ControlCommands, EveryCommandOfTheThreeGroupsHasAHandler) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  int count = 0;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* row = RegisteredOpcodeAt(i);
    const uint32_t group = row->opcode >> 16;
    if (group != 0x0101 && group != 0x0102 && group != 0x0104) continue;
    if (row->opcode == 0x01010902) continue;  // the scenario header's branch-flag count
    ++count;
    EXPECT_NE(row->handler, nullptr) << row->name;
  }
  EXPECT_EQ(count, 41);
}

TEST(ControlCommands, ChoiceLooksGoIntoTheStyleWords) {
  ScriptHarness h;
  EXPECT_EQ(h.RunOne("SetChoiceLookFull", {4, 5, Imm(1), Imm(2), Imm(3), Imm(6), Imm(7), Imm(8)}), kWaitEnd);
  const int32_t normal[8] = {5, 4, 1, 2, 3, 6, 7, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_ChoiceStyle[i], normal[i]) << i;
  EXPECT_EQ(h.RunOne("SetChosenChoiceLook", {9, Imm(11), Imm(12), Imm(13)}), kWaitEnd);
  const int32_t chosen[8] = {0, 9, 11, 12, 13, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_ChoiceStyle[kChosenStyleBase + i], chosen[i]) << i;
  EXPECT_EQ(g_ChoiceStyle[5], 6);  // the normal look is untouched
  EXPECT_EQ(h.RunOne("SetChoiceLook", {4, BadSource(7), Imm(2), Imm(3)}), kFailed);
}

TEST(ControlCommands, ChoicesNeedAMenuAndATextAndShowingOneWaits) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t text = a.Text("Yes");
  a.Cmd("AddChoice", {text, 64});  // no menu yet: nothing
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoice", {text, 64});
  a.Cmd("AddChoice", {9999, 68});  // no text at that offset: nothing
  a.Cmd("AddChoiceWithBranchFlag", {text, 72, Imm(4)});
  a.Cmd("ShowChoices");
  a.End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  ASSERT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ChoiceMenu->Count(), 2);
  EXPECT_EQ(g_WaitState, kWaitChoice);
  EXPECT_EQ(g_ChoiceMenu->shown, 1);
  // Deleting the menu ends its wait, and only its wait.
  EXPECT_EQ(RunWithWait(0x01010401, {}, kWaitChoice), kWaitRun);
  EXPECT_EQ(g_ChoiceMenu, nullptr);
  EXPECT_EQ(RunWithWait(0x01010401, {}, kWaitButtonGroup), kWaitButtonGroup);
  EXPECT_EQ(RunWithWait(0x01010301, {}, kWaitRun), kWaitRun) << "no menu: no wait";
}

TEST(ControlCommands, GroupNumbersNameSlotsAllGroupsOrTheFirstFreeOne) {
  ScriptHarness h;
  EXPECT_EQ(h.RunOne("ResetButtonGroup", {Imm(3)}), kWaitEnd);
  ASSERT_NE(g_ButtonGroups[3], nullptr);
  EXPECT_EQ(g_ButtonGroups[3]->groupId, 3);
  EXPECT_EQ(h.RunOne("ResetButtonGroup", {Imm(-2)}), kWaitEnd);  // a negative number names nothing
  EXPECT_EQ(h.RunOne("ButtonGroupExists", {Imm(3)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 1);
  EXPECT_EQ(h.RunOne("ButtonGroupExists", {Imm(-3)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
  EXPECT_EQ(h.RunOne("IsButtonGroupActive", {Imm(3)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);  // not shown
  // An add to group 40 makes the first free group from 1.
  EXPECT_EQ(h.RunOne("AddButton", {Imm(40), Imm(0), Imm(0), Imm(0), Imm(10), Imm(10), 0, 0x55}), kWaitEnd);
  EXPECT_NE(g_ButtonGroups[1], nullptr);
  EXPECT_EQ(g_ButtonGroups[0], nullptr);
  for (int i = 2; i < kMaxButtonGroups; ++i) {
    if (g_ButtonGroups[i] == nullptr) g_ButtonGroups[i] = new CButton(i, 0, nullptr);
  }
  CButton* before[kMaxButtonGroups];
  std::copy(std::begin(g_ButtonGroups), std::end(g_ButtonGroups), before);
  EXPECT_EQ(h.RunOne("AddButton", {Imm(40), Imm(0), Imm(0), Imm(0), Imm(10), Imm(10), 0, 0x55}), kWaitEnd);
  EXPECT_TRUE(std::equal(std::begin(g_ButtonGroups), std::end(g_ButtonGroups), before)) << "all taken: nothing";
  EXPECT_EQ(h.RunOne("ResetButtonGroupWithMask", {Imm(32), 0}), kWaitEnd);  // 32 or more with a mask: every group goes
  for (CButton* g : g_ButtonGroups) EXPECT_EQ(g, nullptr);
}

// A reset names one group up to the last slot; past it, every group that
// exists is emptied (the plain form) or deleted (the mask form).
TEST(ControlCommands, AResetPastTheLastGroupReachesEveryGroup) {
  ScriptHarness h;
  g_GraphicsReady = 1;  // layers for the buttons, no device
  const auto withButton = [](int32_t n) {
    GraphicObject* layer = AllocGraphicObject();
    std::strcpy(layer->block.name, "COLORff203040");
    EXPECT_NE(RegisterObject(layer, static_cast<uint32_t>(100 + n)), 0u);
    g_ButtonGroups[n] = new CButton(n, 0, nullptr);
    ButtonDesc d;
    d.objectId = 100 + n;
    d.right = d.bottom = 10;
    d.id = 0x70 + n;
    EXPECT_GE(g_ButtonGroups[n]->AddButton(0, d), 0);
  };
  const auto hasButton = [](int32_t n) {
    return g_ButtonGroups[n] != nullptr && g_ButtonGroups[n]->GetButtonDesc(0).present != 0;
  };
  withButton(2);
  withButton(30);
  withButton(31);
  EXPECT_EQ(h.RunOne("ResetButtonGroup", {Imm(31)}), kWaitEnd);
  EXPECT_FALSE(hasButton(31));
  ASSERT_NE(g_ButtonGroups[31], nullptr);
  EXPECT_TRUE(hasButton(2));
  EXPECT_TRUE(hasButton(30));
  EXPECT_EQ(h.RunOne("ResetButtonGroup", {Imm(32)}), kWaitEnd);
  for (int32_t n : {2, 30}) {
    ASSERT_NE(g_ButtonGroups[n], nullptr) << n;
    EXPECT_FALSE(hasButton(n)) << n;
  }
  EXPECT_EQ(g_ButtonGroups[1], nullptr) << "no group is made where none was";
  EXPECT_EQ(g_ButtonGroups[0], nullptr);

  withButton(5);
  EXPECT_EQ(h.RunOne("ResetButtonGroupWithMask", {Imm(31), 0}), kWaitEnd);
  ASSERT_NE(g_ButtonGroups[31], nullptr);
  EXPECT_TRUE(hasButton(5));
  EXPECT_EQ(h.RunOne("ResetButtonGroupWithMask", {Imm(-1), 0}), kWaitEnd);
  EXPECT_TRUE(hasButton(5)) << "a negative number names nothing";
  EXPECT_EQ(h.RunOne("ResetButtonGroupWithMask", {Imm(5), 0}), kWaitEnd);
  ASSERT_NE(g_ButtonGroups[5], nullptr);
  EXPECT_FALSE(hasButton(5));
  FreeButtonGroups();
  ResetGraphicsState();
  g_GraphicsReady = 0;
}

TEST(ControlCommands, ShowingGroupZeroWaitsAndHidingItEndsTheWait) {
  ScriptHarness h;
  EXPECT_EQ(h.RunOne("ShowButtonGroup", {Imm(0), Imm(2)}), kWaitEnd) << "no group 0: no wait";
  g_ButtonGroups[0] = new CButton(0, 0, nullptr);
  g_ButtonGroups[3] = new CButton(3, 0, nullptr);
  EXPECT_EQ(h.RunOne("ShowButtonGroup", {Imm(0), Imm(2)}), kWaitButtonGroup);
  EXPECT_EQ(g_ButtonGroups[0]->afterDecideAction, 2);
  EXPECT_EQ(g_ButtonGroups[0]->IsActive(), 1);
  EXPECT_EQ(RunWithWait(0x01020402, {Imm(3)}, kWaitButtonGroup), kWaitButtonGroup);
  EXPECT_EQ(g_ButtonGroups[3]->ActiveFlags(), 0);
  EXPECT_EQ(RunWithWait(0x01020402, {Imm(0)}, kWaitButtonGroup), kWaitRun);
  EXPECT_EQ(g_ButtonGroups[0]->IsActive(), 0);
  // 32 is the first number that shows every group.
  EXPECT_EQ(RunWithWait(0x01020203, {Imm(32), Imm(3)}, kWaitRun), kWaitButtonGroup);
  EXPECT_EQ(g_ButtonGroups[3]->IsActive(), 1);
  EXPECT_EQ(g_ButtonGroups[3]->afterDecideAction, 3);
  // Hiding group 32 hides every group and ends the wait for group 0.
  EXPECT_EQ(RunWithWait(0x01020402, {Imm(32)}, kWaitButtonGroup), kWaitRun);
  EXPECT_EQ(g_ButtonGroups[0]->IsActive(), 0);
  EXPECT_EQ(g_ButtonGroups[3]->ActiveFlags(), 0);
  EXPECT_EQ(h.RunOne("SetButtonGroupClipRect", {Imm(3), Imm(1), Imm(2), Imm(3), Imm(4)}), kWaitEnd);
  EXPECT_EQ(g_ButtonGroups[3]->clipRect[2], 3);
}

TEST(ControlCommands, ScrollBarDescsTakeTheirFlagsTargetAndNumbers) {
  ScriptHarness h;
  // No pictures: the bar keeps the desc only.
  std::vector<Operand> full = {Imm(4),  0,       0,      Imm(1), Imm(2),  Imm(3),     Imm(4),  Imm(5),
                               Imm(6),  Imm(7),  Imm(8), Imm(9), Imm(10), Imm(11),    Imm(12), Imm(13),
                               Imm(-5), Imm(50), Imm(2), Imm(8), Imm(0),  Imm(0x104), Imm(77)};
  EXPECT_EQ(h.RunOne("CreateScrollBarFull", full), kWaitEnd);
  ASSERT_NE(g_ScrollBars[4], nullptr);
  const ScrollBarDesc* d = g_ScrollBars[4]->Desc();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags, 0x1Fu);
  EXPECT_EQ(d->targetKind, kScrollTargetBgmVolume);
  EXPECT_EQ(d->target, 77u);
  EXPECT_EQ(d->minimum, -5);
  EXPECT_EQ(d->maximum, 50);
  EXPECT_EQ(d->trackLength, 13);
  EXPECT_EQ(g_ScrollBars[4]->TakesKeys(), 1);
  full[21] = Imm(0x201);
  EXPECT_EQ(h.RunOne("CreateScrollBarFull", full), kWaitEnd);
  EXPECT_EQ(g_ScrollBars[4]->Desc()->flags, 0x2Fu);
  // A variable bar takes its target word raw; other kinds read it as an operand.
  g_VarBank1[9] = 123;
  EXPECT_EQ(h.RunOne("CreateScrollBar", {Imm(5), 0, 0, Imm(0), Imm(1), Var(1, 9)}), kWaitEnd);
  EXPECT_EQ(g_ScrollBars[5]->Desc()->target, Var(1, 9));
  EXPECT_EQ(h.RunOne("CreateScrollBar", {Imm(6), 0, 0, Imm(0), Imm(3), Var(1, 9)}), kWaitEnd);
  EXPECT_EQ(g_ScrollBars[6]->Desc()->target, 123u);
  EXPECT_EQ(h.RunOne("CreateScrollBar", {Imm(16), 0, 0, Imm(0), Imm(3), Imm(1)}), kWaitEnd) << "no such slot";
  // The shown query keeps the register for a missing bar.
  g_ScriptRegister = 42;
  EXPECT_EQ(h.RunOne("IsScrollBarShown", {Imm(9)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 42);
  EXPECT_EQ(h.RunOne("MoveScrollBarBy", {Imm(5), Imm(1), Imm(1)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 1);
  EXPECT_EQ(h.RunOne("DeleteScrollBar", {Imm(20)}), kWaitEnd);  // every bar goes
  for (CScrollBar* b : g_ScrollBars) EXPECT_EQ(b, nullptr);
}

}  // namespace
