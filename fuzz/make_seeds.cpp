// Writes the built seed corpora of the fuzz targets from the engine's own
// writers and the test builders, so that every seed can be made again from
// our sources:
//   make_fuzz_seeds CORPUS_DIR          writes the seeds
//   make_fuzz_seeds --check CORPUS_DIR  fails when a committed seed differs
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/engine_hooks.h"
#include "core/byte_io.h"
#include "gamedata/scenario_source.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "save/save_image.h"
#include "support/anm_writer.h"
#include "support/archive_writer.h"
#include "support/font_data_writer.h"
#include "support/sound_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_variables.h"
#include "system_data/voice_table.h"

namespace {

using testing_support::BuildArchive;
using testing_support::DataFileEntry;
using testing_support::kNarrowNames;
using testing_support::TextEntry;

using Bytes = std::vector<uint8_t>;

std::filesystem::path g_Root;
bool g_Check = false;
int g_Failures = 0;

void Seed(const std::string& corpus, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path path = g_Root / corpus / name;
  if (g_Check) {
    std::ifstream in(path, std::ios::binary);
    Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) stored.clear();
    if (stored != bytes) {
      std::fprintf(stderr, "seed %s differs from what make_fuzz_seeds writes\n", path.string().c_str());
      ++g_Failures;
    }
    return;
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    ++g_Failures;
  }
}

void Seed(const std::string& corpus, const std::string& name, const std::string& text) {
  Seed(corpus, name, Bytes(text.begin(), text.end()));
}

// Archives for the index and for reading entries at run time.
void ArchiveSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  seeds.push_back({"wide", BuildArchive({TextEntry("BG01.EPA", "EP\x01\x02"), TextEntry("se01.ogg", "OggS"),
                                         TextEntry("Title.def", "xsize = 1\r\n")})});
  seeds.push_back(
      {"narrow", BuildArchive({TextEntry("ABCDEFGHIJKLMNOPQRST", "cut to the field"), TextEntry("bg01.epa", "narrow")},
                              kNarrowNames)});
  // Names repeated in other cases, and names the archive listed before holds.
  seeds.push_back({"repeats", BuildArchive({TextEntry("zeta.txt", "z"), TextEntry("bg01.epa", "first"),
                                            TextEntry("BG01.EPA", "second"), TextEntry("Se01.OGG", "s"),
                                            TextEntry("alpha", "a")})});
  // Double-byte names: a trail byte that is a backslash or a letter, a lead
  // byte ending the name, and a UTF-8 name as a file on disk would have it.
  seeds.push_back({"double_byte", BuildArchive({TextEntry("\xB0\xA1.txt", "1"),
                                                TextEntry("a\xB1\x5C"
                                                          "b",
                                                          "2"),
                                                TextEntry("\x82\xFF"
                                                          "b",
                                                          "3"),
                                                TextEntry("ab\xB0", "4"), TextEntry("\xE6\xB8\xB8.ogg", "5")})});
  // An empty name, folders in names, a step up, the archive's own name and an
  // empty entry.
  seeds.push_back({"odd_names", BuildArchive({TextEntry("", "none"), TextEntry("sub\\x.ogg", "in a folder"),
                                              TextEntry("..\\up.ogg", "up"), TextEntry("data.arc", "self"),
                                              TextEntry("empty.txt", "")})});
  Bytes damaged = BuildArchive({TextEntry("BG01.EPA", "abc"), TextEntry("b.txt", "d")});
  StoreU32LE(&damaged[16 + 2 * 32 + 8 + 4], 9);  // the second entry runs past the end of the file
  seeds.push_back({"damaged", damaged});
  for (const auto& [name, bytes] : seeds) {
    Seed("archive_index", name, bytes);
    Seed("archive_entry", name, bytes);
  }
}

void InstallIniSeeds() {
  Seed("install_ini", "relative", "save=mysaves\r\n");
  Seed("install_ini", "nested", "save=data/saves/\n");
  Seed("install_ini", "spaces", "save=my saves  \r\n\r\n");
  Seed("install_ini", "drive", "save=D:\\Saves\r\n");
  Seed("install_ini", "unc", "save=\\\\server\\share");
  Seed("install_ini", "step_up", "save=saves\\..\\..\\outside");
  Seed("install_ini", "zero_inside", std::string("save=saves\0junk", 15));
  Seed("install_ini", "no_prefix", "folder=saves\r\n");
  Seed("install_ini", "long", "save=" + std::string(300, 'a'));
  Seed("install_ini", "double_byte",
       "save=\xB1\x5C"
       "folder");
}

void PConfigSeeds() {
  Seed("pconfig", "antialiased", Bytes{0x01, 0, 0, 0});
  Seed("pconfig", "plain_glyphs_and_more", Bytes{0x11, 0, 0, 0x80, 0xAA, 0xBB});
  Seed("pconfig", "short", Bytes{0x01, 0});
}

void CodepageSeeds() {
  Seed("codepage", "gb2312", "\xD3\xCE\xCF\xB7 text");            // two GB2312 characters
  Seed("codepage", "shift_jis", "\x83\x65\x83\x58\x83\x67");      // three Shift-JIS characters
  Seed("codepage", "utf8_name", "\xE6\xB8\xB8\xE6\x88\x8F.ogg");  // a UTF-8 name on disk
  Seed("codepage", "half_width", "\xB1\xB2\xB3");                 // half-width kana in Shift-JIS
  Seed("codepage", "lone_lead", "abc\xB0");
  Seed("codepage", "bad_utf8", "\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80");  // overlong, surrogate, past U+10FFFF
  Seed("codepage", "edges", "\x80\x81\x40\xFE\xFE\xFF\x7F");
}

void DigestSeeds() {
  Seed("data_file_digests", "game_ini", "[GAME]\r\ngametitle = Kesto\r\nmodule = fade.dll\r\n");
  Bytes longer(8200);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<uint8_t>(i * 31 + 7);
  Seed("data_file_digests", "past_the_digested_bytes", longer);
  Seed("data_file_digests", "digest_text", "0123456789abcdef0123456789abcdef");
}

void DefNameSeeds() {
  Seed("def_names", "cached",
       "Title\n\xB0\xA1"
       "BTN\nface\nFACE\n");
  Seed("def_names", "files", "sub\\deep\nsub/deep\nbroken\narcdef\nx\\arcdef\n");
  Seed("def_names", "escapes", "..\\outside\n../outside\n/outside\nC:outside\ngraph\\..\\..\\outside\n");
  Seed("def_names", "music", "TITLE\n\xB0\xA1theme\nbattle\nhidden\n");
  Seed("def_names", "long", std::string(40, 'f') + "\n" + std::string(31, 'g'));
}

// Plain system-data images (the target scrambles them): one with the target's
// own counts, one whose sections all differ in size from them.
Bytes PlainSystemData(const SystemDataCounts& counts) {
  if (!AllocateSystemData(counts)) return {};
  ApplySystemDataDefaults(1920, 1080);
  for (int i = 0; i < counts.systemVariables; ++i) g_VarBank2[i] = i * 3 - 7;
  for (int i = 0; i < counts.branchFlags; i += 5) SetBranchFlag(i);
  for (int i = 1; i < counts.fileNames; i += 3) MarkFileSeen(i);
  std::strcpy(g_PlayerName.currentName, "\xB0\xA1name");
  SetVoiceTableEntry("speaker_0001.ogg", 5000, 1);
  std::vector<uint8_t> stream;
  Bytes plain;
  if (BuildSystemDataStream(&stream)) plain.assign(g_SystemData, g_SystemData + g_SystemDataSize);
  FreeSystemData();
  return plain;
}

void SystemDataSeeds() {
  // The live counts of fuzz_system_data.cpp.
  SystemDataCounts live;
  live.systemVariables = 64;
  live.messageIds = 300;
  live.fileNames = 50;
  live.branchFlags = 1024;
  Seed("system_data", "plain_small", PlainSystemData(live));
  SystemDataCounts other;
  other.systemVariables = 65;
  other.messageIds = 32;
  other.fileNames = 3200;
  other.branchFlags = 1056;
  Seed("system_data", "plain_grown", PlainSystemData(other));
}

// WAV images for the RIFF readers, and "BGM.ini" loop points over their heads.
void WavSeeds() {
  using testing_support::WavBytes;
  using testing_support::WavImage;
  const std::vector<int16_t> tone = testing_support::SineSamples(22050, 2, 440, 64, 9000);
  Seed("wav", "pcm_stereo", WavBytes(22050, 2, tone));
  Seed("wav", "mulaw_mono", WavImage(7, 8000, 1, 8, Bytes(48, 0x55)));
  Seed("wav", "list_first",
       WavImage(1, 44100, 1, 16, Bytes(32, 1), {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'}));
  Seed("wav", "alaw", WavImage(6, 8000, 1, 8, Bytes(64, 0xD5)));
  const Bytes head = WavBytes(44100, 2, std::vector<int16_t>(64, 0));
  auto loops = [&](const std::string& text, uint32_t fileSize) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(fileSize >> (8 * i)));
    b.insert(b.end(), head.begin(), head.end());
    return b;
  };
  Seed("bgm_loops", "points", loops("[m]\nsrc = \"a.wav\"\nstart = 52\nloop = 100\nend = 140\n", 300));
  Seed("bgm_loops", "outside", loops("[m]\nsrc = \"a.wav\"\nstart = 9999\nloop = 2\nend = 70000\n", 172));
}

// Prerendered fonts: a font type's file and one of the reserved codes.
void FontDataSeeds() {
  Seed("font_data", "mixed", fontdata::Build(16, {{'A', 255}, {0xA1B0, 128}, {0xFF05, 64}}, 3));
  Seed("font_data", "reserved_codes", fontdata::Build(8, {{0xFF00, 1}, {0xFF01, 2}, {0xFF01, 3}}));
  Seed("font_data", "empty", fontdata::Build(256, {}));
}

// Window bytes, an 8-byte player name, then text with escapes.
void TextPrintSeeds() {
  const std::string window("\x18\x1E\x18\x60\x3C\x00\x0C\x0E", 8);
  const std::string centred("\x18\x1E\x18\x60\x3C\x03\x00\x00", 8);
  const std::string name("\xB0\xA1Y\\Y\0\0\0", 8);
  Seed("text_print", "escapes", window + name + "A\\n\\CFF00zB\\F1999\\f3\\G5\\Y\\\\.\xB0\xA1");
  Seed("text_print", "ruby", window + name + "\\{\xB0\xA1\xB0\xA1|ab}\\{x|\\G3}\\{unterminated");
  Seed("text_print", "centred", centred + name + "AB\\nCDE\\n\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0");
}

void AnmSeeds() {
  using testing_support::AnmWriter;
  const std::vector<uint32_t> moves = {7, 20, 0, 34, 12, static_cast<uint32_t>(-100), 17, 2, 0};
  Seed("anm", "anm1_loop", AnmWriter(1).Image(0, "a.epa").Stream(0, moves).Build());
  Seed("anm", "anm2_tracks",
       AnmWriter(2)
           .Image(0x11, "name")
           .Stream(0, {29, 12, 0, 30, 5, 100, 0, 0, static_cast<uint32_t>(-1), 68, 0})
           .Stream(1, {27, 0x10000003u, 3, 0})
           .Stream(2, {36, 10, 0, 5, 5, 51, 3})
           .Build());
  Seed("anm", "anm3_set",
       AnmWriter(3)
           .Stream(0, {0x10000001u, 0x7F, 1, 2, 100, 100, 0, 0, 90, 128, 1, 2, 3, 0, 0, 0, 0x10000000u, 0, 0, 0})
           .Build());
  Seed("anm", "anm4_tweens",
       AnmWriter(4)
           .Image(2, "b.epa")
           .Stream(0, {13, 10, 0, 5, 0, 34, 14, 5, 5, 90, 34, 32, 1, 1, 2, 2, 1, 34, 0})
           .Stream(9, {33, 1, 2, 34, 43, 1, 2, 3, 4, 34, 45, 1, 2, 3, 4, 34, 44, 22, 19})
           .Build());
}
}  // namespace

// Movie list files: a header with its count at offset 20, then 104-byte entries.
Bytes MovieList(const char* magic, int32_t count, const std::vector<std::pair<std::string, int32_t>>& entries) {
  ByteWriter w;
  char header[32] = {};
  std::strncpy(header, magic, sizeof header);
  for (int i = 0; i < 20; ++i) w.U8(static_cast<uint8_t>(header[i]));
  w.I32(count);
  for (int i = 24; i < 32; ++i) w.U8(0);
  for (const auto& [name, loops] : entries) {
    char field[64] = {};
    std::memcpy(field, name.data(), name.size() < sizeof field ? name.size() : sizeof field);
    for (char c : field) w.U8(static_cast<uint8_t>(c));
    w.I32(loops);
    for (int i = 68; i < 104; ++i) w.U8(0);
  }
  return w.Take();
}

void MovieListSeeds() {
  Seed("movie_list", "two_clips", MovieList("KESTOLISTFILE", 2, {{"op.avi", 1}, {"loop.avi", 0}}));
  Seed("movie_list", "count_past_the_end", MovieList("KESTOLISTFILE", 9, {{"op.avi", 3}}));
  Seed("movie_list", "names_fill_their_field", MovieList("KESTOLISTFILE", 1, {{std::string(40, 'n'), -1}}));
  Seed("movie_list", "wrong_magic", MovieList("KESTOLISTFILX", 1, {{"op.avi", 1}}));
}

// Slot files as the engine writes them: a scene of one colour layer as a
// quick save and as a numbered save with an empty history, an empty scene,
// and a colour layer whose name is not hexadecimal.
void SaveSlotSeeds() {
  ResetEngineState();
  RegisterEngineHooks();
  g_GraphicsReady = 1;
  if (!BuildSaveImage(3)) ++g_Failures;
  Bytes empty = g_SaveBuffers.image;
  CreateColorScreenObject(0x10000000u, 0xFF000000u, 5, 9);
  if (!BuildSaveImage(4)) ++g_Failures;
  Bytes quick = g_SaveBuffers.image;
  Bytes numbered = quick;
  numbered.insert(numbered.end(), 4, 0);
  Bytes badColour = quick;
  std::memcpy(badColour.data() + 8 + 4 + 116, "COLORxyz", 9);
  Seed("save_slot", "empty_scene", empty);
  Seed("save_slot", "quick_save", quick);
  Seed("save_slot", "numbered_without_history", numbered);
  Seed("save_slot", "malformed_colour", badColour);
  g_GraphicsReady = 0;
  ResetEngineState();
}

// The game-data tool's readers: scenario sources, quoted texts, and compiled
// files for the disassembler (two 16-bit lengths, then the three files).
void ToolSeeds() {
  const char* const sources[][2] = {
      {"first_game",
       "; a first game\n  PlayBgm <theme> 1\n  CreateLayer 1 <sky> 3\n"
       "  CreateTextWindow 1 100 560 240 30 24 24 30 $0xFFFFFF 1\n  BindMessageSlot 0 1 2\n"
       "  Message 0 \"Mia\" \"Hello there.\" $1 $0x30000 0\n  NewChoiceMenu\n  AddChoice \"Stay\" @stay\n"
       "  ShowChoices\nstay:\n  End\n"},
      {"operands",
       ".file \"sky\"\n.text \"a\\x80b\\n\"\nstart: Assign b1[0] -5\nJumpIfZero b1[0] @start\n"
       "Set b3[1999] reg\nRelativeJump @start\n.word 0x12345678 $7\n.last-message-id 9\n"},
      {"mistakes", "Message \"Mia\" \"Hi\" 0 0 0 0\nCreateLayer 1 \"sky\" 0\nJump @nowhere\nShowBackgrund\n"},
  };
  for (const auto& [name, text] : sources) Seed("scenario_source", name, std::string(text));
  Seed("game_text", "utf8", std::string("早上好。\"quoted\" \\ end\""));
  Seed("game_text", "escapes", std::string("\\x80\\xFF\\n\\t\\r\\\"\""));
  Seed("game_text", "bytes", Bytes{0xD3, 0xCE, 0x80, 0xFF, 0x00, 0x22});
  for (const auto& [name, text] : sources) {
    gamedata::ScenarioFiles files;
    gamedata::SourceErrors errors;
    if (!gamedata::AssembleScenarioSource(name, text, &files, &errors)) continue;
    Bytes seed = {static_cast<uint8_t>(files.scenario.size()), static_cast<uint8_t>(files.scenario.size() >> 8),
                  static_cast<uint8_t>(files.filenames.size()), static_cast<uint8_t>(files.filenames.size() >> 8)};
    for (const Bytes* b : {&files.scenario, &files.filenames, &files.textdata})
      seed.insert(seed.end(), b->begin(), b->end());
    Seed("disassembler", name, seed);
  }
}

int main(int argc, char** argv) {
  int arg = 1;
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    g_Check = true;
    arg = 2;
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: %s [--check] CORPUS_DIR\n", argv[0]);
    return 2;
  }
  g_Root = argv[arg];
  ArchiveSeeds();
  InstallIniSeeds();
  PConfigSeeds();
  CodepageSeeds();
  DigestSeeds();
  DefNameSeeds();
  SystemDataSeeds();
  AnmSeeds();
  WavSeeds();
  FontDataSeeds();
  TextPrintSeeds();
  MovieListSeeds();
  SaveSlotSeeds();
  ToolSeeds();
  if (g_Failures) return 1;
  std::printf("%s seeds %s\n", g_Check ? "checked" : "wrote", g_Root.string().c_str());
  return 0;
}
