// Fixed capacities of the engine's global tables. Running out of one is a
// failed call, never a reallocation.
#pragma once

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kFrameMs = 17;

constexpr int kMaxGraphicObjects = 512;
constexpr int kMaxGraphicImages = 512;
constexpr int kMaxTextWindows = 128;
constexpr int kMaxButtonsPerGroup = 255;
constexpr int kMaxMotionTracks = 64;
constexpr int kMaxHistoryEntries = 512;
constexpr int kMaxSoundEffectSlots = 9;
constexpr int kMaxPluginSlots = 16;
constexpr int kContextLevels = 5;
constexpr int kVariableBankSize = 2000;
constexpr int kAnimationSlots = 10;
