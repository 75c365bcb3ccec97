/*
 * Starts other programs, finds them on PATH and reads the running program's own path. Children
 * started without waiting go into a list guarded by a lock, and every StartProcess call first
 * collects those that have ended, so that they do not pile up as zombies.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace platform {

namespace {

std::mutex g_ChildrenLock;
std::vector<pid_t> g_Children;  // started without waiting, not yet reaped

void ReapFinishedChildren() {
  std::lock_guard<std::mutex> lock(g_ChildrenLock);
  for (size_t i = 0; i < g_Children.size();) {
    int status = 0;
    pid_t r = waitpid(g_Children[i], &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so its entry goes too. The last entry
    // takes the freed slot and i stays put, so the moved one is checked next.
    if (r == g_Children[i] || (r < 0 && errno == ECHILD)) {
      g_Children[i] = g_Children.back();
      g_Children.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace

int StartProcess(const std::vector<std::string>& argv, bool wait, int* exitCode) {
  ReapFinishedChildren();
  if (argv.empty() || argv[0].empty()) return 0;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 0;
  if (!wait) {
    std::lock_guard<std::mutex> lock(g_ChildrenLock);
    g_Children.push_back(pid);
    return 1;
  }
  int status = 0;
  pid_t r;
  // A signal can interrupt the wait before the child ends; only then is it repeated.
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (exitCode) *exitCode = (r == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return 1;
}

int OpenFolder(const std::string& folder) {
  if (folder.empty()) return 0;
  // A folder name starting with "-" would read as an option.
  std::string target = folder[0] == '-' ? "./" + folder : folder;
  return StartProcess({"xdg-open", target}, false);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindProgramOnPath(const std::vector<std::string>& names) {
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& name : names) {
    // A name with a slash is a path already and is tested as it stands.
    if (name.empty() || name.find('/') != std::string::npos) {
      if (IsExecutableFile(name)) return name;
      continue;
    }
    size_t pos = 0;
    // The <= lets an empty last entry count: "/bin:" gives "/bin", then an empty string, which
    // means the current directory.
    while (pos <= path.size()) {
      size_t next = path.find(':', pos);
      if (next == std::string::npos) next = path.size();
      std::string dir = path.substr(pos, next - pos);
      if (dir.empty()) dir.assign(1, '.');
      std::string candidate = dir + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
      pos = next + 1;
    }
  }
  return std::string();
}

std::string OwnProgramPath() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace platform
