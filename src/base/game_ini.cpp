#include "base/game_ini.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/base_paths.h"
#include "base/definition_text.h"
#include "base/game_files.h"

GameIniData g_GameIni;

namespace {

// "module = N, name" puts name in entry N; a line without "," or with N outside
// the table is skipped.
bool ModuleLine(const char* line, GameIniData* data) {
  const char* v = FindLineValue(line);
  int32_t n;
  if (!v || !ParseIntValue(v, &n)) return false;
  const char* comma = FindCharInLine(line, ',');
  if (*comma != ',') return true;
  char name[sizeof data->modules[0]];
  const char* token = SkipBlanks(comma + 1);
  if (token >= FindLineEnd(comma)) token = nullptr;
  if (!ReadDefToken(name, sizeof name, token)) return false;
  if (n < 0 || n >= kGameIniModules) return true;
  std::memcpy(data->modules[n], name, sizeof name);
  return true;
}

bool GameIniLine(const char* line, int keyword, GameIniData* data) {
  switch (keyword) {
    case kKeyGametitle:
    case kKeyTitle: {
      const char* v = FindLineValue(line);
      return v && ReadDefToken(data->caption, sizeof data->caption, v);
    }
    case kKeyIcon: {
      const char* v = FindLineValue(line);
      return v && ReadDefToken(data->icon, sizeof data->icon, v);
    }
    case kKeyModule: return ModuleLine(line, data);
    default: return true;
  }
}

}  // namespace

int ParseGameIni(const char* text, GameIniData* data) {
  if (!data) return 0;
  std::memset(data, 0, sizeof *data);
  return ForEachDefLine(text, [data](const char* line, int keyword) { return GameIniLine(line, keyword, data); });
}

int LoadGameIni(GameIniData* data) {
  if (!data) return 0;
  std::string path = std::string(g_BaseDir) + "GAME.ini";
  GameFile* file = OpenGameFile(path.c_str(), "archive.chs");
  if (!file) return 0;
  size_t size = GetGameFileSize(file);
  // A text larger than any configuration is refused before it is read.
  if (size > kMaxTextFileSize) {
    CloseGameFile(file);
    return 0;
  }
  // Two zero bytes after the text end its last line and the text.
  std::unique_ptr<char[]> text(new (std::nothrow) char[size + 2]());
  int ok =
      text && ReadGameFileBytes(file, text.get(), 0, static_cast<uint32_t>(size)) && ParseGameIni(text.get(), data);
  CloseGameFile(file);
  return ok ? 1 : 0;
}

int ReleaseGameIni(GameIniData* /*data*/) { return 1; }

void ResetGameIni() { g_GameIni = GameIniData{}; }
