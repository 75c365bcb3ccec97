/*
 * Gives the step count a transition starts with, from its table row, the spiral's tile count or
 * the screen size; kinds without a count keep the caller's.
 */
#include "graphics/transition_codes.h"

#include "core/capacities.h"
#include "graphics/render_state.h"

int32_t TransitionStepCount(uint32_t kind, int32_t current) {
  const TransitionKindRow& row = TransitionKindRowOf(kind);
  switch (row.steps) {
    case TransitionSteps::kFixedSteps: return row.fixedSteps;
    case TransitionSteps::kSpiralTiles: return g_SpiralTileCount;
    case TransitionSteps::kScreenRows: return kScreenHeight;
    case TransitionSteps::kScreenColumns: return kScreenWidth;
    case TransitionSteps::kKeepSteps: break;
  }
  return current;
}
