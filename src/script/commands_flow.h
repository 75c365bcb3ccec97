// State kept by the flow commands.
#pragma once

#include <cstdint>

// Frame time from which the auto-click command may post its click.
extern uint32_t g_AutoClickTime;
