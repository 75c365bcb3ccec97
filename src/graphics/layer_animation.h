// Layer animation: a controller per animation slot of an object owns a
// loaded ANM file and a chain of players, each running one command stream;
// every player of every object is stepped once a frame from one run list.
#pragma once

#include <cstdint>

#include "graphics/anim_codes.h"
#include "graphics/anim_file.h"
#include "graphics/graphic_object.h"

// Tween types: a player's status while a tween runs.
enum AnimTween : uint32_t {
  kAnimTweenWait = 1,
  kAnimTweenMove = 2,
  kAnimTweenZoom = 3,
  kAnimTweenRotateZ = 4,
  kAnimTweenAlpha = 5,
  kAnimTweenAccelMove = 6,
  kAnimTweenTurnAbout = 7,
  kAnimTweenRotateXYZ = 8,
  kAnimTweenShake = 9,
  kAnimTweenMoveWithSpeed = 10,
  kAnimTweenOrbit = 11,
  kAnimTweenZoomByArea = 12,
  kAnimTweenZoomX = 13,
  kAnimTweenZoomY = 14,
  kAnimTweenQuadBezier = 15,
  kAnimTweenCubicBezier = 16,
  kAnimTweenTint = 17,
  kAnimTweenZoomXY = 18,
  kAnimTweenWave = 19,
  kAnimTweenFrameWait = 20,
  kAnimTweenViewRect = 21,
};

// Player statuses besides the tween types.
using AnimStatus = uint32_t;
constexpr uint32_t kAnimDecode = 0;
constexpr uint32_t kAnimFrameDone = 0x10001;
constexpr uint32_t kAnimStreamEnded = 0x10002;
constexpr uint32_t kAnimDeleteObject = 0x10003;
constexpr uint32_t kAnimWaitShown = 0x10004;
constexpr uint32_t kAnimDeleteChildren = 0x10005;
constexpr uint32_t kAnimWaitSync = 0x10006;
constexpr uint32_t kAnimHolding = 0x10000000;
constexpr uint32_t kAnimNotRunning = 0x80000000u;

constexpr int kAnimSyncFlags = 64;
// A stream that forks itself without ending its frame would add players
// for ever; a controller runs at most this many.
constexpr int kMaxPlayersPerController = 64;

// What animations call in the folders above graphics (sounds, voices,
// music, the controls whose animation ends). Filled in when those start.
struct AnimHooks {
  void (*playSoundEffectFile)(const char* name, int32_t group);
  void (*playVoice)(const char* name, int32_t panIndex, int32_t id, int32_t volume);
  void (*playBgmFile)(const char* name, int32_t loop, int32_t fadeMs);
  // The control waited on, by the callback type it was armed with.
  void (*notifyControl)(int32_t callbackType, void* control, int32_t data);
};
extern AnimHooks g_AnimHooks;

extern int32_t g_AnimSyncFlags[kAnimSyncFlags];

// The negated sum of the changes the players applied.
struct AnimDelta {
  float x, y;
  int32_t alpha;
  float rotX, rotY, rotZ;
  float zoomX, zoomY;
  int32_t red, green, blue;
  float waveA, waveB, waveC;
};
void AddAnimDelta(AnimDelta* to, const AnimDelta& from);
void RevertAnimDelta(GraphicObject* object, const AnimDelta& delta);

class CAnimController;
struct AnimRunNode;

// What a tween has applied so far.
struct AnimApplied {
  float x, y;
  int32_t alpha;
  float rotX, rotY, rotZ;
  float zoomX, zoomY;
  int32_t red, green, blue;
  int32_t syncIndex;
  float waveA, waveB;
  int32_t waveC;
  int32_t view[4];
};

class CAnimPlayer {
 public:
  CAnimPlayer(GraphicObject** owner, CAnimController* controller, CAnimPlayer* previous);
  virtual ~CAnimPlayer();

  // jumpBase 0: the stream's own start.
  void Start(uint32_t jumpBase, uint32_t stream, AnimData* data);
  CAnimPlayer* GetNext();
  AnimStatus Step();
  void Finish();
  void Unlink();
  void NotifyControl();
  void CopyFrom(const CAnimPlayer& source, AnimData* data);

  CAnimPlayer* previous = nullptr;
  CAnimPlayer* next = nullptr;
  GraphicObject** owner;
  // Byte offsets into the file; 0 = none.
  uint32_t command = 0;
  uint32_t jumpBase = 0;
  uint32_t restart = 0;
  AnimStatus status = kAnimDecode;
  CAnimController* controller;
  AnimData* data = nullptr;
  float p[6] = {};
  float length = 0;
  float counter = 0;
  uint32_t frameTime = 0;
  AnimApplied applied = {};
  AnimDelta undo = {};
  uint8_t paused = 0;
  int32_t callbackType = 0;
  CAnimPlayer* waitingFor = nullptr;
  void* control = nullptr;
  int32_t controlData = 0;
  AnimRunNode* node = nullptr;

 private:
  uint32_t DecodeAnimCommand();
  void StepAnimTween();
  void CommitAnimTween();
};

class CAnimController {
 public:
  CAnimController();
  virtual ~CAnimController();
  CAnimController(const CAnimController&) = delete;
  CAnimController& operator=(const CAnimController&) = delete;

  int Load(GraphicObject* owner, const char* fileName, int32_t colourType, const AnimSlotRecord* record);
  void Unload();
  void Stop();
  int PlayDefault(int32_t resetMode);
  int PlayTrack(int32_t trackType);
  int PlayControlAnim(int32_t callbackType, void* control, int32_t data);
  // True when a track player can play a control's looks and call it back
  // once the look ends.
  bool CanCallBack() const { return first != nullptr && (data.kind == 2 || data.kind == 4); }
  int Fork(uint32_t jumpBase, uint32_t start);
  void SetPaused(uint8_t paused);
  CAnimPlayer* LastPlayer();
  CAnimPlayer* FindWaitingPlayer(const CAnimPlayer* player);
  void RemovePlayer(CAnimPlayer* player);
  CAnimController* Clone(GraphicObject* owner) const;
  void CopyFrom(const CAnimController& source, GraphicObject* owner);
  int PlayerCount() const;

  CAnimPlayer* first = nullptr;
  AnimData data = {};
  GraphicObject* owner = nullptr;
  int32_t trackType = 0;
  int32_t resetMode = kAnimResetKeep;
  int32_t noImageCommands = 1;
  AnimDelta totals = {};

 private:
  CAnimPlayer* NextPlayer();
};

struct AnimRunNode {
  AnimRunNode* next;
  AnimRunNode* previous;
  CAnimPlayer* player;
  uint8_t visited;
};
extern AnimRunNode* g_AnimRunList;

void AddAnimRunNode(CAnimPlayer* player);
void RemoveAnimRunNode(CAnimPlayer* player);
void ClearAnimRunList();
// One step of every player; the argument is not used.
void RunAnimations(int flag);
int CountAnimRunNodes();

// Each held image replaced by its copy in the colour type; 0 when a copy
// cannot be made.
int RecolorAnimImages(CAnimController* controller, int32_t colourType);

// Unloads and deletes a controller (the object record's release hook).
void DestroyAnimController(CAnimController* controller);

// The run list empty and every sync flag clear.
void ResetLayerAnimationState();
