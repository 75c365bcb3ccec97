// The program started as a player starts it: the real binary on a game
// folder, seen from outside through its exit code and its stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scenario_assembler.h"
#include "support/temp_game_folder.h"

extern char** environ;

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::TempGameFolder;

constexpr auto kPatience = std::chrono::seconds(60);

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program on a folder, stderr into a file; the environment is this
// process's with the given names set (or removed, for a null value).
class Program {
 public:
  Program(const std::string& folder, const std::map<std::string, const char*>& changes, const std::string& errPath)
      : errPath_(errPath) {
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (changes.count(entry.substr(0, entry.find('='))) == 0) env_.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
      if (value) env_.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = KESTO_ENGINE_PROGRAM;
    std::string folderArg = folder;
    char* argv[] = {program.data(), folderArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  // True once the program has ended; its exit code in *code (-1 when killed).
  bool Ended(int* code) {
    if (!exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
      exited_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    *code = code_;
    return true;
  }
  std::string Stderr() const { return ReadText(errPath_); }

 private:
  std::string errPath_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

// The game folder of a game that would wait for a click.
void WriteGame(const TempGameFolder& folder, bool withGameIni) {
  ScenarioAssembler().ClickWait(Imm(0)).End().WriteTo(folder);
  if (withGameIni) folder.WriteText("GAME.ini", "title = \"No Display\"\r\n");
}

// Another start of the program in this machine's session (one of these
// tests' own) holds the single-instance lock: that start raises it and ends
// at once with nothing said, and is tried again.
bool RaisedAnother(int code, const std::string& err) { return code == 0 && err.empty(); }

// Without a display the program would play unseen until killed: a video
// driver that shows nothing is a failed start, said in one line.
TEST(ProgramStart, WithoutADisplayItSaysSoAndExits) {
  TempGameFolder folder;
  WriteGame(folder, true);
  folder.MakeFolder("run");
  const std::string runtime = folder.PathOf("run");
  const struct {
    const char* what;
    std::map<std::string, const char*> env;
  } cases[] = {
      // A session of its own, as a remote shell has, without a display in it.
      {"no DISPLAY",
       {{"DISPLAY", nullptr},
        {"WAYLAND_DISPLAY", nullptr},
        {"SDL_VIDEODRIVER", nullptr},
        {"XDG_RUNTIME_DIR", runtime.c_str()}}},
      {"the offscreen driver", {{"SDL_VIDEODRIVER", "offscreen"}}},
      {"the dummy driver", {{"SDL_VIDEODRIVER", "dummy"}}},
  };
  for (const auto& c : cases) {
    int code = -1;
    std::string err;
    for (int attempt = 0; attempt < 20; ++attempt) {
      Program program(folder.Path(), c.env, folder.PathOf("stderr.txt"));
      ASSERT_TRUE(program.Started()) << c.what;
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!program.Ended(&code) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      err = program.Stderr();
      if (!RaisedAnother(code, err)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(code, 1) << c.what << ": " << err;
    EXPECT_EQ(err, "kesto: the main window or its OpenGL 3.3 display could not be started (is a display available?)\n")
        << c.what;
  }
}

// A box that waits for the player (or that a launcher hides) must not hold
// back the line that says why the start stops: it is on stderr while the box
// is still up.
TEST(ProgramStart, TheStartupLineIsWrittenWhileTheBoxIsUp) {
  TempGameFolder folder;
  WriteGame(folder, false);
  const std::string line = "kesto: GAME.ini is missing from the game folder";
  bool seenWhileRunning = false;
  std::string err;
  for (int attempt = 0; attempt < 20; ++attempt) {
    Program program(folder.Path(), {}, folder.PathOf("stderr.txt"));
    ASSERT_TRUE(program.Started());
    int code = -1;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      err = program.Stderr();
      ended = program.Ended(&code);
      if (!ended && err.find(line) != std::string::npos) {
        seenWhileRunning = true;
        break;
      }
      if (ended) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!(ended && RaisedAnother(code, err))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(seenWhileRunning) << err;
}

}  // namespace
