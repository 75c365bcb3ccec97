// The 3-D sprite field: emitters spawn small images inside a box and move
// them with a base velocity, damping toward a vertical speed, turbulence and
// a shared wind; cameras project every live sprite to the screen with depth
// fades and a size that shrinks with distance; trails draw a fading ribbon
// behind each projected sprite. Sprites behind a camera's focus depth are
// drawn after the back band of layers, those in front after the front band.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"
#include "graphics/display_layer.h"

struct GraphicObject;

constexpr int kEmitterSprites = 1024;
constexpr int kProjectedSprites = 1024;
constexpr int kEmitterNameBytes = 128;
constexpr int32_t kSpriteLifetime = 600;

struct EmitterScene {
  float windA[3];
  float windB[3];
  float focus[3];
};

struct EmitterDescription {
  char imageName[kEmitterNameBytes];
  int32_t maxLive;
  float centre[3];
  float box[3];
  float baseVelocity[3];
  float damping;
  float targetVy;
  float sizeScale;
  float turbulence;
  int32_t intervalMin, intervalMax;
};

// In the order of the saved record.
struct CameraDescription {
  float position[3];
  float angles[3];  // radians
  float nearFadeStart, nearFadeFull, farFadeEnd, farFadeStart;
  float focalLength;
  float sizeFar, sizeNear;
  float intensity;
};

struct SpriteRecord {
  uint8_t active;
  float pos[3];
  float vel[3];
  float wind[3];
  float fade;
  float size;
  int32_t life;
  int32_t serial;
};

// The age sits beside the flags, which makes an entry one cache line: a
// trail's fade walks tens of them a frame.
struct alignas(64) ProjectedSprite {
  uint8_t used;
  uint8_t front;
  int32_t age;  // trails only
  float x, y;
  float distance;
  float alpha;
  float sizeFactor;
  uint32_t colour;
  GraphicObject* image;
  float left, top, right, bottom;
  float halfWidth, halfHeight;
};
static_assert(sizeof(ProjectedSprite) == 64);

// The layout of the field's save block: the running flag, the scene, the
// emitters and the cameras, in list order.
struct EmitterFieldSaveBlock {
  static constexpr uint32_t kFixedBytes = 48;           // running flag, scene, the two counts
  static constexpr uint32_t kEmitterRecordBytes = 196;  // id, description
  static constexpr uint32_t kCameraRecordBytes = 60;    // id, description
  static constexpr uint32_t Bytes(uint32_t emitters, uint32_t cameras) {
    return kFixedBytes + kEmitterRecordBytes * emitters + kCameraRecordBytes * cameras;
  }
};

class CSpriteEmitter;

// What a save block holds, read but not yet applied.
struct EmitterFieldRecords {
  uint32_t running = 0;
  EmitterScene scene{};
  struct Emitter {
    int32_t id;
    EmitterDescription description;
  };
  struct Camera {
    int32_t id;
    CameraDescription description;
  };
  std::vector<Emitter> emitters;
  std::vector<Camera> cameras;
};
// Reads a whole block; false when it is truncated, a count does not fit
// the bytes that remain or the running flag is neither 0 nor 1. Image names
// always end inside their field.
bool ParseEmitterFieldBlock(ByteReader& in, EmitterFieldRecords* out);

class CSpriteEmitter {
 public:
  CSpriteEmitter() = default;
  ~CSpriteEmitter();
  CSpriteEmitter(const CSpriteEmitter&) = delete;
  CSpriteEmitter& operator=(const CSpriteEmitter&) = delete;

  // Takes the description and its image; false when the image cannot be made.
  bool Load(const EmitterDescription& description);
  void Start();
  void PreRoll(int32_t frames);
  void Spawn(SpriteRecord& sprite);

  uint8_t running = 0;
  EmitterDescription description{};
  int32_t id = 0;
  CSpriteEmitter* prev = nullptr;
  CSpriteEmitter* next = nullptr;
  int32_t threshold = 1;
  int32_t spawnTimer = 0;
  int32_t lifetime = kSpriteLifetime;
  GraphicObject* image = nullptr;
  float imageWidth = 0, imageHeight = 0;
  int32_t liveCount = 0;
  SpriteRecord sprites[kEmitterSprites]{};
};

class CSpriteCamera {
 public:
  void SetPosition(int absolute, float x, float y, float z);
  void SetRotation(int absolute, float ax, float ay, float az);
  void SetFades(float nearStart, float farEnd, float nearFull, float farStart, float sizeNear, float sizeFar,
                float focal);
  void SetIntensity(int absolute, float value);
  // 1 in front of the focus depth, 0 behind it, -1 not visible.
  int Project(const float (&point)[3], float fade, float w, float h, ProjectedSprite* out) const;

  float pos[3]{};
  float angles[3]{};
  float b[9]{1, 0, 0, 0, 1, 0, 0, 0, 1};
  float nearFadeStart = 0, farFadeEnd = 0, nearFadeFull = 0, farFadeStart = 0;
  float sizeNear = 0, sizeFar = 0, focalLength = 0;
  float focusDepth = 0;
  float farLimit = 0, sizeSlope = 0;
  float intensity = 0;
  int32_t id = 0;
  int32_t fixedDepthMode = 0;
  float fixedDepth = 0;
  CSpriteCamera* prev = nullptr;
  CSpriteCamera* next = nullptr;

 private:
  void UpdateFocusDepth();
};

class CSpriteTrail {
 public:
  CSpriteTrail() = default;
  ~CSpriteTrail();
  CSpriteTrail(const CSpriteTrail&) = delete;
  CSpriteTrail& operator=(const CSpriteTrail&) = delete;

  bool Init(int32_t length, int32_t third, int32_t fadeEndAge, int32_t fadeStartAge);
  void AddPoint(const ProjectedSprite& entry);
  void Fade();
  bool IsDone() const;
  void PrefetchYoungest() const;
  void PrefetchStrip() const;
  void Draw() const;
  // Writes the strip as Draw sends it at `to`; with `join`, first the last
  // vertex before `to` and the strip's first again, two triangles of no area
  // that tie it to the strip before. Returns the vertices written (0 when
  // there is nothing to draw).
  int32_t AppendStrip(ScreenVertex* to, bool join) const;
  int32_t StripVertexCount() const { return segments > 0 ? 2 * segments + 2 : 0; }

  // Positions in the history and the strip count from the window's start.
  ProjectedSprite& Point(int32_t i) { return points[base + i]; }
  ScreenVertex& Vertex(int32_t i) { return strip[2 * base + i]; }

  CSpriteTrail* prev = nullptr;
  CSpriteTrail* next = nullptr;
  ScreenVertex* strip = nullptr;
  ProjectedSprite* points = nullptr;
  int32_t id = -1;
  int32_t length = 0;
  int32_t vertexCount = 0;
  int32_t third = 0;
  int32_t stripWrite = 0;
  int32_t segments = 0;
  int32_t pointWrite = 0;
  int32_t pointsAdded = 0;
  uint8_t addedThisFrame = 0;
  uint8_t detached = 0;
  int32_t fadeEndAge = 0, fadeStartAge = 0;
  GraphicObject* image = nullptr;
  int32_t base = 0;           // the window's first point in the buffers
  int32_t pointCapacity = 0;  // points the buffers hold

 private:
  static constexpr int32_t kTrailWindows = 2;
  void Detach();
  // The youngest point: the used points run from it without a gap, since
  // ages grow by one a point and only the oldest end falls out of use.
  int32_t FirstPoint() const { return pointWrite >= 0 ? pointWrite + 1 : 0; }
  void WriteSegment(int32_t at, const ProjectedSprite& now, const ProjectedSprite& before);
};

extern EmitterScene g_EmitterScene;
extern uint8_t g_SpriteFieldRunning;
extern uint8_t g_SpriteTrailsOn;

EmitterScene* GetEmitterScene();
CSpriteEmitter* FindSpriteEmitter(int32_t id);
int32_t GetSpriteEmitterCount();
int32_t GetSpriteCameraCount();
bool CreateSpriteEmitter(int32_t id, const EmitterDescription& description);
bool SetSpriteEmitterParam(int32_t id, int32_t kind, int32_t p1, int32_t p2, int32_t p3);
void StartSpriteEmitters();
void AdvanceSpriteEmitters(int32_t frames);

bool CreateSpriteCamera(int32_t id, const CameraDescription& description);
CSpriteCamera* FindSpriteCamera(int32_t id);
bool MoveSpriteCamera(int32_t id, int absolute, float x, float y, float z);
bool RotateSpriteCamera(int32_t id, int absolute, float x, float y, float z);
bool SetSpriteCameraIntensity(int32_t id, int absolute, float value);
bool SetSpriteCameraFixedDepth(int32_t id, int32_t mode, float depth);

void EnableSpriteTrails(int32_t length, int32_t fadeEndAge, int32_t fadeStartAge);
int32_t GetSpriteTrailCount();
void FreeSpriteEmittersAndCameras();
void FreeSpriteTrails();
void FreeEmitterField();

// The projected sprites of the last frame, nearest first.
int32_t GetProjectedSpriteCount();
const ProjectedSprite* GetProjectedSprites();
void AddProjectedSprite(const CSpriteEmitter& emitter, const ProjectedSprite& entry);
void AddTrailPoint(int32_t serial, const ProjectedSprite& entry);

// One frame of an emitter: spawn timing, then every sprite in play moved by
// the wind and its velocity, faded out at the bottom or at the end of its
// life, damped, stirred and carried by the wind.
void UpdateSpriteEmitter(CSpriteEmitter& emitter, const float (&wind)[3]);
// Eases the sprite's own wind toward the field's, scaled by its size.
void ApplySpriteWind(SpriteRecord& sprite, const float (&wind)[3]);
void UpdateEmitterField();
// Pass 0: the trails and the sprites behind the focus depth; pass 1 the rest.
void DrawEmitterField(int pass);

// The save block: with no writer, its size; else the bytes written.
uint32_t SaveEmitterField(ByteWriter* out);
// Checks the whole block, then rebuilds the field; false (nothing changed)
// when the block is truncated or malformed.
bool RestoreEmitterField(ByteReader& block);

// Fills the renderer's and the motion queue's sprite-field entries.
void RegisterSpriteFieldHooks();
// An empty field, trails off, the wind and serials from the start.
void ResetSpriteFieldState();
