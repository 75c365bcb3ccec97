// One running copy per machine: a lock held for the life of the process, and a
// way for a second start to ask the running copy to raise its window.
#pragma once

#include <cstdint>

namespace platform {

// Name of the lock every game on this engine shares.
constexpr const char* kInstanceLockName = "KESTOSYS";

constexpr int kInstanceLockHeld = 1;      // this process is the only copy
constexpr int kInstanceRaisedOther = 0;   // another copy of this user runs; it was asked to raise
constexpr int kInstanceHeldByOther = -1;  // held by another user, or the lock cannot be made

// Takes the lock of the given name (the engine passes kInstanceLockName;
// tests their own). A process that already holds a lock keeps it.
int AcquireInstanceLock(const char* name);
void ReleaseInstanceLock();
bool HoldsInstanceLock();
// Accepts waiting requests from later starts by the same user and returns how
// many asked for the window to be raised. Never blocks.
int TakeRaiseRequests();
// The descriptors a wait watches for those requests (the lock's listening
// socket and the peers not yet read); returns how many were written.
int InstanceWaitDescriptors(int* fds, int capacity);

}  // namespace platform
