// The bare window program that start-up benchmarks measure the engine
// against: SDL and GL only, nothing of the engine's device.
#include "platform/gl_reference_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace platform::gpu {

bool ShowReferenceWindowOnce() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  bool ok = false;
  if (window) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) {
      glViewport(0, 0, 1280, 720);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      SDL_GL_SwapWindow(window);
      glFinish();
      ok = glGetError() == GL_NO_ERROR;
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return ok;
}

}  // namespace platform::gpu
