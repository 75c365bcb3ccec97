// Pictures a movie's decoder writes into its own picture memory: the same
// pixels as in the media library's own buffers for every size and format of
// the test movies, on memory marked for huge pages where the system has
// them, and readable until the last of them is let go, after the decoder
// and its buffers are released. The decoders run two threads each (the
// suite name begins with "PictureBuffersThreads" for a thread-checking build).
#include "platform/picture_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media_codec.h"
#include "platform/media_library.h"

// Inside the namespace, the library's functions are the loaded pointers.
namespace platform {
namespace {

struct Pictures {
  std::vector<AVFrame*> frames;
  Pictures() = default;
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;
  ~Pictures() {
    for (AVFrame*& f : frames) platform::av_frame_free(&f);
  }
};

// The first `count` pictures of the movie's picture stream, decoded on two
// threads into `buffers` (null: the library's own). The decoder is gone
// when this returns; its pictures are not.
void Decode(const std::string& path, platform::PictureBuffers* buffers, size_t count, Pictures* out) {
  AVFormatContext* format = nullptr;
  ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
  ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(stream, 0);
  AVCodecContext* codec = OpenCodec(format->streams[stream], 2, 0, buffers);
  ASSERT_NE(codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    while (out->frames.size() < count && avcodec_receive_frame(codec, frame) == 0) {
      AVFrame* kept = av_frame_alloc();
      av_frame_move_ref(kept, frame);
      out->frames.push_back(kept);
    }
  };
  while (out->frames.size() < count && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    take();
  }
  avcodec_send_packet(codec, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
}

// Every visible byte of every plane alike.
bool SamePixels(const AVFrame* a, const AVFrame* b) {
  if (a->format != b->format || a->width != b->width || a->height != b->height) return false;
  const AVPixFmtDescriptor* desc = platform::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a->format));
  if (!desc) return false;
  int lineBytes[4] = {};
  if (platform::av_image_fill_linesizes(lineBytes, static_cast<AVPixelFormat>(a->format), a->width) < 0) return false;
  for (int p = 0; p < 4 && a->data[p]; ++p) {
    const int rows = p == 1 || p == 2 ? -((-a->height) >> desc->log2_chroma_h) : a->height;
    for (int y = 0; y < rows; ++y) {
      if (std::memcmp(a->data[p] + static_cast<ptrdiff_t>(y) * a->linesize[p],
                      b->data[p] + static_cast<ptrdiff_t>(y) * b->linesize[p],
                      static_cast<size_t>(lineBytes[p])) != 0) {
        return false;
      }
    }
  }
  return true;
}

// Whether the system gives huge pages to memory that asks for them.
bool HugePagesOnRequest() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(in, modes);
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// Whether the mapping holding `address` may be on huge pages.
bool OnHugePageMemory(const void* address) {
  std::ifstream in("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("THPeligible:", 0) == 0) {
      return line.find('1') != std::string::npos;
    }
  }
  return false;
}

TEST(PictureBuffersThreads, PicturesMatchTheLibrarysOwnAndOutliveTheirDecoder) {
  ASSERT_TRUE(platform::LoadMediaLibrary());
  const struct {
    const char* movie;
    size_t pictures;
  } cases[] = {
      {"quarters.avi", 3},                        // the screen's size, four colours
      {"grey.avi", 24},                           // more pictures kept than one chunk holds
      {"stripes.avi", 3},                         // rows not a multiple of the decoder's blocks
      {"sizes.avi", 12},                          // larger, then smaller pictures than the first
      {"colours.mjpeg", 30}, {"halfred.avi", 3},  // pictures with alpha
  };
  for (const auto& c : cases) {
    const std::string path = std::string(KESTO_TEST_MOVIES) + "/" + c.movie;
    Pictures own, theirs;
    platform::PictureBuffers* buffers = platform::CreatePictureBuffers();
    ASSERT_NE(buffers, nullptr);
    Decode(path, buffers, c.pictures, &own);
    platform::ReleasePictureBuffers(buffers);  // the pictures keep their memory
    Decode(path, nullptr, c.pictures, &theirs);
    ASSERT_EQ(own.frames.size(), c.pictures) << c.movie;
    ASSERT_EQ(theirs.frames.size(), c.pictures) << c.movie;
    for (size_t i = 0; i < c.pictures; ++i) {
      EXPECT_TRUE(SamePixels(own.frames[i], theirs.frames[i])) << c.movie << " picture " << i;
    }
    if (HugePagesOnRequest()) {
      EXPECT_TRUE(OnHugePageMemory(own.frames[0]->data[0])) << c.movie;
      EXPECT_FALSE(OnHugePageMemory(theirs.frames[0]->data[0])) << c.movie;
    }
  }
}

}  // namespace
}  // namespace platform
