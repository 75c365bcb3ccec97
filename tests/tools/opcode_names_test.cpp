// The tool's command names are the engine's: every row of the command
// tables can be written by its name, and its signature names and kinds each
// of its operands.
#include "gamedata/opcode_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gamedata/scenario_assembler.h"
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"

namespace {

using gamedata::FileKind;
using gamedata::OpcodeNames;
using gamedata::OperandKind;

// Walks the registry and checks each row both ways, name to opcode and opcode back to name, so the
// tool can both write and print it.
TEST(OpcodeNames, EveryRowIsWrittenByItsName) {
  const OpcodeNames& names = OpcodeNames::Engine();
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  ASSERT_EQ(RegisteredOpcodeCount(), static_cast<size_t>(kFullOpcodeCount));
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    uint32_t opcode = 0;
    ASSERT_TRUE(names.Find(def->name, &opcode)) << def->name;
    // Two rows sharing a name would get the same opcode from the lookup, so at least one of them
    // would differ from its own opcode here.
    EXPECT_EQ(opcode, def->opcode) << def->name << " names two rows";
    EXPECT_STREQ(names.NameOf(def->opcode), def->name);
  }
  // Compared with the engine's constant, not with a row's opcode as in the loop.
  uint32_t format = 0;
  EXPECT_TRUE(names.Find("ScenarioFormat", &format));
  EXPECT_EQ(format, kOpScenarioFormat);
}

// Every row's signature reads, names each operand word once, and the tool
// takes it as the row says.
TEST(OpcodeNames, EverySignatureNamesEveryOperand) {
  const OpcodeNames& names = OpcodeNames::Engine();
  // The message indexes the first error, which is sound because gtest evaluates it only when the
  // check fails, that is, when the list has an entry.
  EXPECT_TRUE(names.SignatureErrors().empty()) << names.SignatureErrors()[0];
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    // Fresh for each row: different commands may reuse a name, but one command may not.
    std::set<std::string> seen;
    // The length counts the command word too, so CreateLayer, 0x04000004 with length 4, has
    // operands 0 to 2.
    for (size_t k = 0; k < OpcodeLength(def->opcode) - 1; ++k) {
      const std::string name = names.Operand(def->opcode, k).name;
      // Searching backwards from position 0 can match only at the start, so a name like operand3
      // fails while one with the word further on passes.
      EXPECT_EQ(name.rfind("operand", 0), std::string::npos) << def->name;
      EXPECT_TRUE(seen.insert(name).second) << def->name << " names " << name << " twice";
    }
  }
}

TEST(OpcodeNames, SignaturesGiveNamesAndKinds) {
  struct Case {
    const char* command;
    // Counted from 0 without the command word: operand 0 of Message is its voice.
    size_t operand;
    const char* name;
    OperandKind kind;
    // Stays kNone unless the kind is kFile; LaunchProgram's file is still a kFile operand, with
    // kName here.
    FileKind file;
  };
  const Case cases[] = {
      {"SetChoiceLookWithHover", 1, "hover-picture", OperandKind::kFile, FileKind::kPicture},
      {"SetChoiceLookFull", 5, "appear-sound", OperandKind::kFile, FileKind::kSoundEffect},
      {"AddNamedRecord", 0, "name", OperandKind::kText, FileKind::kNone},
      {"AddNamedRecord", 4, "v4", OperandKind::kFile, FileKind::kPicture},
      {"Transition", 1, "duration-ms", OperandKind::kNumber, FileKind::kNone},
      {"SetBacklogLayout", 19, "text-flags", OperandKind::kNumber, FileKind::kNone},
      {"Assign", 0, "target", OperandKind::kVariable, FileKind::kNone},
      {"IndexedAdd", 2, "source-bank", OperandKind::kBank, FileKind::kNone},
      {"JumpOrCall", 2, "target", OperandKind::kPosition, FileKind::kNone},
      {"RelativeJump", 0, "n", OperandKind::kRelative, FileKind::kNone},
      {"Message", 0, "voice", OperandKind::kFile, FileKind::kVoice},
      {"PlayBgm", 0, "file", OperandKind::kFile, FileKind::kMusic},
      {"PlayMovie", 0, "movie-file", OperandKind::kFile, FileKind::kMovie},
      {"LaunchProgram", 0, "file", OperandKind::kFile, FileKind::kName},
  };
  const OpcodeNames& names = OpcodeNames::Engine();
  for (const Case& c : cases) {
    uint32_t opcode = 0;
    ASSERT_TRUE(names.Find(c.command, &opcode)) << c.command;
    const gamedata::OperandInfo info = names.Operand(opcode, c.operand);
    EXPECT_EQ(info.name, c.name) << c.command;
    EXPECT_EQ(info.kind, c.kind) << c.command;
    EXPECT_EQ(info.file, c.file) << c.command;
  }
}

// Rows may share a name at two lengths; the operand count picks the row.
TEST(OpcodeNames, TheOperandCountPicksARowOfASharedName) {
  // The registry is shared by the whole process. The destructor puts the engine's rows back even
  // when a failed ASSERT returns early, so later tests don't meet the two made-up rows.
  struct Restore {
    ~Restore() { InitOpcodeRegistry(); }
  } restore;
  ClearOpcodeRegistry();
  // The low byte is the length with the command word: 0x02 leaves one operand and 0x03 leaves two,
  // matching the signatures "a" and "a b".
  const OpcodeDef rows[] = {{0x7E000102, "Shared", "a", nullptr}, {0x7E000003, "Shared", "a b", nullptr}};
  ASSERT_EQ(RegisterOpcodeGroup("shared", rows), 1);
  // Made after the rows are registered, and separate from the shared Engine() table, so that it
  // knows Shared.
  const OpcodeNames names;
  uint32_t opcode = 0;
  ASSERT_TRUE(names.Find("Shared", 2, &opcode));
  EXPECT_EQ(opcode, 0x7E000003u);
  ASSERT_TRUE(names.Find("Shared", 1, &opcode));
  EXPECT_EQ(opcode, 0x7E000102u);
  // A known name with a count no row takes fails just as an unknown name does.
  EXPECT_FALSE(names.Find("Shared", 0, &opcode));
  EXPECT_FALSE(names.Find("Other", 1, &opcode));
}

// Global because the handler is a plain function with no object to keep its messages in; the test
// clears it before use.
std::vector<std::string> g_Misuses;
void KeepMisuse(const std::string& what) { g_Misuses.push_back(what); }

// The assembler writes a command by its name, and refuses a name no row has
// or an operand count its row does not take.
TEST(OpcodeNames, TheAssemblerWritesCommandsByName) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  g_Misuses.clear();
  // Until the old handler is put back, use only EXPECT checks: a failed ASSERT would return and
  // leave KeepMisuse installed for later tests.
  const gamedata::AssemblerMisuseHandler before = gamedata::SetAssemblerMisuseHandler(&KeepMisuse);
  gamedata::ScenarioAssembler byName, byNumber;
  byName.Cmd("CreateLayer", {gamedata::Imm(7), 1, gamedata::Imm(3)}).Cmd("End");
  byNumber.Op(0x04000004, {gamedata::Imm(7), 1, gamedata::Imm(3)}).Op(kOpEnd);
  EXPECT_EQ(byName.MisuseCount(), 0);
  gamedata::ScenarioAssembler wrong;
  // The first two calls are misuses, one by name and one by count (2 operands where 3 are needed);
  // the End after them is still written.
  wrong.Cmd("CreateLayr", {gamedata::Imm(7)}).Cmd("CreateLayer", {gamedata::Imm(7), 1}).Cmd("End");
  gamedata::SetAssemblerMisuseHandler(before);
  EXPECT_EQ(byName.Build().scenario, byNumber.Build().scenario);
  EXPECT_EQ(wrong.MisuseCount(), 2);
  EXPECT_EQ(wrong.Build().scenario, gamedata::ScenarioAssembler().End().Build().scenario);  // nothing written
  ASSERT_EQ(g_Misuses.size(), 2u);
  EXPECT_EQ(g_Misuses[0], "unknown command 'CreateLayr'");
  EXPECT_EQ(g_Misuses[1], "CreateLayer takes 3 operands, not 2");
}

TEST(OpcodeNames, BadSignaturesAreRefused) {
  std::vector<gamedata::OperandInfo> specs;
  std::string why;
  // The question mark sets noneAllowed and the star sets decoded; slot has no kind and so is a
  // number.
  EXPECT_TRUE(gamedata::ParseOperandSignature("id file:pic?* slot", &specs, &why)) << why;
  ASSERT_EQ(specs.size(), 3u);
  EXPECT_TRUE(specs[1].noneAllowed);
  EXPECT_TRUE(specs[1].decoded);
  EXPECT_FALSE(specs[2].noneAllowed);
  EXPECT_TRUE(specs[2].decoded);  // a number goes through the decoder
  EXPECT_FALSE(gamedata::ParseOperandSignature("id file:picture", &specs, &why));
  EXPECT_NE(why.find("unknown kind 'picture'"), std::string::npos) << why;
  // The lower-case id was accepted above, so it is the capital letter that is refused.
  EXPECT_FALSE(gamedata::ParseOperandSignature("Id", &specs, &why));
}

}  // namespace
