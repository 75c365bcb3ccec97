/*
 * Sets up the base data state around a temporary game folder for each test and reads files back
 * through the engine's own calls. SetUp releases old state before it fills g_BaseDir, then creates
 * the lock and the index.
 */
#include "support/game_data_fixture.h"

#include <cstring>

#include "base/archives.h"
#include "base/base_paths.h"
#include "base/base_state.h"
#include "base/game_files.h"
#include "graphics/graphics_hooks.h"

namespace testing_support {

void GameDataTest::SetUp() {
  // The object table frees its objects' animations and stops their motions
  // through the entries the engine's start fills.
  RegisterGraphicsHooks();
  ReleaseBaseData();
  std::string base = game_.Path() + "/";
  // Strictly less, so that a byte remains for the terminating zero; a failure here leaves SetUp at
  // once.
  ASSERT_LT(base.size(), sizeof g_BaseDir);
  std::memcpy(g_BaseDir, base.data(), base.size());
  InitFileLock();
  CreateFileIndex();
}

void GameDataTest::TearDown() { ReleaseBaseData(); }

std::string GameDataTest::Base(const std::string& relative) const { return std::string(g_BaseDir) + relative; }

std::string GameDataTest::ReadGame(const std::string& relative, const char* archive) const {
  GameFile* f = OpenGameFile(Base(relative).c_str(), archive);
  if (!f) return "<null>";
  std::string out(GetGameFileSize(f), '\0');
  int ok = ReadGameFile(f, out.data());
  CloseGameFile(f);
  return ok ? out : "<short>";
}

}  // namespace testing_support
