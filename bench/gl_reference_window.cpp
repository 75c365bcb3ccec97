// The bare window program that start-up and idle benchmarks measure the
// engine against: SDL and GL only, nothing of the engine's device.
#include "gl_reference_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "bench_wakes.h"
#include "gl_reference_program.h"

namespace platform::gpu {

namespace {

constexpr Uint32 kStepMs = 17;

// Owns SDL, the window and the context for one measurement. ok is set only when the context
// exists, and the presenting methods must not be called without it.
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
    // The swap may return before GL has done the work; waiting here puts the whole frame inside
    // the caller's timing.
    glFinish();
    return glGetError() == GL_NO_ERROR;
  }

  // The least a program does to show a game's first screen: one program,
  // one 1280 x 720 picture uploaded into a texture and drawn as one quad.
  bool PresentPicture() {
    static const char kVertex[] = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
  gl_Position = vec4(aPos * 2.0 - 1.0, 0.0, 1.0);
  vUv = vec2(aPos.x, 1.0 - aPos.y);
}
)";
    const GLuint program = BuildReferenceProgram(kVertex, kReferenceSampleFragment);
    if (!program) return false;
    std::vector<uint32_t> pixels(1280 * 720);
    // Fills the picture with varied opaque colours. For i = 1 the product is 0x9E3779B1, shifted
    // to 0x9E3779, giving 0xFF9E3779; for larger i the OR still forces alpha to 0xFF.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    GLuint texture = 0, vao = 0, vbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1280, 720, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    // The corners in triangle strip order, serving as both position and, flipped in y by the
    // shader, texture coordinate.
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glViewport(0, 0, 1280, 720);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "s0"), 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window);
    glFinish();
    return glGetError() == GL_NO_ERROR;
  }
};

// Events are drained before each wait, because one left in the queue would end the wait at once.
void IdleFor(double seconds) {
  const Uint64 start = SDL_GetTicks64();
  const Uint64 end = start + static_cast<Uint64>(seconds * 1000.0);
  for (Uint64 now = start; now < end; now = SDL_GetTicks64()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    // Steps fall on multiples of 17 ms, so time spent on events doesn't add up. At now = 1000 the
    // next is (58 + 1) * 17 = 1003, a wait of 3 ms; the wait is always 1 to 17 ms.
    const Uint64 next = (now / kStepMs + 1) * kStepMs;
    // With a null event pointer the event stays queued for the poll loop. An early wake then waits
    // again for the same step.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(next - now));
  }
}

}  // namespace

bool ShowReferenceWindowOnce() {
  ReferenceWindow w;
  // The && keeps GL calls from running without a context.
  return w.ok && w.PresentCleared();
}

bool ShowReferencePictureOnce() {
  ReferenceWindow w;
  return w.ok && w.PresentPicture();
}

// Presents its frame and idles through the warm-up before reading any counter, so start-up work is
// left out. On failure the outputs are not written.
bool IdleReferenceWindow(double warmUpSeconds, double seconds, double* cpuSeconds, double* realSeconds,
                         uint64_t* wakes) {
  ReferenceWindow w;
  if (!w.ok || !w.PresentCleared()) return false;
  IdleFor(warmUpSeconds);
  // Counted outside the measured CPU time.
  const uint64_t wakes0 = wakes ? benchsupport::ProcessWakes() : 0;
  const std::clock_t cpu0 = std::clock();
  const Uint64 real0 = SDL_GetTicks64();
  IdleFor(seconds);
  *cpuSeconds = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  *realSeconds = static_cast<double>(SDL_GetTicks64() - real0) / 1000.0;
  if (wakes) *wakes = benchsupport::ProcessWakes() - wakes0;
  return true;
}

}  // namespace platform::gpu
