// The scenario source of the game-data tool: what each form assembles to,
// every error with its file and line, and disassembly that reads back as the
// same bytes.
#include "gamedata/scenario_source.h"

#include <gtest/gtest.h>

#include "core/byte_io.h"
#include "gamedata/scenario_disassembler.h"
#include "support/scenario_assembler.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"

namespace {

using gamedata::AssembleScenarioSource;
using gamedata::DisassembleScenario;
using gamedata::SourceErrors;
using testing_support::At;
using testing_support::Imm;
using testing_support::Label;
using testing_support::Reg;
using testing_support::Rel;
using testing_support::ScenarioAssembler;
using testing_support::ScenarioFiles;
using testing_support::Var;

ScenarioFiles Assemble(const std::string& source) {
  ScenarioFiles files;
  SourceErrors errors;
  EXPECT_TRUE(AssembleScenarioSource("scenario.txt", source, &files, &errors))
      << (errors.empty() ? "" : gamedata::FormatSourceError(errors[0]));
  return files;
}

std::string Disassemble(const ScenarioFiles& files) {
  std::string text, error;
  EXPECT_TRUE(DisassembleScenario(files, &text, &error)) << error;
  return text;
}

void ExpectSameFiles(const ScenarioFiles& a, const ScenarioFiles& b) {
  EXPECT_EQ(a.scenario, b.scenario);
  EXPECT_EQ(a.filenames, b.filenames);
  EXPECT_EQ(a.textdata, b.textdata);
}

std::string TextAt(const ScenarioFiles& files, int32_t offset) {
  ByteReader r(files.textdata);
  TextData data;
  EXPECT_TRUE(ParseTextData(r, kTextDataSeed, &data));
  return offset >= 0 && static_cast<uint32_t>(offset) < data.size ? std::string(&data.bytes[offset]) : "<none>";
}

// Every operand form gives the word the test builder gives.
TEST(ScenarioSource, OperandFormsAssembleToTheBuilderWords) {
  const ScenarioFiles got = Assemble(
      "; forms\n"
      "top:\n"
      "  Assign b1[0] 5          // a comment too\n"
      "  Add b2[1999], -134217728\n"
      "  Assign b3[7] reg\n"
      "  SetRegister $0xF0000001\n"
      "  JumpIfZero b1[0] @done\n"
      "  RelativeJump @top\n"
      "  CreateLayer 1 <sky> 0x3\n"
      "  0x04000102 1\n"
      "done: End\n");
  ScenarioAssembler a;
  const Label top = a.NewLabel(), done = a.NewLabel();
  a.Bind(top).Set(Var(1, 0), Imm(5)).Add(Var(2, 1999), Imm(-134217728)).Set(Var(3, 7), Reg());
  a.SetRegister(0xF0000001u).JumpIfZero(Var(1, 0), done).RelativeJump(top);
  const int32_t sky = a.File("sky");
  a.Op(0x04000004, {Imm(1), sky, Imm(3)}).Op(0x04000102, {Imm(1)});
  a.Bind(done).End();
  ExpectSameFiles(got, a.Build());
}

// Texts are UTF-8 in the source and GB2312 in the game; one text used twice
// is stored once, unless declared twice.
TEST(ScenarioSource, TextsAreStoredAsGb2312Once) {
  const ScenarioFiles got = Assemble(
      "PrintText 1 \"你好\"\n"
      "PrintText 2 \"你好\"\n"
      "PrintText 3 \"a\\\"b\\\\c\\n\\xA1\"\n");
  ByteReader r(got.scenario);
  r.Seek(kScenarioCodeStart);
  uint32_t w[9] = {};
  for (uint32_t& word : w) r.U32(word);
  EXPECT_EQ(w[2], w[5]);
  EXPECT_EQ(TextAt(got, static_cast<int32_t>(w[2])), "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(TextAt(got, static_cast<int32_t>(w[8])), "a\"b\\c\n\xA1");
}

// The header's message count follows the message ids unless the source sets it.
TEST(ScenarioSource, MessageIdsSetTheHeaderCount) {
  const std::string message = "Message 0 \"Aoi\" \"Hello.\" $9 0 0\n";
  const ScenarioFiles plain = Assemble(message), set = Assemble(".last-message-id 40\n" + message);
  ByteReader computed(plain.scenario), given(set.scenario);
  uint32_t a = 0, b = 0;
  computed.Seek(12);
  computed.U32(a);
  given.Seek(12);
  given.U32(b);
  EXPECT_EQ(a, 9u);
  EXPECT_EQ(b, 40u);
}

struct ErrorCase {
  const char* line;
  const char* message;
};

// Each bad line is the third of its source: the error names the file, that
// line and what is wrong, and no files come out.
TEST(ScenarioSource, EveryErrorNamesItsFileAndLine) {
  const ErrorCase cases[] = {
      {"Frobnicate 1", "unknown command 'Frobnicate'"},
      {"CreateLayer 1 <sky>", "CreateLayer takes 3 operands, 2 given"},
      {"End 1", "End takes 0 operands, 1 given"},
      {"Assign b1[0] x7", "'x7' is no operand"},
      {"Assign b1[0] 134217728", "does not fit an immediate operand"},
      {"Assign b1[2000] 1", "variable index outside 0-1999"},
      {"Assign b4[0] 1", "'b4[0]' is no operand"},
      {"SetRegister $0x123456789", "is no 32-bit word"},
      {"Jump @nowhere", "label 'nowhere' is never defined"},
      {"start: Nop", "label 'start' is defined twice"},
      {"9lives: Nop", "'9lives' is no label name"},
      {".text \"open", "text has no closing quote"},
      {".text \"\\q\"", "unknown escape \\q"},
      {".text \"\\x4\"", "\\x needs two hexadecimal digits"},
      {".text \"\xF0\x9F\x98\x80\"", "character U+1F600 (\xF0\x9F\x98\x80) is not in GB2312"},
      {".text \"\xFF\xFE\"", "text is not valid UTF-8"},
      // Wider code pages store this as 9D 68, which the engine reads as two characters.
      {".text \"漢\"", "character U+6F22 (漢) is not in GB2312"},
      {"CreateLayer 1 <漢字> 3", "file name: character U+6F22 (漢) is not in GB2312"},
      {"PrintText 1 \"\xE2\x82\xAC\"", "character U+20AC (\xE2\x82\xAC) is not in GB2312"},
      {".text 5", ".text takes one quoted text"},
      {"CreateLayer 1 <sky 3", "file name has no closing '>'"},
      {".file \"a-name-that-is-far-too-long-for-its-field\"", "file name longer than 31 bytes"},
      {".file \"\"", "file name is empty"},
      {".frob", "unknown directive .frob"},
      {"0x04000000", "opcode '0x04000000' has length 0"},
      {"\"text\" 1", "a line starts with a command"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string source = std::string("start:\n  Nop\n") + c.line + "\n  End\n";
    ScenarioFiles files;
    SourceErrors errors;
    EXPECT_FALSE(AssembleScenarioSource("game/scenario.txt", source, &files, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].file, "game/scenario.txt");
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    EXPECT_TRUE(files.scenario.empty());
    EXPECT_EQ(gamedata::FormatSourceError(errors[0]).rfind("game/scenario.txt:3: ", 0), 0u);
  }
}

// A zero byte would end a name or a text early, in "filename.dat" and in the
// engine's texts: a source that holds one in either is refused at its line,
// whether the byte is written as such or as an escape.
TEST(ScenarioSource, ANulInANameOrATextIsRefusedAtItsLine) {
  using namespace std::string_literals;
  const struct {
    std::string line;
    const char* message;
  } cases[] = {
      {"CreateLayer 1 <s\0ky> 3"s, "file name holds a NUL byte"},
      {".file \"s\0ky\""s, "holds a NUL byte"},
      {".text \"a\0b\""s, "text holds a NUL byte"},
      {".text \"a\\x00b\""s, "text holds a NUL byte"},
      {"SetSaveTitle \"\\x00\""s, "text holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string source = "start:\n  Nop\n" + c.line + "\n  End\n";
    ScenarioFiles files;
    SourceErrors errors;
    EXPECT_FALSE(AssembleScenarioSource("game/scenario.txt", source, &files, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(gamedata::FormatSourceError(errors[0]).rfind("game/scenario.txt:3: ", 0), 0u)
        << gamedata::FormatSourceError(errors[0]);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    EXPECT_TRUE(files.scenario.empty());
  }
}

// Each operand is written as its row's kind says: a file, text or label where
// a number belongs, and a number where a file, text, label or variable
// belongs, are named with the operand and what belongs there.
TEST(ScenarioSource, OperandKindsAreChecked) {
  const ErrorCase cases[] = {
      {"CreateLayer <keeper> 2 3", "operand 1 of CreateLayer (id) is the file <keeper>: write a number or a variable"},
      {"CreateLayer 1 2 3", "operand 2 of CreateLayer (file-name-index) is the number 2: write a picture as <name>"},
      {"CreateLayer 1 0 3", "operand 2 of CreateLayer (file-name-index) is the number 0: write a picture as <name>"},
      {"PlaySoundEffect 7 0 0", "operand 1 of PlaySoundEffect (file) is the number 7: write a sound effect as <name>"},
      {"PlayBgm \"theme\" 1", "operand 1 of PlayBgm (file) is a text: write music as <name>"},
      {"PlayMovie 3", "operand 1 of PlayMovie (movie-file) is the number 3: write a movie as <name>"},
      {"Message 0 9999 \"Hi.\" $1 0 0",
       "operand 2 of Message (name) is the number 9999: write a text as \"...\" (or 0 for none)"},
      {"Message 0 0 \"Hi.\" $1 0 \"one\"", "operand 6 of Message (slot) is a text: write a number or a variable"},
      {"SetLayerAlpha 1 <half>", "operand 2 of SetLayerAlpha (alpha) is the file <half>: write a number"},
      {"Assign 5 1", "operand 1 of Assign (target) is the number 5: write a variable as b1[i]..b3[i] or reg"},
      {"Increment <sky>", "operand 1 of Increment (target) is the file <sky>: write a variable"},
      {"Jump 36", "operand 1 of Jump (target) is the number 36: write a label as @name"},
      {"JumpIfZero b1[0] \"start\"", "operand 2 of JumpIfZero (target) is a text: write a label as @name"},
      {"Message 0 \"A\" \"B\" b1[0] 0 0", "operand 4 of Message (message-id) is the variable b1[0]: write a number"},
      {"CreateLayer 1 b1[0] 3", "operand 2 of CreateLayer (file-name-index) is the variable b1[0]: write a picture"},
      {"PrintText 1 <sky>", "operand 2 of PrintText (text) is the file <sky>: write a text as \"...\" (or 0 for none)"},
      {"AddChoice 5 1", "operand 1 of AddChoice (text-offset) is the number 5: write a text as \"...\""},
      {"AddNamedRecord \"Aki\" 3 0 0 0", "operand 2 of AddNamedRecord (v1) is the number 3: write a picture"},
      {"IndexedAdd <sky> 0 0 0", "operand 1 of IndexedAdd (target-bank) is the file <sky>: write a bank word"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.line);
    ScenarioFiles files;
    SourceErrors errors;
    EXPECT_FALSE(AssembleScenarioSource("game/scenario.txt", std::string("Nop\n") + c.line + "\n", &files, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 2);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
  }
  // What the rows let stand for none, a variable where the word is decoded,
  // and a $word anywhere.
  for (const char* line :
       {"Message 0 0 0 $1 0 0", "SetClickMarkFile -1", "SetClickMarkFile b1[4]", "PlayBgm reg 1", "PlayVoice 0 0",
        "BindHandler 2 0", "LevelCall b1[0]", "AddNamedRecord \"Aki\" 0 0 0 0", "CreateLayer 1 $2 3", "Jump $0x24",
        "Assign reg 1", "IndexedAdd b1[0] 3 0 7", "SetRegister @here", "AddChoice \"Go\" @here", "PrintText 1 \"\""}) {
    SCOPED_TRACE(line);
    ScenarioFiles files;
    SourceErrors errors;
    EXPECT_TRUE(AssembleScenarioSource("s.txt", std::string("here:\n") + line + "\n", &files, &errors))
        << (errors.empty() ? "" : errors[0].message);
  }
}

// Every error of a source is reported, not only the first.
TEST(ScenarioSource, ReportsEveryBadLine) {
  ScenarioFiles files;
  SourceErrors errors;
  EXPECT_FALSE(AssembleScenarioSource("s.txt", "Frob\nNop\nEnd 2\nJump @x\n", &files, &errors));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].line, 1);
  EXPECT_EQ(errors[1].line, 3);
  EXPECT_EQ(errors[2].line, 4);
}

// Source to files to source to files gives the same bytes, and the second
// disassembly is the first.
TEST(ScenarioSource, DisassemblyReadsBackAsTheSameBytes) {
  const char* sources[] = {
      // Labels both ways, every operand form, texts and names in and out of
      // declarations.
      ".file \"bg\"\n.file \"bg\"\n.text \"\"\n.text \"甲\"\n.text \"甲\"\n"
      "begin:\n"
      "  CreateLayer 1 <bg> 3\n"
      "  CreateLayer 2 <新> 3\n"
      "  ReplaceLayerGraphic 1 $2 0 0\n"
      "  Message <voice01> \"Aoi\" \"你好，世界\\n\\x80\\x01!\" $4 0 0\n"
      "  Message 0 \"\" $6 $2 0 0\n"
      "  PrintText 1 \"甲\"\n"
      "  PrintText 1 $7\n"
      "  PrintText 1 \"\\x9Dh\\xB0\"\n"
      "  SetClickMarkFile -1\n"
      "  SetClickMarkFile b1[2]\n"
      "  PlayBgm b1[3] 0\n"
      "  Assign $0x00000005 1\n"
      "  IndexedAdd b1[0] 4 0 b2[1]\n"
      "  BindHandler 2 0\n"
      "  JumpIfZero b1[3] @later\n"
      "  RelativeJump @begin\n"
      "  RelativeJump $0x7FFFFFFF\n"
      "  Jump $36\n"
      "  Call @end\n"
      "later:\n"
      "  Assign b2[0] $0x1FFFFFFF\n"
      "  Assign b3[5] reg\n"
      "  SetRegister $0x40000001\n"
      "  SetRegister $0x5ABCDEF0\n"
      "  0x7F7F0003 1 2\n"
      "  .word 0 0x0BADC000 $0xFFFFFFFF\n"
      "  End\n"
      "end:\n",
      // The header count set by hand, no terminator, code ending in a zero word.
      ".last-message-id 3\n.no-terminator\nNop\n.word 0\n",
      // Nothing at all.
      "",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const ScenarioFiles first = Assemble(source);
    const std::string text = Disassemble(first);
    const ScenarioFiles second = Assemble(text);
    ExpectSameFiles(first, second);
    EXPECT_EQ(Disassemble(second), text);
  }
}

// Scenarios the tests build word by word read back as the same bytes too.
TEST(ScenarioSource, DisassemblyOfBuiltScenariosReadsBack) {
  ScenarioAssembler a;
  const Label loop = a.NewLabel();
  a.Format(3).BranchMax(2048).OldFormat();
  a.Bind(loop).TimedWait(Imm(10)).BindHandler(Imm(2), loop).LevelCall(loop);
  a.Word(0x0BADC000).Word(0x01000703);  // a truncated instruction at the end
  for (const ScenarioFiles& files : {a.Build(), ScenarioAssembler().Build()}) {
    const std::string text = Disassemble(files);
    ExpectSameFiles(Assemble(text), files);
  }
}

// Layouts the tool does not write are refused with the reason.
TEST(ScenarioSource, DisassemblyRefusesForeignLayouts) {
  const ScenarioFiles good = Assemble("End\n");
  struct Case {
    const char* what;
    void (*spoil)(ScenarioFiles&);
  };
  const Case cases[] = {
      {"header words", [](ScenarioFiles& f) { f.scenario[0] = 1; }},
      {"whole words", [](ScenarioFiles& f) { f.scenario.push_back(0); }},
      {"name entries", [](ScenarioFiles& f) { f.filenames.push_back(0); }},
      {"empty text", [](ScenarioFiles& f) { f.textdata.clear(); }},
  };
  for (const Case& c : cases) {
    ScenarioFiles files = good;
    c.spoil(files);
    std::string text, error;
    EXPECT_FALSE(DisassembleScenario(files, &text, &error));
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

}  // namespace

namespace {

// Any blank separates operands: a form feed or a vertical tab between them
// (as some editors leave) reads like a space.
TEST(ScenarioSourceBlanks, EveryBlankSeparates) {
  const ScenarioFiles spaced = Assemble("ClickWait 0\nEnd\n");
  for (const char* source : {"ClickWait\f0\nEnd\n", "ClickWait\v0\nEnd\n", "\fClickWait 0\v\nEnd\f\n"}) {
    ExpectSameFiles(Assemble(source), spaced);
  }
}

}  // namespace
