// A test fixture whose game folder is g_BaseDir, with the file lock and the
// empty loose-file index of start-up; everything is torn down afterwards.
#pragma once

#include <gtest/gtest.h>

#include "support/archive_writer.h"
#include "support/temp_game_folder.h"

namespace testing_support {

class GameDataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // g_BaseDir followed by a relative data path.
  std::string Base(const std::string& relative) const;
  // The bytes of a data file through OpenGameFile, or "<null>".
  std::string ReadGame(const std::string& relative, const char* archive = nullptr) const;

  TempGameFolder game_;
};

}  // namespace testing_support
