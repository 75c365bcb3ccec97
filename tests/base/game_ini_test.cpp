#include <gtest/gtest.h>

#include <string>

#include "base/game_ini.h"
#include "base/sound_def.h"

TEST(GameIniParse, Lines) {
  GameIniData d;
  ASSERT_EQ(ParseGameIni("gametitle = First\r\ntitle = \"Second Title\"\r\nicon = app.ico\r\n"
                         "module = 2, fx.dll\r\nmodule = 3\r\nmodule = 40, far.dll\r\nmodule = -3, neg.dll\r\n"
                         "module = 31, last.dll\r\nsrc = ignored\r\n",
                         &d),
            1);
  EXPECT_STREQ(d.caption, "Second Title");  // the later line wins
  EXPECT_STREQ(d.icon, "app.ico");
  EXPECT_STREQ(d.modules[2], "fx.dll");
  EXPECT_STREQ(d.modules[3], "");  // no "," : nothing stored
  EXPECT_STREQ(d.modules[31], "last.dll");
  for (int i = 0; i < kGameIniModules; ++i) {
    if (i != 2 && i != 31) {
      EXPECT_STREQ(d.modules[i], "") << i;
    }
  }

  struct Case {
    const char* text;
    int ok;
  } cases[] = {
      {"title =", 0},
      {"title", 0},
      {"title = \"open", 0},
      {"module = 1, \"open", 0},
      {"module = x, a.dll", 0},
      {"Title = x", 1},
      {"; comment = x", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGameIni(c.text, &d), c.ok) << c.text;

  ASSERT_EQ(ParseGameIni(("title = " + std::string(200, 'T')).c_str(), &d), 1);
  EXPECT_EQ(std::string(d.caption), std::string(127, 'T'));
  ASSERT_EQ(ParseGameIni(("module = 0, " + std::string(100, 'm')).c_str(), &d), 1);
  EXPECT_EQ(std::string(d.modules[0]), std::string(63, 'm'));
}

TEST(SoundDefParse, Section) {
  SoundDef s;
  ASSERT_EQ(ParseSoundDef("\r\nsrc = bgm01.wav ; comment\r\n; whole line comment\r\nlcount = 2\r\nstart = 0x10\r\n"
                          "loop = 44\r\nend = 88\r\nis_ogg = 5\r\nogg_intro_src = i.ogg\r\nogg_loop_src = l.ogg\r\n"
                          "ogg_outro_src = o.ogg\r\n",
                          &s),
            1);
  EXPECT_STREQ(s.src, "bgm01.wav");
  EXPECT_EQ(s.lcount, 2);
  EXPECT_EQ(s.start, 16);
  EXPECT_EQ(s.loop, 44);
  EXPECT_EQ(s.end, 88);
  EXPECT_EQ(s.is_ogg, 1);
  EXPECT_STREQ(s.ogg_intro_src, "i.ogg");
  EXPECT_STREQ(s.ogg_loop_src, "l.ogg");
  EXPECT_STREQ(s.ogg_outro_src, "o.ogg");
  EXPECT_EQ(ParseSoundDef("loop = x", &s), 0);
  EXPECT_EQ(ParseSoundDef("src =", &s), 0);
  ASSERT_EQ(ParseSoundDef("is_ogg = 0", &s), 1);
  EXPECT_EQ(s.is_ogg, 0);
}
