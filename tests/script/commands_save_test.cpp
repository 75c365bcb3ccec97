// The save, load and slot commands run by the script over a temporary save
// folder: a save point loaded back resumes there, a refused load changes
// nothing and still resumes at the current marker, and the slot queries
// answer in the register.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "platform/files.h"
#include "save/save_image.h"
#include "save/save_slots.h"
#include "script/commands_flow.h"
#include "script/opcode_groups.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/temp_game_folder.h"
#include "system_data/system_data.h"
#include "system_data/system_variables.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::At;
using testing_support::Imm;
using testing_support::Label;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

class SaveCommands : public ::testing::Test {
 protected:
  void SetUp() override { std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", folder_.Path().c_str()); }
  void TearDown() override {
    g_GraphicsReady = 0;
    FreeSystemData();
    g_SaveFolder[0] = 0;
  }
  // `prepare` runs after the install, before the first instruction.
  void Run(const ScenarioAssembler& a, void (*prepare)() = nullptr) {
    ASSERT_TRUE(h_.Install(a));
    ASSERT_TRUE(AllocateSystemData(h_.Counts()));
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", folder_.Path().c_str());
    g_GraphicsReady = 1;  // an empty scene, no device
    if (prepare) prepare();
    h_.Run();
  }
  ScriptHarness h_;
  testing_support::TempGameFolder folder_;
};

TEST_F(SaveCommands, EveryOpcodeOfTheGroupIsRegisteredWithItsLength) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  const uint32_t words[] = {0x01030002, 0x01030102, 0x01030F03, 0x01030202, 0x01030301, 0x01031503, 0x01031303,
                            0x01031402, 0x01031702, 0x01030D02, 0x01031001, 0x01030903, 0x01031103, 0x01030405,
                            0x01031203, 0x01031204, 0x01030A02, 0x01030505, 0x01030606, 0x01030706, 0x01030806,
                            0x01030B06, 0x01030C06, 0x01030E08, 0x01032002, 0x01032102, 0x01032202, 0x01032302,
                            0x01032402, 0x01032502, 0x01032602, 0x01033002, 0x01033102, 0x01033202, 0x01033402,
                            0x01033502, 0x01033602};
  for (uint32_t w : words) {
    const OpcodeDef* row = FindOpcode(w);
    ASSERT_NE(row, nullptr) << std::hex << w;
    EXPECT_NE(row->handler, nullptr) << row->name;
    EXPECT_EQ(static_cast<uint32_t>(row->OperandCount()) + 1, w & 0xFF) << row->name;
  }
}

// The second pass through the save point finds the load's work done.
TEST_F(SaveCommands, ALoadResumesAtTheSavePointWithTheSavedBanks) {
  ScenarioAssembler a;
  Label end = a.NewLabel();
  a.Set(Var(1, 0), Imm(7));
  a.SavePoint(5);
  a.Inc(Var(2, 0));
  a.Set(Var(1, 5), Var(2, 0)).Sub(Var(1, 5), Imm(2)).JumpIfZero(Var(1, 5), end);
  a.Cmd("WriteSaveSlot", {Imm(2)});
  a.Set(Var(1, 0), Imm(99));
  a.Cmd("LoadSaveSlot", {Imm(2)});
  a.Set(Var(1, 0), Imm(-1));  // never reached
  a.Bind(end).Halt();         // an end would free the pair list itself
  Run(a, [] { AddOrClearPairList(3, 4); });
  EXPECT_EQ(g_WaitState, kWaitHalt);
  EXPECT_EQ(g_VarBank2[0], 2);
  EXPECT_EQ(g_VarBank1[0], 7);
  EXPECT_EQ(g_PlainList, nullptr);  // a load frees the pair list
  EXPECT_EQ(g_ResumeMarkerId, 5);
  // A show with restore brings the message window back after a load.
  EXPECT_EQ(ShowMessageWindow(1, 1, 0), 1);
}

// A missing or damaged slot: the game keeps its own state and pair list,
// and the script resumes at the last save point as after any load (the
// call form first runs its call, which returns to the marker).
TEST_F(SaveCommands, ARefusedLoadResumesAtTheCurrentMarkerWithTheGamesOwnState) {
  struct Case {
    const char* what;
    const char* file;  // put in slot 2's file, or null
    bool call;
  } cases[] = {
      {"missing slot", nullptr, false},
      {"damaged slot", "not a save", false},
      {"slot cut short", "\x01", false},
      {"missing slot, with a call", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::RemoveFile(folder_.PathOf("save002.sav"));
    if (c.file) folder_.WriteText("save002.sav", c.file);
    ScenarioAssembler a;
    Label end = a.NewLabel(), sub = a.NewLabel();
    a.Set(Var(1, 0), Imm(7)).Set(Var(1, 2), Imm(0));
    a.SavePoint(5);
    a.Inc(Var(2, 0));
    a.Set(Var(1, 5), Var(2, 0)).Sub(Var(1, 5), Imm(2)).JumpIfZero(Var(1, 5), end);
    a.Set(Var(1, 0), Imm(99));
    if (c.call) {
      a.Cmd("LoadSaveSlotAndCall", {Imm(2), At(sub)});
    } else {
      a.Cmd("LoadSaveSlot", {Imm(2)});
    }
    a.Set(Var(1, 0), Imm(-1));  // never reached
    a.Bind(sub).Inc(Var(1, 2)).Return();
    a.Bind(end).Halt();  // an end would free the pair list itself
    Run(a, [] {
      AddOrClearPairList(3, 4);
      g_VarBank2[0] = 0;
    });
    EXPECT_EQ(g_WaitState, kWaitHalt);
    EXPECT_EQ(g_VarBank2[0], 2);  // the save point ran again
    EXPECT_EQ(g_VarBank1[0], 99);
    EXPECT_EQ(g_VarBank1[2], c.call ? 1 : 0);
    EXPECT_EQ(g_ResumeMarkerId, 5);
    ASSERT_NE(g_PlainList, nullptr);
    EXPECT_EQ(g_PlainList->key, 3);
    AddOrClearPairList(0, 0);
  }
}

// How many times the part occurs in the text.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A layer the script did not make, so that a load that tears the scene down
// takes it away.
void AddSceneLayer() {
  GraphicObject* o = AllocGraphicObject();
  o->priority = 5;
  o->current.zoomX = o->current.zoomY = 100.0f;
  o->current.alpha = 255;
  o->current.bits = 7;
  std::strcpy(o->block.name, "COLORff000000");
  ASSERT_NE(RegisterObject(o, 10), 0u);
}

// Slot 2 saved at point 5 (and, with a backup, at point 3 before that) by a
// game whose next version has no point 5. The new version passes point 6 and
// loads slot 2: the save at 5 is refused before anything goes, so without a
// good backup the game keeps its own state and scene and resumes at 6; with
// one it resumes at 3 with what was saved there.
TEST_F(SaveCommands, ASaveOfAPointTheChangedScenarioLacksIsRefused) {
  for (bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with a good backup" : "without a backup");
    platform::RemoveFile(folder_.PathOf("save002.sav"));
    platform::RemoveFile(folder_.PathOf("save002.sav.BAK"));
    ScenarioAssembler before;
    before.Set(Var(1, 0), Imm(30)).SavePoint(3);
    if (backup) before.Cmd("WriteSaveSlot", {Imm(2)});
    before.Set(Var(1, 0), Imm(50)).SavePoint(5).Cmd("WriteSaveSlot", {Imm(2)}).End();
    Run(before);
    ASSERT_TRUE(folder_.Exists("save002.sav"));
    ASSERT_EQ(folder_.Exists("save002.sav.BAK"), backup);

    ScenarioAssembler after;
    Label end = after.NewLabel();
    after.SavePoint(6);
    after.Inc(Var(2, 1));
    after.Set(Var(1, 5), Var(2, 1)).Sub(Var(1, 5), Imm(2)).JumpIfZero(Var(1, 5), end);
    after.Set(Var(1, 0), Imm(99)).Cmd("LoadSaveSlot", {Imm(2)});
    after.Set(Var(1, 0), Imm(-1));  // never reached
    after.SavePoint(3).Inc(Var(1, 2)).Halt();
    after.Bind(end).Halt();
    testing::internal::CaptureStderr();
    Run(after, [] {
      g_VarBank2[1] = 0;
      g_VarBank1[2] = 0;
      AddSceneLayer();
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_WaitState, kWaitHalt);
    EXPECT_EQ(Occurrences(said, "its resume point 5 is not in the scenario"), 1u) << said;
    if (backup) {
      EXPECT_EQ(g_VarBank1[0], 30);
      EXPECT_EQ(g_VarBank1[2], 1);
      EXPECT_EQ(g_ResumeMarkerId, 3);
      EXPECT_EQ(g_VarBank2[1], 1);
    } else {
      EXPECT_EQ(g_VarBank1[0], 99);
      EXPECT_EQ(g_VarBank1[2], 0);
      EXPECT_EQ(g_ResumeMarkerId, 6);
      EXPECT_EQ(g_VarBank2[1], 2);  // point 6 ran again
      EXPECT_NE(FindObjectById(10), nullptr) << "the scene was torn down";
    }
    DestroyAllObjects();
  }
}

// A title screen's "Continue" before any save exists, at the start of the
// scenario: there is no resume point yet, so the refused load goes on with
// the next instruction and changes nothing, even where the scenario holds a
// point whose id is 0.
TEST_F(SaveCommands, ALoadBeforeAnyResumePointGoesOnWithTheNextInstruction) {
  for (bool call : {false, true}) {
    SCOPED_TRACE(call ? "load and call" : "load");
    ScenarioAssembler a;
    Label sub = a.NewLabel();
    a.Set(Var(1, 0), Imm(1));
    if (call) {
      a.Cmd("LoadSaveSlotAndCall", {Imm(1), At(sub)});
    } else {
      a.Cmd("LoadSaveSlot", {Imm(1)});
    }
    a.Set(Var(1, 1), Imm(2)).Halt();
    a.SavePoint(0).Set(Var(1, 2), Imm(3)).Halt();
    a.Bind(sub).Set(Var(1, 3), Imm(4)).Return();
    Run(a, [] {
      for (int i = 0; i < 4; ++i) g_VarBank1[i] = 0;
      AddOrClearPairList(3, 4);
    });
    EXPECT_FALSE(h_.Ended()) << "the script stopped";
    EXPECT_EQ(g_WaitState, kWaitHalt);
    EXPECT_EQ(g_VarBank1[0], 1);
    EXPECT_EQ(g_VarBank1[1], 2);
    EXPECT_EQ(g_VarBank1[2], 0);
    EXPECT_EQ(g_VarBank1[3], 0);
    ASSERT_NE(g_PlainList, nullptr);
    AddOrClearPairList(0, 0);
  }
}

TEST_F(SaveCommands, SlotQueriesAnswerInTheRegister) {
  ScenarioAssembler a;
  a.SavePoint(1).Cmd("WriteSaveSlot", {Imm(4)});
  a.Cmd("SaveSlotExists", {Imm(4)}).Set(Var(1, 0), testing_support::Reg());
  a.Cmd("SaveSlotExists", {Imm(5)}).Set(Var(1, 1), testing_support::Reg());
  a.Cmd("CopySaveSlot", {Imm(4), Imm(6)}).Set(Var(1, 2), testing_support::Reg());
  a.Cmd("CopySaveSlot", {Imm(9), Imm(7)}).Set(Var(1, 3), testing_support::Reg());
  a.Cmd("FindNewestSave").Set(Var(1, 4), testing_support::Reg());
  a.Cmd("DeleteSaveSlot", {Imm(4)}).Set(Var(1, 5), testing_support::Reg());
  a.Cmd("DeleteSaveSlot", {Imm(4)}).Set(Var(1, 6), testing_support::Reg());
  a.SetRegister(Imm(55)).Cmd("GetSlotInfo0", {Imm(8)}).Set(Var(1, 7), testing_support::Reg());
  a.SetRegister(Imm(55)).Cmd("GetSlotFileYear", {Imm(8)}).Set(Var(1, 8), testing_support::Reg());
  a.Cmd("GetSlotFileYear", {Imm(6)}).Set(Var(1, 9), testing_support::Reg());
  a.Cmd("ShowThumbnailMode", {Imm(30), Imm(6), Imm(1)}).Set(Var(1, 10), testing_support::Reg());
  a.End();
  g_SaveInfoValues[0] = 2031;
  Run(a);
  const int32_t expected[] = {1, 0, 1, 0, 4, 1, 0, 55, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g_VarBank1[i], expected[i]) << i;
  EXPECT_GT(g_VarBank1[9], 2000);  // the copy's year
  EXPECT_EQ(g_VarBank1[10], 0);
  EXPECT_EQ(FindObjectById(30), nullptr);
}

TEST_F(SaveCommands, ANegativeSlotIsRefusedEverywhere) {
  ScenarioAssembler a;
  a.SavePoint(1).Cmd("WriteSaveSlot", {Imm(-1)});
  a.Cmd("SaveSlotExists", {Imm(-1)}).Set(Var(1, 0), testing_support::Reg());
  a.Cmd("DeleteSaveSlot", {Imm(-1)}).Set(Var(1, 1), testing_support::Reg());
  a.End();
  Run(a);
  EXPECT_EQ(g_VarBank1[0], 0);
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_FALSE(folder_.Exists("save/.sav"));
}

}  // namespace
