// The software back-end's transitions: the old and the new frame captured
// into memory surfaces and each kind's picture composed from them into the
// software frame. The transition commands reach these starts and the step
// for render modes 3 and 4.
#pragma once

#include <cstdint>

struct GraphicObject;
struct PixelSurface;

struct SoftwareTransition {
  uint32_t kind;
  int32_t duration;
  int32_t stepCount;
  PixelSurface* oldFrame;
  PixelSurface* newFrame;
  GraphicObject* layer;  // the colour layer of a fade
  GraphicObject* mask;   // the rule transition's mask object
  uint32_t* maskValues;  // 1280 x 720 of its blue bytes
};
extern SoftwareTransition g_SoftwareTransition;

void CreateTransitionSurfacesSoftware();
void FreeTransitionSurfacesSoftware();
// Keeps the shown frame as the old one, composes the new one and shows the
// old one again.
void CaptureTransitionFramesSoftware();

// Starts return the frame time (0 when graphics are not running).
int32_t StartTransitionSoftware(uint32_t kind, int32_t durationMs, uint32_t flags);
int32_t StartFadeFromColorSoftware(int32_t type, int32_t durationMs, uint32_t colour);
int32_t StartFadeToColorSoftware(int32_t type, int32_t durationMs, uint32_t colour);
int32_t StartRuleTransitionSoftware(const char* maskName, int32_t durationMs, uint32_t flags);
// Composes the frame at now; 1 once the transition has reached its end.
int StepTransitionSoftware(int32_t start, int32_t now);
void FinishTransitionSoftware();

// Play state: a running transition is dropped without drawing.
void ResetSoftwareTransitionState();
