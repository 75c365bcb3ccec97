// A folder that not even root can write to: seen through a read-only bind
// mount in a mount namespace of a child process's own. File permissions do
// not bind root, and the test programs run as root in CI.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testing_support {

// Runs check in a child process that sees folder (and all below it)
// read-only; the rest of the file system stays as it is, and what the child
// writes there the caller finds afterwards. Fails when check returns false or
// the view cannot be made.
::testing::AssertionResult InReadOnlyView(const std::string& folder, const std::function<bool()>& check);

}  // namespace testing_support
