#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_game_folder.h"

using testing_support::TempGameFolder;

TEST(Folders, MakesNestedFoldersWithEitherSeparator) {
  TempGameFolder dir;
  EXPECT_TRUE(platform::MakeFolders(dir.Path() + "/a\\b/c\\"));
  EXPECT_TRUE(dir.Exists("a/b/c"));
  EXPECT_TRUE(platform::IsWritableFolder(dir.Path() + "\\a\\b\\c\\"));
  EXPECT_TRUE(platform::MakeFolders(dir.Path() + "/A/B"));  // found as "a/b"
  dir.WriteText("file", "x");
  EXPECT_FALSE(platform::MakeFolders(dir.Path() + "/file"));
  EXPECT_FALSE(platform::MakeFolders(dir.Path() + "/file/sub"));
  EXPECT_FALSE(platform::IsWritableFolder(dir.Path() + "/missing"));
}

TEST(Folders, ReadOnlyFolderIsNotWritable) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempGameFolder dir;
  dir.MakeFolder("ro");
  ASSERT_EQ(chmod(dir.PathOf("ro").c_str(), 0555), 0);
  EXPECT_FALSE(platform::IsWritableFolder(dir.PathOf("ro")));
  EXPECT_FALSE(platform::MakeFolders(dir.PathOf("ro/save")));
}
