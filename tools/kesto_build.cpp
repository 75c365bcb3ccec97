// kesto-build: makes a game folder from its sources, and prints a game's
// scenario back as source.
//
//   kesto-build SRC OUT [--media DIR]...   build SRC (plus the files of each DIR) into OUT
//   kesto-build --disassemble GAME         print GAME's scenario as source
//   kesto-build --commands                 list the command names and opcode words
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

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kesto-build SRC OUT [--media DIR]...\n"
               "       kesto-build --disassemble GAME\n"
               "       kesto-build --commands\n");
  return 2;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Disassemble(const std::string& game) {
  gamedata::ScenarioFiles files;
  for (auto [name, bytes] : {std::pair{"scenario.dat", &files.scenario}, std::pair{"filename.dat", &files.filenames},
                             std::pair{"textdata.bin", &files.textdata}}) {
    if (!ReadAll((std::filesystem::path(game) / name).string(), bytes)) {
      std::fprintf(stderr, "%s/%s: cannot read the file\n", game.c_str(), name);
      return 1;
    }
  }
  std::string text, error;
  if (!gamedata::DisassembleScenario(files, &text, &error)) {
    std::fprintf(stderr, "%s: %s\n", game.c_str(), error.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int ListCommands() {
  const gamedata::OpcodeNames& names = gamedata::OpcodeNames::Engine();
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    if (def && names.NameOf(def->opcode)) {
      std::printf("0x%08X %-36s %d%s\n", def->opcode, def->name, def->operandCount, def->handler ? "" : " (not built)");
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--disassemble") return Disassemble(args[1]);
  if (args.size() == 1 && args[0] == "--commands") return ListCommands();
  std::vector<std::string> plain, media;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--media" && i + 1 < args.size()) {
      media.push_back(args[++i]);
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.size() != 2) return Usage();
  gamedata::GameFiles files;
  gamedata::SourceErrors errors;
  if (!gamedata::BuildGameFiles(plain[0], media, &files, &errors)) {
    for (const gamedata::SourceError& e : errors) std::fprintf(stderr, "%s\n", gamedata::FormatSourceError(e).c_str());
    std::fprintf(stderr, "kesto-build: %zu error%s, nothing written\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::string error;
  if (!gamedata::WriteGameFolder(files, plain[1], &error)) {
    std::fprintf(stderr, "kesto-build: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
