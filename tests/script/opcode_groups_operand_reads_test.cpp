// Every command reads exactly the operand words its row counts: one word less
// and the command acts on a word it never read, one more and it reads into
// the next instruction. Each handler is run on a fresh engine with its words
// as zeros, followed by words it must not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "script/opcode_groups.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/system_data.h"
#include "vm/opcode_registry.h"

using namespace testing_support;

namespace {

constexpr size_t kBeyond = 2;
constexpr uint32_t kBeyondWord = 0x0BADF00Du;

// Rows whose zeros would reach outside the test (start a program, open the
// name dialog, write or delete save files): their last word is a bad operand,
// which stops them before they act, after every word was read.
const std::set<std::string> kStoppedByLastWord = {
    "LaunchProgram",  "ShowNameDialog",      "PlayMovieKeepMusic", "WriteSaveSlot",         "CopySaveSlot",
    "DeleteSaveSlot", "DeleteThumbnailFile", "WriteThumbnail",     "SaveBufferAsThumbnail",
};
// Rows with nothing to stop them: a folder window, the volume mixer, a movie
// waited for, the system data written. Their words are raw or none.
const std::set<std::string> kNotRun = {"OpenFolder", "OpenVolumeMixer", "PlayMovie", "WriteSystemData"};

// Rows that read other than their length by design.
struct OtherCount {
  const char* name;
  size_t read;
};
const OtherCount kOtherCounts[] = {
    // Words stepped over without being read.
    {"SkipTwoWords", 0},
    {"SkipSettingWord", 0},
    {"SkipCursorWord", 0},
    {"GetGroupMotionEffects", 0},
    {"GetPlayOptions8To11", 0},
    {"ClearBgmDuckRatio", 0},
    {"AddToggleButton", 9},
    {"ChangeSpriteCameraIntensity", 2},
    // Commands that count more words than their length byte: the words past
    // the instruction read as 0.
    {"AddNamedPairShort", 3},
    {"SetScrollBarClipRect", 5},
    {"MessageClickWait", 2},
    {"SetBacklogLayoutShort", 20},
    {"SetBacklogLayoutTail", 2},
};

size_t ExpectedReads(const OpcodeDef& row) {
  for (const OtherCount& c : kOtherCounts) {
    if (row.name == std::string(c.name)) return c.read;
  }
  return static_cast<size_t>(row.OperandCount());
}

constexpr uint32_t kBadOperand = 0x50000000u;

struct HandlerRun {
  bool goesOn;
  size_t wordsLeft;
};

// Runs one handler on the first `given` words of `bytes` in a scene of its own.
HandlerRun RunOnWords(const OpcodeDef& row, const std::vector<uint8_t>& bytes, size_t given) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Halt().End();
  EXPECT_TRUE(h.Install(a));
  EXPECT_TRUE(AllocateSystemData(h.Counts()));
  int32_t wait = 0;
  uint32_t pending = 0;
  ScriptInstruction in;
  in.ip = kScenarioCodeStart;
  in.opcode = row.opcode;
  in.next = kScenarioCodeStart + 4 * (1 + static_cast<uint32_t>(row.OperandCount()));
  in.args = OperandReader(bytes.data(), given);
  in.waitState = &wait;
  in.pendingFx = &pending;
  const bool goesOn = row.handler(in);
  return {goesOn, in.args.WordsLeft()};
}

// The words one handler read from its zeros and the words beyond them.
size_t WordsRead(const OpcodeDef& row, bool badLastWord) {
  const size_t given = static_cast<size_t>(row.OperandCount()) + kBeyond;
  std::vector<uint8_t> bytes(given * 4, 0);
  for (size_t i = static_cast<size_t>(row.OperandCount()); i < given; ++i) {
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(kBeyondWord >> (8 * b));
  }
  if (badLastWord && row.OperandCount() > 0) {
    const size_t last = static_cast<size_t>(row.OperandCount()) - 1;
    for (int b = 0; b < 4; ++b) bytes[last * 4 + b] = static_cast<uint8_t>(kBadOperand >> (8 * b));
  }
  return given - RunOnWords(row, bytes, given).wordsLeft;
}

// Whether a handler went on with its operand word at `bad` bad; the rest zeros.
bool GoesOnWithABadWordAt(const OpcodeDef& row, size_t bad) {
  const size_t given = static_cast<size_t>(row.OperandCount());
  std::vector<uint8_t> bytes(given * 4, 0);
  for (int b = 0; b < 4; ++b) bytes[bad * 4 + b] = static_cast<uint8_t>(kBadOperand >> (8 * b));
  return RunOnWords(row, bytes, given).goesOn;
}

// The names of a row's operands, in order.
std::vector<std::string> OperandNames(const OpcodeDef& row) {
  std::vector<std::string> names;
  const std::string s(row.operands);
  for (size_t at = 0; at < s.size();) {
    size_t end = s.find(' ', at);
    if (end == std::string::npos) end = s.size();
    names.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Whether a handler went on with every operand word zero.
bool GoesOnWithZeros(const OpcodeDef& row) {
  const size_t given = static_cast<size_t>(row.OperandCount());
  return RunOnWords(row, std::vector<uint8_t>(given * 4 + 4, 0), given).goesOn;
}

TEST(OperandReads, EveryHandlerReadsExactlyItsRowsWords) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  std::vector<OpcodeDef> rows;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) rows.push_back(*RegisteredOpcodeAt(i));
  size_t run = 0;
  for (const OpcodeDef& row : rows) {
    if (row.handler == nullptr || kNotRun.count(row.name) != 0) continue;
    ++run;
    EXPECT_EQ(WordsRead(row, kStoppedByLastWord.count(row.name) != 0), ExpectedReads(row))
        << row.name << " (0x" << std::hex << row.opcode << ")";
  }
  EXPECT_GT(run, rows.size() * 9 / 10);
}

}  // namespace

// Commands that go on with what a bad operand decodes to: the message window
// and faces (save the button-group command), the transitions, weather and
// group motion with the falling leaves and confetti.
bool GoesOnByDesign(const OpcodeDef& row) {
  if (row.opcode == 0x80020402u) return false;
  if (row.opcode == 0xF0000308u || row.opcode == 0xF0000408u) return true;
  for (const uint32_t group : {0x8001u, 0xFF01u, 0x8002u, 0x8006u, 0x0402u}) {
    if (row.opcode >> 16 == group) return true;
  }
  return false;
}

// An operand from a bad source stops the script at the command that read it,
// wherever it stands, before the command acts: reported as done, the command
// would act on a value it never got.
TEST(OperandReads, ABadOperandStopsTheCommand) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  std::vector<OpcodeDef> rows;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) rows.push_back(*RegisteredOpcodeAt(i));
  size_t run = 0, laterWords = 0;
  for (const OpcodeDef& row : rows) {
    if (row.handler == nullptr || kNotRun.count(row.name) != 0 || row.OperandCount() == 0) continue;
    const std::vector<std::string> names = OperandNames(row);
    const size_t read = std::min(names.size(), ExpectedReads(row));
    for (size_t word = 0; word < read; ++word) {
      if (names[word].find(':') != std::string::npos) continue;  // a raw word
      ++run;
      if (word > 0) ++laterWords;
      if (GoesOnWithABadWordAt(row, word) != GoesOnByDesign(row))
        ADD_FAILURE() << row.name << " (0x" << std::hex << row.opcode << ") operand " << std::dec << word;
    }
  }
  EXPECT_GT(run, 100u);
  EXPECT_GT(laterWords, 100u);
}

// Commands that a zero stops: a jump or call to offset 0 is outside the code,
// and a zero names no variable for the arithmetic to write (bank 0 is no
// bank, so clearing it clears nothing and goes on).
bool StoppedByZeros(const OpcodeDef& row) {
  static const std::set<std::string> kJumps = {"Jump", "Call", "JumpIfZero", "LevelCall", "JumpOrCall", "CallForm"};
  if (kJumps.count(row.name) != 0) return true;
  return (row.opcode >> 16 == 0x0200u || row.opcode >> 16 == 0x0201u) && row.name != std::string("ClearBank");
}

// Zeros are good operands to every other command: it acts on them and the
// script goes on, never stopping where a player would see the game freeze.
TEST(OperandReads, ZeroOperandsLetTheScriptGoOn) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  std::vector<OpcodeDef> rows;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) rows.push_back(*RegisteredOpcodeAt(i));
  size_t run = 0;
  for (const OpcodeDef& row : rows) {
    if (row.handler == nullptr || kNotRun.count(row.name) != 0 || kStoppedByLastWord.count(row.name) != 0) continue;
    ++run;
    if (GoesOnWithZeros(row) == StoppedByZeros(row))
      ADD_FAILURE() << row.name << " (0x" << std::hex << row.opcode << ")";
  }
  EXPECT_GT(run, rows.size() * 9 / 10);
}
