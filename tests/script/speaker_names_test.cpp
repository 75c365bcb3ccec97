// The speaker-name split and the player-name escape test.
#include "script/speaker_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpeakerNames, SplitAtNameMark) {
  // The marks are double-byte codes that the lead-byte test never yields,
  // so a name is taken whole.
  EXPECT_STREQ(SplitAtNameMark("Aki", 1), "Aki");
  EXPECT_STREQ(SplitAtNameMark("Aki\x81\x97Mask", 1), "Aki\x81\x97Mask");
  EXPECT_STREQ(SplitAtNameMark(nullptr, 1), "");
  const std::string longName(400, 'n');
  EXPECT_EQ(std::string(SplitAtNameMark(longName.c_str(), 2)).size(), 259u);
  // A double-byte character that would pass the end is left out whole.
  std::string wide(258, 'n');
  wide += "\xB0\xA1";
  EXPECT_EQ(std::string(SplitAtNameMark(wide.c_str(), 2)).size(), 258u);
  EXPECT_EQ(HasYEscape("Hi \\Y!"), 1);
  EXPECT_EQ(HasYEscape("Hi \\y"), 1);
  EXPECT_EQ(HasYEscape("Hi Y"), 0);
}

}  // namespace
