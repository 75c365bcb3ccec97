#include "gamedata/game_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/archives.h"
#include "base/definition_text.h"
#include "base/game_ini.h"
#include "base/graphic_def.h"
#include "base/sound_def.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"
#include "gamedata/archive_builder.h"
#include "gamedata/config_lines.h"
#include "gamedata/game_text.h"
#include "gamedata/scenario_source.h"

namespace fs = std::filesystem;

namespace gamedata {

namespace {

constexpr char kScenarioSource[] = "scenario.txt";
constexpr ConfigFile kGameIniFile = ConfigFile::kGameIni;
constexpr ConfigFile kMusicFile = ConfigFile::kMusic;
constexpr ConfigFile kGraphicDefFile = ConfigFile::kGraphicDef;
constexpr uint32_t kMaskGroupOpcode = 0x01020603;  // a button group hit through a mask picture

struct SourceFile {
  std::string shown;  // the path errors name
  std::string path;
};

struct Archive {
  uint8_t version = kArchiveWideNames;
  std::string shown;  // "archive/NAME"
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

bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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

class Builder {
 public:
  explicit Builder(SourceErrors* errors) : errors_(errors) {}
  void Collect(const std::string& root);
  void Build(GameFiles* out);

 private:
  void Error(const std::string& file, int line, const std::string& message) {
    errors_->push_back({file, line, message});
  }
  bool Read(const SourceFile& f, std::vector<uint8_t>* out);
  bool ConvertText(const SourceFile& f, const std::vector<uint8_t>& bytes, std::string* out);
  void CheckText(const std::string& rel, const SourceFile& f, const std::string& text);
  template <typename Parse>
  void CheckLines(const SourceFile& f, const std::string& text, int firstLine, Parse parse, const char* what,
                  const ConfigFile* file = nullptr);
  void CheckKeys(const SourceFile& f, const std::string& text, int firstLine, ConfigFile file);
  void CheckMusic(const SourceFile& f, const std::string& text);
  bool FileBytes(const std::string& rel, const SourceFile& f, std::vector<uint8_t>* out);
  void BuildArchives(GameFiles* out);
  void Warn(const std::string& file, int line, const std::string& message) {
    errors_->push_back({file, line, message, true});
  }
  void CheckSpacedValues(const SourceFile& f, const std::string& text);
  void CheckPicture(const std::string& rel, const SourceFile& f, const std::vector<uint8_t>& bytes);
  void CheckDataNames(const GameFiles& out);
  void CheckGameIni();
  void CheckMask(const GameFiles& out, const FileUse& use);
  bool MaskBytes(const GameFiles& out, const std::string& file, std::vector<uint8_t>* bytes);
  bool Has(const std::string& folder, const std::string& name) const;

  std::vector<FileUse> fileUses_;
  std::string scenarioShown_;
  std::set<std::string> musicSections_;             // upper-case BGM.ini section names
  std::vector<std::pair<SourceFile, SoundDef>> musicDefs_;
  std::vector<std::pair<SourceFile, std::string>> defSources_;  // a ".def" and its src
  std::set<std::string> haveLoose_;                 // upper-case relative paths of the game folder
  std::set<std::string> haveEntries_;               // upper-case archive entry names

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

bool Builder::Read(const SourceFile& f, std::vector<uint8_t>* out) {
  if (ReadAll(f.path, out)) return true;
  Error(f.shown, 0, "cannot read the file");
  return false;
}

bool Builder::ConvertText(const SourceFile& f, const std::vector<uint8_t>& bytes, std::string* out) {
  const std::vector<std::string> lines = SplitLines(std::string(bytes.begin(), bytes.end()));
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
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') continue;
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
    CheckLines(f, section, static_cast<int>(i + 2),
               [](const char* t) {
                 SoundDef def;
                 return ParseSoundDef(t, &def) != 0;
               },
               "a music definition", &kMusicFile);
    musicSections_.insert(Upper(name));
    SoundDef def;
    if (ParseSoundDef(section.c_str(), &def)) musicDefs_.emplace_back(SourceFile{f.shown + ": [" + name + "]", f.path}, def);
  }
}

void Builder::CheckText(const std::string& rel, const SourceFile& f, const std::string& text) {
  const std::string upper = Upper(rel);
  if (upper == "GAME.INI") {
    CheckLines(f, text, 1,
               [](const char* t) {
                 static GameIniData data;
                 return ParseGameIni(t, &data) != 0;
               },
               "GAME.ini", &kGameIniFile);
  } else if (upper == "ARCHIVE.INI") {
    CheckLines(f, text, 1,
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
    CheckLines(f, text, 1,
               [](const char* t) {
                 static GraphicDef def;
                 return ParseGraphicDef(t, &def) != 0;
               },
               "a graphic definition", &kGraphicDefFile);
    static GraphicDef def;
    if (ParseGraphicDef(text.c_str(), &def) && def.src[0]) defSources_.emplace_back(f, def.src);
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
           "the value '" + value + "' has a space and is read as '" + value.substr(0, gap) + "': quote it (\"" +
               value + "\") to keep it whole");
    }
  }
}

// The engine reads EPA, BMP and TGA pictures, TGA stored bottom-up only (it
// does not read the origin bit).
void Builder::CheckPicture(const std::string& rel, const SourceFile& f, const std::vector<uint8_t>& bytes) {
  const std::string ext = Extension(rel);
  const char* kind = nullptr;
  if (ext == ".PNG" || (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')) {
    kind = "a PNG picture";
  } else if (ext == ".JPG" || ext == ".JPEG" || (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)) {
    kind = "a JPEG picture";
  } else if (ext == ".GIF" || ext == ".WEBP") {
    kind = "a picture in a format";
  }
  if (kind) {
    Error(f.shown, 0, std::string(kind) + " the engine cannot read: save it as BMP, as TGA (bottom-up) or as EPA");
    return;
  }
  if (ext == ".TGA" && bytes.size() >= 18 && (bytes[17] & 0x20) != 0) {
    Error(f.shown, 0, "a top-down TGA (origin bit set), which the engine shows upside down: save it bottom-up");
  }
}

bool Builder::FileBytes(const std::string& rel, const SourceFile& f, std::vector<uint8_t>* out) {
  if (!Read(f, out)) return false;
  const std::string ext = Extension(rel);
  if (Upper(rel).rfind("GRAPH/", 0) == 0 || Upper(rel).find('/') == std::string::npos) CheckPicture(rel, f, *out);
  if (ext != ".INI" && ext != ".DEF") return true;
  CheckSpacedValues(f, std::string(out->begin(), out->end()));
  std::string text;
  if (!ConvertText(f, *out, &text)) return false;
  CheckText(rel, f, text);
  out->assign(text.begin(), text.end());
  return true;
}

void Builder::BuildArchives(GameFiles* out) {
  std::set<std::string> listed;
  for (const std::string& name : archiveList_) listed.insert(Upper(name));
  for (auto& [name, archive] : archives_) {
    if (!listed.count(Upper(name))) Error(archive.shown, 0, "archive.ini does not list " + name);
    const size_t field = ArchiveNameField(archive.version);
    std::vector<ArchiveFile> files;
    std::set<std::string> seen;
    for (const auto& [bare, f] : archive.entries) {
      ArchiveFile entry;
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
      if (FileBytes(bare, f, &entry.bytes)) files.push_back(std::move(entry));
    }
    (*out)[name] = BuildArchiveBytes(files, archive.version);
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

void Builder::Build(GameFiles* out) {
  auto scenario = loose_.find(kScenarioSource);
  if (scenario == loose_.end()) {
    Error(kScenarioSource, 0, "the source folder has no scenario.txt");
  } else {
    std::vector<uint8_t> bytes;
    ScenarioFiles files;
    scenarioShown_ = scenario->second.shown;
    if (Read(scenario->second, &bytes) &&
        AssembleScenarioSource(scenario->second.shown, std::string(bytes.begin(), bytes.end()), &files, errors_,
                               &fileUses_)) {
      (*out)["scenario.dat"] = files.scenario;
      (*out)["filename.dat"] = files.filenames;
      (*out)["textdata.bin"] = files.textdata;
    }
  }
  for (const auto& [rel, f] : loose_) {
    if (rel == kScenarioSource) continue;
    if (out->count(rel)) {
      Error(f.shown, 0, "the tool writes " + rel + " itself");
      continue;
    }
    std::vector<uint8_t> bytes;
    if (FileBytes(rel, f, &bytes)) (*out)[rel] = std::move(bytes);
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
      if (Upper(bare) == "GAME.INI") return;
    }
  }
  Error("GAME.ini", 0, "the source folder has no GAME.ini, without which the engine shows its missing-files box at "
                       "every start: write one with at least title = \"...\"");
}

bool Builder::Has(const std::string& folder, const std::string& name) const {
  const std::string upper = Upper(name);
  if (haveLoose_.count(Upper(folder) + upper)) return true;
  const size_t slash = upper.find_last_of("/\\");
  return haveEntries_.count(slash == std::string::npos ? upper : upper.substr(slash + 1)) != 0;
}

// The bytes of a file of the game folder, loose or an archive entry.
bool Builder::MaskBytes(const GameFiles& out, const std::string& file, std::vector<uint8_t>* bytes) {
  for (const auto& [rel, data] : out) {
    if (Upper(rel) == Upper(file)) {
      *bytes = data;
      return true;
    }
  }
  const std::string bare = Upper(file.substr(file.find_last_of('/') + 1));
  for (const auto& [name, archive] : archives_) {
    for (const auto& [entry, f] : archive.entries) {
      if (Upper(entry) == bare) return Read(f, bytes);
    }
  }
  return false;
}

// A button group's mask is read as the engine reads it: the name as given
// when it has an extension, else with .epa, .tga or .bmp; it must decode as an
// 8-bit mask of the screen's size, or the group can never be answered.
void Builder::CheckMask(const GameFiles& out, const FileUse& use) {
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
    Error(scenarioShown_, use.line, "<" + n + "> is a button group's mask, but no graph/" + n + ".epa, .tga or .bmp holds it");
    return;
  }
  int w = 0, h = 0;
  uint8_t* mask = DecodeMaskImage(bytes.data(), bytes.size(), &w, &h, nullptr);
  FreeImagePixels(mask);
  if (!mask) {
    Error(scenarioShown_, use.line, "<" + n + "> is a button group's mask, but " + file +
                                        " is not an 8-bit EPA, BMP or TGA, which a mask must be");
  } else if (w != 1280 || h != 720) {
    Error(scenarioShown_, use.line, "<" + n + "> is a button group's mask, but " + file + " is " + std::to_string(w) +
                                        " x " + std::to_string(h) + " pixels; a mask covers the 1280 x 720 screen");
  }
}

// Where the engine looks for a name each kind of command reads, with the
// extensions it tries.
void Builder::CheckDataNames(const GameFiles& out) {
  for (const auto& [rel, bytes] : out) haveLoose_.insert(Upper(rel));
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
    if (found || !reported.insert(n + "/" + std::to_string(static_cast<int>(kind))).second) continue;
    Error(scenarioShown_, use.line, "<" + n + "> names no file the engine would find: it looks for " + looked +
                                        " (in the folder or an archive)");
  }
  for (const auto& [f, src] : defSources_) {
    if (!Has("graph/", src)) Error(f.shown, 0, "src " + src + " is not in graph/ (nor in an archive)");
  }
  for (const auto& [f, def] : musicDefs_) {
    for (const char* name : {def.src, def.ogg_intro_src, def.ogg_loop_src, def.ogg_outro_src}) {
      if (name[0] && !Has("bgm/", name)) Error(f.shown, 0, std::string(name) + " is not in bgm/ (nor in an archive)");
    }
    if (!def.is_ogg && Extension(def.src) == ".OGG") {
      Error(f.shown, 0, std::string("src ") + def.src + " is an Ogg file: write is_ogg = 1 and ogg_loop_src = " +
                            def.src + " (with ogg_intro_src and ogg_outro_src when it has them)");
    }
    if (def.is_ogg && !def.ogg_loop_src[0] && !def.ogg_intro_src[0]) {
      Error(f.shown, 0, "is_ogg = 1 but no ogg_loop_src (nor ogg_intro_src) names the Ogg file");
    }
  }
}

}  // namespace

bool BuildGameFiles(const std::string& sourceFolder, const std::vector<std::string>& extraFolders, GameFiles* out,
                    SourceErrors* errors) {
  SourceErrors found;
  Builder b(&found);
  b.Collect(sourceFolder);
  for (const std::string& extra : extraFolders) b.Collect(extra);
  GameFiles files;
  auto failed = [&found] {
    return std::any_of(found.begin(), found.end(), [](const SourceError& e) { return !e.warning; });
  };
  if (!failed()) b.Build(&files);
  errors->insert(errors->end(), found.begin(), found.end());
  if (failed()) return false;
  *out = std::move(files);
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
