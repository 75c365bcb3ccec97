// The bare SDL + GL program that the start-up benchmark measures the engine
// against, a program of its own so that it loads only what such a program
// loads: it opens a window, presents one cleared frame (or, with --picture,
// one full-screen picture) and writes its figures to the file its first
// argument names.
#include <cstring>

#include "bench_child_report.h"
#include "gl_reference_window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool picture = argc >= 3 && std::strcmp(argv[2], "--picture") == 0;
  const bool shown = picture ? platform::gpu::ShowReferencePictureOnce() : platform::gpu::ShowReferenceWindowOnce();
  return shown ? benchsupport::ReportChildFigures(argv[1]) : 8;
}
