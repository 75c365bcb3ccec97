/*
 * Decides whether sound effects, streamed sounds, movies and mask pictures are ones the engine can
 * use, by running the engine's and the platform's own parsers and decoders on them. The Why
 * functions return an empty string for a file that passes and otherwise a phrase saying what is
 * wrong with it. Streams are judged from their header and size, or by opening them as Ogg, whereas
 * effects are also decoded. Movies are read through a pair of callbacks over an open file.
 */
#include "gamedata/media_check.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/sound_def.h"
#include "core/byte_io.h"
#include "graphics/graph_files.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"
#include "platform/audio_convert.h"
#include "platform/movie_decoder.h"
#include "platform/wav_stream_decoder.h"
#include "sound/audio_sources.h"
#include "sound/ogg_files.h"
#include "sound/sound_effect.h"

namespace gamedata {

namespace {

std::string N(int64_t v) { return std::to_string(v); }

bool Starts(const std::vector<uint8_t>& b, const char* magic) {
  const size_t n = std::strlen(magic);
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagMuLaw = 7;
// What a channel and an effect take, as the sound layer has them.
constexpr uint32_t kMinStreamRate = 1000;
constexpr uint32_t kMaxStreamRate = 192000;

// A MovieInput over a file, read a piece at a time as the player reads it.
struct FileInput {
  // The stream and its length go together: size must be set before the callbacks run, because
  // SeekFileInput checks offsets against it.
  std::ifstream in;
  int64_t size = 0;
};

// Returns the bytes read, which may be fewer than n, 0 at the end of the file, or -1 when the
// stream itself fails.
int ReadFileInput(void* context, uint8_t* buffer, int n) {
  auto* f = static_cast<FileInput*>(context);
  if (n <= 0) return 0;
  f->in.read(reinterpret_cast<char*>(buffer), n);
  const std::streamsize got = f->in.gcount();
  if (f->in.bad()) return -1;
  // Reading up to the end sets the end and fail flags; without clearing them each later read would
  // give nothing.
  f->in.clear();
  return static_cast<int>(got);
}

int SeekFileInput(void* context, int64_t offset) {
  auto* f = static_cast<FileInput*>(context);
  // An offset equal to size is allowed and puts the next read at the end of the file.
  if (offset < 0 || offset > f->size) return 0;
  f->in.clear();
  f->in.seekg(offset);
  return f->in ? 1 : 0;
}

// A WAV file's header as a channel reads it: the chunks of its first bytes,
// then what the channel needs to play its data as it is or decoded.
std::string WhyWavStream(const std::vector<uint8_t>& b, uint64_t wholeSize, const SoundDef* def) {
  // The header's sizes are 32-bit, so a larger file counts as 4294967295 bytes in the comparisons
  // below.
  const uint32_t fileSize = static_cast<uint32_t>(std::min<uint64_t>(wholeSize, 0xFFFFFFFFu));
  // Even when b holds more, only the first kWavHeaderBytes are parsed, so a data chunk that starts
  // later is not found.
  ByteReader head(b.data(), std::min<size_t>(b.size(), kWavHeaderBytes));
  WavHeader h;
  if (!ParseWavHeader(head, &h)) {
    if (b.size() >= 12 && Starts(b, "RIFF") && std::memcmp(b.data() + 8, "WAVE", 4) == 0) {
      return "a WAV file without usable \"fmt \" and \"data\" chunks in its first 256 bytes";
    }
    return "not a WAV file (it does not start with \"RIFF\" and \"WAVE\"): the engine plays WAV and Ogg Vorbis";
  }
  WavPlayRange range;
  // 16-bit PCM and 8-bit mu-law with at most two channels need no decoding; any other format has
  // to pass DescribeWavPayload below.
  const bool asItIs = h.channels <= 2 && ((h.tag == kTagPcm && h.bits == 16) || (h.tag == kTagMuLaw && h.bits == 8));
  if (h.rate < kMinStreamRate || h.rate > kMaxStreamRate) {
    return "a WAV file of " + N(h.rate) + " Hz: the engine plays 1000 to 192000 Hz";
  }
  // Must come before the subtractions below, which are unsigned and would wrap to a huge size if
  // the data started past the end.
  if (h.dataStart >= fileSize) return "a WAV file whose data chunk starts past its end";
  if (IsCutShortWav(h.dataSize, fileSize - h.dataStart)) {
    return "a WAV file cut short: " + CutShortWavReason(h.dataSize, fileSize - h.dataStart);
  }
  if (asItIs) {
    // Only this branch uses def: the range to play is worked out from it and the header, and a
    // failure means there is nothing to play.
    if (!ResolveWavPlayRange(h, fileSize, def, &range)) return "a WAV file with no whole frame of sound in its data";
    return "";
  }
  // Counts only bytes the file has: with 1000 stated, data starting at 44 and a file of 1040
  // bytes, the size is 996.
  const uint32_t size = std::min(h.dataSize, fileSize - h.dataStart);
  platform::WavPayloadFormat format{h.tag, h.channels, h.rate, h.averageBytes, h.blockAlign, h.bits, h.extra};
  platform::WavPayloadShape shape;
  // Stands as the reason if the call below fails without setting one.
  const char* why = "no data";
  if (!platform::DescribeWavPayload(format, size, &shape, &why)) {
    return std::string("a WAV file the engine cannot decode (format ") + N(h.tag) + ", " + N(h.bits) + " bits): " + why;
  }
  if (shape.frames == 0) return "a WAV file with no whole frame of sound in its data";
  return "";
}

std::string WhyOgg(const std::string& path) {
  COggFile file;
  if (!file.Open(path.c_str(), nullptr)) {
    return "not an Ogg Vorbis file the engine plays (one or two channels, 1000 to 192000 Hz)";
  }
  return "";
}

}  // namespace

// Limits the size of the WAV file itself, at twice what its sound may take once decoded.
const uint32_t kMaxEffectFileBytes = 2 * platform::kMaxWavPayloadPcmBytes;

bool DecodesAsMask(const std::vector<uint8_t>& bytes) {
  uint8_t* mask = DecodeMaskImage(bytes.data(), bytes.size(), nullptr, nullptr, nullptr);
  FreeImagePixels(mask);
  return mask != nullptr;
}

// Needs the size alone, so a caller can ask before reading the file into memory.
std::string WhyEffectTooLarge(uint64_t fileSize) {
  if (fileSize <= kMaxEffectFileBytes) return "";
  return "larger than a sound effect's file may be (" + N(kMaxEffectFileBytes >> 20) + " MB)";
}

// For any form but kWav the file is read through path and b is not looked at; for kWav it is the
// other way round, and b must hold the whole file.
std::string WhySoundEffectRefused(const std::vector<uint8_t>& b, const std::string& path, SoundForm form) {
  if (form != SoundForm::kWav) {
    COggReader reader;
    if (!reader.Open(nullptr, path.c_str(), nullptr, nullptr)) {
      return "not an Ogg Vorbis file the engine plays (one or two channels, 1000 to 192000 Hz)";
    }
    reader.loopCount = 0;
    const uint32_t estimate = reader.EstimatedSize();
    // Checked before the buffer is allocated, so that a very long sound is refused without taking
    // its decoded size in memory.
    if (estimate > platform::kMaxWavPayloadPcmBytes) {
      return "longer than a sound effect may be (" + N(estimate >> 20) + " MB decoded; at most " +
             N(platform::kMaxWavPayloadPcmBytes >> 20) + " MB)";
    }
    std::vector<uint8_t> pcm(estimate);
    // At least one whole frame must come out, at two bytes a channel: 4 bytes for stereo. A zero
    // estimate is refused without calling Read.
    if (estimate == 0 || reader.Read(pcm.data(), estimate) < static_cast<uint32_t>(reader.Channels()) * 2) {
      return "an Ogg Vorbis file that decodes to no sound";
    }
    return "";
  }
  const std::string tooLarge = WhyEffectTooLarge(b.size());
  if (!tooLarge.empty()) return tooLarge;
  ByteReader reader(b.data(), b.size());
  RiffWave wave;
  if (!ParseRiffWave(reader, &wave)) {
    if (b.size() >= 12 && Starts(b, "RIFF") && std::memcmp(b.data() + 8, "WAVE", 4) == 0) {
      return "a WAV file without usable \"fmt \" and \"data\" chunks";
    }
    return "not a WAV file (it does not start with \"RIFF\" and \"WAVE\"): the engine plays WAV and Ogg Vorbis";
  }
  DecodedSound sound;
  const char* why = "no data";
  // Decoding is tried before the length check, so a file that is both undecodable and cut short is
  // reported as undecodable.
  if (!DecodeRiffWave(wave, &sound, &why)) return std::string("a WAV file the engine cannot play: ") + why;
  if (IsCutShortWav(wave.statedSize, wave.dataSize)) {
    return "a WAV file cut short: " + CutShortWavReason(wave.statedSize, wave.dataSize);
  }
  return "";
}

// For kOggThenWav either reading is enough, and when both fail the reason given is the Ogg one.
std::string WhyStreamRefused(const std::vector<uint8_t>& head, uint64_t fileSize, const std::string& path,
                             SoundForm form, const SoundDef* def) {
  if (form == SoundForm::kWav) return WhyWavStream(head, fileSize, def);
  const std::string ogg = WhyOgg(path);
  // A ".ogg" file that is no Ogg is tried as a WAV file.
  if (ogg.empty() || (form == SoundForm::kOggThenWav && WhyWavStream(head, fileSize, def).empty())) return "";
  return ogg;
}

std::string WhyMovieRefused(const std::string& path) {
  FileInput file;
  file.in.open(path, std::ios::binary);
  std::error_code ec;
  // With an error code the call does not throw; a missing file shows in ec, which is tested before
  // size is used.
  file.size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  if (!file.in || ec) return "cannot be read";
  if (file.size == 0) return "an empty file";
  platform::MovieInput input;
  // The decoder reads through this pointer to a local, so it has to be closed before the function
  // returns.
  input.context = &file;
  input.read = &ReadFileInput;
  input.seek = &SeekFileInput;
  input.size = file.size;
  // Opening is the whole test: no frame is asked for here, and the decoder is closed at once.
  platform::MovieDecoder* decoder = platform::OpenMovieDecoder(input);
  if (!decoder) return "not a movie the engine plays: no picture stream that decodes";
  platform::CloseMovieDecoder(decoder);
  return "";
}

}  // namespace gamedata
