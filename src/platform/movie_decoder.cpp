#include "platform/movie_decoder.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/media_codec.h"
#include "platform/media_library.h"

namespace platform {

namespace {

// Decoded pictures kept ahead of the clock. A decoder woken for every
// picture shown finds its caches cold each time; one that sleeps until only
// kSlotsLeftAtWake pictures are left decodes the rest in one go, as many as
// kAheadBytes of pictures allow (never fewer slots than kMinFrameSlots).
constexpr int kFrameSlots = 16;
constexpr int kMinFrameSlots = 4;
constexpr int kSlotsLeftAtWake = 4;
constexpr int64_t kAheadBytes = 64 << 20;
// Rows converted and handed on at a time: a band small enough to stay in the
// cache between its conversion and its upload.
constexpr int kBandRows = 16;
constexpr int kIoBufferBytes = 64 * 1024;
constexpr uint32_t kSoundRingFrames = kMixerRate;  // one second ahead at most
constexpr uint32_t kBytesPerSoundFrame = 4;
constexpr double kUnknownDuration = 1e9;
// No decoder (probing included) allocates a picture larger than the largest
// a movie can show.
constexpr int64_t kMaxPicturePixels = static_cast<int64_t>(kMaxMoviePictureSide) * kMaxMoviePictureSide;
// Pictures up to 1280x720 decode on one thread: a second one and its copy
// of the decoder cost more than they save (some 7% more decoding at 720p,
// the two handing each picture over on different processors), and one
// thread keeps up with many times a movie's rate at that size.
constexpr int64_t kMaxOneThreadPicturePixels = 1280 * 720;
// A decoder with its slots full sleeps until enough are freed or its sound
// needs more (kShortWaitMs when it is low), but never longer than kIdleWaitMs.
constexpr int kShortWaitMs = 5;
constexpr int kIdleWaitMs = 250;
// Sound anchors kept: where in the ring a stretch of the movie's sound
// begins and at what movie time.
constexpr int kSoundAnchors = 8;
// A sound frame this far from where the sound before it ended starts a new stretch.
constexpr double kSoundGapSeconds = 0.1;

std::atomic<int> g_RunningDecoderThreads{0};

enum SlotState { kSlotFree, kSlotReady, kSlotReading, kSlotUnused };

struct SoundAnchor {
  uint64_t frame = 0;  // ring frame counted from the start
  double time = 0;     // movie time of that frame
  uint64_t generation = 0;
  bool used = false;
};

struct FrameSlot {
  AVFrame* picture = nullptr;  // as decoded: converted when it is taken
  double pts = 0;
  uint64_t serial = 0;
  SlotState state = kSlotFree;
};

// The input as libavformat reads it: the caller's callbacks plus the position
// that relative seeks need.
struct InputCursor {
  MovieInput input;
  int64_t position = 0;
};

}  // namespace

struct MovieDecoder {
  InputCursor in;
  std::string name;  // for stderr
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  // The window thread's: the converters of a whole picture, of a band and
  // of the last, shorter band, and the converted rows.
  SwsContext* scaler = nullptr;
  SwsContext* bandScaler = nullptr;
  SwsContext* tailScaler = nullptr;
  std::vector<uint8_t> band;
  AVFrame* shown = nullptr;  // the picture last delivered, kept to be delivered again
  SwrContext* resampler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int videoStream = -1;
  int soundStream = -1;
  int width = 0, height = 0;
  double frameSeconds = 1.0 / 30;
  double videoStart = 0, soundStart = 0;
  double lastPts = -1;

  // Shared with the window thread, under lock.
  std::mutex lock;
  std::condition_variable wake;
  FrameSlot slots[kFrameSlots];
  uint64_t nextSerial = 1;
  double duration = kUnknownDuration;
  double decodedEnd = -1;  // where the decoded pictures and sound end, once both have
  bool quit = false;
  bool playing = false;
  double basePosition = 0;  // the clock while stopped
  // While playing the clock runs on from clockAt, set at clockTick: by the
  // wall clock alone, or, with sound, set again to the movie time of the
  // sound played each time the mixer's cursor has moved on.
  double clockAt = 0;
  uint32_t clockTick = 0;
  double lastPosition = 0;  // the clock never goes back but by a seek
  uint64_t played = 0;      // sound frames the mixer has taken from the ring
  uint32_t lastCursor = 0;
  uint64_t generation = 0;  // counts seeks: anchors of older sound do not count
  SoundAnchor anchors[kSoundAnchors];
  bool seekPending = false;
  double seekTarget = 0;
  int wakeFreeSlots = 1;   // the decoder sleeps until as many slots are free
  bool alphaSeen = false;  // a picture came from a format with alpha

  // The decoding thread's own.
  std::thread thread;
  std::deque<AVPacket*> videoPackets, soundPackets;
  bool demuxEnded = false, videoFlushed = false, videoEnded = false;
  bool soundFlushed = false, soundEnded = false;
  double soundDropBefore = 0;
  double videoEndTime = -1;           // the end of the last picture, once decoding has ended
  double soundEndTime = 0;            // the end of the latest sound decoded
  std::vector<int16_t> soundPending;  // converted samples not yet in the ring
  size_t soundPendingAt = 0;
  // The sound the resampler was made for (it is made for the first frame,
  // on this thread, and again when a frame differs).
  int resamplerRate = 0;
  int resamplerFormat = -1;
  AVChannelLayout resamplerLayout{};
  bool soundFaultSaid = false;
  bool threadStarted = false;      // the window thread's: started at the first play or seek
  int32_t volume = 0;              // the window thread's: for the ring, made as decoding starts
  bool fresh = true;               // the window thread's: neither played nor moved since it opened
  bool searching = false;          // for the first picture, as the movie opens
  bool searchOutOfMemory = false;  // the decoder was refused memory in that search

  AudioBuffer ring = 0;
  uint64_t written = 0;      // sound frames put in the ring
  double nextSoundTime = 0;  // movie time of the next frame put in the ring
  bool needAnchor = true;    // what is put next starts a new stretch of sound
  uint64_t workGeneration = 0;
};

namespace {

int ReadPacketFromInput(void* opaque, uint8_t* buffer, int n) {
  auto* c = static_cast<InputCursor*>(opaque);
  const int64_t left = c->input.size - c->position;
  if (left <= 0) return AVERROR_EOF;
  if (n > left) n = static_cast<int>(left);
  const int got = c->input.read(c->input.context, buffer, n);
  if (got < 0) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  c->position += got;
  return got;
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
  auto* c = static_cast<InputCursor*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return c->input.size;
  int64_t target = offset;
  if (whence == SEEK_CUR) target = c->position + offset;
  if (whence == SEEK_END) target = c->input.size + offset;
  if (target < 0 || target > c->input.size) return -1;
  if (!c->input.seek(c->input.context, target)) return -1;
  c->position = target;
  return target;
}

double Seconds(int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base); }

void FreePackets(std::deque<AVPacket*>& q) {
  for (AVPacket* p : q) av_packet_free(&p);
  q.clear();
}

const char* NameOf(const MovieDecoder* d) { return d->name.empty() ? "(unnamed)" : d->name.c_str(); }

// 0 a side means not known yet.
bool PictureFits(int width, int height) {
  return width >= 0 && height >= 0 && width <= kMaxMoviePictureSide && height <= kMaxMoviePictureSide;
}

bool SoundFits(int rate, int channels) {
  return rate >= kMinMovieSoundRate && rate <= kMaxMovieSoundRate && channels >= 1 &&
         channels <= kMaxMovieSoundChannels;
}

void SayPictureRefused(const MovieDecoder* d, int width, int height) {
  std::fprintf(stderr, "kesto: movie \"%s\" refused: its picture of %dx%d exceeds %d a side\n", NameOf(d), width,
               height, kMaxMoviePictureSide);
}

// Once a movie: its sound is left out (the pictures play on).
void SaySoundLeftOut(MovieDecoder* d, int rate, int channels) {
  if (d->soundFaultSaid) return;
  d->soundFaultSaid = true;
  std::fprintf(stderr,
               "kesto: movie \"%s\" plays without its sound: %d Hz, %d channels (a movie has %d to %d Hz, 1 to %d "
               "channels)\n",
               NameOf(d), rate, channels, kMinMovieSoundRate, kMaxMovieSoundRate, kMaxMovieSoundChannels);
}

// The movie time of a frame of the ring, from the newest stretch of sound
// that it lies in; false before any has reached it.
bool SoundTimeLocked(const MovieDecoder* d, uint64_t frame, double* time) {
  const SoundAnchor* best = nullptr;
  for (const SoundAnchor& a : d->anchors) {
    if (a.used && a.generation == d->generation && a.frame <= frame && (!best || a.frame > best->frame)) best = &a;
  }
  if (!best) return false;
  *time = best->time + static_cast<double>(frame - best->frame) / kMixerRate;
  return true;
}

void PushAnchorLocked(MovieDecoder* d, uint64_t frame, double time, uint64_t generation) {
  SoundAnchor* slot = &d->anchors[0];
  for (SoundAnchor& a : d->anchors) {
    if (!a.used || a.generation != d->generation) {
      slot = &a;
      break;
    }
    if (a.frame < slot->frame) slot = &a;
  }
  *slot = SoundAnchor{frame, time, generation, true};
}

// Follows the mixer's play cursor round the ring; while playing, the clock
// takes the time of the sound played whenever the cursor has moved.
void FollowCursorLocked(MovieDecoder* d) {
  uint32_t cursor = 0, mixedAt = 0;
  if (!d->ring || !GetAudioBufferCursorTime(d->ring, &cursor, &mixedAt)) return;
  const uint32_t ringBytes = kSoundRingFrames * kBytesPerSoundFrame;
  const uint32_t moved = (cursor + ringBytes - d->lastCursor) % ringBytes / kBytesPerSoundFrame;
  if (moved == 0) return;
  d->lastCursor = cursor;
  d->played += moved;
  double time = 0;
  // The clock runs on from when the mixer took the sound, not from when it is looked at.
  if (d->playing && SoundTimeLocked(d, d->played, &time)) {
    d->clockAt = time;
    d->clockTick = mixedAt;
  }
}

// The wall clock carries the time between the cursor's moves (the mixer
// takes sound a block at a time) and for a movie without sound.
double PositionLocked(MovieDecoder* d) {
  if (!d->playing) return d->basePosition;
  FollowCursorLocked(d);
  const int32_t sinceTick = static_cast<int32_t>(TickMs() - d->clockTick);
  double position = d->clockAt + (sinceTick > 0 ? sinceTick : 0) / 1000.0;
  // A sound played a little slower than the wall clock holds the pictures a moment.
  if (position < d->lastPosition) position = d->lastPosition;
  d->lastPosition = position;
  return position;
}

void StartClockLocked(MovieDecoder* d, double at) {
  d->basePosition = d->clockAt = d->lastPosition = at;
  d->clockTick = TickMs();
}

// Reads one packet into the queue of its stream; false at the end of the input.
bool Demux(MovieDecoder* d) {
  if (d->demuxEnded) return false;
  for (;;) {
    if (av_read_frame(d->format, d->packet) < 0) {
      d->demuxEnded = true;
      return false;
    }
    const int index = d->packet->stream_index;
    if (index == d->videoStream || index == d->soundStream) {
      AVPacket* p = av_packet_clone(d->packet);
      av_packet_unref(d->packet);
      if (!p) continue;
      (index == d->videoStream ? d->videoPackets : d->soundPackets).push_back(p);
      return true;
    }
    av_packet_unref(d->packet);
  }
}

// The next decoded frame of a stream into d->frame: 1 got one, 0 the stream ended.
// While the first picture is searched for (d->searching), memory refused
// to the decoder ends the search: each packet after it would set the
// picture up again and be refused the same way, holding the window for the
// whole file.
int Receive(MovieDecoder* d, AVCodecContext* codec, std::deque<AVPacket*>& queue, bool& flushed, bool& ended) {
  while (!ended) {
    const int r = avcodec_receive_frame(codec, d->frame);
    if (r == 0) return 1;
    if (r != AVERROR(EAGAIN)) {
      if (r == AVERROR(ENOMEM) && d->searching) d->searchOutOfMemory = true;
      ended = true;
      break;
    }
    if (!queue.empty()) {
      AVPacket* p = queue.front();
      queue.pop_front();
      const int sent = avcodec_send_packet(codec, p);  // a damaged packet is skipped
      av_packet_free(&p);
      if (sent == AVERROR(ENOMEM) && d->searching) {
        d->searchOutOfMemory = true;
        ended = true;
        break;
      }
      continue;
    }
    if (Demux(d)) continue;
    if (flushed) {
      ended = true;
      break;
    }
    avcodec_send_packet(codec, nullptr);
    flushed = true;
  }
  return 0;
}

// Pictures of these formats convert each pair of rows on its own, so a band
// of rows converts to the same pixels as the whole picture does.
bool ConvertsByBands(const AVFrame* frame, int width, int height) {
  const int f = frame->format;
  return frame->width == width && frame->height == height && height % 2 == 0 &&
         (f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUV422P || f == AV_PIX_FMT_YUVJ422P);
}

// Converts `rows` rows of the picture from `top` into d->band with the
// converter of a picture of that many rows.
bool ConvertBand(MovieDecoder* d, SwsContext** scaler, const AVFrame* frame, int top, int rows) {
  *scaler = sws_getCachedContext(*scaler, d->width, rows, static_cast<AVPixelFormat>(frame->format), d->width, rows,
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!*scaler) return false;
  const int chromaShift = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))->log2_chroma_h;
  const uint8_t* planes[3];
  for (int p = 0; p < 3; ++p) {
    planes[p] = frame->data[p] + static_cast<ptrdiff_t>(p == 0 ? top : top >> chromaShift) * frame->linesize[p];
  }
  uint8_t* out[1] = {d->band.data()};
  const int pitch[1] = {d->width * 4};
  sws_scale(*scaler, planes, frame->linesize, 0, rows, out, pitch);
  return true;
}

// The picture as BGRA rows of the movie's size, handed to `deliver` a band
// at a time from the top (a picture of another format or size whole). A
// damaged stream may change its size on the way: never past a movie's, and
// a picture that cannot be converted is black.
void ConvertAndDeliver(MovieDecoder* d, const AVFrame* frame, MovieFrameSink deliver, void* context) {
  const int pitch = d->width * 4;
  if (ConvertsByBands(frame, d->width, d->height)) {
    d->band.resize(static_cast<size_t>(pitch) * kBandRows);
    bool converted = true;
    for (int top = 0; top < d->height && converted; top += kBandRows) {
      const int rows = d->height - top < kBandRows ? d->height - top : kBandRows;
      converted = ConvertBand(d, rows == kBandRows ? &d->bandScaler : &d->tailScaler, frame, top, rows);
      if (converted) deliver(context, d->band.data(), pitch, top, rows);
    }
    if (converted) return;
  }
  d->band.resize(static_cast<size_t>(pitch) * d->height);
  const bool fits = frame->width > 0 && frame->height > 0 && PictureFits(frame->width, frame->height);
  if (fits) {
    d->scaler = sws_getCachedContext(d->scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                     d->width, d->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  }
  if (fits && d->scaler) {
    uint8_t* out[1] = {d->band.data()};
    const int pitches[1] = {pitch};
    sws_scale(d->scaler, frame->data, frame->linesize, 0, frame->height, out, pitches);
  } else {
    std::memset(d->band.data(), 0, d->band.size());
  }
  deliver(context, d->band.data(), pitch, 0, d->height);
}

bool HasAlpha(int format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
}

double FramePts(MovieDecoder* d) {
  const AVStream* s = d->format->streams[d->videoStream];
  const int64_t ts = d->frame->best_effort_timestamp;
  double pts = ts == AV_NOPTS_VALUE ? d->lastPts + d->frameSeconds : Seconds(ts, s->time_base) - d->videoStart;
  if (pts < 0) pts = 0;
  d->lastPts = pts;
  return pts;
}

// A file cut short ends where its data ends, not where its header says: once
// the pictures and the sound have both run out, that end is the duration
// (the header's still holds when it is the shorter).
void NoteDecodingEnd(MovieDecoder* d) {
  if (!d->videoEnded || (d->ring && !d->soundEnded)) return;
  const double end = d->videoEndTime > d->soundEndTime ? d->videoEndTime : d->soundEndTime;
  std::lock_guard<std::mutex> g(d->lock);
  d->decodedEnd = end;
  if (end < d->duration) d->duration = end;
}

int FreeSlotCountLocked(const MovieDecoder* d) {
  int n = 0;
  for (const FrameSlot& s : d->slots) n += s.state == kSlotFree ? 1 : 0;
  return n;
}

// Enough slots are free for the sleeping decoder to fill them.
bool SlotsWantDecodingLocked(const MovieDecoder* d) {
  return !d->videoEnded && FreeSlotCountLocked(d) >= d->wakeFreeSlots;
}

int FreeSlotLocked(MovieDecoder* d) {
  for (int i = 0; i < kFrameSlots; ++i) {
    if (d->slots[i].state == kSlotFree) return i;
  }
  return -1;
}

// Decodes the next picture into a free slot. Pictures the clock has already
// passed are not kept, so a late decoder catches up.
bool StepVideo(MovieDecoder* d) {
  int slot;
  double clock;
  {
    std::lock_guard<std::mutex> g(d->lock);
    slot = FreeSlotLocked(d);
    clock = PositionLocked(d);
  }
  if (slot < 0 || d->videoEnded) return false;
  if (!Receive(d, d->video, d->videoPackets, d->videoFlushed, d->videoEnded)) {
    d->videoEndTime = d->lastPts + d->frameSeconds;
    NoteDecodingEnd(d);
    return true;
  }
  const double pts = FramePts(d);
  if (pts + d->frameSeconds <= clock) {
    av_frame_unref(d->frame);
    return true;
  }
  FrameSlot& s = d->slots[slot];
  const bool alpha = HasAlpha(d->frame->format);
  av_frame_unref(s.picture);
  av_frame_move_ref(s.picture, d->frame);
  std::lock_guard<std::mutex> g(d->lock);
  if (alpha) d->alphaSeen = true;
  s.pts = pts;
  s.serial = d->nextSerial++;
  s.state = kSlotReady;
  return true;
}

// The sound frames the mixer has taken so far.
uint64_t TrackSoundCursor(MovieDecoder* d) {
  uint64_t played;
  {
    std::lock_guard<std::mutex> g(d->lock);
    FollowCursorLocked(d);
    played = d->played;
  }
  if (played > d->written) {  // ran dry: write on at the cursor
    d->written = played;
    d->needAnchor = true;
  }
  return played;
}

void WriteSound(MovieDecoder* d, const int16_t* samples, uint32_t frames) {
  if (d->needAnchor) {
    std::lock_guard<std::mutex> g(d->lock);
    PushAnchorLocked(d, d->written, d->nextSoundTime, d->workGeneration);
    d->needAnchor = false;
  }
  const uint32_t at = static_cast<uint32_t>(d->written % kSoundRingFrames) * kBytesPerSoundFrame;
  WriteAudioBuffer(d->ring, at, samples, frames * kBytesPerSoundFrame);
  d->written += frames;
  d->nextSoundTime += static_cast<double>(frames) / kMixerRate;
}

bool SameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
  if (a.order != b.order || a.nb_channels != b.nb_channels) return false;
  return a.order != AV_CHANNEL_ORDER_NATIVE || a.u.mask == b.u.mask;
}

// Makes the resampler for the sound of d->frame unless it has it; false
// (the frame is dropped) for a sound no movie carries or one it cannot convert.
bool FitResampler(MovieDecoder* d) {
  const AVFrame* f = d->frame;
  if (d->resampler && f->sample_rate == d->resamplerRate && f->format == d->resamplerFormat &&
      SameLayout(f->ch_layout, d->resamplerLayout)) {
    return true;
  }
  if (!SoundFits(f->sample_rate, f->ch_layout.nb_channels)) {
    SaySoundLeftOut(d, f->sample_rate, f->ch_layout.nb_channels);
    return false;
  }
  swr_free(&d->resampler);
  av_channel_layout_uninit(&d->resamplerLayout);
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&d->resamplerLayout, f->ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&d->resamplerLayout, &f->ch_layout) < 0) {
    return false;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&d->resampler, &stereo, AV_SAMPLE_FMT_S16, kMixerRate, &d->resamplerLayout,
                          static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
      swr_init(d->resampler) < 0) {
    swr_free(&d->resampler);
    return false;
  }
  // What the frame says, unspecified order and all: the next frame compares equal.
  av_channel_layout_uninit(&d->resamplerLayout);
  av_channel_layout_copy(&d->resamplerLayout, &f->ch_layout);
  d->resamplerRate = f->sample_rate;
  d->resamplerFormat = f->format;
  return true;
}

// Converts the next sound frame into the pending samples; false when none is left.
bool DecodeSound(MovieDecoder* d) {
  if (!Receive(d, d->sound, d->soundPackets, d->soundFlushed, d->soundEnded)) {
    NoteDecodingEnd(d);
    return false;
  }
  const AVStream* s = d->format->streams[d->soundStream];
  const int64_t ts = d->frame->best_effort_timestamp;
  const double pts = ts == AV_NOPTS_VALUE ? d->soundDropBefore : Seconds(ts, s->time_base) - d->soundStart;
  const double length =
      d->frame->sample_rate > 0 ? static_cast<double>(d->frame->nb_samples) / d->frame->sample_rate : 0;
  if (pts + length < d->soundDropBefore) {
    av_frame_unref(d->frame);
    return true;
  }
  if (pts + length > d->soundEndTime) d->soundEndTime = pts + length;
  if (!FitResampler(d)) {
    av_frame_unref(d->frame);
    return true;
  }
  // The first sound, or sound after a gap, is timed by its own stamp.
  if (d->needAnchor || std::fabs(pts - d->nextSoundTime) > kSoundGapSeconds) {
    d->nextSoundTime = pts;
    d->needAnchor = true;
  }
  const int capacity = swr_get_out_samples(d->resampler, d->frame->nb_samples);
  d->soundPending.resize(static_cast<size_t>(capacity > 0 ? capacity : 0) * 2);
  d->soundPendingAt = 0;
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d->soundPending.data())};
  const int got = capacity > 0 ? swr_convert(d->resampler, out, capacity,
                                             const_cast<const uint8_t**>(d->frame->extended_data), d->frame->nb_samples)
                               : 0;
  d->soundPending.resize(static_cast<size_t>(got > 0 ? got : 0) * 2);
  av_frame_unref(d->frame);
  return true;
}

// Keeps the ring filled up to a second ahead of the cursor; silence after the end.
bool StepSound(MovieDecoder* d) {
  if (!d->ring) return false;
  const uint64_t played = TrackSoundCursor(d);
  bool progress = false;
  for (;;) {
    const uint64_t space = kSoundRingFrames - (d->written - played);
    if (space < 256) return progress;
    const uint32_t untilWrap = kSoundRingFrames - static_cast<uint32_t>(d->written % kSoundRingFrames);
    uint32_t chunk = static_cast<uint32_t>(space < untilWrap ? space : untilWrap);
    if (d->soundPendingAt < d->soundPending.size()) {
      const uint32_t left = static_cast<uint32_t>((d->soundPending.size() - d->soundPendingAt) / 2);
      if (chunk > left) chunk = left;
      WriteSound(d, d->soundPending.data() + d->soundPendingAt, chunk);
      d->soundPendingAt += static_cast<size_t>(chunk) * 2;
      progress = true;
      continue;
    }
    if (!d->soundEnded && DecodeSound(d)) {
      progress = true;
      continue;
    }
    // After the end, silence goes where old sound would loop round again.
    if (d->written - played >= kSoundRingFrames / 2) return progress;
    static const std::vector<int16_t> silence(static_cast<size_t>(kSoundRingFrames) * 2, 0);
    WriteSound(d, silence.data(), chunk > kSoundRingFrames / 4 ? kSoundRingFrames / 4 : chunk);
    return true;
  }
}

void ClearSoundRing(MovieDecoder* d) {
  if (!d->ring) return;
  std::vector<int16_t> silence(static_cast<size_t>(kSoundRingFrames) * 2, 0);
  WriteAudioBuffer(d->ring, 0, silence.data(), kSoundRingFrames * kBytesPerSoundFrame);
  d->written = TrackSoundCursor(d);
  d->needAnchor = true;
  d->soundPending.clear();
  d->soundPendingAt = 0;
}

void DoSeek(MovieDecoder* d, double target, uint64_t generation) {
  d->workGeneration = generation;
  const int64_t ts = static_cast<int64_t>((target + d->videoStart) * AV_TIME_BASE);
  av_seek_frame(d->format, -1, ts, AVSEEK_FLAG_BACKWARD);
  FreePackets(d->videoPackets);
  FreePackets(d->soundPackets);
  avcodec_flush_buffers(d->video);
  if (d->sound) avcodec_flush_buffers(d->sound);
  d->demuxEnded = d->videoFlushed = d->videoEnded = false;
  d->soundFlushed = d->soundEnded = false;
  d->soundDropBefore = target;
  d->nextSoundTime = target;  // silence, when no sound is left, goes on from there
  d->lastPts = target - d->frameSeconds;
  ClearSoundRing(d);
  std::lock_guard<std::mutex> g(d->lock);
  for (FrameSlot& s : d->slots) {
    if (s.state == kSlotReady) s.state = kSlotFree;
  }
}

// How long the sound ring lasts before it is down to half its second.
int SoundWaitMs(const MovieDecoder* d) {  // under the lock
  if (!d->ring) return kIdleWaitMs;
  const uint64_t queued = d->written - d->played;
  if (queued <= kSoundRingFrames / 2) return kShortWaitMs;
  const uint64_t ms = (queued - kSoundRingFrames / 2) * 1000 / kMixerRate;
  return ms < kShortWaitMs ? kShortWaitMs : (ms > kIdleWaitMs ? kIdleWaitMs : static_cast<int>(ms));
}

void DecodeLoop(MovieDecoder* d) {
  for (;;) {
    bool seek = false;
    double target = 0;
    uint64_t seekGeneration = 0;
    {
      std::lock_guard<std::mutex> g(d->lock);
      if (d->quit) return;
      if (d->seekPending) {
        seek = true;
        target = d->seekTarget;
        seekGeneration = d->generation;
        d->seekPending = false;
      }
    }
    if (seek) DoSeek(d, target, seekGeneration);
    const bool video = StepVideo(d);
    const bool sound = StepSound(d);
    if (video || sound) continue;
    // Nothing to do until enough slots are freed (the window thread wakes
    // us), a seek or the close, or the sound ring runs down to half.
    std::unique_lock<std::mutex> g(d->lock);
    if (SlotsWantDecodingLocked(d)) continue;  // freed meanwhile
    d->wake.wait_for(g, std::chrono::milliseconds(SoundWaitMs(d)),
                     [d] { return d->quit || d->seekPending || SlotsWantDecodingLocked(d); });
  }
}

// A sound whose header claims what no movie carries is left out as the
// movie opens. Setting it up waits for decoding to start (OpenSound).
void CheckSound(MovieDecoder* d) {
  if (d->soundStream < 0) return;
  AVStream* s = d->format->streams[d->soundStream];
  if (!SoundFits(s->codecpar->sample_rate, s->codecpar->ch_layout.nb_channels)) {
    SaySoundLeftOut(d, s->codecpar->sample_rate, s->codecpar->ch_layout.nb_channels);
    d->soundStream = -1;
    return;
  }
  d->soundStart = s->start_time == AV_NOPTS_VALUE ? 0 : Seconds(s->start_time, s->time_base);
}

void LeaveSoundOut(MovieDecoder* d) {
  avcodec_free_context(&d->sound);
  d->soundStream = -1;
  FreePackets(d->soundPackets);  // read with the first picture
}

// Opens the sound's decoder as decoding starts (on the window thread, before
// the decoding thread runs): a clip only opened and closed sets up no sound.
// Its ring is made next, its resampler on the decoding thread for the first
// frame. A sound whose decoder will not open, or opens claiming what no
// movie carries, is left out.
void OpenSound(MovieDecoder* d) {
  if (d->soundStream < 0) return;
  d->sound = OpenCodec(d->format->streams[d->soundStream]);
  if (!d->sound) {
    LeaveSoundOut(d);  // a picture without its sound still plays
    return;
  }
  if (!SoundFits(d->sound->sample_rate, d->sound->ch_layout.nb_channels)) {
    SaySoundLeftOut(d, d->sound->sample_rate, d->sound->ch_layout.nb_channels);
    LeaveSoundOut(d);
  }
}

void FreeDecoder(MovieDecoder* d) {
  FreePackets(d->videoPackets);
  FreePackets(d->soundPackets);
  if (d->ring) ReleaseAudioBuffer(d->ring);
  sws_freeContext(d->scaler);
  sws_freeContext(d->bandScaler);
  sws_freeContext(d->tailScaler);
  for (FrameSlot& slot : d->slots) av_frame_free(&slot.picture);
  av_frame_free(&d->shown);
  swr_free(&d->resampler);
  av_channel_layout_uninit(&d->resamplerLayout);
  avcodec_free_context(&d->video);
  avcodec_free_context(&d->sound);
  av_frame_free(&d->frame);
  av_packet_free(&d->packet);
  if (d->format) avformat_close_input(&d->format);
  if (d->io) {
    av_freep(&d->io->buffer);
    avio_context_free(&d->io);
  }
  if (d->in.input.close) d->in.input.close(d->in.input.context);
  delete d;
}

// True when the headers state the codec, rate and channels of every sound
// (and the frame size of MPEG audio, which the prober otherwise decodes for)
// and no stream can come after them.
bool SoundsStated(const AVFormatContext* format) {
  if (format->ctx_flags & AVFMTCTX_NOHEADER) return false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (p->codec_id == AV_CODEC_ID_NONE || p->sample_rate == 0 || p->ch_layout.nb_channels == 0) return false;
    const bool mpeg = p->codec_id == AV_CODEC_ID_MP1 || p->codec_id == AV_CODEC_ID_MP2 ||
                      p->codec_id == AV_CODEC_ID_MP3 || p->codec_id == AV_CODEC_ID_CODEC2;
    if (mpeg && p->frame_size == 0) return false;
  }
  return true;
}

// Probes the streams; no probing decoder makes a picture larger than a movie's.
// A sound whose headers say what it is is not decoded: its own decoder
// checks what it decodes as the movie plays, and probing a damaged one that
// claims dozens of channels costs megabytes and milliseconds for each. The
// prober is given a picture decoder as the sounds' one, which fails to open
// for them at once and leaves what the headers said as it was.
bool FindStreamInfo(AVFormatContext* format) {
  const unsigned count = format->nb_streams;
  auto** options = static_cast<AVDictionary**>(av_mallocz((count ? count : 1) * sizeof(AVDictionary*)));
  if (!options) return false;
  for (unsigned i = 0; i < count; ++i) av_dict_set_int(&options[i], "max_pixels", kMaxPicturePixels, 0);
  if (SoundsStated(format)) format->audio_codec = avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO);
  const int result = avformat_find_stream_info(format, options);
  format->audio_codec = nullptr;
  for (unsigned i = 0; i < count; ++i) av_dict_free(&options[i]);
  av_free(options);
  return result >= 0;
}

// Why the movie cannot be opened, "" when that was said already, or null
// when it opened.
const char* OpenStreams(MovieDecoder* d) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return "out of memory";
  d->io = avio_alloc_context(buffer, kIoBufferBytes, 0, &d->in, &ReadPacketFromInput, nullptr, &SeekInput);
  if (!d->io) {
    av_free(buffer);
    return "out of memory";
  }
  d->format = avformat_alloc_context();
  if (!d->format) return "out of memory";
  d->format->pb = d->io;
  d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&d->format, nullptr, nullptr, nullptr) < 0) {
    d->format = nullptr;  // freed by the failed open
    return "not a container the media library reads";
  }
  if (!FindStreamInfo(d->format)) return "its streams cannot be read";
  d->videoStream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d->videoStream < 0) return "it has no picture stream";
  d->soundStream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, d->videoStream, nullptr, 0);
  AVStream* v = d->format->streams[d->videoStream];
  if (!PictureFits(v->codecpar->width, v->codecpar->height)) {
    SayPictureRefused(d, v->codecpar->width, v->codecpar->height);
    return "";
  }
  const int64_t pixels = static_cast<int64_t>(v->codecpar->width) * v->codecpar->height;
  d->video = OpenCodec(v, pixels > kMaxOneThreadPicturePixels ? 2 : 1, kMaxPicturePixels);
  if (!d->video || d->video->width <= 0 || d->video->height <= 0) return "its pictures cannot be decoded";
  if (!PictureFits(d->video->width, d->video->height)) {
    SayPictureRefused(d, d->video->width, d->video->height);
    return "";
  }
  d->width = d->video->width;
  d->height = d->video->height;
  const AVRational rate = av_guess_frame_rate(d->format, v, nullptr);
  if (rate.num > 0 && rate.den > 0) d->frameSeconds = av_q2d(av_inv_q(rate));
  d->videoStart = v->start_time == AV_NOPTS_VALUE ? 0 : Seconds(v->start_time, v->time_base);
  if (d->format->duration > 0) {
    d->duration = static_cast<double>(d->format->duration) / AV_TIME_BASE;
  } else if (v->duration > 0) {
    d->duration = Seconds(v->duration, v->time_base);
  }
  d->frame = av_frame_alloc();
  d->shown = av_frame_alloc();
  d->packet = av_packet_alloc();
  if (!d->frame || !d->shown || !d->packet) return "out of memory";
  const int64_t pictureBytes = static_cast<int64_t>(d->width) * d->height * 4;
  const int64_t fit = kAheadBytes / pictureBytes;
  const int slots = fit < kMinFrameSlots ? kMinFrameSlots : (fit > kFrameSlots ? kFrameSlots : static_cast<int>(fit));
  d->wakeFreeSlots = slots - kSlotsLeftAtWake > 1 ? slots - kSlotsLeftAtWake : 1;
  for (int i = 0; i < kFrameSlots; ++i) {
    d->slots[i].picture = av_frame_alloc();
    if (!d->slots[i].picture) return "out of memory";
    if (i >= slots) d->slots[i].state = kSlotUnused;
  }
  CheckSound(d);
  return nullptr;
}

// The decoding thread starts when the movie is first played or moved: a
// clip only opened (its size asked, then closed) costs no thread.
void StartDecoding(MovieDecoder* d) {
  if (d->threadStarted) return;
  d->threadStarted = true;
  OpenSound(d);
  if (d->sound) {
    AudioBufferDesc desc;
    desc.bytes = kSoundRingFrames * kBytesPerSoundFrame;
    d->ring = CreateAudioBuffer(desc);
    if (d->ring) SetAudioBufferVolume(d->ring, d->volume);
  }
  ++g_RunningDecoderThreads;
  d->thread = std::thread([d] {
    pthread_setname_np(pthread_self(), "kesto-movie");  // for profilers and top
    DecodeLoop(d);
  });
}

}  // namespace

MovieDecoder* OpenMovieDecoder(const MovieInput& input) {
  if (!input.read || !input.seek || input.size <= 0 || !LoadMediaLibrary()) {
    if (input.read && input.seek && input.size <= 0) {
      std::fprintf(stderr, "kesto: movie \"%s\" refused: its file is empty\n", input.name ? input.name : "(unnamed)");
    }
    if (input.close) input.close(input.context);
    return nullptr;
  }
  auto* d = new MovieDecoder();
  d->in.input = input;
  if (input.name) d->name = input.name;
  if (const char* why = OpenStreams(d)) {
    if (*why) std::fprintf(stderr, "kesto: movie \"%s\" refused: %s\n", NameOf(d), why);
    FreeDecoder(d);
    return nullptr;
  }
  // The first picture is decoded here, so a file that cannot show one is refused.
  d->searching = true;
  StepVideo(d);
  d->searching = false;
  if (d->slots[0].state != kSlotReady) {
    if (d->searchOutOfMemory) {
      std::fprintf(stderr, "kesto: movie \"%s\" refused: no memory to decode its first picture of %dx%d\n", NameOf(d),
                   d->width, d->height);
    } else {
      std::fprintf(stderr, "kesto: movie \"%s\" refused: none of its pictures can be decoded\n", NameOf(d));
    }
    FreeDecoder(d);
    return nullptr;
  }
  return d;
}

void CloseMovieDecoder(MovieDecoder* decoder) {
  if (!decoder) return;
  if (decoder->threadStarted) {
    {
      std::lock_guard<std::mutex> g(decoder->lock);
      decoder->quit = true;
    }
    decoder->wake.notify_all();
    decoder->thread.join();
    --g_RunningDecoderThreads;
  }
  FreeDecoder(decoder);
}

MovieStreamInfo GetMovieStreamInfo(MovieDecoder* decoder) {
  MovieStreamInfo info;
  if (!decoder) return info;
  std::lock_guard<std::mutex> g(decoder->lock);
  info.width = decoder->width;
  info.height = decoder->height;
  info.duration = decoder->duration;
  info.hasSound = decoder->soundStream >= 0;
  info.opaque = !decoder->alphaSeen;
  return info;
}

void PlayMovieDecoder(MovieDecoder* decoder) {
  if (!decoder) return;
  StartDecoding(decoder);
  std::lock_guard<std::mutex> g(decoder->lock);
  decoder->fresh = false;
  if (decoder->playing) return;
  StartClockLocked(decoder, decoder->basePosition);
  decoder->playing = true;
  if (decoder->ring) PlayAudioBuffer(decoder->ring, true);
}

void StopMovieDecoder(MovieDecoder* decoder) {
  if (!decoder) return;
  std::lock_guard<std::mutex> g(decoder->lock);
  if (!decoder->playing) return;
  decoder->basePosition = PositionLocked(decoder);
  decoder->playing = false;
  if (decoder->ring) StopAudioBuffer(decoder->ring);
}

bool IsMovieDecoderPlaying(MovieDecoder* decoder) {
  if (!decoder) return false;
  std::lock_guard<std::mutex> g(decoder->lock);
  return decoder->playing;
}

bool HasMovieDecoderPlayedOut(MovieDecoder* decoder) {
  if (!decoder) return false;
  std::lock_guard<std::mutex> g(decoder->lock);
  return decoder->decodedEnd >= 0 && PositionLocked(decoder) >= decoder->decodedEnd;
}

double GetMovieDecoderPosition(MovieDecoder* decoder) {
  if (!decoder) return 0;
  std::lock_guard<std::mutex> g(decoder->lock);
  return PositionLocked(decoder);
}

void SeekMovieDecoder(MovieDecoder* decoder, double seconds) {
  if (!decoder) return;
  // The player rewinds every clip it adds: one just opened already stands there.
  if (decoder->fresh && seconds <= 0) return;
  StartDecoding(decoder);
  {
    std::lock_guard<std::mutex> g(decoder->lock);
    decoder->fresh = false;
    StartClockLocked(decoder, seconds < 0 ? 0 : seconds);
    ++decoder->generation;
    decoder->seekTarget = decoder->basePosition;
    decoder->seekPending = true;
    for (FrameSlot& s : decoder->slots) {
      if (s.state == kSlotReady) s.state = kSlotFree;
    }
  }
  decoder->wake.notify_all();
}

void SetMovieDecoderVolume(MovieDecoder* decoder, int32_t millibels) {
  if (!decoder) return;
  decoder->volume = millibels;
  if (decoder->ring) SetAudioBufferVolume(decoder->ring, millibels);
}

bool TakeDueMovieFrame(MovieDecoder* decoder, uint64_t* serial, MovieFrameSink deliver, void* context) {
  if (!decoder || !serial || !deliver) return false;
  FrameSlot* due = nullptr;
  bool stale = false, wakeDecoder = false;
  {
    std::lock_guard<std::mutex> g(decoder->lock);
    const double clock = PositionLocked(decoder) + 1e-4;
    for (FrameSlot& s : decoder->slots) {
      if (s.state == kSlotReady && s.pts <= clock && (!due || s.pts > due->pts)) due = &s;
    }
    if (!due) return false;
    for (FrameSlot& s : decoder->slots) {
      if (s.state == kSlotReady && &s != due && s.pts <= due->pts) s.state = kSlotFree;
    }
    if (due->serial <= *serial) {
      due->state = kSlotFree;
      stale = true;
      wakeDecoder = SlotsWantDecodingLocked(decoder);
    } else {
      due->state = kSlotReading;
    }
  }
  if (stale) {
    if (wakeDecoder) decoder->wake.notify_all();
    return false;
  }
  // A reference, not a copy: the decoder's next picture goes to other memory.
  av_frame_unref(decoder->shown);
  if (av_frame_ref(decoder->shown, due->picture) < 0) av_frame_unref(decoder->shown);
  ConvertAndDeliver(decoder, due->picture, deliver, context);
  {
    std::lock_guard<std::mutex> g(decoder->lock);
    *serial = due->serial;
    due->state = kSlotFree;
    wakeDecoder = SlotsWantDecodingLocked(decoder);
  }
  // A decoder with enough left to show sleeps on: waking it costs more than its sleep.
  if (wakeDecoder) decoder->wake.notify_all();
  return true;
}

bool DeliverShownMovieFrame(MovieDecoder* decoder, MovieFrameSink deliver, void* context) {
  if (!decoder || !deliver || !decoder->shown || !decoder->shown->data[0]) return false;
  ConvertAndDeliver(decoder, decoder->shown, deliver, context);
  return true;
}

double SecondsToNextMovieFrame(MovieDecoder* decoder) {
  if (!decoder) return -1;
  std::lock_guard<std::mutex> g(decoder->lock);
  const double clock = PositionLocked(decoder);
  double next = -1;
  for (const FrameSlot& s : decoder->slots) {
    if (s.state != kSlotReady) continue;
    const double wait = s.pts > clock ? s.pts - clock : 0;
    if (next < 0 || wait < next) next = wait;
  }
  return next;
}

int RunningMovieDecoderThreads() { return g_RunningDecoderThreads.load(); }

}  // namespace platform
