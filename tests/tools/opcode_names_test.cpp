// The tool's command names are the engine's: every row of the command
// tables can be written by its name, and its signature names and kinds each
// of its operands.
#include "gamedata/opcode_names.h"

#include <gtest/gtest.h>

#include <set>

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"

namespace {

using gamedata::FileKind;
using gamedata::OpcodeNames;
using gamedata::OperandKind;

TEST(OpcodeNames, EveryRowIsWrittenByItsName) {
  const OpcodeNames& names = OpcodeNames::Engine();
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  ASSERT_EQ(RegisteredOpcodeCount(), static_cast<size_t>(kFullOpcodeCount));
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    uint32_t opcode = 0;
    ASSERT_TRUE(names.Find(def->name, &opcode)) << def->name;
    EXPECT_EQ(opcode, def->opcode) << def->name << " names two rows";
    EXPECT_STREQ(names.NameOf(def->opcode), def->name);
  }
  uint32_t format = 0;
  EXPECT_TRUE(names.Find("ScenarioFormat", &format));
  EXPECT_EQ(format, kOpScenarioFormat);
}

// Every row's signature reads, names each operand word once, and the tool
// takes it as the row says.
TEST(OpcodeNames, EverySignatureNamesEveryOperand) {
  const OpcodeNames& names = OpcodeNames::Engine();
  EXPECT_TRUE(names.SignatureErrors().empty()) << names.SignatureErrors()[0];
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    std::set<std::string> seen;
    for (size_t k = 0; k < OpcodeLength(def->opcode) - 1; ++k) {
      const std::string name = names.Operand(def->opcode, k).name;
      EXPECT_EQ(name.rfind("operand", 0), std::string::npos) << def->name;
      EXPECT_TRUE(seen.insert(name).second) << def->name << " names " << name << " twice";
    }
  }
}

TEST(OpcodeNames, SignaturesGiveNamesAndKinds) {
  struct Case {
    const char* command;
    size_t operand;
    const char* name;
    OperandKind kind;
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

TEST(OpcodeNames, BadSignaturesAreRefused) {
  std::vector<gamedata::OperandInfo> specs;
  std::string why;
  EXPECT_TRUE(gamedata::ParseOperandSignature("id file:pic?* slot", &specs, &why)) << why;
  ASSERT_EQ(specs.size(), 3u);
  EXPECT_TRUE(specs[1].noneAllowed);
  EXPECT_TRUE(specs[1].decoded);
  EXPECT_FALSE(specs[2].noneAllowed);
  EXPECT_TRUE(specs[2].decoded);  // a number goes through the decoder
  EXPECT_FALSE(gamedata::ParseOperandSignature("id file:picture", &specs, &why));
  EXPECT_NE(why.find("unknown kind 'picture'"), std::string::npos) << why;
  EXPECT_FALSE(gamedata::ParseOperandSignature("Id", &specs, &why));
}

}  // namespace
