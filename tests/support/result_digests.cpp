/*
 * Compares what a test drew, played or saved with a digest kept in a text table in the source
 * tree. The screen, sound and file checks each reduce their result to bytes in a fixed order and
 * hand them to MatchesDigest, with a function that builds a viewable dump. MatchesDigest hashes
 * the bytes and looks up the line for the running case and checkpoint. In recording mode it
 * rewrites that line instead of comparing, so such a run passes whenever the table can be written.
 */
#include "support/result_digests.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "graphics/display_pixels.h"
#include "platform/audio_mixer.h"
#include "support/sample_game.h"
#include "support/sound_fixture.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// Unset, empty and "0" all mean compare; any other value records.
bool Recording() {
  const char* v = std::getenv("KESTO_RECORD_DIGESTS");
  return v && *v && std::strcmp(v, "0") != 0;
}

std::string Hex(uint64_t v) {
  // Sixteen digits and the terminator. The zero padding gives every digest the same length, so
  // digests can be compared as text.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

// The running case's name with the checkpoint: unique within a table.
std::string KeyOf(const std::string& checkpoint) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string key = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("?");
  key += "/" + checkpoint;
  // The first space in a table line separates key from digest, so a key must not contain one:
  // "Suite.Case/after fade" becomes "Suite.Case/after_fade".
  for (char& c : key) {
    if (c == ' ' || c == '\t') c = '_';
  }
  return key;
}

// The text is kept word for word, so rewriting a table preserves its comments, blank lines and
// order.
struct TableLine {
  std::string key;  // empty for a comment or blank line
  std::string text;
};

std::vector<TableLine> ReadTable(const std::string& path) {
  std::vector<TableLine> lines;
  // A file that cannot be opened yields no lines and no error; Record then starts a new table, and
  // a comparison finds no digest.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    TableLine l;
    l.text = line;
    if (!line.empty() && line[0] != '#') l.key = line.substr(0, line.find(' '));
    lines.push_back(std::move(l));
  }
  return lines;
}

bool Record(const std::string& path, const std::string& key, const std::string& digest) {
  std::vector<TableLine> lines = ReadTable(path);
  if (lines.empty()) {
    lines.push_back({"", "# Digests of the checkpoints of the tests beside this file. A deliberate change to"});
    lines.push_back({"", "# what they draw, play or save re-records them: KESTO_RECORD_DIGESTS=1."});
  }
  bool found = false;
  // The loop does not stop at the first match, so duplicate lines of a key all get the new digest.
  for (TableLine& l : lines) {
    if (l.key == key) {
      l.text = key + " " + digest;
      found = true;
    }
  }
  if (!found) lines.push_back({key, key + " " + digest});
  // Opening truncates the file, so this has to come after ReadTable has taken in all the lines.
  std::ofstream out(path, std::ios::trunc);
  for (const TableLine& l : lines) out << l.text << "\n";
  return out.good();
}

std::string DumpPath(const std::string& key, const std::string& extension) {
  std::string name = key;
  // The key's own slash would otherwise name a subfolder: "Suite.Case/end" with ".ppm" becomes
  // "Suite.Case-end.ppm".
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '-';
  }
  const fs::path folder = fs::temp_directory_path() / "kesto-digests";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return (folder / (name + extension)).string();
}

}  // namespace

// 64-bit FNV-1a: xor with the byte first, then multiply modulo 2^64. Empty input returns the
// starting value. Any change here invalidates every recorded table.
uint64_t Fnv1a64(const void* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

::testing::AssertionResult MatchesDigest(const std::string& table, const std::string& checkpoint,
                                         const std::vector<uint8_t>& digested,
                                         const std::function<std::vector<uint8_t>()>& dump,
                                         const std::string& extension) {
  const std::string path = SourceTreeFolder() + table;
  const std::string key = KeyOf(checkpoint);
  const std::string got = Hex(Fnv1a64(digested.data(), digested.size()));
  if (Recording()) {
    if (!Record(path, key, got)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  std::string want;
  // The last line with the key wins. Without one, want stays empty and can never equal the sixteen
  // digits of got, so an unrecorded checkpoint fails.
  for (const TableLine& l : ReadTable(path)) {
    if (l.key == key) want = l.text.substr(l.text.find(' ') + 1);
  }
  if (want == got) return ::testing::AssertionSuccess();
  const std::string file = DumpPath(key, extension);
  // The dump is built only after a mismatch, so passing and recording runs do not pay for it.
  const std::vector<uint8_t> bytes = dump();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  r << "checkpoint " << key << ": ";
  if (want.empty()) {
    r << "no digest in " << path;
  } else {
    r << "digest " << got << ", " << path << " expects " << want;
  }
  r << "; what it got is in " << (out.good() ? file : "(not written) " + file)
    << " (KESTO_RECORD_DIGESTS=1 re-records the table after a deliberate change)";
  return r;
}

::testing::AssertionResult ScreenMatches(const std::string& table, const std::string& checkpoint, int x, int y,
                                         int width, int height) {
  std::vector<uint32_t> argb(static_cast<size_t>(width) * height, 0);
  CaptureBackBuffer();
  if (!ReadCapturedPixels(argb.data(), x, y, width, height, width * 4)) {
    return ::testing::AssertionFailure() << "checkpoint " << KeyOf(checkpoint) << ": the screen cannot be read back";
  }
  std::vector<uint8_t> rgba;
  rgba.reserve(argb.size() * 4);
  for (uint32_t p : argb) {
    // Writes R, G, B, A whatever the host's byte order: 0xFF102030 becomes 10 20 30 FF.
    for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<uint8_t>(p >> shift));
  }
  const auto ppm = [&] {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // The picture leaves out alpha although the digest covers it, so two dumps can look identical
    // while their digests differ.
    for (size_t i = 0; i < rgba.size(); i += 4) bytes.insert(bytes.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return bytes;
  };
  return MatchesDigest(table, checkpoint, rgba, ppm, ".ppm");
}

::testing::AssertionResult SoundMatches(const std::string& table, const std::string& checkpoint,
                                        const std::vector<int16_t>& stereo) {
  std::vector<uint8_t> bytes;
  bytes.reserve(stereo.size() * 2);
  for (int16_t s : stereo) {
    // Low byte first on any host: -2 is 0xFFFE and gives FE FF. Only the samples are digested; the
    // WAV header exists in the dump alone.
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  return MatchesDigest(
      table, checkpoint, bytes, [&] { return WavBytes(platform::kMixerRate, 2, stereo); }, ".wav");
}

::testing::AssertionResult FileMatches(const std::string& table, const std::string& checkpoint,
                                       const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "checkpoint " << KeyOf(checkpoint) << ": no file " << path;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string extension = fs::path(path).extension().string();
  return MatchesDigest(
      table, checkpoint, bytes, [&] { return bytes; }, extension.empty() ? ".bin" : extension);
}

}  // namespace testing_support
