// The whole road of a load from slot bytes: the file read from the save
// folder (or its backup), the check of every block and, for images that pass,
// the teardown of the scene and its rebuild. Graphics count as running
// without a device, so layers of names that no file backs are skipped and
// colour layers are made. A refused load must leave every table as it was;
// after a load that went through they start again.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "app/engine_hooks.h"
#include "base/base_paths.h"
#include "core/byte_io.h"
#include "fuzz_folder.h"
#include "fuzz_glyphs.h"
#include "gamedata/scenario_assembler.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_table.h"
#include "save/save_slots.h"
#include "vm/call_stack.h"
#include "vm/scenario.h"

namespace {

const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  return folder;
}

void UseFolder(const FuzzFolder& folder) {
  const std::string save = folder.Root() + "/";
  if (save.size() >= sizeof g_SaveFolder) __builtin_trap();
  std::memset(g_SaveFolder, 0, sizeof g_SaveFolder);
  std::memcpy(g_SaveFolder, save.data(), save.size());
}

// A scenario that holds the resume points of the seeds (3 and 4), so that
// their images pass the check and reach the restore.
void InstallScenarioOfTheSeeds() {
  gamedata::ScenarioAssembler a;
  a.SavePoint(3).SavePoint(4).End();
  const gamedata::ScenarioFiles files = a.Build();
  ByteReader s(files.scenario), f(files.filenames), t(files.textdata);
  if (!InstallScenarioFiles(s, f, t, nullptr)) __builtin_trap();
}

// The tables start from their reset; a failed load must leave them so.
void StartTables(const FuzzFolder& folder) {
  ResetEngineState();
  RegisterEngineHooks();
  // Restored text windows print with glyphs that outline nothing: the
  // system's fonts are never reached.
  UseGlyphSource(&kFuzzBlankGlyphs);
  UseFolder(folder);
  g_GraphicsReady = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFolder& folder = Folder();
  static const bool started = (InstallScenarioOfTheSeeds(), StartTables(folder), true);
  (void)started;
  folder.Write("save001.sav", data, size);
  if (LoadSaveSlot(1)) {
    StartTables(folder);
  } else if (g_ObjectCount != 0 || g_CallStack.count != 0) {
    __builtin_trap();  // a refused load touched the game
  }
  return 0;
}
