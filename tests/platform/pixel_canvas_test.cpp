// The picture the desktop's own dialogs are drawn into: text that runs past
// its right edge (a long name typed into the name dialog) is cut there, and
// the boxes and frames drawn around it.
#include "platform/pixel_canvas.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kPaper = 0xFFFFFFFFu;
constexpr uint32_t kInk = 0xFF000000u;

// Any sans font fontconfig knows, at 12 pixels.
class Canvas : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FcInit());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    ASSERT_NE(pattern, nullptr);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    ASSERT_FALSE(path.empty()) << "no font";
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0) << path;
    ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, 12), 0);
  }
  void TearDown() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(Canvas, TextPastTheRightEdgeIsCutThere) {
  constexpr int kW = 40, kH = 16;
  std::vector<uint32_t> pixels(kW * kH, kPaper);
  platform::PixelCanvas canvas{&pixels, kW, kH};
  canvas.Text(face_, U"WWWWWWWW", 24, 12, kInk);
  int inkAtTheEdge = 0;
  for (int y = 0; y < kH; ++y) {
    inkAtTheEdge += pixels[y * kW + kW - 1] != kPaper;
    // The text starts at 24: nothing of it belongs in the first columns.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[y * kW + x], kPaper) << x << ", " << y;
  }
  EXPECT_GT(inkAtTheEdge, 0) << "the text reaches the edge";
}

// The dialogs' boxes and fields: a fill cut at the picture's edges and a
// frame of one pixel on each side, every pixel of the picture checked.
TEST_F(Canvas, FillsAreCutAtTheEdgesAndFramesAreOnePixelWide) {
  constexpr int kW = 9, kH = 7;
  std::vector<uint32_t> pixels(kW * kH, kPaper);
  platform::PixelCanvas canvas{&pixels, kW, kH};
  constexpr uint32_t kFill = 0xFF336699u;
  canvas.Fill(-2, -1, 4, 3, kFill);
  canvas.Frame(3, 1, 6, 5, kInk);
  canvas.Fill(7, 5, 5, 5, kFill);
  const char* want[kH] = {
      "ff.......",  //
      "ff.######",  //
      "...#....#",  //
      "...#....#",  //
      "...#....#",  //
      "...####ff",  //
      ".......ff",  //
  };
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const char c = want[y][x];
      const uint32_t colour = c == 'f' ? kFill : c == '#' ? kInk : kPaper;
      EXPECT_EQ(pixels[y * kW + x], colour) << x << ", " << y;
    }
  }
}

}  // namespace
