/*
 * Turns character counts and voice lengths into g_AutoWaitMs. A newly started wait also stamps the
 * current level's start time. The last message's voice and count stay in g_AutoAdvance, so
 * appended text can extend the wait and a settings change can recompute it.
 */
#include "script/auto_advance.h"

#include "base/frame_clock.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

namespace {

struct AutoAdvance {
  int32_t voiceMs = 0;
  int32_t characters = 0;
};

AutoAdvance g_AutoAdvance;

// Multiplies unsigned so that a large count wraps instead of overflowing a signed int; a unit of 5
// and 20 characters give 1000.
int32_t CharacterTime(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetAutoAdvanceUnit()) * static_cast<uint32_t>(n) * 10u);
}

// The wait for a message with a voice: the longer voice is waited for only
// when the settings ask; a shorter one only unless the character time is kept.
int32_t ChooseWait(int32_t voiceMs, int32_t n) {
  const int32_t chars = CharacterTime(n);
  if (voiceMs > chars) return WaitsForLongerVoice() ? voiceMs : chars;
  return KeepsCharWaitWhenLonger() ? chars : voiceMs;
}

void StartLevelWait() { g_WaitStartTime[LevelIndex()] = static_cast<int32_t>(GetFrameTime()); }

}  // namespace

void ResetAutoAdvance() { g_AutoAdvance = AutoAdvance{}; }

void SetAutoAdvanceWait(int32_t mode, int32_t voiceMs, int32_t n) {
  AutoAdvance& a = g_AutoAdvance;
  switch (mode) {
    case 0: a = AutoAdvance{}; break;
    case 1:
      g_AutoWaitMs = voiceMs == 0 ? CharacterTime(n) : ChooseWait(voiceMs, n);
      a.voiceMs = voiceMs;
      a.characters = n;
      StartLevelWait();
      break;
    case 2:
      if (voiceMs == 0) {
        // Text added to a voiced message leaves the wait as it is.
        if (n == 0 || a.voiceMs != 0) break;
        if (a.characters != 0) {
          // The start time stays, so 10 characters plus 5 wait as 15 from the first start.
          a.characters += n;
          g_AutoWaitMs = CharacterTime(a.characters);
        } else {
          a.characters = n;
          g_AutoWaitMs = CharacterTime(n);
          StartLevelWait();
        }
      } else {
        g_AutoWaitMs = ChooseWait(voiceMs, n);
        a.voiceMs = voiceMs;
        StartLevelWait();
      }
      break;
    // Recomputes from the stored message without restarting the wait.
    case 4: g_AutoWaitMs = a.voiceMs != 0 ? ChooseWait(a.voiceMs, a.characters) : CharacterTime(a.characters); break;
    default: break;
  }
}

int32_t GetAutoWaitMs() {
  switch (GetAutoWaitMode()) {
    case 0: return CharacterTime(1);
    case 1: return 1000;
    case 3: return 5000;
    default: return 3000;
  }
}
