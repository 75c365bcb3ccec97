// Presentation state as a whole: its reset, and the topics it is made of
// (skip and auto modes, the auto-advance wait, the click mark, the message
// window's layers and faces, the group motions and the speaker-name split)
// for the callers outside this folder that use several of them.
// Window thread only.
#pragma once

#include "script/auto_advance.h"
#include "script/click_mark.h"
#include "script/group_motions.h"
#include "script/message_window_layers.h"
#include "script/play_modes.h"
#include "script/speaker_names.h"
#include "script/window_priorities.h"

// Neither skip nor auto mode, no group motion, the window shown state and its
// saved visibility cleared, the current message unread.
void ResetPresentationState();
