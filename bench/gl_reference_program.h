// The shader programs of the bare GL programs the benchmarks measure the
// engine against.
#pragma once

#include <epoxy/gl.h>

namespace platform::gpu {

// Samples texture unit 0 at vUv as it stands.
extern const char kReferenceSampleFragment[];

// Compiles and links the two stages; 0 when either stage fails to compile.
GLuint BuildReferenceProgram(const char* vertex, const char* fragment);

}  // namespace platform::gpu
