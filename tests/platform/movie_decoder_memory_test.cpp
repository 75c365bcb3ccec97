// A movie whose first picture the media libraries cannot get the memory for
// (here: every block they make is held to 256 KiB, far less than a picture
// of the screen's size) is refused at the first refusal, with one line on
// stderr naming it. Each packet tried after it would set the decoder's
// picture up again and be refused the same way, while the window waits for
// the whole file to be read. With its memory the same movie opens.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libavutil/version.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media_library.h"
#include "platform/movie_decoder.h"

namespace {

struct Bytes {
  std::vector<uint8_t> data;
  int64_t at = 0;
  int64_t read = 0;  // bytes the decoder has read (its index, at the end, included)
};

int Read(void* context, uint8_t* buffer, int n) {
  auto* b = static_cast<Bytes*>(context);
  const int64_t left = static_cast<int64_t>(b->data.size()) - b->at;
  const int count = n < left ? n : static_cast<int>(left);
  if (count <= 0) return 0;
  std::memcpy(buffer, b->data.data() + b->at, static_cast<size_t>(count));
  b->at += count;
  b->read += count;
  return count;
}

int Seek(void* context, int64_t offset) {
  auto* b = static_cast<Bytes*>(context);
  if (offset < 0 || offset > static_cast<int64_t>(b->data.size())) return 0;
  b->at = offset;
  return 1;
}

platform::MovieInput InputOf(Bytes* bytes) {
  platform::MovieInput input;
  input.context = bytes;
  input.read = &Read;
  input.seek = &Seek;
  input.size = static_cast<int64_t>(bytes->data.size());
  input.name = "movie/grey.avi";
  return input;
}

// The media libraries' own limit on one block, as the engine loaded them.
using MaxAlloc = void (*)(size_t);
MaxAlloc MediaMaxAlloc() {
  const std::string soname = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
  void* avutil = dlopen(soname.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!avutil) return nullptr;
  auto* set = reinterpret_cast<MaxAlloc>(dlsym(avutil, "av_max_alloc"));
  dlclose(avutil);  // the engine still holds it
  return set;
}

TEST(MovieDecoderMemory, FirstPictureWithoutMemoryIsRefusedAtTheFirstRefusal) {
  ASSERT_TRUE(platform::LoadMediaLibrary());
  const MaxAlloc maxAlloc = MediaMaxAlloc();
  ASSERT_NE(maxAlloc, nullptr);
  // 20 s of 1280x720, 10 pictures a second, made by ffmpeg at build time.
  std::ifstream in(std::string(KESTO_TEST_MOVIES) + "/grey.avi", std::ios::binary);
  Bytes starved{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  ASSERT_GT(starved.data.size(), 400000u) << "the test movies are made by ffmpeg at build time";
  Bytes fed{starved.data};

  maxAlloc(256 << 10);
  testing::internal::CaptureStderr();
  platform::MovieDecoder* decoder = platform::OpenMovieDecoder(InputOf(&starved));
  const std::string said = testing::internal::GetCapturedStderr();
  maxAlloc(INT_MAX);  // the libraries' own default
  EXPECT_EQ(decoder, nullptr);
  platform::CloseMovieDecoder(decoder);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("movie \"movie/grey.avi\" refused: no memory to decode its first picture of 1280x720"),
            std::string::npos)
      << said;
  EXPECT_LT(starved.read, static_cast<int64_t>(starved.data.size()) / 2) << "read on past the first pictures";

  decoder = platform::OpenMovieDecoder(InputOf(&fed));
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(platform::GetMovieStreamInfo(decoder).width, 1280);
  platform::CloseMovieDecoder(decoder);
}

}  // namespace
