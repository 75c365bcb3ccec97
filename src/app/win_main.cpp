/*
 * Starts the game, runs it and takes it down again. WinMain deals with the arguments, takes the
 * instance lock, sets g_BaseDir and then walks g_StartupSteps in table order, where later steps
 * rest on what earlier ones left in globals such as g_GameIni. When a step fails, its why function
 * looks for the cause again and writes it to stderr before the box appears. A run that reaches the
 * main loop ends through EndRun, while a failed start cleans up in WinMain itself.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_shell.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/window_placement.h"
#include "base/archives.h"
#include "base/base_paths.h"
#include "base/data_file_digests.h"
#include "base/external_programs.h"
#include "base/game_files.h"
#include "base/game_ini.h"
#include "base/save_folder.h"
#include "core/capacities.h"
#include "platform/files.h"
#include "platform/game_folder.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/window.h"
#include "system_data/settings.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"
#include "vm/scenario_loader.h"

uintptr_t g_hInstance;
const char* g_InstanceLockName = platform::kInstanceLockName;
int32_t g_ScenarioFormat;
// 1 from the moment WinMain holds the instance lock until CloseInstanceLock gives it up.
int g_InstanceMutex;

namespace {

// Caption of the boxes that can appear before GAME.ini is read, and of the steps whose
// titleCaption is 0.
const char kStartupCaption[] = "KESTO";
// "別のユーザーが起動中です。ユーザーを切り替えて終了させてから起動して下さい。"
const char kOtherUserText[] =
    "\x84"
    "e\xA4\xCE\xA5\xE6\xA9`\xA5\xB6\xA9`\xA4\xAC\xC6\xF0\x84\xD3\xD6\xD0\xA4\xC7\xA4\xB9\xA1"
    "\xA3\xA5\xE6\xA9`\xA5\xB6\xA9`\xA4\xF2\xC7\xD0\xA4\xEA\xCC\xE6\xA4\xA8\xA4\xC6\xBDK\xC1\xCB\xA4"
    "\xB5\xA4\xBB\xA4\xC6\xA4\xAB\xA4\xE9\xC6\xF0\x84\xD3\xA4\xB7\xA4\xC6\xCF\xC2\xA4\xB5\xA4\xA4\xA1"
    "\xA3";
// "游戏文件缺失！"
const char kGameIniMissingText[] = "\xD3\xCE\xCF\xB7\xCE\xC4\xBC\xFE\xC8\xB1\xCA\xA7\xA3\xA1";
const char kDigestMismatchText[] = "GGGGGG";
// "检查到游戏文件缺失，请放入游戏目录下运行！"
const char kScenarioMissingText[] =
    "\xBC\xEC\xB2\xE9\xB5\xBD\xD3\xCE\xCF\xB7\xCE\xC4\xBC\xFE\xC8\xB1\xCA\xA7\xA3\xAC\xC7\xEB\xB7"
    "\xC5\xC8\xEB\xD3\xCE\xCF\xB7\xC4\xBF\xC2\xBC\xCF\xC2\xD4\xCB\xD0\xD0\xA3\xA1";
// "ウィンドウ作成エラー"
const char kWindowErrorText[] = "\xA5\xA6\xA5\xA3\xA5\xF3\xA5\xC9\xA5\xA6\xD7\xF7\xB3\xC9\xA5\xA8\xA5\xE9\xA9`";

constexpr uint32_t kOldFormatValue = 990;
constexpr uint32_t kCurrentFormatValue = 1000;

void StartupBox(const char* text, const char* caption) { platform::MessageBox(0, text, caption, MB_OK); }

void CloseInstanceLock() {
  platform::ReleaseInstanceLock();
  g_InstanceMutex = 0;
}

// The game folder (the argument, else the current folder) with a trailing
// separator. False when it does not fit the fixed path buffer.
bool SetBaseFolder(int argc, char** argv) {
  std::string folder;
  if (!platform::ResolveGameFolder(argc > 1 ? argv[1] : nullptr, &folder)) return false;
  // File names are appended straight to g_BaseDir, so "games/a" has to become "games/a/". back()
  // needs a folder of at least one character.
  if (folder.back() != '/') folder.push_back('/');
  if (!SetBaseDir(folder.c_str())) return false;
  return platform::ChangeFolder(g_BaseDir);
}

// The lock is given up before RunLaunchOnExit, so whatever that starts no longer finds it held.
// The code passes through unchanged and becomes WinMain's own result.
int32_t EndRun(int32_t code) {
  ReleaseGameIni(&g_GameIni);
  CloseInstanceLock();
  RunLaunchOnExit();
  platform::ShutdownWindowSystem();
  return code;
}

// Where the window opens; kept for placing it again once it is shown.
platform::WindowHandle g_StartupWindow;
int32_t g_StartupX;
int32_t g_StartupY;

// The lines on stderr that say why a start stops: the boxes keep the game's
// own texts, which name no file. Each is written before its box, which waits
// for the player and may be hidden from a launcher.
void ExplainStartupFailure(const std::string& why) { std::fprintf(stderr, "kesto: %s\n", why.c_str()); }

std::string Folder() { return std::string("\"") + g_BaseDir + "\""; }

// Opens the file again to find the cause, since LoadGameIni only reports 0. If it opens and keeps
// to kMaxTextFileSize, a bad line is the cause that remains.
std::string WhyGameIni() {
  GameFile* file = OpenGameFile((std::string(g_BaseDir) + "GAME.ini").c_str(), "archive.chs");
  if (!file) return "GAME.ini is missing from the game folder " + Folder();
  const uint32_t size = GetGameFileSize(file);
  CloseGameFile(file);
  if (size > kMaxTextFileSize) return "GAME.ini " + WholeReadReason(WholeRead::kTooLarge, size, kMaxTextFileSize);
  return "GAME.ini in " + Folder() + " has a line that is not key = value; the lines after it are ignored";
}

// Checks the files again in table order and names the first that fails. The break leaves only the
// switch, so a matching file leads on to the next.
std::string WhyDigests() {
  for (int i = 0; i < kDataFileCount; ++i) {
    switch (CheckDataFileDigest(i)) {
      case DataFileCheck::kMatches: break;
      case DataFileCheck::kUnreadable:
        return std::string(g_DataFileNames[i]) + " is missing from the game folder " + Folder();
      case DataFileCheck::kDiffers:
        return std::string(g_DataFileNames[i]) + " is not the file this build of the engine was made for";
    }
  }
  return "a data file is not the one this build of the engine was made for";
}

// Names the first of the three files that cannot be opened or is too large. When all of them pass,
// only their content or the memory is left to blame.
std::string WhyScenario() {
  for (const char* name : {kScenarioFileName, "filename.dat", "textdata.bin"}) {
    const std::string path = std::string(g_BaseDir) + name;
    GameFile* file = OpenGameFile(path.c_str(), "archive.chs");
    if (!file) {
      const std::string why = WhyGameFileMissing(path.c_str(), "archive.chs");
      // The source-folder hint needs three things: no other reason from WhyGameFileMissing, the
      // scenario file as the missing one, and a scenario.txt in the folder. A missing filename.dat
      // never gives it.
      if (why.empty() && std::strcmp(name, kScenarioFileName) == 0 &&
          platform::IsFile(std::string(g_BaseDir) + "scenario.txt")) {
        return Folder() + " is a source folder (it holds scenario.txt, not scenario.dat): make the game with " +
               "kesto-build " + Folder() + " OUT and play OUT";
      }
      if (why.empty()) return std::string(name) + " is missing from the game folder " + Folder();
      return std::string(name) + " " + why;
    }
    const uint32_t size = GetGameFileSize(file);
    CloseGameFile(file);
    if (size > kMaxScenarioFileSize) {
      return std::string(name) + " " + WholeReadReason(WholeRead::kTooLarge, size, kMaxScenarioFileSize);
    }
  }
  return "scenario.dat, filename.dat and textdata.bin in " + Folder() +
         " are damaged, too large for the memory, or were not made by kesto-build";
}

std::string WhyFileLock() { return "the lock of the file index could not be made (out of memory?)"; }

std::string WhyWindow() {
  return "the main window or its OpenGL 3.3 display could not be started (is a display available?)";
}

// InitWindowSystem comes first, as the desktop query and the window both follow from it. The
// stored position is replaced only when PlaceStartupWindow had to move the corner; g_StartupX and
// g_StartupY keep the corner in use for WinMain.
int CreateStartupWindow() {
  platform::InitWindowSystem();
  g_StartupX = WindowPosX(g_WindowPos);
  g_StartupY = WindowPosY(g_WindowPos);
  if (PlaceStartupWindow(platform::GetDesktopRect(0), &g_StartupX, &g_StartupY)) {
    SetWindowPos(PackWindowPos(g_StartupX, g_StartupY));
  }
  g_StartupWindow = platform::CreateMainWindow(g_GameIni.caption, g_StartupX, g_StartupY, kScreenWidth, kScreenHeight,
                                               IsFullScreenSetting(), &MainWindowProc);
  return g_StartupWindow != 0;
}

}  // namespace

// The file layer comes before any file is read; a name found in several data
// folders is taken from the earliest registered one.
StartupStep g_StartupSteps[kStartupSteps] = {
    {"InitFileLock",
     [] {
       InitFileLock();
       return g_FileIndexLock != nullptr ? 1 : 0;
     },
     nullptr, 0, 1, &WhyFileLock},
    {"CreateFileIndex",
     [] {
       // RegisterDataFolder returns without doing anything while the index containers are null, so
       // this step has to precede the four folder steps.
       CreateFileIndex();
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"RegisterDataFolder graph",
     [] {
       RegisterDataFolder("graph");
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"RegisterDataFolder se",
     [] {
       RegisterDataFolder("se");
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"RegisterDataFolder voice",
     [] {
       RegisterDataFolder("voice");
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"RegisterDataFolder bgm",
     [] {
       RegisterDataFolder("bgm");
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"InitArchives",
     [] {
       // InitArchives gives 0 only when the manager cannot be allocated. FindArchiveForFile then
       // finds nothing, and the start goes on.
       InitArchives();
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"LoadGameIni", [] { return LoadGameIni(&g_GameIni); }, kGameIniMissingText, 0, 0, &WhyGameIni},
    {"VerifyDataFileDigests", &VerifyDataFileDigests, kDigestMismatchText, 1, 1, &WhyDigests},
    {"ResolveSaveFolder",
     [] {
       ResolveSaveFolder();
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"LoadScenario", &LoadScenario, kScenarioMissingText, 0, 1, &WhyScenario},
    {"ScenarioFormatValue",
     [] {
       // Comes after LoadScenario, whose failure stops the start, so the value is worked out only
       // once a scenario has loaded.
       g_ScenarioFormat = ScenarioFormatValue();
       return 1;
     },
     nullptr, 0, 0, nullptr},
    {"CreateMainWindow", &CreateStartupWindow, kWindowErrorText, 0, 1, &WhyWindow},
};

// A record that is found wins even when its value is 0, since the search's return value decides
// and not the number. Without a record the result is 990 if the old marker is there and 1000 if
// not.
int32_t ScenarioFormatValue() {
  int32_t value = 0;
  if (FindHeaderRecordValue(kOpScenarioFormat, 0, &value)) return value;  // its word 1
  return HasOldFormatMarker() ? kOldFormatValue : kCurrentFormatValue;
}

const char kUsageText[] =
    "usage: kesto [GAME_FOLDER]\n"
    "Plays the game in GAME_FOLDER (default: the current folder); kesto-build makes game folders.\n";

int WinMain(int argc, char** argv) {
  // Tested before the argument count and the lock, so "kesto -h x" prints the usage with code 0,
  // and help also works while a game is running.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (argc > 2) {
    std::fprintf(stderr, "kesto: \"%s\" is one argument too many: kesto plays the one game folder it is given\n",
                 argv[2]);
    std::fputs(kUsageText, stderr);
    return kExitUsage;
  }
  int lock = platform::AcquireInstanceLock(g_InstanceLockName);
  if (lock == platform::kInstanceRaisedOther) return 0;
  if (lock != platform::kInstanceLockHeld) {
    ExplainStartupFailure("another user of this machine is running a game on this engine");
    StartupBox(kOtherUserText, kStartupCaption);
    return kExitStartupFailed;
  }
  g_InstanceMutex = 1;
  // Priority class and system version have no counterpart; g_IsWin7OrLater is 1.
  g_hInstance = 0;
  SetBaseDir("");
  if (!SetBaseFolder(argc, argv)) {
    ExplainStartupFailure(std::string("the game folder \"") + (argc > 1 ? argv[1] : ".") +
                          "\" does not exist or is not a folder");
    StartupBox(kScenarioMissingText, kStartupCaption);
    CloseInstanceLock();
    return kExitStartupFailed;
  }

  for (const StartupStep& step : g_StartupSteps) {
    // A nonzero result moves on at once. A failed step whose stops is 0 shows its box and then
    // moves on too: after a GAME.ini failure the digest check is still made.
    if (step.run()) continue;
    if (step.why) ExplainStartupFailure(step.why());
    // titleCaption may be 1 only in steps after LoadGameIni, which fills g_GameIni.caption.
    if (step.failureText) StartupBox(step.failureText, step.titleCaption ? g_GameIni.caption : kStartupCaption);
    if (!step.stops) continue;
    CloseInstanceLock();
    // Also reached when a step before CreateMainWindow fails, so this call can come without an
    // InitWindowSystem before it.
    platform::ShutdownWindowSystem();
    return kExitStartupFailed;
  }

  platform::WindowHandle window = g_StartupWindow;
  platform::ShowWindow(window, true);
  // The stored position is the frame's corner, but a window is created by its
  // client corner: once shown, its frame is known and the corner can be set.
  if (!IsFullScreenSetting()) platform::SetWindowPosition(window, g_StartupX, g_StartupY);
  platform::SetForegroundWindow(window);
  return EndRun(RunMainLoop(window));
}
