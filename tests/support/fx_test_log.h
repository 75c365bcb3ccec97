/* What a test plug-in saw, read by the tests through its FxTest_Log export. */
#ifndef KESTO_FX_TEST_LOG_H
#define KESTO_FX_TEST_LOG_H

#include <stdint.h>

typedef struct FxTestLog {
  uint32_t setModeCalls;
  uint32_t setMode[64][3];
  uint32_t advCodes[64];
  uint32_t advCount;
  int32_t screen[6];
  uint32_t startCalls, drawCalls, endCalls;
  uint32_t lastElapsed;
  uint32_t startDuration;
  float mappedX; /* the host's x mapping of pixel 10, through the query */
  int32_t bank1First;
  int32_t bank2First;
} FxTestLog;

#endif
