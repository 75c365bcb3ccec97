/*
 * Checks that folder creation and the writability test accept either separator, and that both
 * report failure through their return value.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include "support/read_only_view.h"
#include "support/temp_game_folder.h"

using testing_support::TempGameFolder;

TEST(Folders, MakesNestedFoldersWithEitherSeparator) {
  TempGameFolder dir;
  EXPECT_TRUE(platform::MakeFolders(dir.Path() + "/a\\b/c\\"));
  EXPECT_TRUE(dir.Exists("a/b/c"));
  EXPECT_TRUE(platform::IsWritableFolder(dir.Path() + "\\a\\b\\c\\"));
  EXPECT_TRUE(platform::MakeFolders(dir.Path() + "/A/B"));  // found as "a/b"
  // A plain file blocks the path both as its last part and as a parent.
  dir.WriteText("file", "x");
  EXPECT_FALSE(platform::MakeFolders(dir.Path() + "/file"));
  EXPECT_FALSE(platform::MakeFolders(dir.Path() + "/file/sub"));
  EXPECT_FALSE(platform::IsWritableFolder(dir.Path() + "/missing"));
}

TEST(Folders, ReadOnlyFolderIsNotWritable) {
  TempGameFolder dir;
  dir.MakeFolder("ro");
  // True only if both calls refuse: && skips the creation attempt when the folder already counts
  // as writable.
  EXPECT_TRUE(testing_support::InReadOnlyView(dir.PathOf("ro"), [&] {
    return !platform::IsWritableFolder(dir.PathOf("ro")) && !platform::MakeFolders(dir.PathOf("ro/save"));
  }));
  EXPECT_FALSE(dir.Exists("ro/save"));
  // Writable again outside the view, so the refusals above came from the view, not from the folder
  // itself.
  EXPECT_TRUE(platform::IsWritableFolder(dir.PathOf("ro")));
}
