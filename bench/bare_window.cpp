// The bare SDL + GL program that the start-up benchmark measures the engine
// against, a program of its own so that it loads only what such a program
// loads: it opens a window, presents one cleared frame and writes its figures
// to the file its one argument names.
#include "bench_child_report.h"
#include "platform/gl_reference_window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  return platform::gpu::ShowReferenceWindowOnce() ? benchsupport::ReportChildFigures(argv[1]) : 8;
}
