/*
 * Groups the resets of the base files into two levels, one for a new play and one for the start-up
 * data.
 */
#include "base/base_state.h"

#include "base/archives.h"
#include "base/base_paths.h"
#include "base/data_file_digests.h"
#include "base/data_warnings.h"
#include "base/external_programs.h"
#include "base/font_data_files.h"
#include "base/frame_clock.h"
#include "base/game_files.h"
#include "base/game_ini.h"
#include "base/glyph_fonts.h"

void ResetBaseState() {
  ResetFrameClock();
  ClearLaunchOnExit();
  ResetDataWarnings();
}

void ReleaseBaseData() {
  FreeFontDataFiles();
  ResetGlyphFonts();
  ShutdownArchives();
  DestroyFileIndex();
  DeleteFileLock();
  ResetGameIni();
  // This restores the built-in digests; it does not empty the table.
  ResetDataFileDigests();
  ResetBasePaths();
}
