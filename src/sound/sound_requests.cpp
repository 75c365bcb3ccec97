/*
 * Turns calls from the game into messages posted to the sound thread, and holds the caller back
 * where an answer is needed. StartSoundThread creates the reply events and reads the music
 * definitions before the thread runs, and sets the running flag that the other requests test
 * first. A request with an answer resets its event, posts, then waits, so a signal left from an
 * earlier request cannot end the new wait early. Pointers to names, lists and request records go
 * over as plain addresses, so the caller's memory must last until the reply. StopSoundThread ends
 * the thread and then closes the events.
 */
#include "sound/sound_requests.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/game_files.h"
#include "platform/threads.h"
#include "sound/audio_sources.h"
#include "sound/sound_messages.h"
#include "sound/sound_thread.h"
#include "system_data/settings.h"

int g_SoundThreadRunning = 0;
uint32_t g_SoundThreadId = 0;
int32_t g_NextSeId = 9;
uint32_t g_BgmDuckRatio = 0;
uint32_t g_DefaultBgmDuckRatio = 0;
void (*g_SetMoviesMutedHook)(int on) = nullptr;
SoundRequestTap g_SoundRequestTap = nullptr;

namespace {

// With kRetryDelayMs a stubborn post can hold the caller for about 100 x 10 ms, or one second;
// StopVoice uses the longer delay of 100 ms, for about ten seconds.
constexpr int kRetryAttempts = 100;
constexpr uint32_t kRetryDelayMs = 10;
constexpr uint32_t kVoiceStopDelayMs = 100;
constexpr uint32_t kQueryTimeoutMs = 3000;
constexpr uint32_t kStopTimeoutMs = 3000;
// Waits are cut into slices of this length so that a thread that ends in the middle of a wait is
// noticed within about 100 ms.
constexpr uint32_t kReplySliceMs = 100;
constexpr int32_t kFirstFreeSeId = 9;

platform::ThreadHandle g_SoundThread = nullptr;
platform::EventHandle g_Replies[4] = {};
// Owns the text whose raw pointer SetMusicDefinitions is given, so it may be freed only after that
// pointer has been taken back and the thread no longer reads it.
std::vector<char>* g_BgmText = nullptr;
// Query answers live here, not on the requester's stack, so a late answer
// after a time-out lands somewhere harmless.
int32_t g_QueryAnswer = 0;

// These index both g_Replies and kReplyNames, so their order must match that of the names.
enum { kReplyBgm, kReplyVoice, kReplySe, kReplyQuery };
constexpr const char* kReplyNames[4] = {kReplyBgmLoaded, kReplyVoiceStarted, kReplySeLoaded, kReplyVoiceQuery};

// The extra 0 keeps the array from having no elements when a request has no arguments; the count
// passed on leaves it out. For StopVoice(1000, -1) the tap sees {1000, -1, 0} and a count of 2.
template <typename... Args>
void Tap(const char* name, Args... args) {
  if (g_SoundRequestTap == nullptr) return;
  const int32_t words[sizeof...(Args) + 1] = {static_cast<int32_t>(args)..., 0};
  g_SoundRequestTap(name, words, static_cast<int>(sizeof...(Args)));
}

// A thread that has ended takes no posts; retrying would only stall the caller.
int Post(uint32_t message, uintptr_t w, intptr_t l, int attempts = 1, uint32_t delay = kRetryDelayMs) {
  if (g_SoundThreadEnded) attempts = 1;
  return platform::PostThreadMessage(g_SoundThreadId, message, w, l, attempts, delay);
}

// Music playback, pause-all, mute and voice query requests take this path. Sound-effect requests
// and SendVoice use a single attempt instead, so they fail at once when a post is not taken.
int PostRetry(uint32_t message, uintptr_t w, intptr_t l) { return Post(message, w, l, kRetryAttempts); }

// Waits for a reply without a limit of its own, but never for a thread that has ended.
void WaitReply(int which) {
  // The ended flag is read only after a slice has passed without a signal, so a reply that was set
  // just before the thread ended is still taken.
  while (!platform::WaitAutoEvent(g_Replies[which], kReplySliceMs)) {
    if (g_SoundThreadEnded) return;
  }
}

// Unlike WaitReply this gives up after 30 slices of 100 ms. Both a time-out and an ended thread
// read as 0, the same value as a negative answer.
int32_t WaitQuery() {
  uint32_t waited = 0;
  while (waited < kQueryTimeoutMs) {
    if (platform::WaitAutoEvent(g_Replies[kReplyQuery], kReplySliceMs)) return g_QueryAnswer;
    if (g_SoundThreadEnded) return 0;
    waited += kReplySliceMs;
  }
  return 0;
}

// A music list larger than any text of definitions is refused whole, and the
// game plays on without music definitions.
void ReadMusicDefinitions() {
  std::string path = std::string(g_BaseDir) + "BGM.ini";
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  // Zero bytes after the text end its last line and the text.
  const WholeRead read = ReadBoundedGameFile(path.c_str(), "BGM.dat", kMaxTextFileSize, &bytes, &size, 8);
  std::vector<char>* text = nullptr;
  if (read == WholeRead::kOk) {
    // A failed allocation leaves text null, which has the same effect as a missing file: no
    // definitions and no warning.
    text = new (std::nothrow) std::vector<char>();
    if (text && !SizeFileBuffer(text, bytes.size())) {
      delete text;
      text = nullptr;
    }
    if (text) std::memcpy(text->data(), bytes.data(), bytes.size());
  } else if (read != WholeRead::kMissing) {
    WarnRefusedRead("music list", "BGM.ini", read, size, kMaxTextFileSize, "the game plays without music definitions");
  }
  g_BgmText = text;
  SetMusicDefinitions(text ? text->data() : nullptr);
}

// The request record lives on this stack frame and the thread writes into it, so the function must
// not return before the reply or the end of the thread. If the thread ends without answering,
// lengthMs keeps its starting 0, which callers read as nothing playing.
int32_t SendVoice(uint32_t message, const void* name, int32_t panIndex, int32_t id, int32_t volume) {
  VoiceRequest req{name, VoiceDuckRatio(), 0, id, volume, PanOfIndex(panIndex)};
  platform::ResetAutoEvent(g_Replies[kReplyVoice]);
  if (!Post(message, reinterpret_cast<uintptr_t>(&req), 0)) return 0;
  WaitReply(kReplyVoice);
  return req.lengthMs;
}

}  // namespace

// Index 3 is the centre, and any index outside 0..6 gives the centre too, which is how kCentrePan
// (-1) works.
int32_t PanOfIndex(int32_t index) {
  static const int32_t kPans[7] = {-10000, -100, -10, 0, 10, 100, 10000};
  return index >= 0 && index < 7 ? kPans[index] : 0;
}

// Mode 1 uses the script's ratio alone, and mode 2 falls back to the default when the script has
// set none. The 0 of the other modes means no ducking, since DuckFactorOfRatio turns it into full
// volume.
uint32_t VoiceDuckRatio() {
  switch (GetVoiceDuckMode()) {
    case 1: return g_BgmDuckRatio;
    case 2: return g_BgmDuckRatio != 0 ? g_BgmDuckRatio : g_DefaultBgmDuckRatio;
    default: return 0;
  }
}

int StartSoundThread(platform::WindowHandle window) {
  Tap("StartSoundThread");
  if (g_SoundThreadRunning) StopSoundThread();
  for (int i = 0; i < 4; ++i) g_Replies[i] = platform::CreateAutoEvent(kReplyNames[i]);
  ReadMusicDefinitions();
  g_NextSeId = kFirstFreeSeId;
  // Cleared before the thread starts; a flag left from an earlier run would make Post give up its
  // retries and WaitReply return without the reply.
  g_SoundThreadEnded = 0;
  g_SoundThread = platform::StartThread(&SoundThreadMain, reinterpret_cast<void*>(static_cast<uintptr_t>(window)),
                                        &g_SoundThreadId);
  if (g_SoundThread == nullptr) {
    for (platform::EventHandle& e : g_Replies) {
      platform::CloseAutoEvent(e);
      e = nullptr;
    }
    SetMusicDefinitions(nullptr);
    delete g_BgmText;
    g_BgmText = nullptr;
    // The failure value is nonzero (negative as an int), so success must be tested as 1 and not as
    // true.
    return static_cast<int>(0x80000001u);
  }
  g_SoundThreadRunning = 1;
  return 1;
}

void StopSoundThread() {
  Tap("StopSoundThread");
  if (!g_SoundThreadRunning) return;
  platform::PostThreadMessage(g_SoundThreadId, kSoundQuit, 0, 0);
  // The join is limited to three seconds, and its result decides below whether the definitions can
  // be freed.
  bool ended = platform::JoinThread(g_SoundThread, kStopTimeoutMs) != 0;
  platform::CloseThread(g_SoundThread);
  g_SoundThread = nullptr;
  for (platform::EventHandle& e : g_Replies) {
    platform::CloseAutoEvent(e);
    e = nullptr;
  }
  // A thread that did not end may still read the definitions: they stay.
  if (ended) {
    SetMusicDefinitions(nullptr);
    delete g_BgmText;
  }
  g_BgmText = nullptr;
  g_SoundThreadRunning = 0;
  g_SoundThreadId = 0;
}

void LoadBgm(const char* name, int32_t loop) {
  Tap("LoadBgm", loop);
  if (!g_SoundThreadRunning) return;
  // The wait also keeps name valid while the thread uses it, since only its address is posted.
  platform::ResetAutoEvent(g_Replies[kReplyBgm]);
  if (PostRetry(kSoundLoadBgm, reinterpret_cast<uintptr_t>(name), loop)) WaitReply(kReplyBgm);
}

void PlayBgm() {
  Tap("PlayBgm");
  if (g_SoundThreadRunning) PostRetry(kSoundPlayBgm, 0, 0);
}

int CrossfadeBgm(int32_t ms) {
  Tap("CrossfadeBgm", ms);
  return g_SoundThreadRunning ? PostRetry(kSoundCrossfadeBgm, 0, ms) : 0;
}

void StopBgm() {
  Tap("StopBgm");
  if (g_SoundThreadRunning) PostRetry(kSoundStopBgm, 0, 0);
}

void FadeOutBgm(int32_t ms) {
  Tap("FadeOutBgm", ms);
  if (g_SoundThreadRunning) PostRetry(kSoundFadeOutBgm, static_cast<uint32_t>(ms), 0);
}

void SetBgmPause(int32_t mode, int32_t on) {
  Tap("SetBgmPause", mode, on);
  if (g_SoundThreadRunning) PostRetry(kSoundPauseBgm, static_cast<uint32_t>(mode), on);
}

void SetBgmVolume(int32_t volume) {
  Tap("SetBgmVolume", volume);
  if (g_SoundThreadRunning) PostRetry(kSoundBgmVolume, static_cast<uint32_t>(volume), 0);
}

// Only stored here: the value is read when VoiceDuckRatio next runs, for a new voice or for
// ApplyBgmDuckRatio.
void SetBgmDuckRatio(uint32_t ratio) { g_BgmDuckRatio = ratio; }
void SetDefaultBgmDuckRatio(uint32_t ratio) { g_DefaultBgmDuckRatio = ratio; }

int ApplyBgmDuckRatio() {
  Tap("ApplyBgmDuckRatio");
  if (!g_SoundThreadRunning) return 0;
  return Post(kSoundBgmDuckRatio, 0, static_cast<intptr_t>(VoiceDuckRatio()));
}

int32_t LoadSoundEffect(const char* name, int32_t id, int32_t panIndex, int32_t group) {
  Tap("LoadSoundEffect", id, panIndex, group);
  if (!g_SoundThreadRunning) return -1;
  // A negative id asks for a fresh one. Numbers run from 9 to 0x7fffffff and then start again at
  // 9, so 0..8 are never handed out here.
  if (id < 0) {
    id = g_NextSeId;
    g_NextSeId = g_NextSeId == 0x7fffffff ? kFirstFreeSeId : g_NextSeId + 1;
  }
  platform::ResetAutoEvent(g_Replies[kReplySe]);
  if (!Post(kSoundLoadSe, reinterpret_cast<uintptr_t>(name), id)) return -1;
  WaitReply(kReplySe);
  // Pan, group and volume are posted after the load's reply, when the thread has dealt with the
  // load they refer to. Their post results are not checked, and the id is returned whether or not
  // the file could be loaded.
  Post(kSoundSePan, static_cast<uint32_t>(PanOfIndex(panIndex)), id);
  Post(kSoundSeGroup, group != 0 ? 1 : 0, id);
  Post(kSoundSeVolume, static_cast<uint32_t>(group != 0 ? g_SystemSeVolume : g_SeVolume), id);
  return id;
}

void UnloadSoundEffect(int32_t id, int32_t ms) {
  Tap("UnloadSoundEffect", id, ms);
  if (g_SoundThreadRunning) Post(kSoundUnloadSe, static_cast<uint32_t>(ms), id);
}

int PlaySoundEffect(int32_t id, int32_t loop) {
  Tap("PlaySoundEffect", id, loop);
  return g_SoundThreadRunning ? Post(kSoundPlaySe, loop != 0 ? 1 : 0, id) : 0;
}

void StopSoundEffect(int32_t id, int32_t ms) {
  Tap("StopSoundEffect", id, ms);
  if (g_SoundThreadRunning) Post(kSoundStopSe, static_cast<uint32_t>(ms), id);
}

void SetSeGroupVolume(int32_t volume, int32_t group) {
  Tap("SetSeGroupVolume", volume, group);
  if (g_SoundThreadRunning) Post(kSoundSeGroupVolume, static_cast<uint32_t>(volume), group);
}

int PauseAllSoundEffects(int32_t on) {
  Tap("PauseAllSoundEffects", on);
  return g_SoundThreadRunning ? Post(kSoundPauseAllSe, static_cast<uint32_t>(on), 0) : 0;
}

int32_t PlayVoice(const char* name, int32_t panIndex, int32_t id, int32_t volume) {
  Tap("PlayVoice", panIndex, id, volume);
  if (!g_SoundThreadRunning) return 0;
  // Posted ahead of the new voice, so the one-second fade applies to the voices already there and
  // not to the one about to start. PlayVoiceList has no such step.
  if (GetClickVoiceAction() == kVoiceActionFadeOnPlay) StopVoice(1000, kAllVoices);
  return SendVoice(kSoundPlayVoice, name, panIndex, id, volume);
}

int32_t PlayVoiceList(const VoiceList* list, int32_t panIndex, int32_t id, int32_t volume) {
  Tap("PlayVoiceList", panIndex, id, volume);
  if (!g_SoundThreadRunning || list == nullptr) return 0;
  return SendVoice(kSoundPlayVoiceList, list, panIndex, id, volume);
}

int StopVoice(int32_t fadeMs, int32_t voice) {
  Tap("StopVoice", fadeMs, voice);
  if (!g_SoundThreadRunning) return 0;
  return Post(kSoundStopVoice, static_cast<uint32_t>(fadeMs), voice, kRetryAttempts, kVoiceStopDelayMs);
}

void ToggleVoicePause() {
  Tap("ToggleVoicePause");
  if (g_SoundThreadRunning) PostRetry(kSoundToggleVoicePause, 0, -1);
}

void SetVoiceVolume(int32_t volume, int32_t id) {
  Tap("SetVoiceVolume", volume, id);
  if (g_SoundThreadRunning) PostRetry(kSoundVoiceVolume, static_cast<uint32_t>(volume), id);
}

// Without a running thread the answer is 1, while a failed post or a time-out gives 0.
int IsAnyVoicePlaying() {
  Tap("IsAnyVoicePlaying");
  if (!g_SoundThreadRunning) return 1;
  platform::ResetAutoEvent(g_Replies[kReplyQuery]);
  g_QueryAnswer = 0;
  if (!PostRetry(kSoundVoiceQuery, 0, reinterpret_cast<intptr_t>(&g_QueryAnswer))) return 0;
  return WaitQuery();
}

int IsVoicePlaying(int32_t id) {
  Tap("IsVoicePlaying", id);
  if (!g_SoundThreadRunning) return 1;
  platform::ResetAutoEvent(g_Replies[kReplyQuery]);
  // The shared word works both ways: it carries the id to the thread and is read back as the
  // answer. The 1 in the message tells this query from the one about any voice, which sends 0.
  g_QueryAnswer = id;
  if (!PostRetry(kSoundVoiceQuery, 1, reinterpret_cast<intptr_t>(&g_QueryAnswer))) return 0;
  return WaitQuery();
}

int PauseAllSound(int32_t on) {
  Tap("PauseAllSound", on);
  return g_SoundThreadRunning ? PostRetry(kSoundPauseAll, 0, on != 0 ? 1 : 0) : 0;
}

int MuteAllSound(int32_t on) {
  Tap("MuteAllSound", on);
  if (!g_SoundThreadRunning) return 0;
  // Movies are muted through the hook directly, not through the sound thread, but only while that
  // thread is running.
  if (g_SetMoviesMutedHook != nullptr) g_SetMoviesMutedHook(on);
  return PostRetry(kSoundMuteAll, 0, on != 0 ? 1 : 0);
}

void ResetSoundRequests() {
  g_BgmDuckRatio = 0;
  g_DefaultBgmDuckRatio = 0;
}
