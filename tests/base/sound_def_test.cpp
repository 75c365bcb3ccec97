/*
 * Parses sound definitions from text and checks the stored fields, then the values that make the
 * parse fail.
 */
#include "base/sound_def.h"

#include <gtest/gtest.h>

TEST(SoundDefParse, Section) {
  SoundDef s;
  ASSERT_EQ(ParseSoundDef("\r\nsrc = bgm01.wav ; comment\r\n; whole line comment\r\nlcount = 2\r\nstart = 0x10\r\n"
                          "loop = 44\r\nend = 88\r\nis_ogg = 5\r\nogg_intro_src = i.ogg\r\nogg_loop_src = l.ogg\r\n"
                          "ogg_outro_src = o.ogg\r\n",
                          &s),
            1);
  EXPECT_STREQ(s.src, "bgm01.wav");
  EXPECT_EQ(s.lcount, 2);
  // The 0x prefix selects hexadecimal: 0x10 is 16.
  EXPECT_EQ(s.start, 16);
  EXPECT_EQ(s.loop, 44);
  EXPECT_EQ(s.end, 88);
  // The 5 in the text is stored as 1.
  EXPECT_EQ(s.is_ogg, 1);
  EXPECT_STREQ(s.ogg_intro_src, "i.ogg");
  EXPECT_STREQ(s.ogg_loop_src, "l.ogg");
  EXPECT_STREQ(s.ogg_outro_src, "o.ogg");
  // A value that is no number fails the parse, as does the empty name below.
  EXPECT_EQ(ParseSoundDef("loop = x", &s), 0);
  EXPECT_EQ(ParseSoundDef("src =", &s), 0);
  ASSERT_EQ(ParseSoundDef("is_ogg = 0", &s), 1);
  EXPECT_EQ(s.is_ogg, 0);
}
