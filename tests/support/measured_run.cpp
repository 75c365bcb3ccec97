#include "support/measured_run.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

MeasuredRun RunMeasured(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
  MeasuredRun run;
  // "$0" is the program, the last argument the log; the rest are its own.
  std::vector<std::string> words = {"sh", "-c", "log=\"$1\"; shift; \"$0\" \"$@\" >\"$log\" 2>&1 </dev/null &", program,
                                    logPath};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The program outlives its shell: it is reaped here, not by init.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t shell = fork();
  if (shell == 0) {
    execv("/bin/sh", argv.data());
    _exit(127);
  }
  int status = 0;
  if (shell > 0 && waitpid(shell, &status, 0) == shell && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    rusage use{};
    const pid_t child = wait4(-1, &status, 0, &use);
    if (child > 0) {
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.peakKb = use.ru_maxrss;
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  return run;
}

}  // namespace testing_support
