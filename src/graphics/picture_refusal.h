// Why a picture file is refused, in words an author can act on: the format,
// depth, compression or size the decoders would not take, or a differential
// EPA whose base is missing, e.g. "a 16-bit BMP: the engine reads BMP of 24
// and 32 bits". Used where a picture fails to decode and by kesto-build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes of a file of graph/ (loose or in an archive) by its name, null
// when the game has none.
using GraphLookup = std::function<const std::vector<uint8_t>*(const std::string& name)>;

// A picture file's first bytes and size, as the engine looks at them before
// it reads the rest: a stated size past the decoders' or a file larger than
// any picture is refused unread.
std::string WhyPictureTooLarge(const uint8_t* head, size_t headSize, uint64_t fileSize);
// A picture as a layer shows it (a differential EPA over its base from
// graph); "" when it decodes.
std::string WhyPictureRefused(const std::vector<uint8_t>& bytes, const GraphLookup& graph);
