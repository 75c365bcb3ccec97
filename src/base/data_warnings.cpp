#include "base/data_warnings.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex g_WarnedLock;
// Names are kept as "what:name"; a game names few files, so this stays small.
std::set<std::string>* g_Warned = nullptr;

}  // namespace

void WarnUnusableData(const char* what, const char* name, const char* why) {
  if (!what || !name || !why) return;
  std::lock_guard<std::mutex> lock(g_WarnedLock);
  if (!g_Warned) g_Warned = new std::set<std::string>;
  if (!g_Warned->insert(std::string(what) + ":" + name).second) return;
  std::fprintf(stderr, "kesto: %s \"%s\" %s\n", what, name, why);
}

void ResetDataWarnings() {
  std::lock_guard<std::mutex> lock(g_WarnedLock);
  delete g_Warned;
  g_Warned = nullptr;
}
