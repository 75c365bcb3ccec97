// The codes that controls and scripts pass to an object's animations:
// which look to play, what to do when it ends, and what stopping does with
// the changes the players made.
#pragma once

#include <cstdint>

// Track types: the look a control asks its layer to play. Each picks a
// stream of an ANM2-4 file and the reset mode its players run under.
enum AnimTrack : int32_t {
  kAnimTrackAppear = 1,
  kAnimTrackNormal = 2,
  kAnimTrackHover = 3,
  kAnimTrackLeave = 4,
  kAnimTrackPressed = 5,
  kAnimTrackCheck = 6,
  kAnimTrackChecked = 7,
  kAnimTrackCheckedHover = 8,
  kAnimTrackLeaveChecked = 9,
  kAnimTrackUncheck = 10,
  kAnimTrackIdle = 11,
  // A pointer picture's looks, on the streams of appear, normal, hover,
  // leave, pressed and idle; no control plays them.
  kAnimTrackPointerAppear = 12,
  kAnimTrackPointerNormal = 13,
  kAnimTrackPointerHover = 14,
  kAnimTrackPointerLeave = 15,
  kAnimTrackPointerPressed = 16,
  kAnimTrackPointerIdle = 17,
};

// Control callback types: the look that follows once the playing one ends,
// and the control that is then told to take the matching state.
enum AnimCallback : int32_t {
  kAnimCallbackButtonNormal = 1,
  kAnimCallbackScrollEntryNormal = 2,
  kAnimCallbackListEntryNormal = 3,
  kAnimCallbackMenuNormal = 4,    // the normal look; nobody is told
  kAnimCallbackMenuChecked = 5,   // the checked look; nobody is told
  kAnimCallbackCheckedQuiet = 6,  // as 5
  kAnimCallbackButtonHover = 7,
  kAnimCallbackScrollEntryHover = 8,
  kAnimCallbackListEntryHover = 9,
};

// Reset modes: what stopping a controller does with the changes its players
// made to the object.
enum AnimReset : int32_t {
  kAnimResetKeep = 0,    // they stay, and the undo record is cleared
  kAnimResetCarry = 1,   // they stay, and the undo record keeps them for a later revert
  kAnimResetRevert = 2,  // they are undone
};
