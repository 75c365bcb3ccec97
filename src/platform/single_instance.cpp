#include "platform/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr char kRaiseRequest[] = "RAISE\n";
constexpr int kConnectTries = 3;
constexpr int kConnectRetryMs = 100;
constexpr size_t kMaxPendingPeers = 8;

int g_ListenFd = -1;
std::vector<int> g_PendingPeers;

// An abstract socket: the kernel frees the name when the holder dies, so no
// stale lock can outlive a crash.
socklen_t MakeAddress(const char* name, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  size_t len = std::strlen(name);
  size_t room = sizeof addr->sun_path - 1;
  if (len > room) len = room;
  std::memcpy(addr->sun_path + 1, name, len);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

// Asks the holder to raise its window. 1 when it is ours and was asked,
// 0 when it belongs to another user, -1 when it cannot be reached.
int AskHolderToRaise(const char* name) {
  sockaddr_un addr;
  socklen_t len = MakeAddress(name, &addr);
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    if (attempt > 0) usleep(kConnectRetryMs * 1000);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      close(fd);
      continue;
    }
    if (!PeerIsSameUser(fd)) {
      close(fd);
      return 0;
    }
    ssize_t sent = send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL);
    close(fd);
    return sent == static_cast<ssize_t>(sizeof kRaiseRequest - 1) ? 1 : -1;
  }
  return -1;
}

// Reads a waiting peer: 1 raise request, 0 nothing yet, -1 done without one.
int ReadPeer(int fd) {
  char buffer[16];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  if (n >= static_cast<ssize_t>(sizeof kRaiseRequest - 1) &&
      std::memcmp(buffer, kRaiseRequest, sizeof kRaiseRequest - 1) == 0)
    return 1;
  return -1;
}

}  // namespace

int AcquireInstanceLock(const char* name) {
  if (name == nullptr || *name == '\0') return kInstanceHeldByOther;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return kInstanceHeldByOther;
  sockaddr_un addr;
  socklen_t len = MakeAddress(name, &addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd, 8) == 0) {
    if (g_ListenFd >= 0) {
      close(fd);  // one lock per process; the first stays
      return kInstanceLockHeld;
    }
    g_ListenFd = fd;
    return kInstanceLockHeld;
  }
  int bindError = errno;
  close(fd);
  if (bindError != EADDRINUSE) return kInstanceHeldByOther;
  return AskHolderToRaise(name) == 1 ? kInstanceRaisedOther : kInstanceHeldByOther;
}

void ReleaseInstanceLock() {
  for (int fd : g_PendingPeers) close(fd);
  g_PendingPeers.clear();
  if (g_ListenFd >= 0) close(g_ListenFd);
  g_ListenFd = -1;
}

bool HoldsInstanceLock() { return g_ListenFd >= 0; }

int TakeRaiseRequests() {
  if (g_ListenFd < 0) return 0;
  int raised = 0;
  // A refused accept still makes and frees a socket in the kernel: ask the
  // listening socket first, which costs nothing when no one is calling.
  pollfd listening{g_ListenFd, POLLIN, 0};
  const bool calling = poll(&listening, 1, 0) > 0;
  while (calling && g_PendingPeers.size() < kMaxPendingPeers) {
    int peer = accept4(g_ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) break;
    if (!PeerIsSameUser(peer)) {
      close(peer);
      continue;
    }
    g_PendingPeers.push_back(peer);
  }
  for (size_t i = 0; i < g_PendingPeers.size();) {
    int r = ReadPeer(g_PendingPeers[i]);
    if (r == 0) {
      ++i;
      continue;
    }
    if (r == 1) ++raised;
    close(g_PendingPeers[i]);
    g_PendingPeers.erase(g_PendingPeers.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return raised;
}

int InstanceWaitDescriptors(int* fds, int capacity) {
  int n = 0;
  if (g_ListenFd >= 0 && n < capacity) fds[n++] = g_ListenFd;
  for (int fd : g_PendingPeers) {
    if (n < capacity) fds[n++] = fd;
  }
  return n;
}

}  // namespace platform
