/*
 * Keeps the single process-wide hook pointer that RecordStandInCall tests on each report.
 */
#include "core/stand_in_calls.h"

StandInCallHook g_StandInCallHook = nullptr;

StandInCallHook SetStandInCallHook(StandInCallHook hook) {
  StandInCallHook previous = g_StandInCallHook;
  g_StandInCallHook = hook;
  return previous;
}

void ResetStandInCallHook() { g_StandInCallHook = nullptr; }
