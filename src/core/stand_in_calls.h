// A call seam: a function may report each call with its integer arguments
// so that a test can see what the engine asked of it. The program installs
// no hook; a report then costs a single branch.
#pragma once

#include <cstdint>

// Receives one call: the function's name and its arguments as 32-bit words.
using StandInCallHook = void (*)(const char* name, const int32_t* args, int count);

extern StandInCallHook g_StandInCallHook;

// Installs the hook (null removes it); returns the one it replaces.
StandInCallHook SetStandInCallHook(StandInCallHook hook);
// Back to the start state: no hook.
void ResetStandInCallHook();

// Reports a call with its integer arguments.
template <typename... Args>
inline void RecordStandInCall(const char* name, Args... args) {
  if (g_StandInCallHook == nullptr) return;
  const int32_t words[sizeof...(Args) + 1] = {static_cast<int32_t>(args)..., 0};
  g_StandInCallHook(name, words, static_cast<int>(sizeof...(Args)));
}
