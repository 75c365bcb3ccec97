/*
 * Shows a small modal prompt for a name and drives it through a dialog procedure in the Win32
 * manner. DialogBoxNameEntry sends WM_INITDIALOG, then hands control to a scripted run or to an
 * SDL window loop, and both go on until the procedure calls EndDialog or the script runs out.
 * Typing and keys from either route pass through Give, so a script exercises the same editing code
 * as a real window. The procedure reaches the state only through its handle, reading the name back
 * as code page 936 bytes with GetDialogItemText.
 */
#include "platform/name_entry_dialog.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/drawn_message_box.h"
#include "platform/pixel_canvas.h"
#include "platform/window_sdl.h"

namespace platform {

// Lives on the stack of DialogBoxNameEntry, so a handle is valid only until that call returns.
struct NameEntryDialog {
  DialogProc proc = nullptr;
  std::u32string text;     // the edit field, as typed
  std::u32string editing;  // the input method's composition, not yet typed
  // Counts characters of text, not the bytes they convert to; the default is in effect no limit.
  int limit = 0x7FFFFFFF;
  bool ended = false;
  intptr_t result = 0;
};

namespace {

constexpr int kWidth = 420, kHeight = 150;
constexpr int kPixelSize = 16;
constexpr int kEditX = 40, kEditY = 52, kEditW = 340, kEditH = 28;
constexpr int kButtonW = 96, kButtonH = 28, kButtonY = 104;
constexpr int kOkX = 170, kCancelX = 280;
// Colours are 0xAARRGGBB, matching the ARGB8888 texture the canvas is uploaded to.
constexpr uint32_t kBackground = 0xFFF0F0F0u, kInk = 0xFF101010u, kFace = 0xFFE0E0E0u, kEdge = 0xFF808080u,
                   kFieldFace = 0xFFFFFFFFu, kComposition = 0xFF2060C0u;
// Bounds the window events of other windows kept while the dialog is open; further ones are
// dropped.
constexpr size_t kMaxHeldEvents = 512;

bool g_Scripted = false;
std::vector<DialogInput> g_Script;
bool g_SawTextInput = false;

struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library that owns it. The null checks let a partly failed Open clean
  // up too.
  ~Font() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  bool Open() {
    if (!FcInit()) return false;
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult r = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &r);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    // The file string belongs to the match, so it had to be copied into path before this.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (path.empty() || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path.c_str(), 0, &face) != 0)
      return false;
    return FT_Set_Pixel_Sizes(face, 0, kPixelSize) == 0;
  }
};

std::u32string U32(const std::string& utf8) {
  std::u32string out;
  Utf8ToUtf32(utf8, &out);
  return out;
}

void Paint(FT_Face face, const NameDialogTexts& texts, const NameEntryDialog& d, PixelCanvas* c) {
  // FreeType metrics are in 26.6 fixed point, so the shift by 6 gives whole pixels.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  c->Text(face, U32(texts.prompt), 24, 20 + ascender, kInk);
  c->Fill(kEditX, kEditY, kEditW, kEditH, kFieldFace);
  c->Frame(kEditX, kEditY, kEditW, kEditH, kEdge);
  const int base = kEditY + (kEditH - kPixelSize) / 2 + ascender - 2;
  // Text returns where the pen stopped, so the composition follows the typed text and the caret
  // follows both.
  int x = c->Text(face, d.text, kEditX + 6, base, kInk);
  const int caret = c->Text(face, d.editing, x, base, kComposition);
  if (!d.editing.empty()) c->Fill(x, kEditY + kEditH - 6, caret - x, 1, kComposition);
  c->Fill(caret + 1, kEditY + 5, 1, kEditH - 10, kInk);
  const int labelBase = kButtonY + (kButtonH - kPixelSize) / 2 + ascender - 2;
  for (int i = 0; i < 2; ++i) {
    const int bx = i == 0 ? kOkX : kCancelX;
    c->Fill(bx, kButtonY, kButtonW, kButtonH, kFace);
    c->Frame(bx, kButtonY, kButtonW, kButtonH, i == 0 ? kComposition : kEdge);
    const std::u32string label = U32(i == 0 ? texts.ok : texts.cancel);
    // The label is measured before it is drawn so it can be centred: one 32 pixels wide starts (96
    // - 32) / 2 = 32 pixels into its button.
    int w = 0;
    for (char32_t ch : label)
      if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) w += static_cast<int>(face->glyph->advance.x >> 6);
    c->Text(face, label, bx + (kButtonW - w) / 2, labelBase, kInk);
  }
}

// Typed text joins the field one character at a time up to the limit;
// characters the engine's code page cannot hold are dropped.
void Type(NameEntryDialog* d, const std::string& utf8) {
  std::u32string chars;
  if (!Utf8ToUtf32(utf8, &chars)) return;
  for (char32_t ch : chars) {
    // Checked for each character, so a long paste is cut at the limit instead of refused whole.
    // Dropped characters do not count towards it.
    if (static_cast<int>(d->text.size()) >= d->limit) break;
    std::string bytes;
    if (ch < 0x20 || !Utf32ToMultibyte(std::u32string_view(&ch, 1), CodePage::kCp936, &bytes)) continue;
    d->text.push_back(ch);
  }
}

// Only asks: the dialog stays open unless the procedure answers with EndDialog.
void Command(NameEntryDialog* d, int id) { d->proc(d, WM_COMMAND, static_cast<WPARAM>(id), 0); }

void Give(NameEntryDialog* d, const DialogInput& in) {
  switch (in.kind) {
    case DialogInput::kText: Type(d, in.utf8); break;
    case DialogInput::kBackspace:
      if (!d->text.empty()) d->text.pop_back();
      break;
    case DialogInput::kEnter: Command(d, IDOK); break;
    case DialogInput::kEscape: Command(d, IDCANCEL); break;
    case DialogInput::kClose: d->proc(d, WM_CLOSE, 0, 0); break;
  }
}

void RunScripted(NameEntryDialog* d) {
  std::vector<DialogInput> inputs;
  // Taking the script out means it is used once; a second scripted dialog without new inputs goes
  // straight to WM_CLOSE.
  inputs.swap(g_Script);
  g_SawTextInput = IsTextInputEnabled();
  for (const DialogInput& in : inputs) {
    if (d->ended) break;
    Give(d, in);
  }
  // A script that runs out closes the dialog, so the run returns even if the procedure ignores the
  // message; the result then stays 0.
  if (!d->ended) d->proc(d, WM_CLOSE, 0, 0);
}

bool Inside(int x, int y, int bx, int by, int w, int h) { return x >= bx && x < bx + w && y >= by && y < by + h; }

// False means no window could be set up and no input was handled; once the loop starts, the return
// is true.
bool RunWindow(NameEntryDialog* d, WindowHandle owner, const NameDialogTexts& texts) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !HasVisibleDisplay()) return false;
  Font font;
  if (!font.Open()) return false;
  SDL_Window* window = SDL_CreateWindow(texts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                        kHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
  if (!window) return false;
  if (SDL_Window* o = GetSdlWindow(owner)) SDL_SetWindowModalFor(window, o);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_RaiseWindow(window);
  SDL_Rect field{kEditX, kEditY, kEditW, kEditH};
  // Tells the input method where the field is, so its candidate list can appear beside it.
  SDL_SetTextInputRect(&field);
  const uint32_t id = SDL_GetWindowID(window);
  std::vector<SDL_Event> held;
  bool dirty = true;
  while (!d->ended) {
    if (dirty) {
      std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, kBackground);
      PixelCanvas canvas{&pixels, kWidth, kHeight};
      Paint(font.face, texts, *d, &canvas);
      if (SDL_Texture* t =
              SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kWidth, kHeight)) {
        SDL_UpdateTexture(t, nullptr, pixels.data(), kWidth * 4);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_DestroyTexture(t);
      }
      SDL_RenderPresent(renderer);
      dirty = false;
    }
    SDL_Event e;
    // The timeout repaints an idle dialog about ten times a second, which also restores a picture
    // the desktop has lost.
    if (!SDL_WaitEventTimeout(&e, 100)) {
      dirty = true;
      continue;
    }
    dirty = true;
    switch (e.type) {
      case SDL_TEXTINPUT:
        // The committed text replaces the composition; keeping both would draw it twice.
        d->editing.clear();
        Give(d, DialogInput{DialogInput::kText, e.text.text});
        break;
      case SDL_TEXTEDITING: {
        std::u32string composing;
        Utf8ToUtf32(e.edit.text, &composing);
        d->editing = composing;
        break;
      }
      case SDL_KEYDOWN:
        // Keys belong to the dialog while it is open, whichever window has
        // the focus; the input method keeps its own keys while composing.
        if (!d->editing.empty()) break;
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
          Give(d, DialogInput{DialogInput::kEnter, {}});
        } else if (e.key.keysym.sym == SDLK_ESCAPE) {
          Give(d, DialogInput{DialogInput::kEscape, {}});
        } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
          Give(d, DialogInput{DialogInput::kBackspace, {}});
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // The coordinates are relative to the event's own window, so clicks in other windows must
        // not be tested against these buttons.
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
          if (Inside(e.button.x, e.button.y, kOkX, kButtonY, kButtonW, kButtonH)) Command(d, IDOK);
          if (Inside(e.button.x, e.button.y, kCancelX, kButtonY, kButtonW, kButtonH)) Command(d, IDCANCEL);
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id) {
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) d->proc(d, WM_CLOSE, 0, 0);
        } else if (held.size() < kMaxHeldEvents) {
          held.push_back(e);
        }
        break;
      case SDL_QUIT:
        // The quit is kept regardless of the cap, so the program's own loop still receives it
        // after the dialog closes.
        held.push_back(e);
        d->proc(d, WM_CLOSE, 0, 0);
        break;
      default: break;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  // Put back only now, in order of arrival; pushed earlier, they would come round to the loop
  // above again.
  for (SDL_Event& e : held) SDL_PushEvent(&e);
  return true;
}

// The engine reads a name as GB2312: ASCII, or a lead byte from 0xA1 to 0xF7
// and a trail byte from 0xA1 to 0xFE. A character that only the code page's
// extension holds would split into bytes that print as something else.
bool IsGb2312Character(const std::string& bytes) {
  if (bytes.size() == 1) return static_cast<uint8_t>(bytes[0]) < 0x80;
  if (bytes.size() != 2) return false;
  // Plain char may be signed, and 0xB0 would then compare as negative. The pair B0 A1 passes,
  // while 81 40 fails on its lead byte.
  const uint8_t lead = static_cast<uint8_t>(bytes[0]), trail = static_cast<uint8_t>(bytes[1]);
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

}  // namespace

intptr_t DialogBoxNameEntry(WindowHandle owner, const NameDialogTexts& texts, DialogProc proc, LPARAM param) {
  if (!proc) return -1;
  NameEntryDialog dialog;
  dialog.proc = proc;
  // Comes before any input so the procedure can set the text limit first.
  proc(&dialog, WM_INITDIALOG, 0, param);
  // Must precede the run, since RunScripted records whether text input was on.
  SetTextInputEnabled(true);
  bool shown = true;
  if (g_Scripted) {
    RunScripted(&dialog);
  } else {
    shown = RunWindow(&dialog, owner, texts);
  }
  SetTextInputEnabled(false);
  return shown ? dialog.result : -1;
}

// Zero or less lifts the limit. Text already in the field is not shortened.
void LimitDialogItemText(DialogHandle dialog, int item, int maxChars) {
  if (dialog && item == kNameEditId) dialog->limit = maxChars > 0 ? maxChars : 0x7FFFFFFF;
}

// Returns the bytes written without the terminator. Characters outside GB2312 may stand in the
// field but are skipped here.
int GetDialogItemText(DialogHandle dialog, int item, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!dialog || item != kNameEditId) return 0;
  int n = 0;
  for (char32_t ch : dialog->text) {
    std::string bytes;
    if (!Utf32ToMultibyte(std::u32string_view(&ch, 1), CodePage::kCp936, &bytes) || !IsGb2312Character(bytes)) continue;
    // Stops before a character that would not fit whole. With size 6 and three two-byte
    // characters, the third would need 6 bytes of the 5 available, so 4 are returned.
    if (n + static_cast<int>(bytes.size()) > size - 1) break;
    for (char b : bytes) buffer[n++] = b;
  }
  buffer[n] = 0;
  return n;
}

// Only marks the end; the running loop notices once the procedure returns. A later call overwrites
// the result.
void EndDialog(DialogHandle dialog, intptr_t result) {
  if (!dialog) return;
  dialog->ended = true;
  dialog->result = result;
}

void UseScriptedDialogInput(bool enabled, std::vector<DialogInput> inputs) {
  g_Scripted = enabled;
  g_Script = std::move(inputs);
  g_SawTextInput = false;
}

bool ScriptedDialogSawTextInput() { return g_SawTextInput; }

}  // namespace platform
