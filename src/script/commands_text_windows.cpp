// Commands of groups 0x0300 (text windows), 0x0301 (the player's name) and 0x8000 (message slots and the message
// instructions). The message instruction is the road of one line of the scenario: the save image, the windows, the
// history, the read mark, the voice and the wait. None of these commands stops the script on its own; a missing
// window makes a window command do nothing.
#include "script/commands_text_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/frame_clock.h"
#include "base/glyph_fonts.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/auto_advance.h"
#include "script/click_mark.h"
#include "script/commands_flow.h"
#include "script/commands_layers.h"
#include "script/commands_message_window.h"
#include "script/menu_context.h"
#include "script/message_window_layers.h"
#include "script/opcode_groups.h"
#include "script/play_modes.h"
#include "script/script_lists.h"
#include "script/speaker_names.h"
#include "script/window_priorities.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/voice_table.h"
#include "text/message_history.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"
#include "ui/choice_menu.h"
#include "ui/play_mode_codes.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

// Turns script instructions into text-window, player-name and message operations. A handler reads
// its operands in order and returns false as soon as one cannot be read; results go to
// g_ScriptRegister, and a handler that pauses the script writes the wait state. A message or
// continuation line passes through one MessageLine: operands are read, names and voice file
// resolved, the slot's windows printed, the history updated, the voice played and the waits set.
// The window ids bound to each slot are looked up at every use, which ties these lines to the
// windows that the window commands create.
const int32_t& g_DefaultGlyphFontSetting = g_ChoiceStyle[kChoiceStyleGlyphFontType];
// Both names are read-only references into g_ChoiceStyle, so they follow every change to those
// words without being refreshed. Writes go through StoreDefaultGlyphFont.
const int32_t& g_DefaultGlyphFontSize = g_ChoiceStyle[kChoiceStyleGlyphFontSize];
// May stay null: ShowNameDialog then leaves 0 in the register. Otherwise the hook's return value
// becomes the register.
int (*g_NameDialogHook)(int32_t windowId) = nullptr;

namespace {

// The default glyph font lives in the choices' look words.
void StoreDefaultGlyphFont(int32_t fontType, int32_t size) {
  // Changes the stored words only. A caller that also wants the font to take effect calls
  // SetDefaultGlyphFont itself, as Op_SetDefaultGlyphFont does.
  SetChoiceStyleWords(kChoiceStyleGlyphFontType, &fontType, 1);
  SetChoiceStyleWords(kChoiceStyleGlyphFontSize, &size, 1);
}

}  // namespace

void ResetTextWindowCommands() { StoreDefaultGlyphFont(0, 0); }

namespace {

constexpr uint32_t kDefaultShadowColour = 0x513974;
// Bit 25 of the flags word, just above the wait mode in bits 16 to 23, so one word can carry both.
constexpr uint32_t kRecordOnly = 0x2000000;
// The largest int32_t value, so it stays positive when an id is cast for FindObjectById.
constexpr uint32_t kNamePlateId = 0x7FFFFFFF;
constexpr int32_t kVoiceLead = 200;  // ms added to a voice's length

// --- operands ---

bool ReadWindow(ScriptInstruction& in, CTextWindow** w) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  *w = FindTextWindow(id);
  // An unknown id is not a failure: the result is true with a null window, and the handler skips
  // its work. False is kept for an operand that cannot be read, which stops the script.
  return true;
}

// N comes from the caller's array, so the array length is the number of operands read after the
// id. For example, int32_t v[2] in Op_SetCursor takes the column and the row.
template <int N>
bool ReadWindowAnd(ScriptInstruction& in, CTextWindow** w, int32_t (&values)[N]) {
  if (!ReadWindow(in, w)) return false;
  for (int32_t& v : values) {
    if (!in.args.Int(v)) return false;
  }
  return true;
}

// RawInt reports no failure, so this word cannot stop the script. The result can be null, which
// callers take as no text.
const char* TextWord(ScriptInstruction& in) { return GetTextData(in.args.RawInt()); }

void AllFour(uint32_t colour, uint32_t (&out)[4]) {
  for (uint32_t& c : out) c = colour;
}

// --- group 0x0300 ---

// Makes a window of the current level; the register gets its id, or -1.
// A pitch or line pitch of 0 or less makes no window.
bool Op_CreateTextWindow(ScriptInstruction& in) {
  int32_t v[8];
  for (int32_t& x : v) {
    if (!in.args.Int(x)) return false;
  }
  // The colour is read raw between the eight evaluated words and the font type. The order of these
  // reads is the operand order and must match the command's table row.
  const uint32_t colour = in.args.Raw();
  int32_t fontType;
  if (!in.args.Int(fontType)) return false;
  TextWindowDesc d;
  d.id = v[0];
  d.x = v[1];
  d.y = v[2];
  d.w = v[3];
  d.h = v[4];
  d.size = v[5];
  d.pitch = v[6];
  d.linePitch = v[7];
  d.fontType = fontType;
  AllFour(colour, d.textColours);
  AllFour(kDefaultShadowColour, d.shadowColours);
  // Width and height must be positive too. The test comes after every operand is read, and a
  // refused window still returns true, so the script learns of it only through the -1 in the
  // register.
  const bool usable = d.pitch > 0 && d.linePitch > 0 && d.w > 0 && d.h > 0;
  g_ScriptRegister = usable ? CreateTextWindow(d, g_ContextLevel) : -1;
  return true;
}

// Window -1 destroys every window.
bool Op_DestroyTextWindow(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  // Tested before the lookup, so -1 is never treated as the id of a single window.
  if (id == -1) {
    DestroyAllTextWindows();
  } else if (CTextWindow* w = FindTextWindow(id)) {
    DestroyTextWindow(w);
  }
  return true;
}

bool Op_ClearTextWindow(ScriptInstruction& in) {
  CTextWindow* w;
  if (!ReadWindow(in, &w)) return false;
  if (w) ClearTextWindow(w);
  return true;
}

bool Op_PrintText(ScriptInstruction& in) {
  CTextWindow* w;
  if (!ReadWindow(in, &w)) return false;
  const char* text = TextWord(in);
  if (w && text) PrintTextWindowString(w, text, 1);
  return true;
}

// Numbers print in full-width digits.
bool Op_PrintNumber(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[1];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) PrintTextWindowNumber(w, v[0], 1);
  return true;
}

bool Op_SetVisible(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[1];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) SetTextWindowVisible(w, v[0]);
  return true;
}

bool Op_SetCursor(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[2];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) SetTextWindowCursor(w, v[0], v[1]);
  return true;
}

bool Op_Backspace(ScriptInstruction& in) {
  CTextWindow* w;
  if (!ReadWindow(in, &w)) return false;
  if (w) TextWindowBackspace(w);
  return true;
}

bool Op_IsMessageRead(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  g_ScriptRegister = IsTextRead(id) ? 1 : 0;
  return true;
}

// Run 0 only redraws once; otherwise the window's text is revealed and the
// script goes on once it is out.
bool Op_RevealText(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[1];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (v[0] == 0) {
    *in.waitState = kWaitRedrawOnce;
    return true;
  }
  // A missing window starts no reveal, but the script still enters the reveal wait.
  if (w) StartTextReveal(w);
  *in.waitState = kWaitReveal;
  return true;
}

// A size no glyph can have is refused: a save could not carry it.
bool Op_SetDefaultGlyphFont(ScriptInstruction& in) {
  int32_t fontType, size;
  if (!in.args.Int(fontType) || !in.args.Int(size)) return false;
  // Refusal leaves both the active font and the stored words as they were, and the script goes on.
  if (!IsGlyphFontSizeInRange(size)) {
    std::fprintf(stderr, "script: default glyph font size %d out of range\n", size);
    return true;
  }
  // The same pair goes to the active font and to the stored words. Keep the two calls together, or
  // the words read through g_DefaultGlyphFontSetting and g_DefaultGlyphFontSize stop matching the
  // font in use.
  SetDefaultGlyphFont(fontType, size);
  StoreDefaultGlyphFont(fontType, size);
  return true;
}

// One body serves text and shadow colours. The setters take four corner colours, so the single
// operand is repeated in all four.
template <void (*Setter)(CTextWindow*, const uint32_t*)>
bool SetOneColour(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[1];
  if (!ReadWindowAnd(in, &w, v)) return false;
  uint32_t colours[4];
  AllFour(static_cast<uint32_t>(v[0]), colours);
  if (w) Setter(w, colours);
  return true;
}

// The operands are passed on in the order top-left, top-right, bottom-left, bottom-right, so the
// setter must expect its array in that order.
template <void (*Setter)(CTextWindow*, const uint32_t*)>
bool SetFourColours(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[4];
  if (!ReadWindowAnd(in, &w, v)) return false;
  const uint32_t colours[4] = {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                               static_cast<uint32_t>(v[3])};
  if (w) Setter(w, colours);
  return true;
}

bool Op_SetFont(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[1];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) SetTextWindowFont(w, v[0]);
  return true;
}

bool Op_SetFlags(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[1];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) SetTextWindowFlags(w, static_cast<uint32_t>(v[0]));
  return true;
}

// The Mover decides whether the two operands are a position or an offset; MoveTextWindowTo and
// MoveTextWindowBy share this body.
template <void (*Mover)(CTextWindow*, int32_t, int32_t)>
bool MoveWindow(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[2];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) Mover(w, v[0], v[1]);
  return true;
}

bool Op_EnableRuby(ScriptInstruction& in) {
  CTextWindow* w;
  int32_t v[2];
  if (!ReadWindowAnd(in, &w, v)) return false;
  if (w) EnableTextWindowRuby(w, v[0], v[1]);
  return true;
}

bool Op_PrintPlayerName(ScriptInstruction& in) {
  CTextWindow* w;
  if (!ReadWindow(in, &w)) return false;
  char name[kPlayerNameBytes + 1] = {};
  // The buffer is one byte longer than the stored name and starts zeroed, so the string is
  // terminated even when the name fills all kPlayerNameBytes.
  std::memcpy(name, g_PlayerName.currentName, kPlayerNameBytes);
  if (w) PrintTextWindowString(w, name, 1);
  return true;
}

// --- group 0x0301 ---

bool Op_SetDefaultPlayerName(ScriptInstruction& in) {
  const char* text = TextWord(in);
  // A null text becomes the empty string, which gives the same result as ClearPlayerName.
  SetDefaultPlayerName(text ? text : "");
  return true;
}

bool Op_ClearPlayerName(ScriptInstruction&) {
  SetDefaultPlayerName("");
  return true;
}

bool Op_ShowNameDialog(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  g_ScriptRegister = g_NameDialogHook ? g_NameDialogHook(id) : 0;
  return true;
}

// The window's text up to its first empty cell becomes the current name.
bool Op_SetPlayerNameFromWindow(ScriptInstruction& in) {
  CTextWindow* w;
  if (!ReadWindow(in, &w)) return false;
  if (!w) return true;
  char name[kPlayerNameBytes] = {};
  // At most kPlayerNameBytes - 1 bytes are copied into the zeroed buffer, so its last byte remains
  // a terminator however long the window's text is.
  const size_t n = std::min(w->text.size(), sizeof name - 1);
  std::memcpy(name, w->text.data(), n);
  SetCurrentPlayerName(name);
  return true;
}

bool Op_IsPlayerNameDefault(ScriptInstruction&) {
  g_ScriptRegister = g_PlayerName.isDefault ? 1 : 0;
  return true;
}

// --- group 0x8000 ---

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kWindowSlots; }

bool Op_BindMessageSlot(ScriptInstruction& in) {
  int32_t slot, nameId, messageId;
  if (!in.args.Int(slot) || !in.args.Int(nameId) || !in.args.Int(messageId)) return false;
  // The slot is checked because it indexes both id arrays. The window ids are stored unchecked:
  // they are looked up on each use, so a slot may be bound before its windows exist.
  if (!ValidSlot(slot)) return true;
  g_NameWindowIds[slot] = nameId;
  g_MessageWindowIds[slot] = messageId;
  return true;
}

bool AutoMode() { return (g_PlayModeFlags & kPlayModeAuto) != 0; }

// A click wait with the click mark. Its one word is the unused operand; the
// duration it would read lies past the instruction and counts as 0 (no limit).
bool Op_MessageClickWait(ScriptInstruction& in) {
  int32_t ignored;
  if (!in.args.Int(ignored)) return false;
  int32_t duration;
  if (!in.args.Int(duration)) return false;
  // Start time and duration are kept per context level, so a wait on one level does not overwrite
  // that of another.
  g_WaitStartTime[LevelIndex()] = static_cast<int32_t>(GetFrameTime());
  g_WaitDurationMs[LevelIndex()] = duration;
  int32_t file = -1;
  // Auto mode prefers its own mark and clears g_AutoWaitMs with it. Without an auto mark the
  // ordinary one is used, and with neither the click wait still happens, only without an image.
  if (AutoMode() && g_AutoClickMarkFile != -1) {
    file = g_AutoClickMarkFile;
    g_AutoWaitMs = 0;
  } else if (g_ClickMarkFile != -1) {
    file = g_ClickMarkFile;
  }
  if (const char* name = file != -1 ? GetFileNameEntry(file) : nullptr) {
    // The priority grows by kLevelPriorityStep per context level: level 2 gives twice the step,
    // level 0 gives 0.
    CreateNamedObject(name, kPositionFromDefinition, 0, kLevelPriorityStep * g_ContextLevel);
  }
  *in.waitState = kWaitClick;
  return true;
}

// What a message instruction reads.
struct MessageLine {
  int32_t voiceFile = 0;
  const char* name = nullptr;  // null: no speaker
  const char* text = nullptr;  // null: no message
  // Stays 0 for a continuation, which has no id operand.
  int32_t id = 0;
  // Bits 16 to 23 are the wait mode read by SetLineWait; bit 25 is kRecordOnly.
  uint32_t flags = 0;
  // Must pass ValidSlot before any helper runs, since the helpers index the window id arrays with
  // it unchecked.
  int32_t slot = 0;
  std::string voice;                // the voice file's name, empty for none
  std::string shownName, imageKey;  // the name's two parts
};

void WorkOutNames(MessageLine* m) {
  if (m->voiceFile != 0) {
    // Variant 1 of the voice is chosen only when the text passes HasYEscape and the player's name
    // is not the default one; other lines ask for variant 0. If no file name comes back, the voice
    // stays empty and the line is silent.
    const bool variant = m->text && HasYEscape(m->text) && g_PlayerName.isDefault == 0;
    if (const char* v = GetFileNameVariant(variant ? 1 : 0, m->voiceFile)) m->voice = v;
  }
  // The first part is what gets printed and what selects the plate and the face; the second is the
  // key for the values stored with the history entry.
  if (m->name) {
    m->shownName = SplitAtNameMark(m->name, 1);
    m->imageKey = SplitAtNameMark(m->name, 2);
  }
}

// The pointer belongs to m.voice, so it is valid only while that line exists and its voice string
// is unchanged.
const char* VoiceOrNull(const MessageLine& m) { return m.voice.empty() ? nullptr : m.voice.c_str(); }

// Prints into a hidden window without making glyphs: the text is kept for
// the history snapshot.
int PrintTextOnly(CTextWindow* w, const char* text) {
  // The flags are saved and put back so that only this print is text-only. Visibility is not
  // restored: the window stays hidden.
  const uint32_t flags = GetTextWindowFlags(w);
  SetTextWindowVisible(w, 0);
  SetTextWindowFlags(w, flags | kTextWindowTextOnly);
  const int n = PrintTextWindowString(w, text, 1);
  SetTextWindowFlags(w, flags);
  return n;
}

// Clears the windows of every slot, not just the line's own, so text from a previous line in
// another slot does not remain beside the new one.
void ClearSlotWindows() {
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    if (CTextWindow* w = FindTextWindow(g_NameWindowIds[slot])) ClearTextWindow(w);
    if (CTextWindow* w = FindTextWindow(g_MessageWindowIds[slot])) ClearTextWindow(w);
  }
}

// The speaker's name plate image, shown together with the window.
bool CreateNamePlate(const std::string& key) {
  // A value of 0 means the name has no plate; nothing is created and the line goes on without one.
  const int32_t file = GetNamedValue1(key.c_str());
  const char* name = file != 0 ? GetFileNameEntry(file) : nullptr;
  if (!name) return false;
  const uint32_t id =
      CreateNamedObjectWithDef(name, kPositionFromDefinition, kNamePlatePriority, kNamePlateId, nullptr);
  if (id != 0) SetObjectStateBits(FindObjectById(static_cast<int32_t>(id)), 0, kStateBitGroupShown);
  return id != 0;
}

// The name goes into the slot's hidden name window as text only: the
// history snapshot reads it there, and names on the screen are plates.
void PrintSpeakerName(const MessageLine& m, bool clearFirst) {
  CTextWindow* w = FindTextWindow(g_NameWindowIds[m.slot]);
  if (!w || !m.name) return;
  // The continuation asks for this so the name replaces the old one instead of being added to it.
  // Op_Message passes false because ClearSlotWindows has already emptied the window.
  if (clearFirst) ClearTextWindow(w);
  PrintTextOnly(w, m.shownName.c_str());
}

void ShowFace(const MessageLine& m) {
  // Old faces go before the lookup, so a speaker without a face entry does not keep the previous
  // speaker's face.
  RemoveFaceObjects(g_PendingFx);
  const int32_t file = GetNamedValue3(m.shownName.c_str());
  const char* name = file != 0 ? GetFileNameEntry(file) : nullptr;
  if (!name) return;
  MarkFileSeen(file);
  const uint32_t id = CreateFaceObject(name, 0, 0, g_PendingFx, 0);
  if (id != 0) SetObjectStateBits(FindObjectById(static_cast<int32_t>(id)), 0, kStateBitGroupShown);
}

// Prints the message into the slot's window and shows it; without a message
// the window is hidden. Returns the glyph count.
int PrintMessage(const MessageLine& m) {
  CTextWindow* w = FindTextWindow(g_MessageWindowIds[m.slot]);
  if (!w) return 0;
  if (!m.text) {
    SetTextWindowVisible(w, 0);
    return 0;
  }
  // Printing adds to what the window holds. Op_Message has cleared it by now, while a continuation
  // has not, and that is how its text joins the message being shown.
  const int n = PrintTextWindowString(w, m.text, 1);
  SetTextWindowVisible(w, 1);
  return n;
}

void AddEntry(const MessageLine& m, int32_t sinceMark) {
  // An id of -1 tells the history that a part is absent: here the message, below the speaker,
  // whose two values are then 0 as well.
  const int32_t textId = m.text ? g_MessageWindowIds[m.slot] : -1;
  if (m.name) {
    AddBacklogEntry(g_NameWindowIds[m.slot], GetNamedValue2(m.imageKey.c_str()), GetNamedValue4(m.imageKey.c_str()),
                    textId, VoiceOrNull(m), sinceMark);
  } else {
    AddBacklogEntry(-1, 0, 0, textId, VoiceOrNull(m), sinceMark);
  }
}

void SetReadMarks(int32_t id) {
  // Taken before MarkTextRead runs, so a line shown for the first time counts as unread throughout
  // this function.
  const bool read = IsTextRead(id);
  SetAuxWindowVisibility(0, read ? 1 : 0);
  ShowMessageWindow(1, 0, 0);
  if (read) {
    ControlSkipMode(kSkipCodeReadMessage, 0);
    return;
  }
  // With the rule on, the unread code is sent with 1 and followed by the stop-all code; with it
  // off, the code is sent with 0 and no stop follows. The text is marked read either way.
  if (IsUnreadSkipRuleOn()) {
    ControlSkipMode(kSkipCodeUnreadMessage, 1);
    ControlSkipMode(kSkipCodeStopAll, 0);
  } else {
    ControlSkipMode(kSkipCodeUnreadMessage, 0);
  }
  MarkTextRead(id);
}

// Plays the line's voice; its length plus a lead, or 0 when none plays.
int32_t PlayLineVoice(const MessageLine& m) {
  if (m.voice.empty()) return 0;
  int32_t voiceId = -1;
  const int32_t entryVolume = LookupVoiceVolume(m.voice.c_str(), &voiceId);
  // A table volume of 0 silences the line. Returning here, before the voice action, also leaves
  // earlier voices playing.
  if (entryVolume == 0) return 0;
  switch (GetNextMessageVoiceAction()) {
    case kVoiceActionStop: StopVoice(0, kAllVoices); break;
    case kVoiceActionFade: StopVoice(1000, kAllVoices); break;
    default: break;
  }
  // The product is formed in 64 bits so that two large volumes cannot overflow before the
  // division. An entry of half kFullVolume plays at half of g_VoiceVolume.
  const int32_t volume = static_cast<int32_t>(static_cast<int64_t>(g_VoiceVolume) * entryVolume / kFullVolume);
  int32_t pan = GetFixedVoicePan();
  // The zone replaces the fixed pan only when the line has a speaker and an object of that name
  // exists at kCharacterPriority. The search uses the whole name operand, not the shown part.
  if (IsVoicePanFromZone() && m.name) {
    if (const GraphicObject* speaker = FindObjectByName(kCharacterPriority, m.name)) pan = GetObjectScreenZone(speaker);
  }
  const int32_t length = PlayVoice(m.voice.c_str(), pan, voiceId, volume);
  // A 1500 ms voice returns 1700. Zero stays 0, so a line without a voice is not mistaken for one
  // with a 200 ms voice.
  return length != 0 ? length + kVoiceLead : 0;
}

// A new message passes 1 and a continuation 2 as autoMode. Voice length and glyph count matter
// only in auto mode; otherwise the level's wait clock restarts now with a duration of -1.
void StartPageWait(int32_t autoMode, int32_t length, int32_t count) {
  if (AutoMode()) {
    SetAutoAdvanceWait(autoMode, length, count);
  } else {
    g_WaitStartTime[LevelIndex()] = static_cast<int32_t>(GetFrameTime());
    g_WaitDurationMs[LevelIndex()] = -1;
  }
}

// Both settings must be 0; any other pair makes wait modes 2 and 3 start a reveal.
bool ShowsWithoutReveal() { return GetTextDisplayMode() == 0 && g_TextSpeed == 0; }

// The wait of a line by its wait mode: 0 goes on after a redraw, 1 waits for
// a click, 2 reveals and goes on, 3 reveals and waits for a click.
void SetLineWait(const MessageLine& m, int32_t* waitState, bool continuation) {
  // Flags of 0x2030000 shift to 0x203, and the mask drops the record-only bit, leaving mode 3.
  const uint32_t mode = (m.flags >> 16) & 0xFF;
  CTextWindow* w = FindTextWindow(g_MessageWindowIds[m.slot]);
  const bool plain = ShowsWithoutReveal();
  // Shared by mode 0 and by mode 2 without a reveal: the history entry is completed and all text
  // is out before the script goes on.
  auto goOn = [waitState] {
    CompleteBacklogEntry();
    FinishAllTextReveals();
    *waitState = kWaitRedrawOnce;
  };
  switch (mode) {
    case 0: goOn(); break;
    case 1:
      // This enters the same state as mode 3. Finishing the reveals first means that only the
      // click is left to wait for.
      FinishAllTextReveals();
      *waitState = kWaitRevealThenClick;
      break;
    case 2:
      if (plain) {
        goOn();
      } else {
        StartTextReveal(w);
        *waitState = kWaitReveal;
      }
      break;
    case 3:
      if (!plain) {
        StartTextReveal(w);
      } else if (continuation && g_ClickMarkFile != -1) {
        ShowClickMark(1);
      }
      *waitState = kWaitRevealThenClick;
      break;
    // Any other mode leaves the wait state as it was.
    default: break;
  }
}

// The reads follow the operand order. Only the slot is evaluated with Int, so it alone can make
// this fail; the continuation passes false because it has no id word.
bool ReadLine(ScriptInstruction& in, MessageLine* m, bool withId) {
  m->voiceFile = in.args.RawInt();
  m->name = TextWord(in);
  m->text = TextWord(in);
  if (withId) m->id = in.args.RawInt();
  m->flags = in.args.Raw();
  return in.args.Int(m->slot);
}

// Record-only: the line goes into the history, complete, and nothing else
// happens: no voice, no read mark, no wait.
void RecordLineOnly(const MessageLine& m) {
  ClearSlotWindows();
  // Both parts are printed text-only because the history takes window ids, not strings: the text
  // must be in the windows before AddEntry runs.
  if (CTextWindow* name = FindTextWindow(g_NameWindowIds[m.slot]); name && m.name) {
    PrintTextOnly(name, m.shownName.c_str());
  }
  if (CTextWindow* w = FindTextWindow(g_MessageWindowIds[m.slot]); w && m.text) PrintTextOnly(w, m.text);
  AddEntry(m, 0);
  CompleteBacklogEntry();
}

// The message instruction.
bool Op_Message(ScriptInstruction& in) {
  MessageLine m;
  if (!ReadLine(in, &m, true)) return false;
  if (!ValidSlot(m.slot)) return true;
  // This exit and the next point in.next back at this instruction, so it runs again later. They
  // must stay ahead of the save image, printing and history, or a repeated line would do those
  // steps twice.
  if (g_InMenuContext) {
    // Met again after a frame, once the menu has closed.
    in.next = in.ip;
    *in.waitState = kWaitRedrawOnce;
    return true;
  }
  // While the first call returns 0, the window is asked to show and the line is tried again after
  // the settle wait; nothing is printed until it returns non-zero.
  if ((g_MessageFlags & kMessageFlagShowWindowFirst) && !ShowMessageWindow(0, 0, 1)) {
    ShowMessageWindow(1, 0, 0);
    in.next = in.ip;
    *in.waitState = kWaitWindowSettle;
    return true;
  }
  // Runs after the repeat exits and before the line touches windows, faces or history, so the
  // image is built from the state ahead of this line. The hook may be unset.
  if (g_BacklogHooks.buildSaveImage) g_BacklogHooks.buildSaveImage(m.id);
  WorkOutNames(&m);
  int count = 0;
  if (g_MessageFlags & kMessageFlagAppend) {
    CTextWindow* w = FindTextWindow(g_MessageWindowIds[m.slot]);
    // In append mode a missing window ends the line here, without history entry, read mark, voice
    // or wait.
    if (!w) return true;
    // Breaks the line only if something stands before the cursor, so an empty window does not
    // begin with a blank line.
    if (GetTextWindowCursor(w) != 0) TextWindowNewLine(w);
    // Set before printing: the history entry below is added with sinceMark 1 and so covers this
    // line only, not the earlier text in the window.
    MarkTextWindowMessage(w);
    if (m.name) count += PrintTextWindowString(w, m.shownName.c_str(), 1);
    if (m.text) count += PrintTextWindowString(w, m.text, 1);
    // The name is inline: there is no name window to snapshot.
    AddBacklogEntry(-1, m.name ? GetNamedValue2(m.imageKey.c_str()) : 0,
                    m.name ? GetNamedValue4(m.imageKey.c_str()) : 0, g_MessageWindowIds[m.slot], VoiceOrNull(m), 1);
    SetTextWindowVisible(w, 1);
  } else if (m.flags & kRecordOnly) {
    RecordLineOnly(m);
    return true;
  } else {
    ClearSlotWindows();
    PrintSpeakerName(m, false);
    // Done for lines without a speaker too, so the last speaker's plate does not stay up.
    DeleteObjectsAtPriority(kNamePlatePriority);
    if (m.name) {
      CreateNamePlate(m.shownName);
      ShowFace(m);
    } else {
      RemoveFaceObjects(g_PendingFx);
    }
    // Counts the message's glyphs only. In append mode the inline name is counted as well.
    count = PrintMessage(m);
    // Must follow the printing, since the entry is taken from the windows' contents.
    AddEntry(m, 0);
  }
  SetReadMarks(m.id);
  // The voice starts before the page wait is set because auto mode needs its length.
  const int32_t length = PlayLineVoice(m);
  StartPageWait(1, length, count);
  SetLineWait(m, in.waitState, false);
  return true;
}

// The continuation: text added to the message being shown.
bool Op_ContinueMessage(ScriptInstruction& in) {
  MessageLine m;
  if (!ReadLine(in, &m, false)) return false;
  if (!ValidSlot(m.slot)) return true;
  // No save image is built and no read mark is set on this path: the line has no id of its own and
  // belongs to the message already shown.
  WorkOutNames(&m);
  int count = 0;
  if (g_MessageFlags & kMessageFlagAppend) {
    CTextWindow* w = FindTextWindow(g_MessageWindowIds[m.slot]);
    if (!w) return true;
    if (m.name) count += PrintTextWindowString(w, m.name, 1);
    if (m.text) count += PrintTextWindowString(w, m.text, 1);
    // Extends the existing history entry instead of adding one; -1 says there is no name window to
    // read.
    AppendBacklogEntry(-1, g_MessageWindowIds[m.slot], VoiceOrNull(m), 1);
    SetTextWindowVisible(w, 1);
  } else {
    PrintSpeakerName(m, true);
    if (m.name) CreateNamePlate(m.shownName);
    count = PrintMessage(m);
    // Absent parts are passed as -1, so a continuation with only a voice adds no name or text.
    AppendBacklogEntry(m.name ? g_NameWindowIds[m.slot] : -1, m.text ? g_MessageWindowIds[m.slot] : -1, VoiceOrNull(m),
                       0);
  }
  ShowMessageWindow(1, 0, 0);
  const int32_t length = PlayLineVoice(m);
  StartPageWait(2, length, count);
  SetLineWait(m, in.waitState, true);
  return true;
}

// In these tables the low byte of each code is one more than its operand count: CreateTextWindow
// has ten operands and ends in 0B. The operand string must list them in the order the handler
// reads them.
const OpcodeDef kTextWindowOps[] = {
    {0x0300000B, "CreateTextWindow", "id x y w h size pitch line-pitch colour:raw font-type", &Op_CreateTextWindow},
    {0x03000102, "DestroyTextWindow", "id", &Op_DestroyTextWindow},
    {0x03000202, "ClearTextWindow", "id", &Op_ClearTextWindow},
    {0x03000303, "PrintText", "id text:text?", &Op_PrintText},
    {0x03000403, "PrintNumber", "id value", &Op_PrintNumber},
    {0x03000503, "SetTextWindowVisible", "id visible", &Op_SetVisible},
    {0x03000604, "SetTextWindowCursor", "id column row", &Op_SetCursor},
    {0x03000702, "TextWindowBackspace", "id", &Op_Backspace},
    {0x03000802, "IsMessageRead", "message-id", &Op_IsMessageRead},
    {0x03000903, "RevealText", "id run", &Op_RevealText},
    {0x03001003, "SetDefaultGlyphFont", "font-type size", &Op_SetDefaultGlyphFont},
    {0x03001103, "SetTextWindowColor", "id colour", &SetOneColour<&SetTextWindowColor>},
    {0x03001206, "SetTextWindowCornerColors", "id top-left top-right bottom-left bottom-right",
     &SetFourColours<&SetTextWindowColor>},
    {0x03001303, "SetTextWindowFont", "id font-type", &Op_SetFont},
    {0x03001403, "SetTextWindowFlags", "id flags", &Op_SetFlags},
    {0x03001503, "SetTextWindowShadowColor", "id colour", &SetOneColour<&SetTextWindowShadowColor>},
    {0x03001606, "SetTextWindowShadowCorners", "id top-left top-right bottom-left bottom-right",
     &SetFourColours<&SetTextWindowShadowColor>},
    {0x03001704, "MoveTextWindowTo", "id x y", &MoveWindow<&MoveTextWindowTo>},
    {0x03001804, "EnableTextWindowRuby", "id ruby-size ruby-offset", &Op_EnableRuby},
    {0x03001B02, "PrintPlayerName", "id", &Op_PrintPlayerName},
    {0x03001C04, "MoveTextWindowBy", "id dx dy", &MoveWindow<&MoveTextWindowBy>},
};

const OpcodeDef kPlayerNameOps[] = {
    {0x03010002, "SetDefaultPlayerName", "text:text?", &Op_SetDefaultPlayerName},
    {0x03010101, "ClearPlayerName", "", &Op_ClearPlayerName},
    {0x03010202, "ShowNameDialog", "id", &Op_ShowNameDialog},
    {0x03010302, "SetPlayerNameFromWindow", "id", &Op_SetPlayerNameFromWindow},
    {0x03010401, "IsPlayerNameDefault", "", &Op_IsPlayerNameDefault},
};

// The raw marks on message-id and flags match the RawInt and Raw reads in ReadLine; the slot has
// none because it is evaluated.
const OpcodeDef kMessageOps[] = {
    {0x80000104, "BindMessageSlot", "slot name-window-id message-window-id", &Op_BindMessageSlot},
    {0x80000202, "MessageClickWait", "ignored", &Op_MessageClickWait},
    {0x80000307, "Message", "voice:voice? name:text? message:text? message-id:raw flags:raw slot", &Op_Message},
    {0x80000406, "ContinueMessage", "voice:voice? name:text? message:text? flags:raw slot", &Op_ContinueMessage},
};

}  // namespace

// The && stops at the first group that fails, so later groups are then not registered and the
// result is 0.
int RegisterTextWindowCommands() {
  return RegisterOpcodeGroup("text windows", kTextWindowOps) && RegisterOpcodeGroup("player name", kPlayerNameOps) &&
         RegisterOpcodeGroup("messages", kMessageOps);
}
