// The object table without images, with the presentation state, the message
// window's commands and the settings and pending effects they read cleared
// before and after each case.
#pragma once

#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "support/layer_fixtures.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

namespace layertest {

class PresentationTest : public ObjectTableTest {
 protected:
  void SetUp() override {
    ObjectTableTest::SetUp();
    Clear();
    g_ContextLevel = 0;
  }
  void TearDown() override {
    Clear();
    ObjectTableTest::TearDown();
  }

 private:
  static void Clear() {
    ResetPresentationState();
    ResetMessageWindowCommands();
    g_SettingsFlags = 0;
    g_PendingFx = 0;
  }
};

}  // namespace layertest
