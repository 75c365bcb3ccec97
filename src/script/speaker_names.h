// The speaker-name split: a message text's name before the name mark and
// the text after it, and the player-name escape test.
#pragma once

#include <cstdint>

constexpr int kNameSplitBytes = 260;
// The text after the name mark for part 1, the text before it for any
// other part; the whole text without a mark. A static buffer, overwritten by each call.
const char* SplitAtNameMark(const char* text, int32_t part);
// 1 when the text holds the player-name escape.
int HasYEscape(const char* text);

// Empties the split buffer.
void ResetSpeakerNames();
