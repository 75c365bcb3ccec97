/*
 * Resets the system data at two depths: restarting only the read-mark count, or freeing the block
 * and resetting the globals loaded with it.
 */
#include "system_data/system_data_state.h"

#include "base/frame_clock.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_variables.h"
#include "system_data/voice_table.h"

void ResetSystemDataState() { ResetTextMarkCount(); }

void ReleaseSystemData() {
  FreeSystemData();
  ResetSettings();
  ResetSystemVariables();
  ClearVoiceTable();
  // The settings record carries the play-time counters.
  ResetPlayTime();
}
