/*
 * Remembers reported names in one set shared by all threads; its lock is held during the printing
 * as well.
 */
#include "base/data_warnings.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "core/multibyte.h"

namespace {

std::mutex g_WarnedLock;
// Names are kept as "what:name"; a game names few files, so this stays small.
std::set<std::string>* g_Warned = nullptr;

}  // namespace

void WarnUnusableData(const char* what, const char* name, const char* why) {
  if (!what || !name || !why) return;
  std::lock_guard<std::mutex> lock(g_WarnedLock);
  // Created by the first warning, and again by the first one after ResetDataWarnings.
  if (!g_Warned) g_Warned = new std::set<std::string>;
  // For a known key insert reports false, and the call ends before it prints.
  if (!g_Warned->insert(std::string(what) + ":" + name).second) return;
  std::fprintf(stderr, "kesto: %s \"%s\" %s\n", what, PrintablePath(name).c_str(), why);
}

std::string PrintablePath(const std::string& path) {
  std::string out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByteAt(out.data() + i, out.size() - i)) {
      ++i;
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

void ResetDataWarnings() {
  std::lock_guard<std::mutex> lock(g_WarnedLock);
  delete g_Warned;
  g_Warned = nullptr;
}
