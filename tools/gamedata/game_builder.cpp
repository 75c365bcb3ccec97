#include "gamedata/game_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <set>

#include "base/archives.h"
#include "base/definition_text.h"
#include "base/game_files.h"
#include "base/game_ini.h"
#include "base/graphic_def.h"
#include "base/sound_def.h"
#include "gamedata/archive_builder.h"
#include "gamedata/config_lines.h"
#include "gamedata/game_text.h"
#include "gamedata/media_check.h"
#include "gamedata/scenario_source.h"
#include "graphics/graph_files.h"
#include "graphics/graphic_object.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"
#include "sound/audio_sources.h"
#include "vm/scenario.h"

namespace fs = std::filesystem;

namespace gamedata {

namespace {

constexpr char kScenarioSource[] = "scenario.txt";
constexpr ConfigFile kGameIniFile = ConfigFile::kGameIni;
constexpr ConfigFile kMusicFile = ConfigFile::kMusic;
constexpr ConfigFile kGraphicDefFile = ConfigFile::kGraphicDef;
constexpr uint32_t kMaskGroupOpcode = 0x01020603;  // a button group hit through a mask picture
// The data folders the engine indexes at its start, in its order.
constexpr const char* kIndexedFolders[] = {"graph", "se", "voice", "bgm"};

struct SourceFile {
  std::string shown;  // the path errors name
  std::string path;
};

// A ".def" file's src as the layer it makes reads it.
struct DefSource {
  SourceFile file;
  std::string src;
  int line = 0;        // the src line
  bool movie = false;  // a movie layer: src in movie/ (a list of movies in graph/)
  bool list = false;
};

// A file of the game as a reader finds it: loose or an archive entry.
struct FoundFile {
  SourceFile file;
  std::string name;                             // as the messages name it, e.g. "graph/sky.bmp"
  const std::vector<uint8_t>* bytes = nullptr;  // when read whole
  uint64_t size = 0;
};

// A game file's size is 32 bits, and so is every offset of an archive.
constexpr uint64_t kMaxGameFileSize = 0xFFFFFFFFu;
// A check reads at most a picture and its base at once.
constexpr size_t kFilesReadAtOnce = 2;
constexpr size_t kCopyBufferBytes = 1u << 20;

// The most the engine reads of a source of that kind, and what it calls it.
struct SizeLimit {
  uint64_t bytes;
  const char* kind;
};

struct Archive {
  uint8_t version = kArchiveWideNames;
  std::string shown;                                        // "archive/NAME"
  std::vector<std::pair<std::string, SourceFile>> entries;  // bare name as on disk, file
};

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Upper(path.substr(dot));
}

// The size bytes of a file, read at once; false when fewer arrive or the
// memory is not there.
bool ReadWhole(const std::string& path, uint64_t size, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !SizeFileBuffer(out, static_cast<size_t>(size))) return false;
  in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
  return static_cast<uint64_t>(in.gcount()) == size;
}

// A file's first bytes, at most n.
std::vector<uint8_t> ReadHead(const std::string& path, size_t n) {
  std::vector<uint8_t> head(n);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(n));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first line of a text that names the value.
int ListLine(const std::string& text, const std::string& value) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(value) != std::string::npos) return static_cast<int>(i + 1);
  }
  return 0;
}

bool IsPictureFile(const std::string& name) {
  const std::string ext = Extension(name);
  return ext == ".EPA" || ext == ".TGA" || ext == ".BMP";
}

bool IsSoundFile(const std::string& name) {
  const std::string ext = Extension(name);
  return ext == ".WAV" || ext == ".OGG";
}

// Pictures are bounded where they are read (RefusedUnread).
SizeLimit LimitOf(const std::string& rel) {
  const std::string upper = Upper(rel);
  const std::string ext = Extension(rel);
  if (upper == "SCENARIO.TXT") return {kMaxScenarioFileSize, "a scenario"};
  if (upper == "ARCHIVE.INI") return {kMaxArchiveListSize, "archive.ini"};
  if (ext == ".INI" || ext == ".DEF") return {kMaxTextFileSize, "a text file"};
  if (upper.rfind("SE/", 0) == 0 && ext == ".WAV") return {kMaxEffectFileBytes, "a sound effect's file"};
  return {kMaxGameFileSize, "a file of the game"};
}

std::string TooLarge(uint64_t size, const SizeLimit& limit) {
  return "is " + std::to_string(size) + " bytes, more than the engine reads of " + limit.kind + " (at most " +
         std::to_string(limit.bytes) + ")";
}

// Writes the size bytes of the file at path to out, a buffer at a time.
bool CopyFileBytes(const std::string& path, uint64_t size, std::ofstream* out, std::vector<char>* buffer) {
  std::ifstream in(path, std::ios::binary);
  while (in && size > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, buffer->size()));
    in.read(buffer->data(), static_cast<std::streamsize>(n));
    if (static_cast<size_t>(in.gcount()) != n) return false;
    out->write(buffer->data(), static_cast<std::streamsize>(n));
    size -= n;
  }
  return size == 0 && *out;
}

// The first line whose key is key, 0 when none.
int KeyLine(const std::string& text, const std::string& key) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (ConfigLineKey(lines[i]) == key) return static_cast<int>(i + 1);
  }
  return 0;
}

// The path of a file for the readers that open it themselves: absolute and
// without "..", which the game-file layer refuses.
std::string OpenablePath(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

class Builder {
 public:
  explicit Builder(SourceErrors* errors) : errors_(errors) {}
  void Collect(const std::string& root);
  void Build(GamePlan* out);

 private:
  void Error(const std::string& file, int line, const std::string& message) {
    errors_->push_back({file, line, message});
  }
  bool Read(const SourceFile& f, const SizeLimit& limit, std::vector<uint8_t>* out);
  bool SizeWithin(const SourceFile& f, const SizeLimit& limit, uint64_t* size);
  const std::vector<uint8_t>* ReadForCheck(const SourceFile& f, uint64_t size);
  bool ConvertText(const SourceFile& f, const std::vector<uint8_t>& bytes, std::string* out);
  void CheckText(const std::string& rel, const SourceFile& f, const std::string& text);
  template <typename Parse>
  void CheckLines(const SourceFile& f, const std::string& text, int firstLine, Parse parse, const char* what,
                  const ConfigFile* file = nullptr);
  void CheckKeys(const SourceFile& f, const std::string& text, int firstLine, ConfigFile file);
  void CheckMusic(const SourceFile& f, const std::string& text);
  bool FileBytes(const std::string& rel, const SourceFile& f, FilePart* out);
  void BuildArchives(GamePlan* out);
  void Warn(const std::string& file, int line, const std::string& message) {
    errors_->push_back({file, line, message, true});
  }
  void CheckSpacedValues(const SourceFile& f, const std::string& text);
  void CheckPicture(const std::string& rel, const SourceFile& f, const std::vector<uint8_t>& bytes);
  void CheckDataNames(const GamePlan& out);
  void CheckGameIni();
  void CheckMask(const GamePlan& out, const FileUse& use);
  bool MaskBytes(const GamePlan& out, const std::string& file, std::vector<uint8_t>* bytes);
  bool Has(const std::string& folder, const std::string& name) const;
  bool RefusedUnread(const SourceFile& f, const std::string& rel);
  void KeepUnread(const SourceFile& f, const std::string& rel);
  void CheckConfigLines(const SourceFile& f, const std::string& text, const char* what);
  bool Find(const GamePlan& out, const std::string& path, FoundFile* found, bool whole = true);
  bool FindLoose(const GamePlan& out, const std::string& rel, FoundFile* found, bool whole);
  const std::string& PictureVerdict(const GamePlan& out, const FoundFile& found);
  void CheckPictureUse(const GamePlan& out, const FileUse& use);
  void CheckSoundUse(const GamePlan& out, const FileUse& use);
  void CheckMovie(const GamePlan& out, const std::string& where, int line, const std::string& what,
                  const std::string& path);
  void CheckDefinitionFiles(const GamePlan& out);
  void CheckMusicFiles(const GamePlan& out);
  void CheckUnnamedFiles(const GamePlan& out);
  void IndexDataFolders();

  std::vector<FileUse> fileUses_;
  std::string scenarioShown_;
  std::set<std::string> musicSections_;  // upper-case BGM.ini section names
  std::vector<std::pair<SourceFile, SoundDef>> musicDefs_;
  std::vector<DefSource> defSources_;
  std::map<std::string, std::string> looseByUpper_;               // upper-case relative path -> as built
  std::map<std::string, SourceFile> entryFiles_;                  // upper-case archive entry name -> its file
  std::list<std::pair<std::string, std::vector<uint8_t>>> read_;  // the files last read whole, by shown path
  std::map<std::string, std::string> pictureWhy_;  // shown path -> why the pool refuses it ("" it takes it)
  std::set<std::string> judged_;                   // shown paths a reader has judged (or reported)
  std::set<std::string> unread_;                   // shown paths refused before they were read
  std::set<std::string> haveLoose_;                // upper-case relative paths of the game folder
  std::set<std::string> haveEntries_;              // upper-case archive entry names

  SourceErrors* errors_;
  std::map<std::string, SourceFile> loose_;  // relative path -> file
  std::map<std::string, Archive> archives_;  // archive file name -> entries
  std::vector<std::string> archiveList_;     // names "archive.ini" lists
  std::string archiveListFile_;              // where "archive.ini" came from
  std::string archiveListText_;
};

void Builder::Collect(const std::string& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    Error(root, 0, "no such source folder");
    return;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string()[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) Error(root, 0, "cannot read the folder: " + ec.message());
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    const std::string rel = fs::relative(p, root).generic_string();
    SourceFile f{(fs::path(root) / rel).generic_string(), p.string()};
    std::vector<std::string> parts;
    for (const auto& part : fs::path(rel)) parts.push_back(part.string());
    if (parts[0] == "archive" || parts[0] == "archive16") {
      if (parts.size() != 3) {
        Error(f.shown, 0, "an archive is a folder archive/NAME (or archive16/NAME) of files without subfolders");
        continue;
      }
      Archive& a = archives_[parts[1]];
      const uint8_t version = parts[0] == "archive" ? kArchiveWideNames : kArchiveNarrowNames;
      if (!a.entries.empty() && a.version != version) {
        Error(f.shown, 0, "archive " + parts[1] + " is given in both archive/ and archive16/");
        continue;
      }
      a.version = version;
      a.shown = (fs::path(root) / parts[0] / parts[1]).generic_string();
      a.entries.emplace_back(parts[2], f);
      continue;
    }
    if (loose_.count(rel)) {
      Error(f.shown, 0, "also given as " + loose_[rel].shown);
      continue;
    }
    loose_[rel] = f;
  }
}

// A source larger than the engine reads of its kind is refused before any of
// it is read.
bool Builder::SizeWithin(const SourceFile& f, const SizeLimit& limit, uint64_t* size) {
  std::error_code ec;
  *size = fs::file_size(f.path, ec);
  if (ec) {
    Error(f.shown, 0, "cannot read the file");
    return false;
  }
  if (*size <= limit.bytes) return true;
  Error(f.shown, 0, TooLarge(*size, limit));
  return false;
}

bool Builder::Read(const SourceFile& f, const SizeLimit& limit, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  if (!SizeWithin(f, limit, &size)) return false;
  if (ReadWhole(f.path, size, out)) return true;
  Error(f.shown, 0, "cannot read the file");
  return false;
}

// Only the files last read stay in memory, whatever the game's size; null
// when the file cannot be read.
const std::vector<uint8_t>* Builder::ReadForCheck(const SourceFile& f, uint64_t size) {
  for (auto it = read_.begin(); it != read_.end(); ++it) {
    if (it->first != f.shown) continue;
    read_.splice(read_.end(), read_, it);
    return &read_.back().second;
  }
  const SizeLimit limit{std::max<uint64_t>(kMaxPictureFileSize, kMaxEffectFileBytes), "a picture or a sound effect"};
  if (size > limit.bytes) {
    if (judged_.insert(f.shown).second) Error(f.shown, 0, TooLarge(size, limit));
    return nullptr;
  }
  if (read_.size() >= kFilesReadAtOnce) read_.pop_front();
  read_.emplace_back(f.shown, std::vector<uint8_t>());
  if (ReadWhole(f.path, size, &read_.back().second)) return &read_.back().second;
  read_.pop_back();
  return nullptr;
}

bool Builder::ConvertText(const SourceFile& f, const std::vector<uint8_t>& bytes, std::string* out) {
  const std::string text(bytes.begin(), bytes.end());
  const std::vector<std::string> lines = SplitLines(text.substr(ByteOrderMarkSize(text)));
  bool ok = true;
  out->clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string converted, why;
    if (!Utf8ToGameText(lines[i], &converted, &why)) {
      Error(f.shown, static_cast<int>(i + 1), why);
      ok = false;
    }
    out->append(converted);
    if (i + 1 < lines.size()) out->push_back('\n');
  }
  return ok;
}

// The engine's readers stop at the first line they refuse without saying
// which; each line alone tells.
template <typename Parse>
void Builder::CheckLines(const SourceFile& f, const std::string& text, int firstLine, Parse parse, const char* what,
                         const ConfigFile* file) {
  if (file) CheckKeys(f, text, firstLine, *file);
  if (parse(text.c_str())) return;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!parse(lines[i].c_str())) {
      std::string message = std::string("not a line of ") + what + ": " + lines[i];
      if (file) message += " (" + WhyConfigLineIsRefused(*file, lines[i]) + ")";
      Error(f.shown, firstLine + static_cast<int>(i), message);
      return;
    }
  }
  Error(f.shown, firstLine, std::string("does not read as ") + what);
}

// A key the reader does not know is skipped without a word: a misspelt one
// would leave its setting unset.
void Builder::CheckKeys(const SourceFile& f, const std::string& text, int firstLine, ConfigFile file) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string key = ConfigLineKey(lines[i]);
    if (key.empty() || IsKnownConfigKey(file, key)) continue;
    Warn(f.shown, firstLine + static_cast<int>(i),
         "unknown key '" + key + "', which the engine skips: did you mean '" + NearestConfigKey(file, key) + "'?");
  }
}

void Builder::CheckMusic(const SourceFile& f, const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  std::vector<char> body(1 << 16);
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t open = line.find_first_not_of(" \t");
    // The reader looks a piece of music up by its section: a line before any
    // section belongs to none.
    if (!inSection && !ConfigLineKey(line).empty()) {
      Warn(f.shown, static_cast<int>(i + 1),
           "the key '" + ConfigLineKey(line) +
               "' is outside any [section], so the engine never reads it: put it under the [name] of its music");
    }
    if (open == std::string::npos || line[open] != '[') continue;
    inSection = true;
    const size_t close = line.find(']', open);
    if (close == std::string::npos) {
      Error(f.shown, static_cast<int>(i + 1), "section name has no closing ']'");
      continue;
    }
    const std::string name = line.substr(open + 1, close - open - 1);
    if (!FindIniSection(text.c_str(), name.c_str(), body.data(), body.size())) continue;
    // The section's lines, without the comments the section reader drops.
    std::string section;
    for (size_t k = i + 1; k < lines.size(); ++k) {
      const size_t first = lines[k].find_first_not_of(" \t");
      if (first != std::string::npos && lines[k][first] == '[') break;
      std::string l = lines[k];
      const size_t comment = std::min(l.find(';'), l.find("//"));
      if (comment != std::string::npos) l.erase(comment);
      section += l + "\n";
    }
    section.pop_back();
    CheckLines(
        f, section, static_cast<int>(i + 2),
        [](const char* t) {
          SoundDef def;
          return ParseSoundDef(t, &def) != 0;
        },
        "a music definition", &kMusicFile);
    musicSections_.insert(Upper(name));
    SoundDef def;
    if (ParseSoundDef(section.c_str(), &def))
      musicDefs_.emplace_back(SourceFile{f.shown + ": [" + name + "]", f.path}, def);
  }
}

void Builder::CheckText(const std::string& rel, const SourceFile& f, const std::string& text) {
  const std::string upper = Upper(rel);
  if (upper == "GAME.INI") {
    CheckLines(
        f, text, 1,
        [](const char* t) {
          static GameIniData data;
          return ParseGameIni(t, &data) != 0;
        },
        "GAME.ini", &kGameIniFile);
    CheckConfigLines(f, text, "GAME.ini");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      Warn(f.shown, 0, "is empty: the game's window has no title; write title = \"...\"");
    }
  } else if (upper == "ARCHIVE.INI") {
    CheckLines(
        f, text, 1,
        [](const char* t) {
          std::vector<std::string> names;
          return ParseArchiveList(t, &names) != 0;
        },
        "archive.ini");
    std::vector<std::string> names;
    if (ParseArchiveList(text.c_str(), &names)) archiveList_ = names;
    archiveListFile_ = f.shown;
    archiveListText_ = text;
  } else if (upper == "BGM.INI") {
    CheckMusic(f, text);
  } else if (Extension(rel) == ".DEF") {
    CheckLines(
        f, text, 1,
        [](const char* t) {
          static GraphicDef def;
          return ParseGraphicDef(t, &def) != 0;
        },
        "a graphic definition", &kGraphicDefFile);
    CheckConfigLines(f, text, "a graphic definition");
    static GraphicDef def;
    if (!ParseGraphicDef(text.c_str(), &def)) return;
    const uint32_t kind = ObjectKind(static_cast<uint32_t>(def.layer));
    if (def.src[0]) {
      defSources_.push_back({f, def.src, KeyLine(text, "src"), kind == kObjectKindMovie, def.isSrcList != 0});
    } else if (kind == kObjectKindImage && !ImageSizeAllowed(def.xsize, def.ysize)) {
      // Without a picture a layer is a plain colour of xsize x ysize: with
      // neither, the engine makes no layer of it, and says nothing.
      Error(f.shown, 0,
            "has no src (nor an xsize and ysize for a plain colour), so the engine makes no layer of it: "
            "write src = the picture file");
    }
  }
}

// Lines the readers skip without a word: a "[section]" line (only BGM.ini
// has sections) and any other line without "=" that starts with no key.
void Builder::CheckConfigLines(const SourceFile& f, const std::string& text, const char* what) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = lines[i];
    const size_t comment = std::min(l.find(';'), l.find("//"));
    if (comment != std::string::npos) l.erase(comment);
    const size_t a = l.find_first_not_of(" \t\r");
    // A line without "=" whose first word is a key is refused, and said so.
    if (a == std::string::npos || l[a] == '#' || l.find('=') != std::string::npos || LineKeyword(l.c_str() + a))
      continue;
    const std::string shown = l.substr(a, l.find_last_not_of(" \t\r") - a + 1);
    const int line = static_cast<int>(i + 1);
    if (shown[0] == '[') {
      Warn(f.shown, line,
           "the section line '" + shown + "' is skipped: " + what +
               " has no sections, and the lines after it are read as if it were not there");
    } else {
      Warn(f.shown, line, "the line '" + shown + "' has no '=', so the engine skips it: write key = value");
    }
  }
}

// The definition reader takes a value up to its first space: "title = My
// Game" reads "My". Quoted, the whole value is read. A list ("module = 5,
// GOOD.DLL") is read value by value after each ",", so each is looked at.
void Builder::CheckSpacedValues(const SourceFile& f, const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = lines[i];
    const size_t comment = std::min(l.find(';'), l.find("//"));
    if (comment != std::string::npos) l.erase(comment);
    const size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string rest = l.substr(eq + 1);
    // Lists of numbers ("xpos = 1 2 3") are read word by word on purpose.
    if (rest.find_first_not_of("0123456789-+, \t\r") == std::string::npos) continue;
    for (size_t start = 0; start <= rest.size();) {
      size_t end = start;
      bool quoted = false;
      while (end < rest.size() && (quoted || rest[end] != ',')) quoted ^= rest[end++] == '"';
      const std::string part = rest.substr(start, end - start);
      start = end + 1;
      const size_t a = part.find_first_not_of(" \t\r");
      if (a == std::string::npos || part[a] == '"') continue;
      const std::string value = part.substr(a, part.find_last_not_of(" \t\r") - a + 1);
      const size_t gap = value.find_first_of(" \t");
      if (gap == std::string::npos) continue;
      Warn(f.shown, static_cast<int>(i + 1),
           "the value '" + value + "' has a space and is read as '" + value.substr(0, gap) + "': quote it (\"" + value +
               "\") to keep it whole");
    }
  }
}

// The engine reads EPA, BMP and TGA pictures.
void Builder::CheckPicture(const std::string& rel, const SourceFile& f, const std::vector<uint8_t>& bytes) {
  const std::string ext = Extension(rel);
  const char* kind = nullptr;
  if (ext == ".PNG" ||
      (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')) {
    kind = "a PNG picture";
  } else if (ext == ".JPG" || ext == ".JPEG" ||
             (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)) {
    kind = "a JPEG picture";
  } else if (ext == ".GIF" || ext == ".WEBP") {
    kind = "a picture in a format";
  }
  if (kind) {
    Error(f.shown, 0, std::string(kind) + " the engine cannot read: save it as BMP, as TGA or as EPA");
    return;
  }
}

// A picture whose header states a size past the decoders', or larger than
// any picture, is refused as the engine refuses it: before it is read.
bool Builder::RefusedUnread(const SourceFile& f, const std::string& rel) {
  std::ifstream in(f.path, std::ios::binary);
  uint8_t head[kImageHeadBytes] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  std::error_code ec;
  const uintmax_t size = fs::file_size(f.path, ec);
  if (!in.good() && !in.eof()) return false;
  const std::string why = ec ? std::string() : WhyPictureTooLarge(head, static_cast<size_t>(in.gcount()), size);
  if (why.empty()) return false;
  Error(f.shown, 0, "a picture the engine refuses unread: " + why);
  KeepUnread(f, rel);
  return true;
}

// A file refused before it was read is there all the same: no use of it is
// told that it names nothing.
void Builder::KeepUnread(const SourceFile& f, const std::string& rel) {
  judged_.insert(f.shown);
  unread_.insert(f.shown);
  haveLoose_.insert(Upper(rel));
  haveEntries_.insert(Upper(rel.substr(rel.find_last_of('/') + 1)));
}

// Texts are read and converted; every other file is copied when the folder
// is written, and read now only as far as its checks need.
bool Builder::FileBytes(const std::string& rel, const SourceFile& f, FilePart* out) {
  const bool graph = Upper(rel).rfind("GRAPH/", 0) == 0 || Upper(rel).find('/') == std::string::npos;
  if (graph && IsPictureFile(rel) && RefusedUnread(f, rel)) return false;
  const std::string ext = Extension(rel);
  if (ext != ".INI" && ext != ".DEF") {
    if (!SizeWithin(f, LimitOf(rel), &out->size)) {
      KeepUnread(f, rel);
      return false;
    }
    if (graph) CheckPicture(rel, f, ReadHead(f.path, kImageHeadBytes));
    out->source = f.path;
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!Read(f, LimitOf(rel), &bytes)) return false;
  CheckSpacedValues(f, std::string(bytes.begin(), bytes.end()));
  std::string text;
  if (!ConvertText(f, bytes, &text)) return false;
  CheckText(rel, f, text);
  out->bytes.assign(text.begin(), text.end());
  out->size = out->bytes.size();
  return true;
}

void Builder::BuildArchives(GamePlan* out) {
  std::set<std::string> listed;
  for (const std::string& name : archiveList_) listed.insert(Upper(name));
  for (auto& [name, archive] : archives_) {
    if (!listed.count(Upper(name))) Error(archive.shown, 0, "archive.ini does not list " + name);
    const size_t field = ArchiveNameField(archive.version);
    std::vector<ArchiveEntryHead> heads;
    std::vector<FilePart> parts(1);
    std::set<std::string> seen;
    uint64_t total = 0;
    for (const auto& [bare, f] : archive.entries) {
      ArchiveEntryHead entry;
      std::string why;
      if (!Utf8ToGameText(bare, &entry.name, &why)) {
        Error(f.shown, 0, "entry name: " + why);
        continue;
      }
      if (entry.name.size() > field) {
        Error(f.shown, 0, "entry name longer than the archive's " + std::to_string(field) + " bytes");
        continue;
      }
      if (!seen.insert(Upper(entry.name)).second) {
        Error(f.shown, 0, "a second entry of that name (names ignore case)");
        continue;
      }
      entryFiles_[Upper(bare)] = f;
      FilePart part;
      if (!FileBytes(bare, f, &part)) continue;
      entry.size = static_cast<uint32_t>(part.size);
      total += part.size;
      heads.push_back(entry);
      parts.push_back(std::move(part));
    }
    parts[0].bytes = BuildArchiveHead(heads, archive.version);
    parts[0].size = parts[0].bytes.size();
    if (total + parts[0].size > kMaxGameFileSize) {
      Error(archive.shown, 0,
            "its entries come to " + std::to_string(total) + " bytes, more than an archive holds (at most " +
                std::to_string(kMaxGameFileSize) + " with its tables): split it in two");
    }
    (*out)[name] = std::move(parts);
  }
  for (const std::string& name : archiveList_) {
    bool found = false;
    for (const auto& [have, archive] : archives_) found |= Upper(have) == Upper(name);
    for (const auto& [rel, f] : loose_) found |= Upper(rel) == Upper(name);
    if (!found) {
      Error(archiveListFile_, ListLine(archiveListText_, name),
            "archive " + name + " has no folder archive/" + name + " or archive16/" + name);
    }
  }
}

void Builder::Build(GamePlan* out) {
  auto scenario = loose_.find(kScenarioSource);
  if (scenario == loose_.end()) {
    Error(kScenarioSource, 0, "the source folder has no scenario.txt");
  } else {
    std::vector<uint8_t> bytes;
    ScenarioFiles files;
    scenarioShown_ = scenario->second.shown;
    if (Read(scenario->second, LimitOf(kScenarioSource), &bytes) &&
        AssembleScenarioSource(scenario->second.shown, std::string(bytes.begin(), bytes.end()), &files, errors_,
                               &fileUses_, true)) {
      for (auto& [name, made] :
           {std::pair{"scenario.dat", &files.scenario}, std::pair{"filename.dat", &files.filenames},
            std::pair{"textdata.bin", &files.textdata}}) {
        const uint64_t size = made->size();
        (*out)[name] = {FilePart{std::move(*made), {}, size}};
      }
    }
  }
  for (const auto& [rel, f] : loose_) {
    if (rel == kScenarioSource) continue;
    if (out->count(rel)) {
      Error(f.shown, 0, "the tool writes " + rel + " itself");
      continue;
    }
    FilePart part;
    if (FileBytes(rel, f, &part)) (*out)[rel] = {std::move(part)};
  }
  BuildArchives(out);
  CheckDataNames(*out);
  CheckGameIni();
}

// The engine reads its title and plug-ins from "GAME.ini", loose or in
// "archive.chs", and without it shows the missing-files box at every start.
void Builder::CheckGameIni() {
  for (const auto& [rel, f] : loose_) {
    if (Upper(rel) == "GAME.INI") return;
  }
  for (const auto& [name, archive] : archives_) {
    if (Upper(name) != "ARCHIVE.CHS") continue;
    for (const auto& [bare, f] : archive.entries) {
      std::error_code ec;
      if (Upper(bare) != "GAME.INI") continue;
      // An entry of no bytes reads as missing.
      if (fs::file_size(f.path, ec) == 0 && !ec) {
        Error(f.shown, 0,
              "is empty, and an empty entry of an archive reads as missing: the engine shows its "
              "missing-files box at every start; write title = \"...\" in it");
      }
      return;
    }
  }
  Error("GAME.ini", 0,
        "the source folder has no GAME.ini, without which the engine shows its missing-files box at "
        "every start: write one with at least title = \"...\"");
}

bool Builder::Has(const std::string& folder, const std::string& name) const {
  const std::string upper = Upper(name);
  if (haveLoose_.count(Upper(folder) + upper) || LookupLooseFile((folder + name).c_str(), nullptr)) return true;
  const size_t slash = upper.find_last_of("/\\");
  return haveEntries_.count(slash == std::string::npos ? upper : upper.substr(slash + 1)) != 0;
}

// The bytes of a file of the game folder, loose or an archive entry.
bool Builder::MaskBytes(const GamePlan& out, const std::string& file, std::vector<uint8_t>* bytes) {
  FoundFile found;
  if (!Find(out, file, &found) || !found.bytes) return false;
  *bytes = *found.bytes;
  return true;
}

// A button group's mask is read as the engine reads it: the name as given
// when it has an extension, else with .epa, .tga or .bmp; it must decode as an
// 8-bit mask of the screen's size, or the group can never be answered.
void Builder::CheckMask(const GamePlan& out, const FileUse& use) {
  const std::string& n = use.name;
  const bool gra = Extension(n) == ".GRA";
  std::vector<uint8_t> bytes;
  std::string file;
  for (const char* ext : {"", ".epa", ".tga", ".bmp"}) {
    if (!Extension(n).empty() && *ext) break;
    if (MaskBytes(out, (gra ? "" : "graph/") + n + ext, &bytes)) {
      file = (gra ? "" : "graph/") + n + ext;
      break;
    }
  }
  if (file.empty()) {
    Error(scenarioShown_, use.line,
          "<" + n + "> is a button group's mask, but no graph/" + n + ".epa, .tga or .bmp holds it");
    return;
  }
  int w = 0, h = 0;
  uint8_t* mask = DecodeMaskImage(bytes.data(), bytes.size(), &w, &h, nullptr);
  FreeImagePixels(mask);
  if (!mask) {
    Error(
        scenarioShown_, use.line,
        "<" + n + "> is a button group's mask, but " + file + " is not an 8-bit EPA, BMP or TGA, which a mask must be");
  } else if (w != 1280 || h != 720) {
    Error(scenarioShown_, use.line,
          "<" + n + "> is a button group's mask, but " + file + " is " + std::to_string(w) + " x " + std::to_string(h) +
              " pixels; a mask covers the 1280 x 720 screen");
  }
}

// Where the engine looks for a name each kind of command reads, with the
// extensions it tries.
void Builder::CheckDataNames(const GamePlan& out) {
  IndexDataFolders();
  for (const auto& [rel, bytes] : out) {
    haveLoose_.insert(Upper(rel));
    looseByUpper_[Upper(rel)] = rel;
  }
  for (const auto& [name, archive] : archives_) {
    for (const auto& [bare, f] : archive.entries) haveEntries_.insert(Upper(bare));
  }
  auto sound = [this](const std::string& folder, const std::string& name) {
    return Has(folder, name) || Has(folder, name + ".ogg") || Has(folder, name + ".wav");
  };
  std::set<std::string> reported;
  for (const FileUse& use : fileUses_) {
    const FileKind kind = use.kind;
    const std::string& n = use.name;
    bool found = false;
    std::string looked;
    switch (kind) {
      case FileKind::kMusic:
        found = musicSections_.count(Upper(n)) || sound("bgm/", n);
        looked = "a [" + n + "] entry of BGM.ini, bgm/" + n + ".ogg or bgm/" + n + ".wav";
        break;
      case FileKind::kSoundEffect:
        found = sound("se/", n);
        looked = "se/" + n + ".ogg or se/" + n + ".wav";
        break;
      case FileKind::kVoice:
        found = sound("voice/", n);
        looked = "voice/" + n + ".ogg or voice/" + n + ".wav";
        break;
      case FileKind::kMovie:
        found = Has("movie/", n) || Has("", n);
        looked = "movie/" + n;
        break;
      case FileKind::kName:
      case FileKind::kNone:
        found = true;  // a program, a folder or a prefix: not a file the game folder holds
        break;
      case FileKind::kPicture:
        found = Has("graph/", n + ".def") || Has("graph/", n) || Has("graph/", n + ".epa") ||
                Has("graph/", n + ".tga") || Has("graph/", n + ".bmp") || Has("", n) || Has("graph/", n + ".anm");
        looked = "graph/" + n + ".def, graph/" + n + ".epa, graph/" + n + ".tga or graph/" + n + ".bmp";
        break;
    }
    if (found && use.opcode == kMaskGroupOpcode && reported.insert(n + "/mask").second) CheckMask(out, use);
    if (found && use.opcode != kMaskGroupOpcode &&
        reported.insert(n + "/read/" + std::to_string(static_cast<int>(kind))).second) {
      if (kind == FileKind::kPicture) CheckPictureUse(out, use);
      if (kind == FileKind::kSoundEffect || kind == FileKind::kVoice || kind == FileKind::kMusic)
        CheckSoundUse(out, use);
      if (kind == FileKind::kMovie) {
        FoundFile in;
        CheckMovie(out, scenarioShown_, use.line, "<" + n + ">", Find(out, "movie/" + n, &in) ? "movie/" + n : n);
      }
    }
    if (found || !reported.insert(n + "/" + std::to_string(static_cast<int>(kind))).second) continue;
    Error(scenarioShown_, use.line,
          "<" + n + "> names no file the engine would find: it looks for " + looked + " (in the folder or an archive)");
  }
  for (const DefSource& d : defSources_) {
    const char* folder = d.movie && !d.list ? "movie/" : "graph/";
    if (!Has(folder, d.src)) {
      Error(d.file.shown, d.line,
            "src " + d.src + " is not in " + folder + " (nor in an archive)" +
                (d.movie && !d.list ? ": a movie layer plays its src from movie/" : ""));
    }
  }
  for (const auto& [f, def] : musicDefs_) {
    for (const char* name : {def.src, def.ogg_intro_src, def.ogg_loop_src, def.ogg_outro_src}) {
      if (name[0] && !Has("bgm/", name)) Error(f.shown, 0, std::string(name) + " is not in bgm/ (nor in an archive)");
    }
    if (!def.is_ogg && Extension(def.src) == ".OGG") {
      Error(f.shown, 0,
            std::string("src ") + def.src + " is an Ogg file: write is_ogg = 1 and ogg_loop_src = " + def.src +
                " (with ogg_intro_src and ogg_outro_src when it has them)");
    }
    if (def.is_ogg && !def.ogg_loop_src[0] && !def.ogg_intro_src[0]) {
      Error(f.shown, 0, "is_ogg = 1 but no ogg_loop_src (nor ogg_intro_src) names the Ogg file");
    }
  }
  CheckDefinitionFiles(out);
  CheckMusicFiles(out);
  CheckUnnamedFiles(out);
  DestroyFileIndex();
}

// The engine's index of its data folders, made by its own code from the
// loose files in the order its walk meets them: a file in a sub-folder is
// found by its bare name, the first of a name wins.
void Builder::IndexDataFolders() {
  CreateFileIndex();
  auto parts = [](const std::string& rel) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& part : fs::path(rel)) keys.emplace_back(Upper(part.string()), part.string());
    return keys;
  };
  for (const char* folder : kIndexedFolders) {
    // Each file's walk order is worked out once: a game has tens of thousands.
    std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> files;
    for (const auto& [rel, f] : loose_) {
      if (Upper(rel).rfind(Upper(folder) + "/", 0) == 0) files.emplace_back(parts(rel), rel);
    }
    std::sort(files.begin(), files.end());
    for (const auto& [order, rel] : files) AddLooseFile(rel, rel.substr(rel.find_last_of('/') + 1));
  }
}

// A planned loose file by its relative path, read as Find reads it.
bool Builder::FindLoose(const GamePlan& out, const std::string& rel, FoundFile* found, bool whole) {
  const auto planned = out.find(rel);
  const auto file = loose_.find(rel);
  if (planned == out.end() || file == loose_.end()) return false;
  const FilePart& part = planned->second.front();
  *found = {file->second, rel, nullptr, part.size};
  if (part.source.empty()) {
    found->bytes = &part.bytes;
  } else if (whole) {
    found->bytes = ReadForCheck(file->second, part.size);
  }
  return true;
}

// A file read whole when asked (bytes null when it cannot be), else only
// found with its size.
bool Builder::Find(const GamePlan& out, const std::string& path, FoundFile* found, bool whole) {
  const std::string upper = Upper(path);
  const auto loose = looseByUpper_.find(upper);
  if (loose != looseByUpper_.end() && FindLoose(out, loose->second, found, whole)) return true;
  const std::string bare = upper.substr(upper.find_last_of("/\\") + 1);
  const auto entry = entryFiles_.find(bare);
  if (entry == entryFiles_.end()) {
    // Last, the engine's index of the data folders, by the bare name.
    std::string indexed;
    return LookupLooseFile(path.c_str(), &indexed) && FindLoose(out, indexed, found, whole);
  }
  *found = {entry->second, path, nullptr};
  if (unread_.count(entry->second.shown)) return true;  // refused before it was read, and said so
  std::error_code ec;
  found->size = fs::file_size(entry->second.path, ec);
  if (ec) return false;
  if (whole) found->bytes = ReadForCheck(entry->second, found->size);
  return true;
}

// Each picture file is decoded once, however many names reach it.
const std::string& Builder::PictureVerdict(const GamePlan& out, const FoundFile& found) {
  const auto known = pictureWhy_.find(found.file.shown);
  if (known != pictureWhy_.end()) return known->second;
  const GraphLookup graph = [this, &out](const std::string& name) -> const std::vector<uint8_t>* {
    FoundFile base;
    return Find(out, "graph/" + name, &base) ? base.bytes : nullptr;
  };
  const std::string why = WhyPictureRefused(*found.bytes, graph);
  return pictureWhy_[found.file.shown] = why;
}

// A picture a command names, found as the engine finds it: its definition
// first (checked as a file of its own), else the name as given when it has
// an extension, else the first of .epa, .tga and .bmp that decodes.
void Builder::CheckPictureUse(const GamePlan& out, const FileUse& use) {
  const std::string& n = use.name;
  if (Has("graph/", n + ".def") || Has("graph/", n + ".anm")) return;
  const std::vector<std::string> names =
      Extension(n).empty() ? std::vector<std::string>{n + ".epa", n + ".tga", n + ".bmp"} : std::vector<std::string>{n};
  FoundFile refused;
  std::string why;
  for (const std::string& name : names) {
    FoundFile f;
    if (!Find(out, "graph/" + name, &f)) continue;
    if (!f.bytes) return;
    const std::string& verdict = PictureVerdict(out, f);
    if (verdict.empty()) {
      judged_.insert(f.file.shown);
      return;
    }
    if (why.empty()) {
      why = verdict;
      refused = f;
    }
  }
  if (why.empty()) return;
  judged_.insert(refused.file.shown);
  Error(scenarioShown_, use.line, "<" + n + "> is " + refused.name + ", which the engine cannot show: " + why);
}

// A sound a command names, found and read as the sound thread does: an
// effect's NAME.ogg first, else NAME or NAME.wav; a voice's or a piece of
// music's NAME.ogg (tried as WAV when it is no Ogg), else NAME or NAME.wav.
void Builder::CheckSoundUse(const GamePlan& out, const FileUse& use) {
  const std::string& n = use.name;
  struct Try {
    std::string name;
    SoundForm form;
  };
  std::vector<Try> tries;
  std::string folder;
  const bool effect = use.kind == FileKind::kSoundEffect;
  if (effect) {
    folder = "se/";
    tries = {{n + ".ogg", SoundForm::kOgg}, {n, SoundForm::kWav}, {n + ".wav", SoundForm::kWav}};
  } else {
    if (use.kind == FileKind::kMusic && musicSections_.count(Upper(n))) return;  // its BGM.ini entry is checked
    folder = use.kind == FileKind::kMusic ? "bgm/" : "voice/";
    const std::string ogg = Extension(n) == ".OGG" ? n : n + ".ogg";
    const std::string bare = ogg.substr(0, ogg.size() - 4);
    tries = {{ogg, SoundForm::kOggThenWav}, {bare, SoundForm::kWav}, {bare + ".wav", SoundForm::kWav}};
  }
  for (const Try& t : tries) {
    FoundFile f;
    if (!Find(out, folder + t.name, &f, false)) continue;
    if (unread_.count(f.file.shown) || !judged_.insert(f.file.shown).second) return;
    const std::string path = OpenablePath(f.file.path);
    std::string why;
    if (!effect) {
      why = WhyStreamRefused(ReadHead(f.file.path, kWavHeaderBytes), f.size, path, t.form, nullptr);
    } else if (t.form != SoundForm::kWav) {
      why = WhySoundEffectRefused({}, path, t.form);
    } else {
      why = WhyEffectTooLarge(f.size);
      const std::vector<uint8_t>* bytes = why.empty() ? ReadForCheck(f.file, f.size) : nullptr;
      if (bytes) why = WhySoundEffectRefused(*bytes, path, t.form);
    }
    if (!why.empty())
      Error(scenarioShown_, use.line, "<" + n + "> is " + f.name + ", which the engine cannot play: " + why);
    return;
  }
}

void Builder::CheckMovie(const GamePlan& out, const std::string& where, int line, const std::string& what,
                         const std::string& path) {
  FoundFile f;
  if (!Find(out, path, &f, false) || unread_.count(f.file.shown) || !judged_.insert(f.file.shown).second) return;
  const std::string why = WhyMovieRefused(f.file.path);
  if (!why.empty()) Error(where, line, what + " is " + f.name + ", which the engine cannot play: " + why);
}

void Builder::CheckDefinitionFiles(const GamePlan& out) {
  for (const DefSource& d : defSources_) {
    if (d.movie) {
      if (!d.list) CheckMovie(out, d.file.shown, d.line, "src " + d.src, "movie/" + d.src);
      continue;
    }
    FoundFile f;
    if (!IsPictureFile(d.src) || !Find(out, "graph/" + d.src, &f) || !f.bytes) continue;
    const std::string& why = PictureVerdict(out, f);
    judged_.insert(f.file.shown);
    if (!why.empty()) {
      Error(d.file.shown, d.line, "src " + d.src + " is " + f.name + ", which the engine cannot show: " + why);
    }
  }
}

// Each file a BGM.ini entry names, opened as the entry plays it.
void Builder::CheckMusicFiles(const GamePlan& out) {
  for (const auto& [entry, def] : musicDefs_) {
    std::vector<std::pair<std::string, SoundForm>> files;
    if (def.is_ogg) {
      for (const char* name : {def.ogg_intro_src, def.ogg_loop_src, def.ogg_outro_src}) {
        if (name[0]) files.emplace_back(name, SoundForm::kOgg);
      }
    } else if (def.src[0] && Extension(def.src) != ".OGG") {
      FoundFile f;
      files.emplace_back(Find(out, std::string("bgm/") + def.src, &f) ? def.src : std::string(def.src) + ".wav",
                         SoundForm::kWav);
    }
    for (const auto& [name, form] : files) {
      FoundFile f;
      if (!Find(out, "bgm/" + name, &f, false) || unread_.count(f.file.shown)) continue;
      judged_.insert(f.file.shown);
      const std::string why = WhyStreamRefused(ReadHead(f.file.path, kWavHeaderBytes), f.size,
                                               OpenablePath(f.file.path), form, def.is_ogg ? nullptr : &def);
      if (!why.empty()) Error(entry.shown, 0, name + " is " + f.name + ", which the engine cannot play: " + why);
    }
  }
}

// Files no name of the sources reaches may still be read (an animation's
// frames, a name built at run time): each picture must decode as a picture
// or a mask, each sound open, each movie play.
void Builder::CheckUnnamedFiles(const GamePlan& out) {
  std::vector<std::pair<FoundFile, bool>> files;  // and whether it is an archive entry
  for (const auto& [rel, parts] : out) {
    const auto file = loose_.find(rel);
    if (file != loose_.end()) files.push_back({{file->second, rel, nullptr, parts.front().size}, false});
  }
  for (const auto& [bare, file] : entryFiles_) {
    FoundFile f;
    if ((IsPictureFile(bare) || IsSoundFile(bare)) && Find(out, bare, &f, false) && f.file.shown == file.shown) {
      files.push_back({f, true});
    }
  }
  for (auto& [f, isEntry] : files) {
    if (unread_.count(f.file.shown) || judged_.count(f.file.shown)) continue;
    const std::string upper = Upper(f.name);
    const bool entry = isEntry;
    auto in = [&upper, entry](const char* folder, bool entries) {
      return upper.rfind(folder, 0) == 0 || (entries && entry);
    };
    if (IsPictureFile(upper) && in("GRAPH/", true)) {
      f.bytes = ReadForCheck(f.file, f.size);
      if (!f.bytes) continue;
      const std::string& why = PictureVerdict(out, f);
      if (!why.empty() && !DecodesAsMask(*f.bytes))
        Error(f.file.shown, 0, "a picture the engine cannot decode: " + why);
    } else if (IsSoundFile(upper) && (in("SE/", true) || in("VOICE/", true) || in("BGM/", true))) {
      const SoundForm form = Extension(upper) == ".OGG" ? SoundForm::kOggThenWav : SoundForm::kWav;
      const std::string why =
          WhyStreamRefused(ReadHead(f.file.path, kWavHeaderBytes), f.size, OpenablePath(f.file.path), form, nullptr);
      if (!why.empty()) Error(f.file.shown, 0, "a sound the engine cannot play: " + why);
    } else if (in("MOVIE/", false)) {
      const std::string why = WhyMovieRefused(f.file.path);
      if (!why.empty()) Error(f.file.shown, 0, "a movie the engine cannot play: " + why);
    }
  }
}

}  // namespace

bool PlanGameFolder(const std::string& sourceFolder, const std::vector<std::string>& extraFolders, GamePlan* out,
                    SourceErrors* errors) {
  SourceErrors found;
  Builder b(&found);
  b.Collect(sourceFolder);
  for (const std::string& extra : extraFolders) b.Collect(extra);
  GamePlan files;
  auto failed = [&found] {
    return std::any_of(found.begin(), found.end(), [](const SourceError& e) { return !e.warning; });
  };
  if (!failed()) b.Build(&files);
  errors->insert(errors->end(), found.begin(), found.end());
  if (failed()) return false;
  *out = std::move(files);
  return true;
}

bool BuildGameFiles(const std::string& sourceFolder, const std::vector<std::string>& extraFolders, GameFiles* out,
                    SourceErrors* errors) {
  GamePlan plan;
  if (!PlanGameFolder(sourceFolder, extraFolders, &plan, errors)) return false;
  GameFiles files;
  for (const auto& [rel, parts] : plan) {
    std::vector<uint8_t>& bytes = files[rel];
    for (const FilePart& part : parts) {
      std::vector<uint8_t> copied;
      if (!part.source.empty() && !ReadWhole(part.source, part.size, &copied)) {
        errors->push_back({part.source, 0, "cannot read the file"});
        return false;
      }
      const std::vector<uint8_t>& from = part.source.empty() ? part.bytes : copied;
      bytes.insert(bytes.end(), from.begin(), from.end());
    }
  }
  *out = std::move(files);
  return true;
}

bool WriteGamePlan(const GamePlan& plan, const std::string& folder, std::string* error) {
  std::vector<char> buffer(kCopyBufferBytes);
  for (const auto& [rel, parts] : plan) {
    const fs::path p = fs::path(folder) / rel;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (const FilePart& part : parts) {
      if (part.source.empty()) {
        out.write(reinterpret_cast<const char*>(part.bytes.data()), static_cast<std::streamsize>(part.bytes.size()));
      } else if (!CopyFileBytes(part.source, part.size, &out, &buffer)) {
        *error = "cannot copy " + part.source + " to " + p.string() + " (was it changed during the build?)";
        return false;
      }
    }
    if (!out) {
      *error = "cannot write " + p.string();
      return false;
    }
  }
  return true;
}

bool WriteGameFolder(const GameFiles& files, const std::string& folder, std::string* error) {
  for (const auto& [rel, bytes] : files) {
    const fs::path p = fs::path(folder) / rel;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      *error = "cannot write " + p.string();
      return false;
    }
  }
  return true;
}

}  // namespace gamedata
