// The threads of the test process, as the system counts them, so that a test
// can make sure every thread it started has ended before it returns.
#pragma once

namespace testing_support {

int ProcessThreadCount();
// Waits up to timeoutMs until the process is down to count threads; true when
// it is.
bool WaitForThreadCount(int count, int timeoutMs);

}  // namespace testing_support
