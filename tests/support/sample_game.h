// The small game that `make run` plays: a background and a character
// picture shown by a four-instruction scenario. tests/data/sample_game holds
// its files; the layer tests check that they are what this builder makes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/scenario_assembler.h"

namespace testing_support {

// Ids of the two layers the scenario creates.
constexpr int32_t kSampleBackgroundId = 1;
constexpr int32_t kSampleCharacterId = 2;
// Colours of the pictures at their centres.
constexpr uint32_t kSampleSkyTop = 0xFF2850A0u;
constexpr uint32_t kSampleSkyBottom = 0xFFA8D0F0u;
constexpr uint32_t kSampleDress = 0xFFC83C50u;

ScenarioAssembler SampleGameScenario();
// Every file of the game folder by its relative path.
std::map<std::string, std::vector<uint8_t>> SampleGameFiles();

}  // namespace testing_support
