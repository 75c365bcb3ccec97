// The text system on the fake glyph source over a device fixture: the
// fixture of the tests that show windows, choices and history lines.
#pragma once

#include <gtest/gtest.h>

#include "support/fake_glyph_source.h"
#include "support/layer_fixtures.h"
#include "system_data/system_data_state.h"
#include "text/text_hooks.h"
#include "text/text_windows.h"

namespace layertest {

template <class Base>
class TextScene : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    fakeglyphs::Install();
    RegisterTextHooks();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    DestroyAllTextWindows();
    ShutdownTextSystem();
    fakeglyphs::Uninstall();
    ReleaseSystemData();
    Base::TearDown();
  }
};

// Over layers of a game folder.
class TextSceneTest : public TextScene<LayerSceneTest> {};

}  // namespace layertest
