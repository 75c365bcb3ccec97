/*
 * Puts a CPU-drawn frame on a window through SDL's window surface, and reads the desktop mode of
 * the window's display. Presenting wraps the pixels in a temporary surface, clears the target to
 * black, copies the frame into the letterbox and only then updates the window.
 */
#include "platform/pixel_present.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window_sdl.h"

namespace platform {

bool PresentPixelFrame(WindowHandle window, const uint32_t* pixels, int width, int height) {
  SDL_Window* w = GetSdlWindow(window);
  if (!w || !pixels || width <= 0 || height <= 0) return false;
  SDL_Surface* target = SDL_GetWindowSurface(w);
  if (!target) return false;
  // This surface borrows the caller's pixels without copying them, so they must stay valid until
  // it is freed below; the frame is only read, despite the const_cast.
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
  if (!frame) return false;
  // The frame's alpha is not a picture's: copy it as opaque.
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  // The surface has the size SDL believes in; only the part the window
  // really shows is framed.
  int ww = 0, wh = 0, dw = 0, dh = 0;
  GetShownSize(w, &ww, &wh, &dw, &dh);
  const Letterbox box = ComputeLetterbox(std::min(ww, target->w), std::min(wh, target->h), width, height);
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  SDL_Rect to{box.x, box.y, box.width, box.height};
  // A box of exactly the frame's size needs no scaling, so a plain blit does.
  const bool same = box.width == width && box.height == height;
  const int drawn = same ? SDL_BlitSurface(frame, nullptr, target, &to) : SDL_BlitScaled(frame, nullptr, target, &to);
  SDL_FreeSurface(frame);
  return drawn == 0 && SDL_UpdateWindowSurface(w) == 0;
}

bool GetDesktopDisplayMode(WindowHandle window, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                           uint32_t* refresh) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  int index = 0;
  if (SDL_Window* w = GetSdlWindow(window)) index = SDL_GetWindowDisplayIndex(w);
  // SDL reports a failed lookup as a negative index; the first display stands in.
  if (index < 0) index = 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(index, &mode) != 0) return false;
  if (width) *width = static_cast<uint32_t>(mode.w);
  if (height) *height = static_cast<uint32_t>(mode.h);
  if (bitsPerPixel) *bitsPerPixel = SDL_BITSPERPIXEL(mode.format);
  if (refresh) *refresh = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 0;
  return true;
}

}  // namespace platform
