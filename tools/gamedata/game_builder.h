// Turns a game's source folder into the files of a game folder.
//
// The source folder holds "scenario.txt" (the scenario source), any text
// configuration ("GAME.ini", "BGM.ini", "archive.ini", ".def" files...) in
// UTF-8, the loose data folders ("graph", "se", "voice", "bgm") and, for each
// archive that "archive.ini" lists, a folder "archive/NAME" (32-byte names)
// or "archive16/NAME" (16-byte names) whose files become its entries. Texts
// (".ini", ".def") are stored as GB2312 and checked with the engine's own
// readers; every other file is copied as it is. Extra folders (media made at
// build time) add files in the same layout.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamedata/source_error.h"

namespace gamedata {

// Files of a game folder by relative path ("/" between folders).
using GameFiles = std::map<std::string, std::vector<uint8_t>>;

// A piece of a file of the game folder: bytes the build made, or the first
// size bytes of a source file, copied as they are when the folder is written.
struct FilePart {
  std::vector<uint8_t> bytes;
  std::string source;  // the file copied, when not empty
  uint64_t size = 0;
};

// Files of a game folder by relative path, each the concatenation of its
// parts: a game whatever its size is planned in a few bytes a file.
using GamePlan = std::map<std::string, std::vector<FilePart>>;

// Checks the sources, reading each file alone and only as far as the check
// needs; false, with every error found, when any is bad.
bool PlanGameFolder(const std::string& sourceFolder, const std::vector<std::string>& extraFolders, GamePlan* out,
                    SourceErrors* errors);

// Writes the planned files below folder (created when missing), copying each
// source through a small buffer; false with the reason.
bool WriteGamePlan(const GamePlan& plan, const std::string& folder, std::string* error);

// PlanGameFolder with every file's bytes read into memory.
bool BuildGameFiles(const std::string& sourceFolder, const std::vector<std::string>& extraFolders, GameFiles* out,
                    SourceErrors* errors);

// Writes the files below folder (created when missing); false with the reason.
bool WriteGameFolder(const GameFiles& files, const std::string& folder, std::string* error);

}  // namespace gamedata
