// The reveal of printed glyphs, frame by frame, at each speed and mode.
#include "text/text_reveal.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/text_fixture.h"
#include "system_data/settings.h"

namespace {

using texttest::Alpha;
using texttest::StandardDesc;

// In mode 0 the delay is 100 - speed, without a lower bound: speed 50 gives 50 and speed 120 gives
// -20. Speed 0 is an exception and gives all zeros, as speed 100 does. Modes 1 to 3 have delays
// that do not follow this formula.
TEST(RevealTiming, FollowsTheDisplayModeAndSpeed) {
  struct Case {
    int32_t mode, speed;
    bool known;
    RevealTiming t;
  };
  const Case cases[] = {
      {0, 0, true, {0, 0, 0}},   {0, 50, true, {50, 20, 5}},   {0, 95, true, {5, 10, 2}}, {0, 100, true, {0, 0, 0}},
      {0, 1, true, {99, 20, 5}}, {0, 120, true, {-20, 20, 5}}, {1, 50, true, {3, 2, 2}},  {2, 0, true, {3, 6, 1}},
      {3, 100, true, {1, 6, 1}}, {4, 50, false, {}},           {15, 50, false, {}},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a field that was never written is noticed.
    RevealTiming t{-1, -1, -1};
    EXPECT_EQ(RevealTimingFor(c.mode, c.speed, &t), c.known) << c.mode << "/" << c.speed;
    if (!c.known) continue;
    EXPECT_EQ(t.delay, c.t.delay) << c.mode << "/" << c.speed;
    EXPECT_EQ(t.step, c.t.step) << c.mode << "/" << c.speed;
    EXPECT_EQ(t.fade, c.t.fade) << c.mode << "/" << c.speed;
  }
}

class Reveal : public texttest::TextSystem {
 protected:
  // The clear takes over the timing of the current mode and speed, so a test must set both before
  // it calls this.
  CTextWindow* Printed(const char* text, uint32_t flags = 0) {
    TextWindowDesc d = StandardDesc();
    d.flags = flags;
    CTextWindow* w = Make(d);
    ClearTextWindow(w);
    EXPECT_GT(PrintTextWindowString(w, text, 1), 0);
    return w;
  }
  // Empty slots are skipped, so an index into the result counts glyphs and not cells.
  static std::vector<uint32_t> Alphas(const CTextWindow* w) {
    std::vector<uint32_t> out;
    for (TextSprite* g : w->glyphs) {
      if (g) out.push_back(Alpha(g));
    }
    return out;
  }
};

TEST_F(Reveal, SpeedFiftyFadesEachGlyphOverFiveFrames) {
  g_TextSpeed = 50;  // delay 50, step 20, fade 5
  CTextWindow* w = Printed("ABC");
  // Printed but not started: shown at once.
  EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{255, 255, 255}));
  StartTextReveal(w);
  EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(IsAnyTextRevealRunning(), 1);
  // The starts are 0, 50 and 100, and frame n stands at time 20 * (n - 1). A glyph starts on the
  // first frame that reaches its time, still at 0, and then gains 255 / 5 = 51 a frame. "B" starts
  // in frame 4, at time 60, shows 51 in frame 5 and is full in frame 9.
  const std::vector<std::vector<uint32_t>> frames = {
      {0, 0, 0},      {51, 0, 0},      {102, 0, 0},     {153, 0, 0},     {204, 51, 0},    {255, 102, 0},
      {255, 153, 51}, {255, 204, 102}, {255, 255, 153}, {255, 255, 204}, {255, 255, 255},
  };
  for (size_t f = 0; f < frames.size(); ++f) {
    UpdateTextReveals();
    EXPECT_EQ(Alphas(w), frames[f]) << "frame " << f + 1;
  }
  EXPECT_EQ(IsAnyTextRevealRunning(), 0);
}

TEST_F(Reveal, DisplayModesRevealAtTheirPace) {
  struct Case {
    int32_t mode;
    int32_t speed;
    int frames;  // until the last of three glyphs is in
  };
  // Mode 1: starts 0, 3, 6 with step 2 (frames 1, 3 and 4 start them), fade 2.
  const Case cases[] = {{0, 50, 11}, {1, 0, 6}, {2, 0, 3}, {3, 0, 3}, {0, 100, 2}};
  for (const Case& c : cases) {
    SetTextDisplayMode(c.mode);
    g_TextSpeed = c.speed;
    CTextWindow* w = Printed("ABC");
    StartTextReveal(w);
    int frames = 0;
    // The bound makes a reveal that never ends fail the test instead of hanging it.
    while (IsAnyTextRevealRunning() && frames < 100) {
      UpdateTextReveals();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << "mode " << c.mode << " speed " << c.speed;
    EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{255, 255, 255})) << "mode " << c.mode;
    DestroyAllTextWindows();
  }
}

TEST_F(Reveal, ModesAboveThreeKeepTheTimingOfTheLastClear) {
  SetTextDisplayMode(1);
  CTextWindow* w = Printed("A");
  EXPECT_EQ(w->reveal->delay, 3);
  // A mode above 3 has no timing of its own, so the clear leaves the 3, 2, 2 of mode 1 in place.
  SetTextDisplayMode(7);
  ClearTextWindow(w);
  EXPECT_EQ(w->reveal->delay, 3);
  EXPECT_EQ(w->reveal->step, 2);
  EXPECT_EQ(w->reveal->fade, 2);
}

TEST_F(Reveal, FinishingShowsEveryGlyphAtTheWindowAlpha) {
  g_TextSpeed = 50;
  CTextWindow* w = Printed("ABC");
  SetTextWindowAlpha(w, 128);
  StartTextReveal(w);
  UpdateTextReveals();
  UpdateTextReveals();
  FinishAllTextReveals();
  // After two frames no glyph is fully in. Finishing takes them all to the window's 128, not to
  // 255.
  EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{128, 128, 128}));
  EXPECT_EQ(IsAnyTextRevealRunning(), 0);
}

TEST_F(Reveal, HiddenWindowsDoNotAdvance) {
  g_TextSpeed = 50;
  CTextWindow* w = Printed("A");
  StartTextReveal(w);
  SetTextWindowVisible(w, 0);
  for (int i = 0; i < 20; ++i) UpdateTextReveals();
  // A hidden window's reveal still counts as running while its time stands still, so code waiting
  // for the end of all reveals would go on waiting.
  EXPECT_EQ(IsAnyTextRevealRunning(), 1);
  EXPECT_EQ(w->reveal->time, 0);
}

TEST_F(Reveal, LoopingWindowsHoldThenReplay) {
  g_TextSpeed = 90;  // delay 10, step 20, fade 5
  CTextWindow* w = Printed("AB", kTextWindowLoopReveal);
  ASSERT_EQ(IsAnyTextRevealRunning(), 1);  // a final print starts it
  int frames = 0;
  while (w->reveal->running && frames < 100) {
    UpdateTextReveals();
    ++frames;
  }
  EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{255, 255}));
  for (int i = 0; i < kRevealReplayFrames; ++i) {
    UpdateTextReveals();
    EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{255, 255})) << "held frame " << i;
  }
  // The first update after the hold only rewinds: alphas and time are back at 0 and the reveal is
  // running, but nothing has advanced yet.
  UpdateTextReveals();
  EXPECT_EQ(Alphas(w), (std::vector<uint32_t>{0, 0}));
  // Clear at every corner: the replay starts from text that is not drawn at all.
  for (TextSprite* g : w->glyphs) {
    if (!g) continue;
    EXPECT_EQ(g->cornerAlphas, 0u);
  }
  EXPECT_EQ(w->reveal->time, 0);
  EXPECT_TRUE(w->reveal->running);
}

TEST_F(Reveal, RemovingAGlyphKeepsTheLaterStartTimes) {
  g_TextSpeed = 50;
  CTextWindow* w = Printed("ABC");
  TextSprite* a = w->glyphs[0];
  TextSprite* c = w->glyphs[2];
  ASSERT_TRUE(w->reveal->RemoveGlyph(w->glyphs[1]));
  EXPECT_EQ(w->reveal->glyphCount, 2);
  EXPECT_EQ(w->reveal->glyphs[0].glyph, a);
  EXPECT_EQ(w->reveal->glyphs[1].glyph, c);
  // "C" was due at 100. Without "B" it moves up by one delay to 50, and the next glyph would start
  // at 100 instead of 150, so no gap is left in the reveal.
  EXPECT_EQ(w->reveal->glyphs[1].start, 50);
  EXPECT_EQ(w->reveal->nextStart, 100);
  EXPECT_FALSE(w->reveal->RemoveGlyph(nullptr));
}

// Ruby over a base fades in with it: its first letter when the base's first
// glyph starts, each later one a delay after the one before; finishing shows
// it at the window's alpha.
TEST_F(Reveal, RubyFadesInFromItsBasesStart) {
  g_TextSpeed = 50;  // delay 50, step 20, fade 5
  TextWindowDesc d = StandardDesc();
  d.rubyOn = 1;
  d.rubySize = 12;
  d.rubyOffset = 14;
  CTextWindow* w = Make(d);
  ClearTextWindow(w);
  ASSERT_GT(PrintTextWindowString(w, "A\\{\xB0\xA1\xB0\xA1|abc}", 1), 0);
  auto rubyAlphas = [&] {
    std::vector<uint32_t> out;
    for (TextSprite* g : w->ruby) {
      if (g) out.push_back(Alpha(g));
    }
    return out;
  };
  ASSERT_EQ(rubyAlphas().size(), 3u);
  StartTextReveal(w);
  EXPECT_EQ(rubyAlphas(), (std::vector<uint32_t>{0, 0, 0}));
  // Starts 50, 100 and 150: the glyphs' own, after "A" at 0.
  const std::vector<std::vector<uint32_t>> frames = {
      {0, 0, 0},     {0, 0, 0},     {0, 0, 0},      {0, 0, 0},       {51, 0, 0},      {102, 0, 0},     {153, 51, 0},
      {204, 102, 0}, {255, 153, 0}, {255, 204, 51}, {255, 255, 102}, {255, 255, 153}, {255, 255, 204}, {255, 255, 255},
  };
  for (size_t f = 0; f < frames.size(); ++f) {
    UpdateTextReveals();
    EXPECT_EQ(rubyAlphas(), frames[f]) << "frame " << f + 1;
    // Index 1 is the first hanzi of the base, because "A" is glyph 0.
    EXPECT_EQ(Alphas(w)[1], frames[f][0]) << "the base's first glyph, frame " << f + 1;
  }
  // The base's second glyph, due at 100, is full in frame 11. The reveal has to run three more
  // frames for the third ruby letter alone.
  EXPECT_EQ(IsAnyTextRevealRunning(), 0);
  SetTextWindowAlpha(w, 128);
  ClearTextWindow(w);
  // Here the base is one hanzi with two letters above it, so finishing must also reach a letter
  // that has no base glyph of its own.
  ASSERT_GT(PrintTextWindowString(w, "\\{\xB0\xA1|ab}", 1), 0);
  StartTextReveal(w);
  UpdateTextReveals();
  FinishAllTextReveals();
  EXPECT_EQ(rubyAlphas(), (std::vector<uint32_t>{128, 128}));
}

}  // namespace
