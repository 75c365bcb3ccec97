// kesto-build: makes a game folder from its sources, and prints a game's
// scenario back as source.
//
//   kesto-build SRC OUT [--media DIR]...   build SRC (plus the files of each DIR) into OUT
//   kesto-build --disassemble GAME         print GAME's scenario as source
//   kesto-build --commands                 list the commands with their operands' names and kinds
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamedata/game_builder.h"
#include "gamedata/opcode_names.h"
#include "gamedata/scenario_disassembler.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"

namespace {

// Runs one of three jobs picked from the command line: building a game folder, printing a game's
// scenario as source, or listing the commands. A build runs in two steps, planning and then
// writing, so a plan that fails leaves the output untouched. Results go to stdout and complaints
// to stderr, which keeps a disassembly fit for redirection into a file. The exit code is 0 on
// success, 1 when a job fails and 2 when the arguments are wrong.
int Usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: kesto-build SRC OUT [--media DIR]...\n"
               "       kesto-build --disassemble GAME\n"
               "       kesto-build --commands\n"
               "  SRC holds scenario.txt, GAME.ini, BGM.ini, .def files and the folders graph, se, voice, bgm;\n"
               "  --disassemble prints GAME's scenario as source; --commands lists every command and its operands.\n");
  // Help that was asked for goes to stdout and counts as success; the same text on stderr answers
  // a bad command line.
  return to == stderr ? 2 : 0;
}

// Replaces what the vector held. False means the file could not be opened; an empty file gives
// true and no bytes.
bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The engine takes no scenario file larger than its image limit; a larger
// one is refused before anything is read.
int Disassemble(const std::string& game) {
  gamedata::ScenarioFiles files;
  // Each name is paired with a pointer to its member of files, so the loop fills the struct in
  // place.
  for (auto [name, bytes] : {std::pair{"scenario.dat", &files.scenario}, std::pair{"filename.dat", &files.filenames},
                             std::pair{"textdata.bin", &files.textdata}}) {
    const std::string path = (std::filesystem::path(game) / name).string();
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // On failure file_size returns the largest uintmax_t, so without the error test a missing file
    // would be reported as too large. It goes on to ReadAll instead, which reports it as
    // unreadable.
    if (!error && size > kMaxScenarioFileSize) {
      std::fprintf(stderr, "%s: %ju bytes, more than the engine takes (%u)\n", path.c_str(), size,
                   static_cast<unsigned>(kMaxScenarioFileSize));
      return 1;
    }
    // The stream iterators can't tell their length beforehand, so reserving here spares the vector
    // from regrowing as it fills.
    if (!error) bytes->reserve(static_cast<size_t>(size));
    if (!ReadAll(path, bytes)) {
      std::fprintf(stderr, "%s/%s: cannot read the file\n", game.c_str(), name);
      return 1;
    }
  }
  std::string text, error;
  if (!gamedata::DisassembleScenario(files, &text, &error)) {
    std::fprintf(stderr, "%s: %s\n", game.c_str(), error.c_str());
    return 1;
  }
  // Written by length, not as a format string, so a percent sign in a game's text comes out
  // unchanged.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int ListCommands() {
  std::printf(
      "# opcode name operand:kind... (the kinds: number, raw, var, bank, label, rel, text, and the files pic, se,\n"
      "# voice, bgm, movie, name; \"?\": 0 or -1 means none; \"*\": a variable may give it)\n");
  const gamedata::OpcodeNames& names = gamedata::OpcodeNames::Engine();
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    // Registry slots without a definition, and opcodes the name table has no name for, are left
    // out of the list.
    if (!def || !names.NameOf(def->opcode)) continue;
    std::string operands;
    for (int k = 0; k < def->OperandCount(); ++k) {
      const gamedata::OperandInfo info = names.Operand(def->opcode, static_cast<size_t>(k));
      operands += ' ' + info.name + ':' + gamedata::OperandKindWord(info);
    }
    std::printf("0x%08X %s%s%s\n", def->opcode, def->name, operands.c_str(), def->handler ? "" : "  (not built)");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--disassemble") return Disassemble(args[1]);
  if (args.size() == 1 && args[0] == "--commands") return ListCommands();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Usage(stdout);
  std::vector<std::string> plain, media;
  for (size_t i = 0; i < args.size(); ++i) {
    // A --media with nothing after it fails this test and falls to the next branch, which prints
    // the usage. "SRC OUT --media a --media b" gives two plain arguments and the media folders a,
    // b in that order.
    if (args[i] == "--media" && i + 1 < args.size()) {
      media.push_back(args[++i]);
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.size() != 2) return Usage();
  gamedata::GamePlan plan;
  gamedata::SourceErrors errors;
  const bool built = gamedata::PlanGameFolder(plain[0], media, &plan, &errors);
  size_t failures = 0;
  // Printed even when the plan succeeded, since warnings come through the same list; only real
  // errors are counted for the summary.
  for (const gamedata::SourceError& e : errors) {
    std::fprintf(stderr, "%s\n", gamedata::FormatSourceError(e).c_str());
    if (!e.warning) ++failures;
  }
  if (!built) {
    std::fprintf(stderr, "kesto-build: %zu error%s, nothing written\n", failures, failures == 1 ? "" : "s");
    return 1;
  }
  std::string error;
  if (!gamedata::WriteGamePlan(plan, plain[1], &error)) {
    std::fprintf(stderr, "kesto-build: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
