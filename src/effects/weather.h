// Weather effects: rain streaks, falling images and snow. Each effect is a
// fixed array of elements seen through a simple perspective, brought into
// play one more per frame, updated once per drawn frame and drawn in two
// depth layers around the layers of the scene. The script's settings of each
// effect are kept for the scene restore after a load.
#pragma once

#include <cstdint>

struct GraphicObject;

constexpr int kRainStreaks = 10000;
constexpr int kPetalCount = 256;
constexpr int kSnowFlakes = 256;
constexpr int kPetalStripFrames = 16;
constexpr int kPetalStrips = 5;
// Elements at this depth or further back are drawn behind the front layers.
constexpr float kWeatherBackDepth = -700.0f;
constexpr uint32_t kRainDrawMode = 0x13010005u;

struct RainStreak {
  uint8_t inUse;
  float z;
  float x, y;  // head
  float sideX[2], sideY[2];
  float tailX, tailY;
  float dx, dy;
  float scale;
  int32_t brightness;
  int32_t layer;
  uint8_t visible;
  float cornerX[4], cornerY[4];  // head, the two sides, tail on the screen
  int32_t length;
  float width;
};

struct PetalStrip {
  float u[kPetalStripFrames], v[kPetalStripFrames];
  int32_t frames;
  int32_t cellSize;
  float step;
};

struct FallingImage {
  int32_t flutter;
  uint8_t inUse;
  float x, y, z;
  float vx, vy, targetVx, targetVy;
  float fade;
  int32_t alpha;
  int32_t layer;
  uint8_t visible;
  int32_t screenX, screenY;
  float drawnSize;
  int32_t frameCounter, frame, framePeriod;
  float rotation, rotationSpeed, rotationTarget[2];
  int32_t strip;
  float size;
};

struct Snowflake {
  uint8_t inUse;
  float x, y, z;
  float vx, vy, targetVx, targetVy;
  float fade;
  int32_t alpha;
  int32_t layer;
  uint8_t visible;
  int32_t screenX, screenY;
  float drawnSize;
  float size;
};

struct RainState {
  uint8_t running;
  int32_t active;
  float speed;
  int32_t count;
  int32_t tilt;
  float direction, spread;
  int32_t lengthParam, widthParam;
  RainStreak streaks[kRainStreaks];
};

struct PetalState {
  uint8_t running;
  int32_t active;
  GraphicObject* image;
  float speed, swing, drift;
  int32_t stripMode, count, tilt, fadeIn, framePeriodBase;
  float size;
  int32_t globalAlpha;
  uint32_t fadeStart;
  PetalStrip strips[kPetalStrips];
  FallingImage elements[kPetalCount];
};

struct SnowState {
  uint8_t running;
  int32_t active;
  GraphicObject* image;
  float speed, nearLimit;
  int32_t count, tilt, fadeIn;
  int32_t globalAlpha;
  uint32_t fadeStart;
  int32_t imageWidth, imageHeight;
  float u[4], v[4];
  Snowflake flakes[kSnowFlakes];
};

extern RainState g_Rain;
extern PetalState g_Petals;
extern SnowState g_Snow;

// The script's settings of each effect, replayed by the scene restore:
// snow {3, preset, tilt, fade-in}; rain {1, tilt, count, direction, spread,
// length, speed, steps}; falling images {kind, then the command's operands}.
extern int32_t g_SnowSettings[4];
extern int32_t g_RainSettings[8];
extern int32_t g_PetalSettings[8];
void StoreSnowSettings(const int32_t (&words)[4]);
void StoreRainSettings(const int32_t (&words)[8]);
void StorePetalSettings(const int32_t (&words)[8]);
// Marks every effect's settings as unused (first words 0).
void ClearWeatherSettings();

// Rain.
void ResetRain();
bool SetRainParam(int32_t number, int32_t value);
void StartRain(int32_t steps);
void StopRain();
void ClearRain();
void UpdateRain();

// Falling images; the reset loads the image by name (true when it loaded).
bool ResetPetals(const char* imageName);
bool SetPetalParam(int32_t number, int32_t value);
void StartPetals();
void StopPetals();
void ClearPetals();
void UpdatePetals();

// Snow.
bool ResetSnow(const char* imageName);
bool SetSnowParam(int32_t number, int32_t value);
void StartSnow();
void StopSnow();
void ClearSnow();
void UpdateSnow();

// The three effects as each frame steps and draws them: snow, rain, then the
// falling images, behind the middle layers (front 0) or before them (1).
void UpdateWeather();
void DrawWeather(int front, int map);

// Fills the renderer's weather entries.
void RegisterWeatherHooks();
// Every effect cleared, the settings unused.
void ResetWeatherState();
