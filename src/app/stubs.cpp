// Stand-ins until the start-up configuration readers exist.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/base_paths.h"
#include "app/data_file_digests.h"
#include "app/game_ini.h"
#include "app/save_folder.h"

int VerifyDataFileDigests() { return 1; }

int ResolveSaveFolder() {
  std::string folder = std::string(g_BaseDir) + "save/";
  if (folder.size() >= sizeof g_SaveFolder) return 0;
  std::memcpy(g_SaveFolder, folder.c_str(), folder.size() + 1);
  return 1;
}

// Reads a loose "GAME.ini" only, until the game-file layer exists.
int LoadGameIni(GameIniData* data) {
  if (data == nullptr) return 0;
  std::ifstream in(std::string(g_BaseDir) + "GAME.ini", std::ios::binary);
  if (!in) return 0;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseGameIni(text.c_str(), data);
}

int ReleaseGameIni(GameIniData* /*data*/) { return 1; }
