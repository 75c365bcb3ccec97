/*
 * Turns an error code or a script stop into text for the player and shows it in a box over the
 * main window. FormatErrorMessage looks the code up in one table and puts the file name between
 * the two halves of a text; ShowErrorMessage shows the result. A script stop takes the same
 * lookup, then gets the scenario file and offset added. ReportScriptStop also writes to stderr and
 * sets g_QuitExitCode, which the main window posts as the exit code when it is destroyed.
 */
#include "app/error_messages.h"

#include <cstdio>

#include "app/main_window.h"
#include "base/game_ini.h"
#include "platform/message_box.h"
#include "vm/scenario.h"

namespace {

struct ErrorText {
  uint32_t code;
  const char* before;  // text before the file name, or the whole text
  // Empty differs from null: the read error has "" here, so its text ends with the file name
  // itself.
  const char* after;   // text after the file name; null when no name is shown
};

// "メモリ確保に失敗しました。..." and the others, as the multibyte bytes shown.
const ErrorText kErrorTexts[] = {
    {kErrorOutOfMemory,
     "\xA5\xE1\xA5\xE2\xA5\xEA\xB4_\xB1\xA3\xA4\xCB\xCA\xA7\x94\xA1\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF"
     "\xA1\xA3\xCB\xFB\xA4\xCE\xA5\xA2\xA5\xD7\xA5\xEA\xA5\xB1\xA9`\xA5\xB7\xA5\xE7\xA5\xF3\xA4\xF2"
     "\xBDK\xC1\xCB\xA4\xB5\xA4\xBB\xA4\xC6\xCF\xC2\xA4\xB5\xA4\xA4\xA1\xA3",
     nullptr},
    {kErrorScriptTooDeep,
     "SCRIPT : \xEB"
     "A\x8C\xD3\xA4\xAC\xC9\xEE\xA4\xB9\xA4\xAE\xA4\xDE\xA4\xB9\xA1\xA3",
     nullptr},
    {kErrorScriptUnknownCommand,
     "SCRIPT : \xCE\xB4\x8C\x9D\x8F\xEA\xA4\xCE\xA5\xB3\xA5\xDE\xA5\xF3\xA5\xC9\xA4\xC7\xA4\xB9\xA1\xA3", nullptr},
    {kErrorFileRead,
     "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xCE\xD5i\xA4\xDF\xDEz\xA4\xDF\xA4\xCB\xCA\xA7\x94\xA1\xA4"
     "\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3\r\n FILENAME : ",
     ""},
    {kErrorFileWrite,
     "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xCE\x95\xF8\xA4\xAD\xDEz\xA4\xDF\xA4\xCB\xCA\xA7\x94\xA1"
     "\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3\r\n FILENAME : ",
     "\r\n\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF\xC8\xDD\xC1\xBF\xA4\xF2\xA5\xC1\xA5\xA7\xA5\xC3\xA5\xAF"
     "\xA4\xB7\xA4\xC6\xCF\xC2\xA4\xB5\xA4\xA4\xA1\xA3"},
    {kErrorSurfaceCreate,
     "\xA5\xB5\xA9`\xA5\xD5\xA5\xA7\xA5\xB9\xA4\xCE\xD7\xF7\xB3\xC9\xA4\xCB\xCA\xA7\x94\xA1\xA4\xB7"
     "\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3",
     nullptr},
    {kErrorTextureCreate,
     "\xA5\xC6\xA5\xAF\xA5\xB9\xA5\xC1\xA5\xE3\xA4\xCE\xD7\xF7\xB3\xC9\xA4\xCB\xCA\xA7\x94\xA1\xA4"
     "\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3",
     nullptr},
    {kErrorSoundBufferCreate,
     "\xA5\xB5\xA5\xA6\xA5\xF3\xA5\xC9\xA5\xD0\xA5\xC3\xA5\xD5\xA5\xA1\xA4\xCE\xD7\xF7\xB3\xC9\xA4"
     "\xCB\xCA\xA7\x94\xA1\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3",
     nullptr},
    {kErrorSoundInit,
     "\xA5\xB5\xA5\xA6\xA5\xF3\xA5\xC9\xA4\xCE\xB3\xF5\xC6\xDA\xBB\xAF\xA4\xCB\xCA\xA7\x94\xA1\xA4"
     "\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3\xA5\xB5\xA5\xA6\xA5\xF3\xA5\xC9\xA5\xC7\xA5\xD0\xA5\xA4"
     "\xA5\xB9\xA4\xCE\x84\xD3\xD7\xF7\xA4\xF2\xB4_\xD5J\xA4\xB7\xA4\xC6\xCF\xC2\xA4\xB5\xA4\xA4"
     "\xA1\xA3",
     nullptr},
};

// "何らかのエラーが発生しました。"
const char kUnknownErrorText[] =
    "\xBA\xCE\xA4\xE9\xA4\xAB\xA4\xCE\xA5\xA8\xA5\xE9\xA9`\xA4\xAC\xB0k\xC9\xFA\xA4\xB7\xA4\xDE\xA4"
    "\xB7\xA4\xBF\xA1\xA3";

// For the developer reading stderr: why the script stopped there.
const char* StopReason(ScriptStopKind kind) {
  switch (kind) {
    case ScriptStopKind::kFailed: return "the instruction failed on an invalid operand or target";
    case ScriptStopKind::kUnknownCommand: return "no command has this opcode, and it has no length";
    case ScriptStopKind::kEndOfCode: return "the code ends here without an end instruction";
    case ScriptStopKind::kOutsideCode: return "this is no instruction position";
    // This case, like a value outside the enum, falls through to the empty string, so the result
    // can go straight to a %s.
    case ScriptStopKind::kNone: break;
  }
  return "";
}

// Eight digits with leading zeros: 0x1A4 gives "0x000001A4". That is ten characters and a
// terminator, which fits the 16 bytes.
std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

}  // namespace

// Takes the first row whose code matches. A code without a row, such as 0, gets the general text,
// and FormatScriptStopMessage relies on that.
std::string FormatErrorMessage(uint32_t code, const char* fileName) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code != code) continue;
    // Built in a growing string: a long file name can never overrun the text.
    std::string text = e.before;
    if (e.after != nullptr) {
      // Appending a null pointer to a std::string is undefined, so a missing name is spelled out.
      // Texts with a null second half never look at fileName.
      text += fileName != nullptr ? fileName : "(null)";
      text += e.after;
    }
    return text;
  }
  return kUnknownErrorText;
}

// The button pressed makes no difference to the result. The cursor is raised before the box and
// lowered after it, so the two calls must stay paired or the display count drifts.
int ShowErrorMessage(uint32_t code, const char* fileName) {
  std::string text = FormatErrorMessage(code, fileName);
  platform::ShowCursor(true);
  platform::MessageBox(g_hWnd, text.c_str(), g_GameIni.caption, MB_OKCANCEL);
  platform::ShowCursor(false);
  return 0;
}

std::string FormatScriptStopMessage(const ScriptStop& stop) {
  // An opcode that is no command has the engine's own text; any other stop
  // the general one.
  std::string text =
      FormatErrorMessage(stop.kind == ScriptStopKind::kUnknownCommand ? kErrorScriptUnknownCommand : 0u, nullptr);
  // Neither text chosen above names a file, so the name and offset are added here, each on a line
  // of its own.
  text += "\r\n FILENAME : ";
  text += kScenarioFileName;
  text += "\r\n OFFSET : " + Hex32(stop.offset);
  return text;
}

void ReportScriptStop(const ScriptStop& stop) {
  // RunFramePass calls this for any nonzero result of RunScript, so a script that did not stop
  // short arrives here too and must leave the exit code alone.
  if (stop.kind == ScriptStopKind::kNone) return;
  // A reason recorded with the stop wins over the general one for its kind.
  std::fprintf(stderr, "kesto: the script stopped at offset %s of %s (opcode %s): %s\n", Hex32(stop.offset).c_str(),
               kScenarioFileName, Hex32(stop.opcode).c_str(), stop.reason ? stop.reason : StopReason(stop.kind));
  // Must be set before the window is destroyed, because OnDestroy passes this value to
  // PostQuitMessage.
  g_QuitExitCode = kExitScriptStopped;
  std::string text = FormatScriptStopMessage(stop);
  platform::ShowCursor(true);
  platform::MessageBox(g_hWnd, text.c_str(), g_GameIni.caption, MB_OK | MB_ICONERROR);
  platform::ShowCursor(false);
}
