// The character-by-character reveal of printed text: every text window owns
// an animator that fades its glyphs in one after another at the player's
// text speed, and replays them in a looping window.
#pragma once

#include <cstdint>
#include <vector>

#include "text/glyph_sprites.h"

class CTextWindow;

struct TextRevealEntry {
  TextSprite* glyph;
  int32_t start;
  int32_t state;  // 0 waiting, n > 0 fading (frame n), -1 finished
};

constexpr int32_t kRevealReplayFrames = 60;

struct RevealTiming {
  int32_t delay, step, fade;
};

// Timing of a display mode and text speed; false for the modes that keep the
// timing they had (4 to 15).
bool RevealTimingFor(int32_t displayMode, int32_t textSpeed, RevealTiming* out);

class CTextReveal {
 public:
  void InitTextReveal(CTextWindow* owner);
  void SetUp(int32_t capacity);
  void Reset();
  // Loads delay, step and fade from the settings.
  void LoadTiming();
  void AddGlyph(TextSprite* glyph);
  void AddRuby(TextSprite* glyph, bool fixed, int32_t time);
  bool RemoveGlyph(TextSprite* glyph);
  void Start();
  void Finish();
  void HoldForReplay();
  void Restart();
  // One frame; true when the reveal has ended.
  bool Step();
  void FreeTextRevealEntries();

  bool running = false;
  int32_t glyphCount = 0, rubyCount = 0;
  int32_t capacity = 0;
  std::vector<TextRevealEntry> glyphs, ruby;
  CTextWindow* owner = nullptr;
  int32_t nextStart = 0;
  int32_t delay = 0;
  int32_t time = 0;
  int32_t step = 0;
  int32_t fade = 0;
  int32_t replayCountdown = 0;

 private:
  int32_t OwnerAlpha() const;
};

// Sets all four corner alphas of the glyph for fade frame n; true when done.
bool FadeTextSpriteStep(TextSprite* glyph, int32_t n, int32_t fade, int32_t alpha);

void StartTextReveal(CTextWindow* window);
int IsAnyTextRevealRunning();
void FinishAllTextReveals();
// The per-frame pass over the window table (visible windows only).
void UpdateTextReveals();
