// The media decoding libraries (libavformat, libavcodec, libavutil,
// libswscale, libswresample), opened the first time a movie or a compressed
// WAV needs them rather than when the program starts: together they bring
// in over a hundred shared objects that a first picture never uses.
//
// Each function the engine calls is a pointer here, named as the function,
// so unqualified calls inside namespace platform go through the pointer. A
// unit includes this header instead of the libraries' own headers, and
// calls LoadMediaLibrary() before the first call.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

// Every function used, with the library it comes from.
#define KESTO_MEDIA_FUNCTIONS(X)             \
  X(kAvUtil, av_channel_layout_copy)         \
  X(kAvUtil, av_channel_layout_default)      \
  X(kAvUtil, av_channel_layout_from_mask)    \
  X(kAvUtil, av_channel_layout_uninit)       \
  X(kAvUtil, av_dict_free)                   \
  X(kAvUtil, av_dict_set_int)                \
  X(kAvUtil, av_frame_alloc)                 \
  X(kAvUtil, av_frame_free)                  \
  X(kAvUtil, av_frame_move_ref)              \
  X(kAvUtil, av_frame_ref)                   \
  X(kAvUtil, av_frame_unref)                 \
  X(kAvUtil, av_free)                        \
  X(kAvUtil, av_freep)                       \
  X(kAvUtil, av_log_set_level)               \
  X(kAvUtil, av_malloc)                      \
  X(kAvUtil, av_mallocz)                     \
  X(kAvUtil, av_pix_fmt_desc_get)            \
  X(kAvCodec, av_new_packet)                 \
  X(kAvCodec, av_packet_alloc)               \
  X(kAvCodec, av_packet_clone)               \
  X(kAvCodec, av_packet_free)                \
  X(kAvCodec, av_packet_unref)               \
  X(kAvCodec, av_parser_close)               \
  X(kAvCodec, av_parser_init)                \
  X(kAvCodec, av_parser_parse2)              \
  X(kAvCodec, avcodec_alloc_context3)        \
  X(kAvCodec, avcodec_find_decoder)          \
  X(kAvCodec, avcodec_flush_buffers)         \
  X(kAvCodec, avcodec_free_context)          \
  X(kAvCodec, avcodec_open2)                 \
  X(kAvCodec, avcodec_parameters_to_context) \
  X(kAvCodec, avcodec_receive_frame)         \
  X(kAvCodec, avcodec_send_packet)           \
  X(kAvFormat, av_codec_get_id)              \
  X(kAvFormat, av_find_best_stream)          \
  X(kAvFormat, av_guess_frame_rate)          \
  X(kAvFormat, av_read_frame)                \
  X(kAvFormat, av_seek_frame)                \
  X(kAvFormat, avformat_alloc_context)       \
  X(kAvFormat, avformat_close_input)         \
  X(kAvFormat, avformat_find_stream_info)    \
  X(kAvFormat, avformat_get_riff_audio_tags) \
  X(kAvFormat, avformat_open_input)          \
  X(kAvFormat, avio_alloc_context)           \
  X(kAvFormat, avio_context_free)            \
  X(kSwResample, swr_alloc_set_opts2)        \
  X(kSwResample, swr_convert)                \
  X(kSwResample, swr_free)                   \
  X(kSwResample, swr_get_out_samples)        \
  X(kSwResample, swr_init)                   \
  X(kSwScale, sws_freeContext)               \
  X(kSwScale, sws_getCachedContext)          \
  X(kSwScale, sws_scale)

#define KESTO_MEDIA_POINTER(library, name) inline decltype(&::name) name = nullptr;
KESTO_MEDIA_FUNCTIONS(KESTO_MEDIA_POINTER)
#undef KESTO_MEDIA_POINTER

// Opens the libraries and fills every pointer, once for the whole program
// (safe from any thread), and turns the libraries' own log off: the engine
// reports what it refuses in a line of its own. False, with one line on
// stderr naming the library or function missing, when any is.
bool LoadMediaLibrary();

}  // namespace platform
