// Sources made at random from the engine's own command rows, each command
// with operands of their kinds, labels, texts and line ids with gaps: what
// kesto-build assembles from them as a game's scenario the engine loads, lays
// out as its rows say (message ids up to the largest it takes among them),
// and plays to its end, never to a damaged scenario. Seeded, so each failure
// repeats with its seed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gamedata/opcode_names.h"
#include "gamedata/scenario_source.h"
#include "support/script_harness.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/operands.h"
#include "vm/scenario.h"

namespace {

using gamedata::OperandInfo;
using gamedata::OperandKind;

// Ids of a chapter start at its own base, so a game's ids reach up to the
// engine's largest.
constexpr uint32_t kChapterIds = kMaxMessageIdCount / 8;

// One command of a made source, by its row.
struct Command {
  const OpcodeDef* def;
  std::string name;
};

std::vector<Command> EngineCommands() {
  std::vector<Command> commands;
  const gamedata::OpcodeNames& names = gamedata::OpcodeNames::Engine();
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    if (def && names.NameOf(def->opcode)) commands.push_back({def, names.NameOf(def->opcode)});
  }
  return commands;
}

class SourceMaker {
 public:
  explicit SourceMaker(uint32_t seed) : rng_(seed) {}

  // A line of the command with operands of the kinds its row gives; labels
  // are L0 .. L(labels - 1). Each message id written goes to ids with its
  // operand's place.
  std::string Line(const Command& c, int labels, std::vector<std::pair<uint32_t, uint32_t>>* ids = nullptr) {
    std::string line = "  " + c.name;
    for (uint32_t k = 0; k + 1 < (c.def->opcode & 0xFF); ++k) {
      const OperandInfo info = gamedata::OpcodeNames::Engine().Operand(c.def->opcode, static_cast<size_t>(k));
      line += " " + Operand(info, labels);
      if (info.name == "message-id" && ids) ids->emplace_back(k, id_);
    }
    return line;
  }

  // The next line id, after a gap of up to six unused ones.
  std::string NextId() {
    id_ += Pick(1, 7);
    return "$" + std::to_string(id_);
  }

  // The next chapter's ids start at its base, the last chapter's near the
  // largest id.
  void NextChapter() {
    ++chapter_;
    id_ = chapter_ < 7 ? chapter_ * kChapterIds : kMaxMessageIdCount - 1000;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool OneIn(int n) { return Pick(1, n) == 1; }

 private:
  std::string Variable() {
    if (OneIn(10)) return "reg";
    return "b" + std::to_string(Pick(1, 3)) + "[" + std::to_string(Pick(0, 1999)) + "]";
  }

  // A raw word of any value; for a decoded operand one the operand decoder
  // reads, the only words a game's scenario may give it.
  std::string RawWord(bool decoded) {
    for (;;) {
      const uint32_t w = std::uniform_int_distribution<uint32_t>()(rng_);
      const uint32_t source = OperandSource(w);
      const bool read = source == kSourceImmediate || source == kSourceRegister ||
                        (source <= kSourceBank3 && OperandField(w) >= 0 && OperandField(w) < kVariableBankSize);
      if (!decoded || read) return "$" + std::to_string(w);
      // Mostly bank words, which a random word seldom is.
      if (OneIn(2)) return "$" + std::to_string((Pick(1, 3) << 28) | Pick(0, kVariableBankSize - 1));
    }
  }

  std::string Operand(const OperandInfo& info, int labels) {
    if (info.name == "message-id") return NextId();
    if (info.noneAllowed && OneIn(4)) return OneIn(2) ? "0" : "-1";
    if (info.decoded && info.kind != OperandKind::kNumber && OneIn(5)) return Variable();
    switch (info.kind) {
      case OperandKind::kNumber:
        if (OneIn(3)) return Variable();
        if (OneIn(6)) return RawWord(true);
        if (info.labelAllowed && OneIn(6)) return "@L" + std::to_string(Pick(0, labels - 1));
        return std::to_string(OneIn(4) ? Pick(-134217728, 134217727) : Pick(-1000, 1000));
      case OperandKind::kRaw: return OneIn(2) ? std::to_string(Pick(-1000, 1000)) : RawWord(info.decoded);
      case OperandKind::kVariable: return Variable();
      case OperandKind::kBank: return OneIn(10) ? "reg" : "b" + std::to_string(Pick(1, 3)) + "[0]";
      case OperandKind::kPosition:
      case OperandKind::kRelative: return "@L" + std::to_string(Pick(0, labels - 1));
      case OperandKind::kText: return "\"text " + std::to_string(Pick(0, 50)) + "\"";
      case OperandKind::kFile: return "<file" + std::to_string(Pick(0, 50)) + ">";
    }
    return "0";
  }

  std::mt19937 rng_;
  uint32_t id_ = 0;
  uint32_t chapter_ = 0;
};

std::string ErrorsOf(const gamedata::SourceErrors& errors) {
  std::string text;
  for (const gamedata::SourceError& e : errors) text += gamedata::FormatSourceError(e) + "\n";
  return text;
}

// The tool's build of the source as a game's scenario, installed in the
// engine.
::testing::AssertionResult BuildsAndLoads(const std::string& source, testing_support::ScriptHarness* harness) {
  gamedata::ScenarioFiles files;
  gamedata::SourceErrors errors;
  if (!gamedata::AssembleScenarioSource("scenario.txt", source, &files, &errors, nullptr, true)) {
    return ::testing::AssertionFailure() << "the tool refuses it:\n" << ErrorsOf(errors) << source;
  }
  if (!harness->Install(files)) return ::testing::AssertionFailure() << "the engine refuses it as damaged\n" << source;
  return ::testing::AssertionSuccess();
}

// Every command of the engine, at random: the tool takes each line, and the
// engine loads the result and finds each instruction where the source put it,
// with the message ids it was given.
TEST(RandomSources, EveryCommandBuildsIntoAScenarioTheEngineLoads) {
  const std::vector<Command> commands = EngineCommands();
  ASSERT_GT(commands.size(), 400u);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SourceMaker maker(seed);
    constexpr int kLabels = 8;
    std::string source;
    std::vector<const OpcodeDef*> order;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> ids;  // each line's (operand, message id)
    for (int line = 0; line < 200; ++line) {
      if (line % 25 == 0) {
        source += "L" + std::to_string(line / 25) + ":\n";
        if (line > 0) maker.NextChapter();
      }
      const Command& c = commands[static_cast<size_t>(maker.Pick(0, static_cast<int>(commands.size()) - 1))];
      ids.emplace_back();
      source += maker.Line(c, kLabels, &ids.back()) + "\n";
      order.push_back(c.def);
    }
    source += "  End\n";
    testing_support::ScriptHarness harness;
    ASSERT_TRUE(BuildsAndLoads(source, &harness));
    const uint8_t* image = GetScenarioCode() - kScenarioCodeStart;
    uint32_t ip = kScenarioCodeStart;
    for (size_t i = 0; i < order.size(); ++i) {
      const OpcodeDef* def = order[i];
      ASSERT_LE(ip + 4, GetScenarioCodeEnd());
      const uint32_t word = CodeWordAt(image + ip);
      ASSERT_EQ(word, def->opcode) << "at " << ip << std::hex << ": 0x" << word << " for 0x" << def->opcode << " "
                                   << def->name;
      for (const auto& [operand, id] : ids[i]) {
        EXPECT_EQ(CodeWordAt(image + ip + 4 + 4 * operand), id) << def->name << " at " << ip;
      }
      ip += 4 * (word & 0xFF);
    }
    ASSERT_EQ(CodeWordAt(image + ip), 0x01000001u) << "the end instruction";
  }
}

// Commands that run without files or a player's answers, each with operands
// that stay in range, and jumps only forward: a source of them plays through
// the frame harness to its end instruction, a click for each line.
TEST(RandomSources, ControlAndVariableCommandsPlayToTheirEnd) {
  const std::vector<std::string> plain = {"Assign",
                                          "Add",
                                          "Subtract",
                                          "Multiply",
                                          "BitAnd",
                                          "BitOr",
                                          "BitNot",
                                          "Increment",
                                          "Decrement",
                                          "Nop",
                                          "Mark",
                                          "SetRegister",
                                          "IndexedAssign",
                                          "IndexedAdd",
                                          "IndexedSubtract",
                                          "IndexedIncrement"};
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SourceMaker maker(1000 + seed);
    std::string source =
        "  CreateTextWindow 1 100 560 240 30 24 24 30 $0xFFFFFF 1\n"
        "  CreateTextWindow 2 100 600 960 84 24 24 30 $0xFFFFFF 1\n"
        "  BindMessageSlot 0 1 2\n";
    int label = 0, lines = 0;
    auto var = [&maker] {
      return "b" + std::to_string(maker.Pick(1, 3)) + "[" + std::to_string(maker.Pick(0, 99)) + "]";
    };
    for (int i = 0; i < 120; ++i) {
      if (i > 0 && i % 15 == 0) maker.NextChapter();
      const int kind = maker.Pick(0, 9);
      if (kind == 0) {
        source += "  Jump @F" + std::to_string(label) + "\n  Assign b1[0] 99\nF" + std::to_string(label) + ":\n";
        ++label;
      } else if (kind == 1) {
        source +=
            "  JumpIfZero " + var() + " @F" + std::to_string(label) + "\n  Nop\nF" + std::to_string(label) + ":\n";
        ++label;
      } else if (kind == 2) {
        source += "  Call @sub\n";
      } else if (kind == 3) {
        source += "  Message 0 " + std::string(maker.OneIn(2) ? "\"Mia\"" : "0") + " \"Line " + std::to_string(i) +
                  ".\" " + maker.NextId() + " $0x30000 0\n";
        ++lines;
      } else if (kind == 4) {
        source += "  Divide " + var() + " " + std::to_string(maker.Pick(1, 9)) + "\n";
      } else if (kind == 5) {
        source += "  Random " + std::to_string(maker.Pick(1, 100)) + "\n";
      } else {
        const std::string& name = plain[static_cast<size_t>(maker.Pick(0, static_cast<int>(plain.size()) - 1))];
        std::string line = "  " + name;
        uint32_t opcode = 0;
        ASSERT_TRUE(gamedata::OpcodeNames::Engine().Find(name, &opcode)) << name;
        for (uint32_t k = 0; k + 1 < (opcode & 0xFF); ++k) {
          const OperandInfo info = gamedata::OpcodeNames::Engine().Operand(opcode, static_cast<size_t>(k));
          if (info.kind == OperandKind::kBank) {
            line += " b" + std::to_string(maker.Pick(1, 3)) + "[0]";
          } else if (info.name.find("index") != std::string::npos) {
            line += " " + std::to_string(maker.Pick(0, 99));  // a variable's value may be any index
          } else if (info.kind == OperandKind::kVariable || maker.OneIn(3)) {
            line += " " + var();
          } else {
            line += " " + std::to_string(maker.Pick(-1000, 1000));
          }
        }
        source += line + "\n";
      }
    }
    source += "  End\nsub:\n  Increment b2[7]\n  Return\n";
    testing_support::ScriptHarness harness;
    ASSERT_TRUE(BuildsAndLoads(source, &harness));
    harness.Run();
    for (int click = 0; click < 4 * lines + 10 && !harness.Ended(); ++click) {
      harness.Click(640, 360);
      harness.StepUntilRunning(10);
    }
    EXPECT_TRUE(harness.Ended() || g_WaitState == kWaitEnd) << "waits at " << g_WaitState << "\n" << source;
    EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kNone)
        << "stopped at " << g_ScriptStop.offset << std::hex << " (0x" << g_ScriptStop.opcode
        << "): " << (g_ScriptStop.reason ? g_ScriptStop.reason : "") << "\n"
        << source;
  }
}

}  // namespace
