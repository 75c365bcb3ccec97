// The game's start-up configuration "GAME.ini": window title and the
// transition plug-in modules.
#pragma once

constexpr int kGameIniModules = 32;

struct GameIniData {
  char caption[128];                  // gametitle / title: the last line wins
  char icon[64];                      // kept; nothing reads it
  char modules[kGameIniModules][64];  // module = N, name
};

// The parsed "GAME.ini" of this run.
extern GameIniData g_GameIni;

// Fills data from a zero-terminated "GAME.ini" text. 1, or 0 on a malformed line.
int ParseGameIni(const char* text, GameIniData* data);

// Reads "GAME.ini" (loose, else from "archive.chs") into data. 1 on success;
// 0 when data is null, the file is missing or the text does not parse.
int LoadGameIni(GameIniData* data);
// Counterpart of LoadGameIni; the record keeps its own copies, so nothing to free.
int ReleaseGameIni(GameIniData* data);
// g_GameIni empty, as before LoadGameIni.
void ResetGameIni();
