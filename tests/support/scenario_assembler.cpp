#include "support/scenario_assembler.h"

#include <gtest/gtest.h>

namespace testing_support {

namespace {

void FailTest(const std::string& what) { ADD_FAILURE() << "scenario assembler: " << what; }

}  // namespace

bool ReportAssemblerMisuseAsFailures() {
  gamedata::SetAssemblerMisuseHandler(&FailTest);
  return true;
}

}  // namespace testing_support
