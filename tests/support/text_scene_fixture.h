// Layers on the real device with the text system on the fake glyph source:
// the fixture of the tests that show windows, choices and history lines.
#pragma once

#include <gtest/gtest.h>

#include "support/fake_glyph_source.h"
#include "support/layer_fixtures.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"

namespace layertest {

class TextSceneTest : public LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    fakeglyphs::Install();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    DestroyAllTextWindows();
    ShutdownTextSystem();
    fakeglyphs::Uninstall();
    ReleaseSystemData();
    LayerSceneTest::TearDown();
  }
};

}  // namespace layertest
