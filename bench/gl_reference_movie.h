// A reference for measuring movie playback: the plainest program that shows a
// movie, with nothing of the engine in it. Benchmarks time the engine against it.
#pragma once

#include <string>

namespace platform::gpu {

// Plays the movie file at `path` in real time in a bare 1280 x 720 SDL
// window with a GL 3.3 context: both streams decoded with two decoder
// threads, each picture converted to BGRA at its size, uploaded into one
// texture and drawn full screen once, then swapped; the sound converted to
// 44.1 kHz 16-bit stereo and dropped. The process CPU seconds (every
// thread) and the real seconds from the first picture to the end are
// stored; false when the file, the window or the context cannot be opened.
bool PlayReferenceMovie(const std::string& path, double* cpuSeconds, double* realSeconds);

}  // namespace platform::gpu
