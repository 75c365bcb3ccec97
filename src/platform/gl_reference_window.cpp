// The bare window program that start-up and idle benchmarks measure the
// engine against: SDL and GL only, nothing of the engine's device.
#include "platform/gl_reference_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <ctime>

namespace platform::gpu {

namespace {

// Shows one cleared frame in a bare SDL and GL window and, for the idle measurement, then only
// handles events and sleeps while CPU and real time are sampled. Both entry points hold the window
// in a local object, so every return closes it and shuts SDL down.
constexpr Uint32 kStepMs = 17;

struct ReferenceWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ok = false;

  ReferenceWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window) context = SDL_GL_CreateContext(window);
    ok = context != nullptr;
  }
  ~ReferenceWindow() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  bool PresentCleared() {
    glViewport(0, 0, 1280, 720);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // Blocks until GL has completed the frame, so a caller's timing covers the work and not just
    // its queuing.
    glFinish();
    return glGetError() == GL_NO_ERROR;
  }
};

void IdleFor(double seconds) {
  const Uint64 start = SDL_GetTicks64();
  const Uint64 end = start + static_cast<Uint64>(seconds * 1000.0);
  for (Uint64 now = start; now < end; now = SDL_GetTicks64()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    // The next multiple of the step, strictly after now: 40 gives 51, a wait of 11 ms, and 51
    // gives 68, so the wait is never zero.
    const Uint64 next = (now / kStepMs + 1) * kStepMs;
    // With a null event, whatever ends the wait stays queued for the poll loop.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(next - now));
  }
}

}  // namespace

bool ShowReferenceWindowOnce() {
  ReferenceWindow w;
  return w.ok && w.PresentCleared();
}

// The warm-up runs before either clock is read; on failure the outputs stay untouched.
bool IdleReferenceWindow(double warmUpSeconds, double seconds, double* cpuSeconds, double* realSeconds) {
  ReferenceWindow w;
  if (!w.ok || !w.PresentCleared()) return false;
  IdleFor(warmUpSeconds);
  const std::clock_t cpu0 = std::clock();
  const Uint64 real0 = SDL_GetTicks64();
  IdleFor(seconds);
  *cpuSeconds = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  *realSeconds = static_cast<double>(SDL_GetTicks64() - real0) / 1000.0;
  return true;
}

}  // namespace platform::gpu
