/*
 * Checks how a save folder name is read from install text, joined to a base folder, and replaced
 * by a folder under the user's data home. The first test hands raw bytes to the parser; the second
 * passes base paths directly. The fallback cases steer the result through XDG_DATA_HOME and HOME,
 * which belong to the whole process, so each expectation depends on the setenv calls before it.
 */
#include "base/save_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/base_paths.h"

namespace {
// Passes the length with the bytes, so the case with trailing zero bytes reaches the parser whole.
std::string FolderOf(const std::string& file) {
  return InstallIniSaveFolder(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}
}  // namespace

TEST(SaveFolder, InstallIniText) {
  struct Case {
    std::string file;
    std::string folder;  // empty: the default applies
  } cases[] = {
      {"save=Saves", "Saves"},
      {"save=Saves\r\n", "Saves"},
      {"save=my saves \r\n\r\n", "my saves"},
      {std::string("save=Saves\0\0", 12), "Saves"},
      {"save=data\\saves\\", "data\\saves\\"},
      {"Save=Saves", ""},      // the key is compared with case
      {"save=D:\\Saves", ""},  // Windows absolute paths count as absent
      {"save=\\\\server\\share", ""},
      {"save=\\Saves", ""},
      {"save=/var/saves", ""},
      {"save=..\\..\\elsewhere", ""},
      {"save=a/../../b", ""},
      {"save=..x\\ok", "..x\\ok"},
      {"save=" + std::string(300, 'a'), ""},  // too long for a path
      {"save=\r\n", ""},
      {"save", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.file), c.folder) << c.file;
}

TEST(SaveFolder, Paths) {
  EXPECT_EQ(SaveFolderPath("/games/g/", ""), "/games/g/save\\");
  EXPECT_EQ(SaveFolderPath("/games/g/", "Saves"), "/games/g/Saves\\");
  EXPECT_EQ(SaveFolderPath("/games/g/", "Saves/"), "/games/g/Saves/");
  // 250 base characters, 8 of the name and 1 separator make 259; one more base character gives an
  // empty path.
  EXPECT_EQ(SaveFolderPath(std::string(250, 'b').c_str(), "Saves123").size(), 259u);  // just fits
  EXPECT_EQ(SaveFolderPath(std::string(251, 'b').c_str(), "Saves123"), "");

  const char* home = std::getenv("HOME");
  // Copied, because later setenv calls may invalidate the pointer that getenv returned.
  const std::string savedHome = home ? home : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(FallbackSaveFolder("/games/My Game/"), "/data/home/kesto/My Game/save/");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(FallbackSaveFolder("/games/g"), "/home/p/.local/share/kesto/g/save/");
  // A relative XDG_DATA_HOME is passed over, and the path is built from HOME as if the variable
  // were unset.
  setenv("XDG_DATA_HOME", "relative/not/used", 1);
  EXPECT_EQ(FallbackSaveFolder("/games/g/"), "/home/p/.local/share/kesto/g/save/");
  // A folder without a name of its own saves as "game".
  for (const char* base : {"/", "/games/..", "/games/./", ""}) {
    EXPECT_EQ(FallbackSaveFolder(base), "/home/p/.local/share/kesto/game/save/") << base;
  }
  EXPECT_EQ(FallbackSaveFolder(("/games/" + std::string(300, 'g')).c_str()), "");
  // Without an absolute home there is no fallback.
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(FallbackSaveFolder("/games/g/"), "");
  unsetenv("HOME");
  EXPECT_EQ(FallbackSaveFolder("/games/g/"), "");
  unsetenv("XDG_DATA_HOME");
  if (home) setenv("HOME", savedHome.c_str(), 1);
}
