// Glyph outlines over FreeType, fonts found through fontconfig. One lock
// guards the library and every face: FreeType objects are not safe to share
// between threads, and the image worker rasterises text as well.
#include "platform/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace platform {

struct FontFace {
  FT_Face face = nullptr;
  bool embolden = false;
  // A slant for faces without an italic of their own: fontconfig's matrix,
  // or our shear for a file opened directly.
  bool transform = false;
  FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
  int32_t ascent = 0, descent = 0;
  // Width of the half-width cell a single-byte character is drawn in (26.6).
  FT_Pos halfCell = 0;
  // The character whose bitmap the face's slot holds: asking for the size and
  // then for the bitmap renders once.
  char32_t rendered = 0;
  bool renderedOk = false;
};

namespace {

std::mutex g_RasterLock;
FT_Library g_FreeType = nullptr;
bool g_FontconfigReady = false;

constexpr FT_Matrix kObliqueShear = {0x10000, 0x0366A, 0, 0x10000};

struct MatchKey {
  std::string face;
  int weight;
  bool italic, serif;
  bool operator<(const MatchKey& o) const {
    return std::tie(face, weight, italic, serif) < std::tie(o.face, o.weight, o.italic, o.serif);
  }
};

struct MatchResult {
  std::string file;
  int index = 0;
  bool embolden = false;
  bool transform = false;
  FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
};

// Matching is slow next to opening a face; a game asks for a handful.
std::map<MatchKey, MatchResult>* g_Matches = nullptr;

// The families tried before fontconfig's generic ones, among those the setup
// script installs: an extra font on a machine does not change the look.
// Every face needs letters of half the em, as in the faces the games name:
// a single-byte character gets a half-width cell, and a wider letter would
// lose its right-hand columns.
constexpr const char* kSansFamily = "WenQuanYi Zen Hei Mono";
constexpr const char* kSerifFamily = "AR PL UMing CN";
// Candidates looked at before giving up on a face with half-em letters.
constexpr int kHalfWidthCandidates = 64;

bool EnsureLibrary() {
  if (g_FreeType) return true;
  return FT_Init_FreeType(&g_FreeType) == 0;
}

void AddFamily(FcPattern* pattern, const char* family) {
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
}

FcPattern* BuildPattern(const MatchKey& key) {
  FcPattern* pattern = FcPatternCreate();
  if (!key.face.empty()) AddFamily(pattern, key.face.c_str());
  // The Windows faces are not installed here: fall back to a CJK family of
  // the same kind, as a GB2312 system falls back for the Japanese names.
  // Proportional faces too: their letters fit half the em as well.
  AddFamily(pattern, key.serif ? kSerifFamily : kSansFamily);
  AddFamily(pattern, key.serif ? "serif" : "sans-serif");
  if (key.serif) AddFamily(pattern, kSansFamily);
  AddFamily(pattern, "monospace");
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddInteger(pattern, FC_WEIGHT, key.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// True when every printable ASCII letter the face has advances at most half
// the em: the half-width cell of a single-byte character holds it whole.
bool HasHalfEmLetters(const char* file, int index) {
  if (!EnsureLibrary()) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(g_FreeType, file, index, &face) != 0) return false;
  bool ok = FT_IS_SCALABLE(face) && face->units_per_EM > 0 && FT_Get_Char_Index(face, 'A') != 0;
  for (FT_ULong c = 0x21; ok && c < 0x7F; ++c) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0) continue;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) continue;
    ok = face->glyph->metrics.horiAdvance * 2 <= face->units_per_EM;
  }
  FT_Done_Face(face);
  return ok;
}

bool CoversChinese(FcPattern* font) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch || !langs) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangDifferentLang;
}

// Fills the result from a prepared match; false when it names no file.
bool ReadMatch(FcPattern* match, const MatchKey& key, MatchResult* out) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcBool embolden = FcFalse;
  out->file = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  out->index = index;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  out->embolden = embolden || (key.weight >= 700 && weight < FC_WEIGHT_DEMIBOLD);
  // Without an italic face fontconfig answers with an oblique slant and the
  // matrix that makes it; with neither, we shear.
  FcMatrix* m = nullptr;
  out->transform = false;
  if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m &&
      (m->xx != 1 || m->xy != 0 || m->yx != 0 || m->yy != 1)) {
    out->transform = true;
    out->matrix = {static_cast<FT_Fixed>(m->xx * 65536.0), static_cast<FT_Fixed>(m->xy * 65536.0),
                   static_cast<FT_Fixed>(m->yx * 65536.0), static_cast<FT_Fixed>(m->yy * 65536.0)};
  } else if (key.italic && slant == FC_SLANT_ROMAN) {
    out->transform = true;
    out->matrix = kObliqueShear;
  }
  return true;
}

// The first candidate in fontconfig's order that covers Chinese and whose
// letters fit half the em.
bool MatchHalfWidth(FcPattern* pattern, const MatchKey& key, MatchResult* out) {
  FcResult status = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &status);
  if (!set) return false;
  bool found = false;
  for (int i = 0; i < set->nfont && i < kHalfWidthCandidates && !found; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!CoversChinese(set->fonts[i]) || FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        !file) {
      continue;
    }
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    if (!HasHalfEmLetters(reinterpret_cast<const char*>(file), index)) continue;
    FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, set->fonts[i]);
    if (prepared) {
      found = ReadMatch(prepared, key, out);
      FcPatternDestroy(prepared);
    }
  }
  FcFontSetDestroy(set);
  return found;
}

bool MatchFont(const FontRequest& request, MatchResult* out) {
  if (!g_FontconfigReady) {
    if (!FcInit()) return false;
    g_FontconfigReady = true;
  }
  MatchKey key{request.faceName ? request.faceName : "", request.weight >= 700 ? 700 : 400, request.italic,
               request.serif};
  if (!g_Matches) g_Matches = new std::map<MatchKey, MatchResult>();
  auto found = g_Matches->find(key);
  if (found != g_Matches->end()) {
    *out = found->second;
    return !out->file.empty();
  }
  MatchResult result;
  FcPattern* pattern = BuildPattern(key);
  // With no fitting font installed the best match is taken.
  if (!MatchHalfWidth(pattern, key, &result)) {
    FcResult status = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &status)) {
      if (!ReadMatch(match, key, &result)) result = MatchResult{};
      FcPatternDestroy(match);
    }
  }
  FcPatternDestroy(pattern);
  (*g_Matches)[key] = result;
  *out = result;
  return !result.file.empty();
}

FontFace* OpenLocked(const char* path, int index, const FontRequest& request, bool embolden, bool transform,
                     const FT_Matrix& matrix) {
  if (!EnsureLibrary() || request.pixelHeight <= 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(g_FreeType, path, index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.pixelHeight)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  FontFace* f = new FontFace;
  f->face = face;
  f->embolden = embolden;
  f->transform = transform;
  f->matrix = matrix;
  f->halfCell = static_cast<FT_Pos>((request.pixelHeight + 1) / 2) * 64;
  // The ascent that puts the font's em box in the cell of its size, as the
  // faces the games name have it (their ascent and descent make the em).
  // The installed fonts are taller: the baseline divides the size as their
  // ascender and descender divide their height, or a descender would push
  // its letter up out of place.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  int64_t above = face->ascender, below = -static_cast<int64_t>(face->descender);
  if (os2 && os2->version != 0xFFFF) {
    if (os2->sTypoAscender > 0 && os2->sTypoDescender <= 0) {
      above = os2->sTypoAscender;
      below = -static_cast<int64_t>(os2->sTypoDescender);
    } else if (os2->usWinAscent || os2->usWinDescent) {
      above = os2->usWinAscent;
      below = os2->usWinDescent;
    }
  }
  const int64_t px = request.pixelHeight;
  if (above > 0 && below >= 0) {
    f->ascent = static_cast<int32_t>((above * px * 2 + (above + below)) / (2 * (above + below)));
    f->descent = static_cast<int32_t>(px - f->ascent);
  } else {
    f->ascent = static_cast<int32_t>((face->size->metrics.ascender + 32) >> 6);
    f->descent = static_cast<int32_t>((-face->size->metrics.descender + 32) >> 6);
  }
  return f;
}

// Loads and renders the character into the face's slot; false for none.
bool RenderLocked(FontFace* f, char32_t ch) {
  if (f->rendered == ch) return f->renderedOk;
  f->rendered = ch;
  f->renderedOk = false;
  FT_UInt glyph = FT_Get_Char_Index(f->face, ch);
  if (glyph == 0) return false;
  // Hinted only vertically: horizontal hinting moves the edges of letters
  // that fill their half em out of the cell.
  if (FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
  FT_GlyphSlot slot = f->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (f->transform) FT_Outline_Transform(&slot->outline, &f->matrix);
  if (f->embolden) {
    FT_Pos strength = FT_MulFix(f->face->units_per_EM, f->face->size->metrics.y_scale) / 24;
    const bool halfWidth = slot->advance.x <= f->halfCell;
    FT_BBox before;
    FT_Outline_Get_CBox(&slot->outline, &before);
    FT_Outline_Embolden(&slot->outline, strength);
    slot->advance.x += strength;
    // A letter of half the em stays in its half-width cell in bold too (the
    // cell keeps its first columns): the strokes that grew out of it are
    // drawn a little narrower instead.
    FT_BBox after;
    FT_Outline_Get_CBox(&slot->outline, &after);
    const FT_Pos low = std::min<FT_Pos>(0, before.xMin), high = std::max(f->halfCell, before.xMax);
    if (halfWidth && after.xMax > after.xMin && (after.xMin < low || after.xMax > high)) {
      const FT_Pos left = std::max(after.xMin, low), right = std::min(after.xMax, high);
      const FT_Fixed scale = FT_DivFix(right - left, after.xMax - after.xMin);
      FT_Outline_Translate(&slot->outline, -after.xMin, 0);
      const FT_Matrix narrower = {scale, 0, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &narrower);
      FT_Outline_Translate(&slot->outline, left, 0);
    }
  }
  f->renderedOk = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  return f->renderedOk;
}

}  // namespace

FontFace* OpenFont(const FontRequest& request) {
  std::lock_guard<std::mutex> lock(g_RasterLock);
  MatchResult match;
  if (request.pixelHeight <= 0 || !MatchFont(request, &match)) return nullptr;
  return OpenLocked(match.file.c_str(), match.index, request, match.embolden, match.transform, match.matrix);
}

FontFace* OpenFontFile(const char* path, int index, const FontRequest& request) {
  if (!path) return nullptr;
  std::lock_guard<std::mutex> lock(g_RasterLock);
  return OpenLocked(path, index, request, request.weight >= 700, request.italic, kObliqueShear);
}

void CloseFont(FontFace* face) {
  if (!face) return;
  std::lock_guard<std::mutex> lock(g_RasterLock);
  FT_Done_Face(face->face);
  delete face;
}

bool GetFontMetrics(FontFace* face, FontMetrics* out) {
  if (!face || !out) return false;
  out->ascent = face->ascent;
  out->descent = face->descent;
  out->height = face->ascent + face->descent;
  return true;
}

uint32_t GetGlyphGrey8(FontFace* face, char32_t ch, GlyphMetrics* metrics, uint8_t* buffer, size_t bufferSize) {
  if (metrics) *metrics = GlyphMetrics{};
  if (!face || ch == 0) return 0;
  std::lock_guard<std::mutex> lock(g_RasterLock);
  if (!RenderLocked(face, ch)) return 0;
  FT_GlyphSlot slot = face->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (metrics) {
    metrics->blackBoxX = bm.width;
    metrics->blackBoxY = bm.rows;
    metrics->originX = slot->bitmap_left;
    metrics->originY = slot->bitmap_top;
    metrics->advanceX = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  }
  if (bm.width == 0 || bm.rows == 0) return 0;
  const uint32_t rowBytes = GreyRowBytes(bm.width);
  const uint32_t size = rowBytes * bm.rows;
  if (!buffer || bufferSize < size) return size;
  for (uint32_t y = 0; y < bm.rows; ++y) {
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    uint8_t* dst = buffer + static_cast<size_t>(y) * rowBytes;
    for (uint32_t x = 0; x < bm.width; ++x) dst[x] = static_cast<uint8_t>((src[x] * 64u + 127u) / 255u);
    for (uint32_t x = bm.width; x < rowBytes; ++x) dst[x] = 0;
  }
  return size;
}

uint32_t RenderGlyphCoverage(FontFace* face, char32_t ch, uint8_t* buffer, size_t bufferSize) {
  if (!face || ch == 0) return 0;
  std::lock_guard<std::mutex> lock(g_RasterLock);
  if (!RenderLocked(face, ch)) return 0;
  const FT_Bitmap& bm = face->face->glyph->bitmap;
  const uint32_t size = bm.width * bm.rows;
  if (!buffer || bufferSize < size) return size;
  for (uint32_t y = 0; y < bm.rows; ++y) {
    std::memcpy(buffer + static_cast<size_t>(y) * bm.width, bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, bm.width);
  }
  return size;
}

void ShutdownGlyphRaster() {
  std::lock_guard<std::mutex> lock(g_RasterLock);
  delete g_Matches;
  g_Matches = nullptr;
  if (g_FreeType) FT_Done_FreeType(g_FreeType);
  g_FreeType = nullptr;
}

}  // namespace platform
