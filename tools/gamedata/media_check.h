// Whether the engine's own readers take a data file, and why not: pictures
// decoded as the graphic pool decodes them, sound effects decoded as they
// are loaded, voices and music opened as a channel opens them (their header
// read), movies opened as the movie player opens them (their container and
// first picture). Each check returns "" when the engine takes the file, else
// the reason, e.g. "a 16-bit BMP: the engine reads BMP of 24 and 32 bits".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/picture_refusal.h"

struct SoundDef;

namespace gamedata {

// Pictures: WhyPictureTooLarge and WhyPictureRefused (graphics/picture_refusal.h).
// Whether the bytes decode as a mask (an 8-bit EPA, BMP or TGA).
bool DecodesAsMask(const std::vector<uint8_t>& bytes);

// How the engine tells which reader a sound file goes to.
enum class SoundForm { kWav, kOgg, kOggThenWav };

// Why a sound effect's file of that size is refused unread; "" when it is not.
std::string WhyEffectTooLarge(uint64_t fileSize);
// A sound effect, decoded whole; path is the file on disk (Ogg is read from it).
std::string WhySoundEffectRefused(const std::vector<uint8_t>& bytes, const std::string& path, SoundForm form);
// The most of a sound effect's file that the engine reads.
extern const uint32_t kMaxEffectFileBytes;
// A voice or a piece of music as a channel opens it, with its BGM.ini entry
// when it has one: only the header is read, so head is the file's first
// bytes (kWavHeaderBytes of them, or all of a shorter file) and fileSize its size.
std::string WhyStreamRefused(const std::vector<uint8_t>& head, uint64_t fileSize, const std::string& path,
                             SoundForm form, const SoundDef* def);
// A movie file as the player opens it: its container and first picture, read
// from the file as the player reads it.
std::string WhyMovieRefused(const std::string& path);

}  // namespace gamedata
