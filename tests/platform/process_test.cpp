#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_game_folder.h"

using testing_support::TempGameFolder;

namespace {

TEST(PlatformProcess, ArgumentsWithSpacesAndQuotesArriveIntact) {
  TempGameFolder dir;
  std::string out = dir.PathOf("args.txt");
  std::vector<std::string> argv = {
      "/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "two words", "a \"quoted\" 'arg'", "$HOME;ls", ""};
  int code = -5;
  ASSERT_EQ(platform::StartProcess(argv, true, &code), 1);
  EXPECT_EQ(code, 0);
  std::vector<uint8_t> bytes = dir.ReadFile("args.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "two words|a \"quoted\" 'arg'|$HOME;ls||");
}

TEST(PlatformProcess, ExitCodesAndFailures) {
  int code = -5;
  EXPECT_EQ(platform::StartProcess({"sh", "-c", "exit 7"}, true, &code), 1);  // found on PATH
  EXPECT_EQ(code, 7);
  EXPECT_EQ(platform::StartProcess({"/nonexistent/program"}, true, &code), 0);
  EXPECT_EQ(platform::StartProcess({"kesto-no-such-program-anywhere"}, false), 0);
  EXPECT_EQ(platform::StartProcess({}, false), 0);
  EXPECT_EQ(platform::StartProcess({"true"}, false), 1);  // reaped by a later call
  EXPECT_EQ(platform::StartProcess({"true"}, true), 1);
  // Nothing started here outlives the test: the child not waited for ends too.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// A child not waited for is reaped by a later start once it has ended, even
// when an earlier failed wait left ECHILD in errno while it still ran.
TEST(PlatformProcess, AChildStillRunningIsKeptUntilItCanBeReaped) {
  errno = ECHILD;
  ASSERT_EQ(platform::StartProcess({"sleep", "0.3"}, false), 1);
  errno = ECHILD;
  int code = -5;
  ASSERT_EQ(platform::StartProcess({"true"}, true, &code), 1);  // looks at the sleeper while it runs
  EXPECT_EQ(code, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_EQ(platform::StartProcess({"true"}, true, &code), 1);  // reaps the sleeper
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
  EXPECT_EQ(errno, ECHILD);
}

TEST(PlatformProcess, FindsFirstProgramOnPath) {
  std::string sh = platform::FindProgramOnPath({"kesto-no-such-program", "sh", "true"});
  EXPECT_FALSE(sh.empty());
  EXPECT_EQ(sh.substr(sh.size() - 3), "/sh");
  EXPECT_EQ(platform::FindProgramOnPath({"kesto-no-such-program"}), "");
  EXPECT_EQ(platform::FindProgramOnPath({}), "");
  EXPECT_FALSE(platform::OwnProgramPath().empty());
  EXPECT_TRUE(platform::IsExecutableFile(platform::OwnProgramPath()));
}

}  // namespace
