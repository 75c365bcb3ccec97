/*
 * Finds a font through fontconfig, lays out wrapped text above a row of buttons, and paints both
 * into a plain ARGB pixel buffer. Two entry points share these steps: one hands the pixels back,
 * the other uploads them to an SDL window and runs its own event loop until a button id is chosen.
 * The layout must come first, because painting and hit testing both take their coordinates from
 * it. Window events meant for other windows are set aside during the loop and pushed back once the
 * box is gone.
 */
#include "platform/drawn_message_box.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

#include "platform/pixel_canvas.h"
#include "platform/window_sdl.h"

namespace platform {
namespace {

constexpr int kPixelSize = 16;
constexpr int kMargin = 24;
constexpr int kMaxTextWidth = 560;
constexpr int kMinWidth = 260;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 12;
constexpr int kButtonTop = 20;  // space between the text and the buttons
constexpr uint32_t kBackground = 0xFFF0F0F0u;
constexpr uint32_t kTextColour = 0xFF101010u;
constexpr uint32_t kButtonFace = 0xFFE0E0E0u;
constexpr uint32_t kButtonEdge = 0xFF808080u;
constexpr uint32_t kFocusEdge = 0xFF2060C0u;
// Once this many window events are held, further ones are dropped; SDL_QUIT is added without
// checking the limit.
constexpr size_t kMaxHeldEvents = 512;

// Owns both FreeType handles. The face goes first because it belongs to the library, and the null
// checks let a half-opened font be destroyed. Copying one would release the handles twice, so it
// is passed by pointer.
struct FontFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FontFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// A sans font that covers Simplified Chinese, as the game's texts need.
std::string FindBoxFont() {
  if (!FcInit()) return std::string();
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  if (pattern == nullptr) return path;
  // FcFontMatch expects a pattern with the configured substitutions and the defaults already
  // filled in.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  // The file string belongs to the match pattern, so it is copied into path before the pattern is
  // destroyed.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
    path = reinterpret_cast<const char*>(file);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// On failure, whatever was already opened stays in *font, and its destructor releases it.
bool OpenFont(FontFace* font) {
  std::string path = FindBoxFont();
  if (path.empty() || FT_Init_FreeType(&font->library) != 0) return false;
  if (FT_New_Face(font->library, path.c_str(), 0, &font->face) != 0) return false;
  return FT_Set_Pixel_Sizes(font->face, 0, kPixelSize) == 0;
}

// FreeType gives advances in 1/64 pixel, so the shift yields whole pixels: 640 becomes 10. A
// character that fails to load counts as zero wide.
int Advance(FT_Face face, char32_t c) {
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>(face->glyph->advance.x >> 6);
}

// Splits at line breaks and wraps long lines at character boundaries.
std::vector<std::u32string> WrapLines(FT_Face face, const std::u32string& text, int maxWidth) {
  // Starting with one empty line keeps lines.back() valid and gives empty text the height of one
  // line.
  std::vector<std::u32string> lines(1);
  int width = 0;
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      lines.emplace_back();
      width = 0;
      continue;
    }
    int a = Advance(face, c);
    // With a limit of 560 and characters 16 wide, 35 fit exactly (35 x 16 = 560) and the 36th
    // starts a new line. The empty test stops a single character wider than the limit from leaving
    // a blank line before it.
    if (width + a > maxWidth && !lines.back().empty()) {
      lines.emplace_back();
      width = 0;
    }
    lines.back().push_back(c);
    width += a;
  }
  return lines;
}

int LineWidth(FT_Face face, const std::u32string& line) {
  int w = 0;
  for (char32_t c : line) w += Advance(face, c);
  return w;
}

struct BoxLayout {
  std::vector<std::u32string> lines;
  int lineHeight = 0;
  int ascender = 0;
  int width = 0;
  int height = 0;
  int buttonsLeft = 0;
  int buttonsTop = 0;
};

BoxLayout Layout(FT_Face face, const std::u32string& text, size_t buttonCount) {
  BoxLayout l;
  l.lines = WrapLines(face, text, kMaxTextWidth);
  l.lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  l.ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  int textWidth = 0;
  for (const auto& line : l.lines) textWidth = std::max(textWidth, LineWidth(face, line));
  int n = static_cast<int>(buttonCount);
  // Two buttons take 2 x 96 + 12 = 204; with both margins that is 252, so kMinWidth (260) wins and
  // the row starts at (260 - 204) / 2 = 28.
  int buttonsWidth = n * kButtonWidth + (n - 1) * kButtonGap;
  l.width = std::max(kMinWidth, std::max(textWidth, buttonsWidth) + 2 * kMargin);
  // Two lines of height 20 put the buttons at 24 + 40 + 20 = 84 and make the box 84 + 30 + 12 + 4
  // = 130 high.
  l.buttonsTop = kMargin + static_cast<int>(l.lines.size()) * l.lineHeight + kButtonTop;
  l.height = l.buttonsTop + kButtonHeight + kMargin / 2 + 4;
  l.buttonsLeft = (l.width - buttonsWidth) / 2;
  return l;
}

// Repaints the whole image; assign also sets the buffer's size, so it may arrive empty or hold an
// earlier frame. A focused value that matches no button draws no focus frame.
void Paint(FT_Face face, const BoxLayout& l, const std::vector<BoxButton>& buttons, int focused,
           std::vector<uint32_t>* pixels) {
  pixels->assign(static_cast<size_t>(l.width) * static_cast<size_t>(l.height), kBackground);
  PixelCanvas canvas{pixels, l.width, l.height};
  for (size_t i = 0; i < l.lines.size(); ++i) {
    canvas.Text(face, l.lines[i], kMargin, kMargin + static_cast<int>(i) * l.lineHeight + l.ascender, kTextColour);
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    int x = l.buttonsLeft + static_cast<int>(i) * (kButtonWidth + kButtonGap);
    canvas.Fill(x, l.buttonsTop, kButtonWidth, kButtonHeight, kButtonFace);
    canvas.Frame(x, l.buttonsTop, kButtonWidth, kButtonHeight,
                 static_cast<int>(i) == focused ? kFocusEdge : kButtonEdge);
    std::u32string label(buttons[i].label.begin(), buttons[i].label.end());  // labels are ASCII
    int lw = LineWidth(face, label);
    // Centres the line's height in the button, then goes down by the ascender to reach the
    // baseline: with line height 20 and ascender 15, that is 5 + 15 = 20 below the button's top.
    int baseline = l.buttonsTop + (kButtonHeight - l.lineHeight) / 2 + l.ascender;
    canvas.Text(face, label, x + (kButtonWidth - lw) / 2, baseline, kTextColour);
  }
}

// Repeats the x formula of Paint, so the two must change together. Right and bottom edges are
// exclusive: with buttonsLeft 28 the first button covers 28 to 123, the gap 124 to 135 gives -1,
// and the second starts at 136.
int ButtonAt(const BoxLayout& l, size_t count, int x, int y) {
  if (y < l.buttonsTop || y >= l.buttonsTop + kButtonHeight) return -1;
  for (size_t i = 0; i < count; ++i) {
    int bx = l.buttonsLeft + static_cast<int>(i) * (kButtonWidth + kButtonGap);
    if (x >= bx && x < bx + kButtonWidth) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// The three outputs are written only after a font has opened.
bool PaintMessageBox(const std::u32string& text, const std::vector<BoxButton>& buttons, int focused,
                     std::vector<uint32_t>* pixels, int* width, int* height) {
  FontFace font;
  if (!OpenFont(&font)) return false;
  BoxLayout l = Layout(font.face, text, buttons.size());
  Paint(font.face, l, buttons, focused, pixels);
  *width = l.width;
  *height = l.height;
  return true;
}

bool ShowDrawnMessageBox(SDL_Window* owner, const std::string& utf8Title, const std::u32string& text,
                         const std::vector<BoxButton>& buttons, int* chosen) {
  // An empty list would leave Enter without a button to index and Esc without a last one.
  if (buttons.empty() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  if (!HasVisibleDisplay()) return false;
  FontFace font;
  if (!OpenFont(&font)) return false;
  BoxLayout l = Layout(font.face, text, buttons.size());
  SDL_Window* window =
      SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, l.width, l.height,
                       SDL_WINDOW_SHOWN | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
  if (window == nullptr) return false;
  if (owner != nullptr) SDL_SetWindowModalFor(window, owner);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_RaiseWindow(window);
  const uint32_t id = SDL_GetWindowID(window);
  std::vector<uint32_t> pixels;
  std::vector<SDL_Event> held;  // events of other windows, given back afterwards
  int focused = 0;
  // A negative value means undecided and keeps the loop running, so button ids must be zero or
  // greater.
  int answer = -1;
  bool dirty = true;
  const int escape = buttons.back().id;
  while (answer < 0) {
    if (dirty) {
      Paint(font.face, l, buttons, focused, &pixels);
      SDL_Texture* t =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, l.width, l.height);
      // If no texture could be made this round is skipped; the timeout below marks the box dirty
      // and so tries again. The pitch is 4 bytes per ARGB pixel.
      if (t != nullptr) {
        SDL_UpdateTexture(t, nullptr, pixels.data(), l.width * 4);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_DestroyTexture(t);
      }
      SDL_RenderPresent(renderer);
      dirty = false;
    }
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 100)) {
      dirty = true;  // repaint now and then: nothing tells us about damage reliably
      continue;
    }
    switch (e.type) {
      case SDL_KEYDOWN:
        // Modal: keys answer the box whichever of our windows has the focus.
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER || e.key.keysym.sym == SDLK_SPACE) {
          answer = buttons[static_cast<size_t>(focused)].id;
        } else if (e.key.keysym.sym == SDLK_ESCAPE) {
          answer = escape;
        } else if (e.key.keysym.sym == SDLK_TAB || e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_RIGHT) {
          int n = static_cast<int>(buttons.size());
          // Adding n - 1 steps back by one without going negative: with three buttons, Left from 0
          // gives (0 + 2) % 3 = 2, and Tab from 2 gives 0.
          focused = (focused + (e.key.keysym.sym == SDLK_LEFT ? n - 1 : 1)) % n;
          dirty = true;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
          int b = ButtonAt(l, buttons.size(), e.button.x, e.button.y);
          if (b >= 0) answer = buttons[static_cast<size_t>(b)].id;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id) {
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) answer = escape;
          dirty = true;
        } else if (held.size() < kMaxHeldEvents) {
          // Pushing it back at once would only make the wait above return it again, so it is kept
          // until the loop ends.
          held.push_back(e);
        }
        break;
      case SDL_QUIT:
        // A signal or the session's end: give up the question and let the
        // main loop close as it would.
        held.push_back(e);
        answer = escape;
        break;
      // Other kinds, such as key releases and mouse motion, are consumed here and not given back.
      default: break;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  // Pushed in order of arrival, after the loop, so the main loop gets them in the order they
  // happened.
  for (SDL_Event& e : held) SDL_PushEvent(&e);
  *chosen = answer;
  return true;
}

}  // namespace platform
