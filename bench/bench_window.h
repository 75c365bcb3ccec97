// The main window, shown, that the frame benchmarks draw and present into:
// made once per program and kept to its end.
#pragma once

#include "platform/gl_context.h"
#include "platform/window.h"

namespace benchsupport {

inline LRESULT QuietProc(platform::WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }

inline platform::WindowHandle ShownWindow() {
  static platform::WindowHandle window = [] {
    if (!platform::InitWindowSystem()) return platform::WindowHandle{0};
    platform::WindowHandle w = platform::CreateMainWindow("bench", 0, 0, 1280, 720, false, &QuietProc);
    if (w) {
      platform::ShowWindow(w, true);
      platform::gpu::SetMainWindow(w);
    }
    return w;
  }();
  return window;
}

}  // namespace benchsupport
