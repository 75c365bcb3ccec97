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
#include "gamedata/archive_builder.h"
#include "gamedata/game_text.h"
#include "gamedata/scenario_source.h"

namespace fs = std::filesystem;

namespace gamedata {

namespace {

constexpr char kScenarioSource[] = "scenario.txt";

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
  void CheckLines(const SourceFile& f, const std::string& text, int firstLine, Parse parse, const char* what);
  void CheckMusic(const SourceFile& f, const std::string& text);
  bool FileBytes(const std::string& rel, const SourceFile& f, std::vector<uint8_t>* out);
  void BuildArchives(GameFiles* out);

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
void Builder::CheckLines(const SourceFile& f, const std::string& text, int firstLine, Parse parse, const char* what) {
  if (parse(text.c_str())) return;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!parse(lines[i].c_str())) {
      Error(f.shown, firstLine + static_cast<int>(i), std::string("not a line of ") + what + ": " + lines[i]);
      return;
    }
  }
  Error(f.shown, firstLine, std::string("does not read as ") + what);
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
               "a music definition");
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
               "GAME.ini");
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
               "a graphic definition");
  }
}

bool Builder::FileBytes(const std::string& rel, const SourceFile& f, std::vector<uint8_t>* out) {
  if (!Read(f, out)) return false;
  const std::string ext = Extension(rel);
  if (ext != ".INI" && ext != ".DEF") return true;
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
    if (Read(scenario->second, &bytes) &&
        AssembleScenarioSource(scenario->second.shown, std::string(bytes.begin(), bytes.end()), &files, errors_)) {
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
}

}  // namespace

bool BuildGameFiles(const std::string& sourceFolder, const std::vector<std::string>& extraFolders, GameFiles* out,
                    SourceErrors* errors) {
  SourceErrors found;
  Builder b(&found);
  b.Collect(sourceFolder);
  for (const std::string& extra : extraFolders) b.Collect(extra);
  GameFiles files;
  if (found.empty()) b.Build(&files);
  errors->insert(errors->end(), found.begin(), found.end());
  if (!found.empty()) return false;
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
