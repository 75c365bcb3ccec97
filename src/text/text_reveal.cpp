/*
 * Fades the glyph and ruby sprites of a text window in, one entry after another by start time.
 * AddGlyph and AddRuby use the current delay, so SetUp and LoadTiming come before them; Start then
 * hides the waiting entries. UpdateTextReveals steps the reveals of visible windows, and holds and
 * replays those of looping ones. Entries only point to their sprites, so a sprite must outlive its
 * entry.
 */
#include "text/text_reveal.h"

#include <algorithm>

#include "base/shared_routines.h"
#include "system_data/settings.h"
#include "text/text_windows.h"

bool RevealTimingFor(int32_t displayMode, int32_t textSpeed, RevealTiming* out) {
  switch (displayMode) {
    case 0: {
      if (textSpeed == 0) {
        *out = {0, 0, 0};
        return true;
      }
      // Speed 50 gives delay 50, m 10, step 20 and fade 5; speed 96 gives delay 4, step 8 and fade
      // 2.
      const int32_t delay = static_cast<int32_t>(100u - static_cast<uint32_t>(textSpeed));
      // Taken as unsigned, so a speed above 100 gives 10.
      const int32_t m = static_cast<int32_t>(std::min(static_cast<uint32_t>(delay), 10u));
      *out = {delay, 2 * m, m / 2};
      return true;
    }
    case 1: *out = {3, 2, 2}; return true;
    case 2: *out = {3, 6, 1}; return true;
    case 3: *out = {1, 6, 1}; return true;
    default: return false;
  }
}

bool FadeTextSpriteStep(TextSprite* glyph, int32_t n, int32_t fade, int32_t alpha) {
  // A fade of 0 completes at once at the window's alpha: a window faded to
  // 128 must not show glyphs at 255.
  uint32_t a = fade == 0 ? static_cast<uint32_t>(alpha) : static_cast<uint32_t>(MulDiv(n, alpha, fade));
  if (a > 255) a = 255;
  SetTextSpriteAlpha(glyph, a, a, a, a);
  return n >= fade;
}

void CTextReveal::InitTextReveal(CTextWindow* window) {
  *this = CTextReveal{};
  owner = window;
}

// A running reveal is finished before its arrays go, so the old sprites must still exist. A
// negative n counts as 0, and then added glyphs are dropped.
void CTextReveal::SetUp(int32_t n) {
  FreeTextRevealEntries();
  capacity = n > 0 ? n : 0;
  glyphs.assign(static_cast<size_t>(capacity), TextRevealEntry{});
  ruby.assign(static_cast<size_t>(capacity), TextRevealEntry{});
  glyphCount = rubyCount = 0;
  nextStart = time = 0;
  running = false;
}

void CTextReveal::Reset() {
  std::fill(glyphs.begin(), glyphs.end(), TextRevealEntry{});
  std::fill(ruby.begin(), ruby.end(), TextRevealEntry{});
  glyphCount = rubyCount = 0;
  nextStart = time = 0;
  running = false;
}

void CTextReveal::LoadTiming() {
  RevealTiming t;
  if (!RevealTimingFor(GetTextDisplayMode(), g_TextSpeed, &t)) return;
  delay = t.delay;
  step = t.step;
  fade = t.fade;
}

void CTextReveal::AddGlyph(TextSprite* glyph) {
  if (glyphCount >= static_cast<int32_t>(glyphs.size())) return;
  glyphs[glyphCount++] = {glyph, nextStart, 0};
  nextStart = static_cast<int32_t>(static_cast<uint32_t>(nextStart) + static_cast<uint32_t>(delay));
}

void CTextReveal::AddRuby(TextSprite* glyph, bool fixed, int32_t at) {
  if (rubyCount >= static_cast<int32_t>(ruby.size())) return;
  // An unfixed ruby glyph follows the ruby before it: after one at 100 with delay 50 it starts at
  // 150. The first starts at delay, not at 0.
  const int32_t previous = rubyCount > 0 ? ruby[rubyCount - 1].start : 0;
  ruby[rubyCount] = {glyph, fixed ? at : static_cast<int32_t>(static_cast<uint32_t>(previous) + delay), 0};
  ++rubyCount;
}

bool CTextReveal::RemoveGlyph(TextSprite* glyph) {
  int32_t i = 0;
  while (i < glyphCount && glyphs[i].glyph != glyph) ++i;
  if (i >= glyphCount) return false;
  // Later glyphs move down one entry; start times and states stay put.
  for (int32_t j = i; j + 1 < glyphCount; ++j) glyphs[j].glyph = glyphs[j + 1].glyph;
  glyphs[glyphCount - 1].glyph = nullptr;
  glyphs[glyphCount - 1].start = 0;
  // Keeps step with the starts that stayed put: with glyphs at 0, 50 and 100, a removal leaves 0
  // and 50, and nextStart falls from 150 to 100.
  nextStart = static_cast<int32_t>(static_cast<uint32_t>(nextStart) - static_cast<uint32_t>(delay));
  --glyphCount;
  return true;
}

// Finished entries are left alone, so text added to a window does not blank what is already shown.
// The clock is not reset: Finish set it to nextStart, so a glyph added after that begins on the
// first step.
void CTextReveal::Start() {
  for (int32_t i = 0; i < glyphCount; ++i) {
    if (glyphs[i].state == 0) SetTextSpriteAlpha(glyphs[i].glyph, 0, 0, 0, 0);
  }
  for (int32_t i = 0; i < rubyCount; ++i) {
    if (ruby[i].state == 0) SetTextSpriteAlpha(ruby[i].glyph, 0, 0, 0, 0);
  }
  running = true;
}

int32_t CTextReveal::OwnerAlpha() const { return owner ? owner->alpha : 255; }

void CTextReveal::Finish() {
  const uint32_t a = static_cast<uint32_t>(OwnerAlpha());
  for (int32_t i = 0; i < glyphCount; ++i) {
    SetTextSpriteAlpha(glyphs[i].glyph, a, a, a, a);
    glyphs[i].state = -1;
  }
  for (int32_t i = 0; i < rubyCount; ++i) {
    SetTextSpriteAlpha(ruby[i].glyph, a, a, a, a);
    ruby[i].state = -1;
  }
  time = nextStart;
  running = false;
}

// The text stays on show while Step counts the frames down; running is set because
// UpdateTextReveals steps only running reveals.
void CTextReveal::HoldForReplay() {
  replayCountdown = kRevealReplayFrames;
  running = true;
}

void CTextReveal::Restart() {
  for (int32_t i = 0; i < glyphCount; ++i) {
    glyphs[i].state = 0;
    SetTextSpriteAlpha(glyphs[i].glyph, 0, 0, 0, 0);
  }
  for (int32_t i = 0; i < rubyCount; ++i) {
    ruby[i].state = 0;
    SetTextSpriteAlpha(ruby[i].glyph, 0, 0, 0, 0);
  }
  time = 0;
  running = true;
}

bool CTextReveal::Step() {
  if (replayCountdown > 0) {
    if (--replayCountdown == 0) Restart();
    return false;
  }
  bool allEnded = true;
  const int32_t alpha = OwnerAlpha();
  auto advance = [&](TextRevealEntry& e) {
    if (e.state == -1) return;
    if (e.state == 0) {
      // The step that starts an entry draws nothing. With fade 5 and alpha 255 the next five set
      // 51, 102, 153, 204 and 255.
      if (e.start <= time) e.state = 1;
      allEnded = false;
      return;
    }
    if (FadeTextSpriteStep(e.glyph, e.state, fade, alpha)) {
      e.state = -1;
    } else {
      ++e.state;
      allEnded = false;
    }
  };
  for (int32_t i = 0; i < glyphCount; ++i) advance(glyphs[i]);
  for (int32_t i = 0; i < rubyCount; ++i) advance(ruby[i]);
  if (allEnded) {
    running = false;
    return true;
  }
  // With step 20 a glyph due at 50 begins on the fourth step, when time is 60.
  time = static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(step));
  return false;
}

void CTextReveal::FreeTextRevealEntries() {
  // Comes before the clear because Finish reaches the sprites through the entries; otherwise
  // half-faded glyphs would stay that way.
  if (running) Finish();
  glyphs.clear();
  ruby.clear();
  glyphs.shrink_to_fit();
  ruby.shrink_to_fit();
  glyphCount = rubyCount = 0;
  capacity = 0;
}

void StartTextReveal(CTextWindow* window) {
  if (!g_TextSystemReady || !window || !window->reveal) return;
  window->reveal->Start();
}

int IsAnyTextRevealRunning() {
  if (!g_TextSystemReady) return 0;
  for (int i = 0; i < g_TextWindowCount && i < kTextWindowSlots; ++i) {
    const CTextWindow* w = g_TextWindows[i];
    if (w && w->reveal && w->reveal->running) return 1;
  }
  return 0;
}

void FinishAllTextReveals() {
  if (!g_TextSystemReady) return;
  for (int i = 0; i < g_TextWindowCount && i < kTextWindowSlots; ++i) {
    CTextWindow* w = g_TextWindows[i];
    if (w && w->reveal) w->reveal->Finish();
  }
}

void UpdateTextReveals() {
  if (!g_TextSystemReady) return;
  for (CTextWindow* w : g_TextWindows) {
    if (!w || !w->visible || !w->reveal) continue;
    if (w->reveal->running) {
      w->reveal->Step();
    } else if ((w->flags & kTextWindowLoopReveal) && (GetTextDisplayMode() != 0 || g_TextSpeed != 0)) {
      // Reached on an update after the reveal has ended. Mode 0 with speed 0 shows text at once,
      // so there is nothing to replay.
      w->reveal->HoldForReplay();
    }
  }
}
