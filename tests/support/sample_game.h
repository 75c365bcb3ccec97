// The sample game that `make run` plays, as the build makes it: kesto-build
// turns samples/sample_game (with the pictures and sounds that
// samples/make_media.py draws) into a game folder in the build folder, which
// KESTO_SAMPLE_GAME in the environment can replace.
#pragma once

#include <cstdint>
#include <string>

#include "support/scenario_assembler.h"

namespace testing_support {

// Layer ids the scenario uses.
constexpr int32_t kSampleBackgroundId = 1;
constexpr int32_t kSampleCharacterId = 2;
constexpr int32_t kSampleFriendId = 3;
constexpr int32_t kSampleTitleBackgroundId = 60;
// Colours that samples/make_media.py paints.
constexpr uint32_t kSampleSkyTop = 0xFF2850A0u;
constexpr uint32_t kSampleDuskTop = 0xFF402050u;
constexpr uint32_t kSampleNightTop = 0xFF081028u;
constexpr uint32_t kSampleDress = 0xFFC83C50u;
constexpr uint32_t kSampleCoat = 0xFF3050C8u;
constexpr uint32_t kSampleSkyBottom = 0xFFA8D0F0u;
constexpr uint32_t kSampleDuskBottom = 0xFFF0A060u;
constexpr uint32_t kSampleNightBottom = 0xFF203060u;
constexpr uint32_t kSampleChoice = 0xFF303060u;
constexpr uint32_t kSampleChoiceHover = 0xFF6060C0u;
constexpr uint32_t kSampleJump = 0xFFE0B040u;
constexpr uint32_t kSampleMenu = 0xFF2040A0u;
constexpr uint32_t kSampleMenuItem = 0xFF5070B0u;
constexpr uint32_t kSampleFrameEdge = 0xFFA0B8E0u;
constexpr uint32_t kSampleMark = 0xFFFFD040u;
constexpr uint32_t kSamplePlate = 0xFF284878u;
constexpr uint32_t kSampleHistoryName = 0xFFFFD080u;
constexpr uint32_t kSamplePanel = 0xFF101830u;
constexpr uint32_t kSampleSlotEdge = 0xFF6080C0u;
constexpr uint32_t kSampleButton = 0xFF3A5A9Au;
constexpr uint32_t kSampleButtonHover = 0xFF5A8AD8u;
constexpr uint32_t kSampleMenuItemHover = 0xFF80A8E8u;
constexpr uint32_t kSampleJumpHover = 0xFFFFF0A0u;
constexpr uint32_t kSampleTitleButton = 0xFF203C70u;
constexpr uint32_t kSampleTitleButtonHover = 0xFF4070C0u;
constexpr uint32_t kSampleDisabled = 0xFF404048u;
constexpr uint32_t kSampleChosen = 0xFFFFD040u;
constexpr uint32_t kSampleDialog = 0xFF182440u;
constexpr uint32_t kSampleScrollThumb = 0xFFC0D0F0u;

// The built game folder, with a trailing "/"; empty when the build made none.
std::string SampleGameFolder();
// Its "scenario.dat", "filename.dat" and "textdata.bin".
ScenarioFiles SampleGameScenario();
// The same three files of any game folder (with its trailing "/").
ScenarioFiles GameFolderScenario(const std::string& folder);
// The source tree (README.md, samples/) and the build folder (kesto-build),
// each with a trailing "/".
std::string SourceTreeFolder();
std::string BuildFolder();

}  // namespace testing_support
