// The bare movie player that movie benchmarks measure the engine against:
// libavformat, libavcodec, libswscale, libswresample, SDL and GL only, on one
// thread, each picture shown when its time comes.
#include "gl_reference_movie.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <ctime>
#include <vector>

#include "gl_reference_program.h"
#include "platform/media_codec.h"
#include "platform/media_library.h"

namespace platform::gpu {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Needs no vertex buffer: ids 0 to 3 give the corners (0,0), (1,0), (0,1) and (1,1). Id 2 becomes
// position (-1, 1), the top left, with texture coordinate (0, 0), so the picture's first row is at
// the top.
const char kVertex[] = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  vUv = vec2(corner.x, 1.0 - corner.y);
}
)";

// Owns SDL, the window, the context and the GL objects. The constructor returns at the first
// failure with ok still false, and the destructor frees whatever had been made by then.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, texture = 0;
  int textureWidth = 0, textureHeight = 0;
  bool ok = false;

  Window() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) return;
    // Asks each swap to wait for the display's refresh. The result is not checked, so playback
    // goes on where this is refused.
    SDL_GL_SetSwapInterval(1);
    program = BuildReferenceProgram(kVertex, kReferenceSampleFragment);
    if (!program) return;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "s0"), 0);
    // The core profile draws only with a vertex array bound, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glViewport(0, 0, kWidth, kHeight);
    ok = glGetError() == GL_NO_ERROR;
  }
  ~Window() {
    if (texture) glDeleteTextures(1, &texture);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
    // The GL objects above need the context to be deleted, and the context goes before its window.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // Expects tightly packed rows of 4-byte pixels. Storage is allocated for the first picture and
  // when the size changes; otherwise it is overwritten in place. The program, vertex array and
  // viewport stay as the constructor set them, so the picture is stretched over the whole window.
  void Show(const uint8_t* pixels, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    if (width != textureWidth || height != textureHeight) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
      textureWidth = width;
      textureHeight = height;
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window);
  }
};

// Owns the decoding state of both streams. They share one frame and one packet, so each must be
// used up before the next is fetched. The destructor copes with a half-finished Open, since the
// free calls accept null.
struct Decoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int videoStream = -1, soundStream = -1;
  std::vector<uint8_t> pixels;
  std::vector<int16_t> samples;

  ~Decoding() {
    sws_freeContext(scaler);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (format) avformat_close_input(&format);
  }
};

// Fails without a usable video stream, but a missing sound stream, or one whose decoder won't
// open, just means silent playback with d.sound null.
bool Open(Decoding& d, const std::string& path) {
  if (!d.frame || !d.packet) return false;
  if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0) return false;
  // Reads ahead in the file to fill in stream parameters that its header may lack, before a stream
  // is chosen.
  if (avformat_find_stream_info(d.format, nullptr) < 0) return false;
  d.videoStream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.videoStream < 0) return false;
  d.video = OpenCodec(d.format->streams[d.videoStream]);
  if (!d.video) return false;
  d.soundStream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.videoStream, nullptr, 0);
  if (d.soundStream >= 0) d.sound = OpenCodec(d.format->streams[d.soundStream]);
  if (!d.sound) return true;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // This call only stores the settings; swr_init must follow before anything can be converted.
  if (swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, 44100, &d.sound->ch_layout, d.sound->sample_fmt,
                          d.sound->sample_rate, 0, nullptr) < 0 ||
      swr_init(d.resampler) < 0) {
    return false;
  }
  return true;
}

// Refers to a Decoding and a Window that must outlive it. Both clocks start at the first picture,
// so opening the file isn't measured.
struct Player {
  Decoding& d;
  Window& w;
  Uint64 startMs = 0;
  bool started = false;
  std::clock_t cpu0 = 0;

  // Converts, waits until the picture is due, then shows it.
  void Picture() {
    const AVFrame* f = d.frame;
    // Returns the same scaler while size and format stay the same, and otherwise frees it and
    // makes a new one, so the result must be stored back.
    d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                    f->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) return;
    d.pixels.resize(static_cast<size_t>(f->width) * f->height * 4);
    uint8_t* planes[1] = {d.pixels.data()};
    const int pitch[1] = {f->width * 4};
    sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, pitch);
    const AVStream* s = d.format->streams[d.videoStream];
    const int64_t ts = f->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : f->best_effort_timestamp;
    // Timestamps count in units of the stream's time base: 3003 at 1/90000 s is 33.37 ms, cut to
    // 33.
    const Uint64 dueMs = static_cast<Uint64>(static_cast<double>(ts) * av_q2d(s->time_base) * 1000.0);
    if (!started) {
      started = true;
      // startMs is the clock time of timestamp 0, which makes the first picture due at once. With
      // the clock at 5000 and a first picture at 200 it is 4800, so a picture at 240 is due at
      // 5040.
      startMs = SDL_GetTicks64() - dueMs;
      cpu0 = std::clock();
    }
    const Uint64 now = SDL_GetTicks64();
    // A late picture is shown at once and none is dropped. The comparison also keeps the unsigned
    // subtraction from wrapping.
    if (startMs + dueMs > now) SDL_Delay(static_cast<Uint32>(startMs + dueMs - now));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    w.Show(d.pixels.data(), f->width, f->height);
  }

  void Sound() {
    // An upper bound in samples per channel, counting those the resampler still holds; hence the
    // factor of 2 for stereo below.
    const int capacity = swr_get_out_samples(d.resampler, d.frame->nb_samples);
    if (capacity <= 0) return;
    d.samples.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d.samples.data())};
    swr_convert(d.resampler, out, capacity, const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
  }

  // Sends one packet (null: the end) and takes every frame it gives.
  void Feed(AVCodecContext* codec, const AVPacket* packet, bool picture) {
    // A packet the decoder rejects is skipped and playback goes on. Taking every frame after each
    // packet leaves the decoder ready to accept the next.
    if (avcodec_send_packet(codec, packet) < 0 && packet) return;
    while (avcodec_receive_frame(codec, d.frame) == 0) {
      if (picture) {
        Picture();
      } else {
        Sound();
      }
      av_frame_unref(d.frame);
    }
  }
};

}  // namespace

bool PlayReferenceMovie(const std::string& path, double* cpuSeconds, double* realSeconds) {
  // Must come before Decoding is constructed, as its member initialisers already call libavutil
  // and libavcodec.
  if (!LoadMediaLibrary()) return false;
  Window w;
  if (!w.ok) return false;
  Decoding d;
  if (!Open(d, path)) return false;
  Player p{d, w};
  // A read error ends the loop just as the end of the file does.
  while (av_read_frame(d.format, d.packet) >= 0) {
    if (d.packet->stream_index == d.videoStream) {
      p.Feed(d.video, d.packet, true);
    } else if (d.sound && d.packet->stream_index == d.soundStream) {
      p.Feed(d.sound, d.packet, false);
    }
    av_packet_unref(d.packet);
  }
  // Decoders hold frames back for reordering and threading; the null packet makes them give up the
  // last ones.
  p.Feed(d.video, nullptr, true);
  if (d.sound) p.Feed(d.sound, nullptr, false);
  glFinish();
  // With no picture shown the clocks never started, so the results are left unset.
  if (!p.started) return false;
  *cpuSeconds = static_cast<double>(std::clock() - p.cpu0) / CLOCKS_PER_SEC;
  *realSeconds = static_cast<double>(SDL_GetTicks64() - p.startMs) / 1000.0;
  return true;
}

}  // namespace platform::gpu
