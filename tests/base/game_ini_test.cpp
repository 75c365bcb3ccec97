/*
 * Feeds small texts to ParseGameIni and checks the caption, icon and module table it fills, its
 * result for malformed lines, and the cutting of long values.
 */
#include "base/game_ini.h"

#include <gtest/gtest.h>

#include <string>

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
  // Module numbers 40 and -3 lie outside the table: they are dropped without failing the parse or
  // touching another slot.
  for (int i = 0; i < kGameIniModules; ++i) {
    if (i != 2 && i != 31) {
      EXPECT_STREQ(d.modules[i], "") << i;
    }
  }

  struct Case {
    const char* text;
    int ok;
  } cases[] = {
      {"title =", 0},           {"title", 0},     {"title = \"open", 0}, {"module = 1, \"open", 0},
      {"module = x, a.dll", 0}, {"Title = x", 1}, {"; comment = x", 1},
  };
  // Keywords are case-sensitive, so "Title" is skipped as unknown and the parse still succeeds.
  for (const Case& c : cases) EXPECT_EQ(ParseGameIni(c.text, &d), c.ok) << c.text;

  // The caption keeps 127 characters plus the terminator, and a module name 63.
  ASSERT_EQ(ParseGameIni(("title = " + std::string(200, 'T')).c_str(), &d), 1);
  EXPECT_EQ(std::string(d.caption), std::string(127, 'T'));
  ASSERT_EQ(ParseGameIni(("module = 0, " + std::string(100, 'm')).c_str(), &d), 1);
  EXPECT_EQ(std::string(d.modules[0]), std::string(63, 'm'));
}
