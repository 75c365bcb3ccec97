// The software back-end of render modes 3 and 4: the graphic objects drawn
// by the CPU into one 1280 x 720 frame, without rotation, tint, waves or
// repetition, zoomed by resampling and blended by eight kinds, then shown
// through the platform's window. Its glyphs come through the text-sprite
// hook and its transitions live in software_transitions.h.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "graphics/render_state.h"
#include "platform/window.h"

struct GraphicObject;
struct PixelSurface;

extern PixelSurface* g_SoftwareFrame;
extern int g_SoftwareReady;
extern int g_HasMmx;

// The display-change records: the desktop mode and the requested one.
constexpr uint32_t kDmBitsPerPel = 0x40000;
constexpr uint32_t kDmPelsWidth = 0x80000;
constexpr uint32_t kDmPelsHeight = 0x100000;
constexpr uint32_t kDmDisplayFrequency = 0x400000;
constexpr uint32_t kDisplayModeRecordSize = 156;
constexpr int kDispChangeBadMode = -2;
constexpr int kDispChangeBadParam = -5;

struct DisplayModeRecord {
  uint32_t size;
  uint32_t fields;
  uint32_t bitsPerPel;
  uint32_t pelsWidth, pelsHeight;
  uint32_t displayFrequency;
};

// What the system offers for display changes; tests replace it.
struct DisplayModeSystem {
  void (*readDesktop)(DisplayModeRecord* desktop);
  // 0 when the change is (or would be) made, else a negative change code.
  int (*change)(const DisplayModeRecord& mode, bool testOnly);
};
extern DisplayModeSystem g_DisplayModeSystem;

class CDisplayMode {
 public:
  CDisplayMode();
  virtual ~CDisplayMode() = default;
  // 0 on success, else the change code (-5 while a change is in force, -2
  // for a size without its partner in the size pairs).
  int SetMode(int width, int height, int bitsPerPixel);
  void Revert();
  void RevertAndDisarm();
  bool InForce() const { return desktop_.fields != 0; }
  const DisplayModeRecord& Desktop() const { return desktop_; }
  const DisplayModeRecord& Requested() const { return requested_; }

 private:
  DisplayModeRecord desktop_;
  DisplayModeRecord requested_;
};

void DetectMmx();
// The frame: a 1280 x 720 top-down surface the window is shown from.
PixelSurface* CreateWindowSurface(platform::WindowHandle window);
int InitSoftwareRenderer(int fullscreen, platform::WindowHandle window);
void RestoreDisplaySoftware();
void EnterFullscreenSoftware(int flag);
void LeaveFullscreenSoftware(int flag);
// After a display reset: the 1280 x 720 mode again while full screen is on.
void ResetDisplayModeSoftware();
// The display mode object while a full-screen change is made (else null).
CDisplayMode* SoftwareDisplayMode();

// Frames.
void ComposeFrameSoftware(int advance, int tableSelector);
void DrawObjectSoftware(GraphicObject* object, int tableSelector);
void DrawObjectRangeSoftware(int32_t low, int32_t high);
void PresentScreenSoftware(platform::WindowHandle window);
void RepaintSoftware(int fullscreen, const Rect& rect);
