// Where saves go: the folder that "Install.ini" names ("save=folder"), else
// "save\" in the game folder; when that folder cannot be created or written,
// a per-user data folder instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sets g_SaveFolder (with a trailing separator) from "Install.ini" and
// g_BaseDir. Always 1.
int ResolveSaveFolder();

// The folder text of an "Install.ini": the bytes after "save=", trimmed of
// trailing line breaks, spaces and zero bytes. Empty when the file names no
// folder we may use: other first bytes, an empty or over-long text, a Windows
// absolute path, any absolute path, or a ".." step out of the game folder.
std::string InstallIniSaveFolder(const uint8_t* data, size_t n);

// The save folder for a folder text relative to base (the default "save"
// folder for an empty text), with a trailing separator; empty when it does
// not fit a path field.
std::string SaveFolderPath(const char* base, const std::string& folder);

// The per-user fallback: $XDG_DATA_HOME/kesto/<game folder name>/save/
// (~/.local/share when unset); empty when no home is known.
std::string FallbackSaveFolder(const char* base);
