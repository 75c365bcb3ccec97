// Definition names as scripts and data hand them over, from arbitrary bytes
// (one name a line, four at most): each graphic name is looked up in the cache preloaded
// from a small "graphic.bin", else read from "graph\<name>.def" as a loose
// file or from the game's "archive.chs"; each music name is looked up as a
// section of a "BGM.ini". A name found once is found again without a new
// record, and no name reaches a file outside the "graph" folder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/definition_text.h"
#include "base/graphic_def.h"
#include "base/sound_def.h"
#include "core/byte_io.h"
#include "core/multibyte.h"
#include "fuzz_folder.h"
#include "graphics/graphic_def_cache.h"

namespace {

constexpr int32_t kOutsideWidth = 9999;  // the xsize of the one ".def" outside "graph"

constexpr char kBgmIni[] =
    "[title]\r\nsrc = bgm01\r\nlcount = 2\r\nstart = 0\r\nloop = 100\r\nend = 200\r\n"
    "[\xB0\xA1theme]\r\nis_ogg = 1\r\nogg_intro_src = a\r\nogg_loop_src = b\r\nogg_outro_src = c\r\n"
    "; [hidden]\r\n[Battle]\r\nsrc = \"x y\"\r\n";

constexpr int kPreloaded = 2;

std::vector<uint8_t> GraphicBin() {
  ByteWriter w;
  w.Zeros(12);
  w.U32(kPreloaded);
  const char* names[] = {"Title",
                         "\xB0\xA1"
                         "btn"};
  for (int i = 0; i < kPreloaded; ++i) {
    GraphicDef def{};
    std::strncpy(def.defName, names[i], sizeof def.defName - 1);
    def.xsize = 100 + i;
    WriteGraphicDefRecord(w, def);
  }
  return w.Take();
}

// "archive.chs" holding one definition text.
std::vector<uint8_t> DefArchive() {
  const std::string text = "xsize = 77\r\n";
  ByteWriter w;
  w.Zeros(11);
  w.U8('2');
  w.U32(1);
  w.FixedString("arcdef.def", 32);
  w.U32(0);
  w.U32(static_cast<uint32_t>(text.size()));
  w.Raw(text.data(), text.size());
  return w.Take();
}

struct Game {
  FuzzFolder folder;
  std::vector<uint8_t> bin = GraphicBin();
  Game() {
    folder.MakeFolder("graph/sub");
    folder.Write("graph/face.def", "xsize = 640\r\nysize = 480\r\n");
    folder.Write("graph/sub/deep.def", "xsize = 5\r\n");
    folder.Write("graph/broken.def", "xsize = \"open\r\n");
    folder.Write("outside.def", "xsize = " + std::to_string(kOutsideWidth) + "\r\n");
    const std::vector<uint8_t> chs = DefArchive();
    folder.Write("archive.chs", chs.data(), chs.size());
    const std::string base = folder.Root() + "/";
    if (base.size() >= sizeof g_BaseDir) __builtin_trap();
    std::memset(g_BaseDir, 0, sizeof g_BaseDir);
    std::memcpy(g_BaseDir, base.data(), base.size());
  }
};

void LookUpGraphic(const char* name) {
  const int before = GraphicDefCount();
  GraphicDef def{};
  const bool found = FindGraphicDef(name, &def);
  const int after = GraphicDefCount();
  if (after < before || after > before + 1 || (after > before && !found)) __builtin_trap();
  if (!found) return;
  if (def.xsize == kOutsideWidth) __builtin_trap();
  // Names are kept in their stored form, at most 31 bytes.
  const std::string stored(name, strnlen(name, kDefNameChars - 1));
  if (def.defName[kDefNameChars - 1] != 0 || CompareNoCase(def.defName, stored.c_str()) != 0) __builtin_trap();
  GraphicDef again{};
  if (!FindGraphicDef(name, &again) || GraphicDefCount() != after || again.xsize != def.xsize) __builtin_trap();
}

void LookUpMusic(const char* name) {
  char body[512];
  if (!FindIniSection(kBgmIni, name, body, sizeof body)) return;
  if (strnlen(body, sizeof body) >= sizeof body) __builtin_trap();
  SoundDef sound;
  if (ParseSoundDef(body, &sound)) {
    for (const char* field : {sound.src, sound.ogg_intro_src, sound.ogg_loop_src, sound.ogg_outro_src}) {
      if (strnlen(field, 32) >= 32) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Game game;
  // The cache as the pool start leaves it, loaded again only when the last
  // run added records; one record of room at a time, so that each run costs
  // what its names cost.
  if (GraphicDefCount() != kPreloaded || GraphicDefStep() != 1) {
    InitGraphicDefCache();
    if (!LoadGraphicDefTable(game.bin.data(), game.bin.size(), 1) || GraphicDefCount() != kPreloaded) __builtin_trap();
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    LookUpGraphic(line.c_str());
    LookUpMusic(line.c_str());
    start = end + 1;
  }
  return 0;
}
