/*
 * Runs the loop that owns two music channels, a fixed set of sound-effect slots and a linked list
 * of voices, all held in one SoundThreadState local to the thread routine. Each wake-up drains the
 * queued messages through HandleSoundMessage if there are some, then runs one SoundUpkeep pass,
 * which advances the sounds, frees stopped voices and tells the wait whether timed passes are
 * needed. Loads, voice starts and queries signal a named event once the requester may go on. New
 * music is opened on the channel that is not current, and that channel becomes current only when
 * it has started.
 */
#include "sound/sound_thread.h"

#include <string>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "core/window_messages.h"
#include "platform/audio_mixer.h"
#include "platform/window.h"
#include "sound/notify_events.h"
#include "sound/sound_messages.h"
#include "sound/sound_requests.h"

std::atomic<int> g_SoundThreadEnded{0};
std::atomic<uint32_t> g_SoundPasses{0};
std::atomic<uint32_t> g_SoundQueryPass{0};

namespace {

// The values index both kReplyNames and SoundThreadState::replies, so the three must keep the same
// order and size.
enum Reply { kReplyBgm = 0, kReplyVoice = 1, kReplySe = 2, kReplyQuery = 3 };
constexpr const char* kReplyNames[4] = {kReplyBgmLoaded, kReplyVoiceStarted, kReplySeLoaded, kReplyVoiceQuery};
// Negative targets of ForSlots: -3 takes every slot, -2 those of group 1, -1 all the others.
constexpr int32_t kAllSlots = -3;
constexpr int32_t kGroupOneSlots = -2;
constexpr int32_t kGroupZeroSlots = -1;

void Reply(SoundThreadState& s, Reply which) { platform::SetAutoEvent(s.replies[which]); }

// A value below kSoundEffectSlots is a slot index and a larger one is searched for as an id;
// negative values give null. Slots without a buffer are passed over in the search, so an id left
// in an emptied slot does not match.
CSoundEffect* SlotFor(SoundThreadState& s, int32_t value) {
  if (value >= 0 && value < kSoundEffectSlots) return &s.slots[value];
  if (value < kSoundEffectSlots) return nullptr;
  for (CSoundEffect& slot : s.slots) {
    if (slot.buffer != 0 && slot.id == value) return &slot;
  }
  return nullptr;
}

// With kAllVoices, fn runs on every voice whose id is not negative; with a single id it runs on
// the first match only. New voices enter at the head, so among several anonymous voices sharing
// one id that is the newest.
template <typename Fn>
void ForVoices(SoundThreadState& s, int32_t id, Fn fn) {
  for (CSoundStream* v = s.voices; v != nullptr;) {
    CSoundStream* next = v->next;
    if (id == kAllVoices ? v->voiceId >= 0 : v->voiceId == id) {
      fn(*v);
      if (id != kAllVoices) return;
    }
    v = next;
  }
}

CSoundStream& LoadedChannel(SoundThreadState& s) { return s.loadedMusic == 2 ? *s.channelB : *s.channelA; }
CSoundStream& OtherChannel(SoundThreadState& s) { return s.loadedMusic == 2 ? *s.channelA : *s.channelB; }

// Loads into the channel that is not current: with currentMusic 1 the piece goes to B, with 0 or 2
// to A. The current piece can thus play on until a play or crossfade message comes.
void LoadBgm(SoundThreadState& s, const char* name, bool loop) {
  s.loadedMusic = s.currentMusic == 1 ? 2 : 1;
  CSoundStream& c = LoadedChannel(s);
  // A channel still fading out would eat the new piece's blocks.
  c.Stop(0);
  // Cleared before the open, so that after a failed one StartLoaded finds nothing ready to start.
  c.staged = false;
  const bool opened = c.Open(name, loop);
  // The requester waits for the header only; the buffer is made (for the
  // channel's first piece, not at start) and the first block decoded after
  // the answer, before any later request is taken.
  Reply(s, kReplyBgm);
  if (opened && (c.buffer != 0 || c.CreateBuffer())) c.StageBlock();
}

// A piece refused as unusable leaves the music that plays as it is.
bool LoadWasRefused(SoundThreadState& s) {
  const CSoundStream& c = LoadedChannel(s);
  return !c.staged && c.refused;
}

// Writes the staged block, starts the channel, then stages the next block so that one is ready
// ahead of playback. The first failing step ends the chain and currentMusic keeps its value, so
// the next load picks the same channel again. A nonzero fade also fades the other channel out,
// even when the start failed.
void StartLoaded(SoundThreadState& s, uint32_t fadeMs) {
  CSoundStream& c = LoadedChannel(s);
  bool started = c.staged && c.WriteBlock(0) && c.Start(fadeMs);
  if (fadeMs != 0) OtherChannel(s).Stop(fadeMs);
  if (!started) return;
  s.currentMusic = s.loadedMusic;
  c.StageBlock();
}

// A value that is a slot index names its slot; any other takes the first idle slot, or the last
// one when none is idle, cutting off its sound. A null name just empties the slot. The reply comes
// after the whole load and on failure too, so name is read only while the requester still waits.
void LoadSoundEffect(SoundThreadState& s, const char* name, int32_t value) {
  CSoundEffect* slot = nullptr;
  if (value >= 0 && value < kSoundEffectSlots) {
    slot = &s.slots[value];
  } else {
    for (CSoundEffect& candidate : s.slots) {
      if (candidate.IsIdle()) {
        slot = &candidate;
        break;
      }
    }
    if (slot == nullptr) slot = &s.slots[kSoundEffectSlots - 1];
  }
  slot->Release();
  if (name != nullptr) {
    std::string path = std::string(g_BaseDir) + "se\\" + name;
    if (slot->Load(path.c_str())) {
      // kSoundMuteAll acts only when the state changes, so a sound loaded during a mute has to
      // pick the state up here.
      slot->SetMute(s.allMuted);
      slot->id = value;
    } else if (!slot->refused) {
      // A refused file has said why already.
      WarnUnusableData("sound effect", name, "has no playable .ogg or .wav file in se/ or SE.dat");
    }
  }
  Reply(s, kReplySe);
}

template <typename Fn>
void ForSlots(SoundThreadState& s, int32_t target, Fn fn) {
  if (target == kAllSlots || target == kGroupOneSlots || target == kGroupZeroSlots) {
    for (CSoundEffect& slot : s.slots) {
      // The two comparisons must agree: target -2 with group 1 gives true == true, target -1 with
      // group 0 gives false == false, and both match.
      if (target == kAllSlots || (target == kGroupOneSlots) == (slot.group == 1)) fn(slot);
    }
    return;
  }
  if (CSoundEffect* slot = SlotFor(s, target)) fn(*slot);
}

// Takes the head's address so that removing the first voice moves the head on. Loops over the list
// must read next before calling this.
void FreeVoice(SoundThreadState& s, CSoundStream* v) {
  v->Unlink(&s.voices);
  delete v;
}

// An id already in the list gives its channel back, stopped at once. An id of -1 always makes a
// new channel under kAnonymousVoiceId, so anonymous voices can overlap, and since that id is
// positive they count as playing voices.
CSoundStream* VoiceChannelFor(SoundThreadState& s, int32_t id, bool* isNew) {
  *isNew = true;
  if (id != -1) {
    for (CSoundStream* v = s.voices; v != nullptr; v = v->next) {
      if (v->voiceId == id) {
        v->Stop(0);
        *isNew = false;
        return v;
      }
    }
  }
  CSoundStream* v = new CSoundStream(kChannelVoice);
  v->voiceId = id == -1 ? kAnonymousVoiceId : id;
  v->next = s.voices;
  // Both links are kept, because Unlink takes a voice out of the middle of the list.
  if (s.voices != nullptr) s.voices->previous = v;
  s.voices = v;
  return v;
}

// Opens the source, answers with its length (0 when it could not be opened), and only then makes
// the buffer and starts playback. The order keeps the requester's wait down to the opening of the
// source.
void PlayVoice(SoundThreadState& s, VoiceRequest* req, bool list) {
  if (req == nullptr) return;
  bool isNew = false;
  CSoundStream* v = VoiceChannelFor(s, req->voiceId, &isNew);
  bool opened = false;
  if (req->name != nullptr) {
    opened = list ? v->OpenList(*static_cast<const VoiceList*>(req->name)) != 0
                  : v->Open(static_cast<const char*>(req->name), false) != 0;
  }
  if (!opened) {
    // Only a channel made for this request is freed here; a reused one stays listed, and
    // SoundUpkeep frees it once it is not playing.
    if (isNew) FreeVoice(s, v);
    req->lengthMs = 0;
    Reply(s, kReplyVoice);
    return;
  }
  const int32_t volume = req->volume, pan = req->pan;
  const uint32_t duckRatio = req->duckRatio;
  // The header gave the length: the requester has its answer before the
  // buffer is made and any of the voice is decoded (and the request is not
  // touched after it).
  req->lengthMs = static_cast<int32_t>(v->length);
  Reply(s, kReplyVoice);
  // From here on a failure can only drop the channel, even a reused one: the requester already has
  // its length.
  if (v->buffer == 0 && !v->CreateBuffer()) {
    FreeVoice(s, v);
    return;
  }
  v->SetBaseVolume(volume);
  v->SetPan(pan);
  v->SetMute(s.allMuted);
  bool started = v->StageBlock() && v->WriteBlock(0) && v->Start(0);
  // The music is ducked only once the voice really plays, and on both channels, so that a
  // crossfade under way is lowered as a whole. A ratio word of 2 stands for 1/2, a factor of 5000
  // by DuckFactorOfRatio's rule.
  if (started && duckRatio != 0) {
    s.channelA->StartDuck(duckRatio);
    s.channelB->StartDuck(duckRatio);
  }
  if (!started) {
    FreeVoice(s, v);
    return;
  }
  v->StageBlock();
}

bool AnyVoicePlaying(SoundThreadState& s) {
  for (CSoundStream* v = s.voices; v != nullptr; v = v->next) {
    if (v->voiceId >= 0 && v->playing) return true;
  }
  return false;
}

// Query 0 asks whether any voice plays, query 1 whether one given voice does. A null answer
// pointer still gets the reply, so the requester is released.
void AnswerQuery(SoundThreadState& s, uintptr_t which, int32_t* answer) {
  if (answer != nullptr && which == 0) {
    *answer = AnyVoicePlaying(s) ? 1 : 0;
  } else if (answer != nullptr && which == 1) {
    // The answer word carries the voice id in and the result out, so the id is read before the
    // word is cleared.
    int32_t id = *answer;
    *answer = 0;
    for (CSoundStream* v = s.voices; v != nullptr; v = v->next) {
      if (v->voiceId == id && v->playing) *answer = 1;
    }
  }
  // The counter goes up at the end of a pass, so the pass after this query leaves it one higher:
  // at 41 the requester waits for 42. Stored before the reply, so that the woken requester reads
  // the new value.
  g_SoundQueryPass = g_SoundPasses + 1;
  Reply(s, kReplyQuery);
}

// Voices are the same type as the music channels, so the music function serves them too.
void ForAllSound(SoundThreadState& s, void (*music)(CSoundStream&, bool), void (*slot)(CSoundEffect&, bool), bool on) {
  music(*s.channelA, on);
  music(*s.channelB, on);
  for (CSoundEffect& e : s.slots) slot(e, on);
  for (CSoundStream* v = s.voices; v != nullptr; v = v->next) music(*v, on);
}

// Whether a later pass could change something that no message or buffer
// notification wakes the thread for: a sound that ends by itself, a fade or
// a duck under way, a volume still to be retried, or a voice to be freed.
bool UpkeepIsTimed(const SoundThreadState& s) {
  // A stopped voice is freed only by a pass that finds it so; any voice in the list, paused or
  // not, therefore keeps the passes timed.
  if (s.voices != nullptr) return true;
  for (const CSoundEffect& e : s.slots) {
    if (e.playing && e.pauseBits == 0 && (!e.loop || e.fadeMode != kFadeNone)) return true;
  }
  for (const CSoundStream* c : {s.channelA, s.channelB}) {
    if (c->playing && c->pauseBits == 0 &&
        (!c->loop || c->duckState != kDuckNone || c->fadeMode != kFadeNone || c->volumePending)) {
      return true;
    }
  }
  return false;
}

// Voices, slots and channels go first, while the notification events and the audio output still
// exist; the output closes last.
void FreeEverything(SoundThreadState& s) {
  while (s.voices != nullptr) FreeVoice(s, s.voices);
  for (CSoundEffect& slot : s.slots) slot.Release();
  delete s.channelA;
  delete s.channelB;
  s.channelA = nullptr;
  s.channelB = nullptr;
  CloseNotifyEvents(nullptr);
  for (platform::EventHandle& e : s.replies) {
    platform::CloseAutoEvent(e);
    e = nullptr;
  }
  platform::CloseAudioOutput();
}

}  // namespace

int HandleSoundMessage(SoundThreadState& s, const platform::ThreadMessage& m) {
  // The parameters are read in several ways: w and l as signed 32-bit numbers, ms as an unsigned
  // time. Pointers are taken from the full-width fields, as w and l would cut them on a 64-bit
  // build.
  const int32_t w = static_cast<int32_t>(m.wparam);
  const int32_t l = static_cast<int32_t>(m.lparam);
  const uint32_t ms = static_cast<uint32_t>(m.wparam);
  switch (m.message) {
    case kSoundQuit: return 0;
    case kSoundLoadBgm: LoadBgm(s, reinterpret_cast<const char*>(m.wparam), l != 0); break;
    case kSoundPlayBgm:
      // Only a refused piece spares the music. A piece whose file was not found goes on, stops
      // both channels and starts nothing.
      if (LoadWasRefused(s)) break;
      s.channelA->Stop(0);
      s.channelB->Stop(0);
      StartLoaded(s, 0);
      break;
    case kSoundCrossfadeBgm:
      if (!LoadWasRefused(s)) StartLoaded(s, static_cast<uint32_t>(m.lparam));
      break;
    case kSoundStopBgm:
      s.channelA->Stop(0);
      s.channelB->Stop(0);
      break;
    case kSoundFadeOutBgm:
      s.channelA->Stop(ms);
      s.channelB->Stop(ms);
      break;
    case kSoundPauseBgm:
      s.channelA->SetPause(w == 0 ? 0 : 1, l != 0);
      s.channelB->SetPause(w == 0 ? 0 : 1, l != 0);
      break;
    case kSoundBgmVolume:
      s.channelA->SetBaseVolume(w);
      s.channelB->SetBaseVolume(w);
      break;
    case kSoundBgmDuckRatio: {
      uint32_t ratio = static_cast<uint32_t>(m.lparam);
      // Zero becomes 1, which DuckFactorOfRatio reads as 1/1: a factor of 10000, no lowering.
      if (ratio == 0) ratio = 1;
      s.channelA->ChangeDuckRatio(ratio);
      s.channelB->ChangeDuckRatio(ratio);
      break;
    }
    case kSoundLoadSe: LoadSoundEffect(s, reinterpret_cast<const char*>(m.wparam), l); break;
    case kSoundUnloadSe: ForSlots(s, l, [ms](CSoundEffect& e) { ms != 0 ? e.Stop(ms) : e.Release(); }); break;
    case kSoundPlaySe:
      if (CSoundEffect* e = SlotFor(s, l)) e->Play(w != 0);
      break;
    case kSoundStopSe:
      if (l < 0) {
        for (CSoundEffect& e : s.slots) {
          // Here -2 means every slot that does not loop, not group 1 as in ForSlots; other
          // negative values stop all slots.
          if (l != -2 || !e.loop) e.Stop(ms);
        }
      } else if (CSoundEffect* e = SlotFor(s, l)) {
        e->Stop(ms);
      }
      break;
    case kSoundSeVolume:
      if (CSoundEffect* e = SlotFor(s, l)) e->SetBaseVolume(w);
      break;
    case kSoundSePan:
      if (CSoundEffect* e = SlotFor(s, l)) e->SetPan(w);
      break;
    case kSoundSeGroupVolume:
    case kSoundGroup0Volume:
    case kSoundGroup1Volume: {
      // The general message carries its group in l; the other two have it fixed by their number.
      int32_t group = m.message == kSoundSeGroupVolume ? l : m.message == kSoundGroup1Volume ? 1 : 0;
      for (CSoundEffect& e : s.slots) {
        if (e.group == group) e.SetBaseVolume(w);
      }
      break;
    }
    case kSoundSeGroup:
      for (CSoundEffect& e : s.slots) {
        // Matches by id alone. A sound loaded by slot index has that index as its id, so both
        // kinds of value work.
        if (e.buffer != 0 && e.id == l) {
          e.group = w != 0 ? 1 : 0;
          break;
        }
      }
      break;
    case kSoundPauseAllSe:
      for (CSoundEffect& e : s.slots) e.SetPause(1, w != 0);
      break;
    case kSoundPlayVoice: PlayVoice(s, reinterpret_cast<VoiceRequest*>(m.wparam), false); break;
    case kSoundPlayVoiceList: PlayVoice(s, reinterpret_cast<VoiceRequest*>(m.wparam), true); break;
    case kSoundStopVoice: ForVoices(s, l, [ms](CSoundStream& v) { v.Stop(ms); }); break;
    case kSoundToggleVoicePause:
      for (CSoundStream* v = s.voices; v != nullptr; v = v->next) v->SetPause(0, true);
      break;
    case kSoundVoiceVolume: ForVoices(s, l, [w](CSoundStream& v) { v.SetBaseVolume(w); }); break;
    case kSoundVoicePan: ForVoices(s, l, [w](CSoundStream& v) { v.SetPan(w); }); break;
    case kSoundVoiceQuery: AnswerQuery(s, m.wparam, reinterpret_cast<int32_t*>(m.lparam)); break;
    case kSoundPauseAll:
      if (s.allPaused != (l != 0)) {
        s.allPaused = l != 0;
        ForAllSound(
            s, [](CSoundStream& c, bool on) { c.SetPause(1, on); }, [](CSoundEffect& e, bool on) { e.SetPause(1, on); },
            s.allPaused);
      }
      break;
    case kSoundMuteAll:
      if (s.allMuted != (l != 0)) {
        s.allMuted = l != 0;
        ForAllSound(
            s, [](CSoundStream& c, bool on) { c.SetMute(on); }, [](CSoundEffect& e, bool on) { e.SetMute(on); },
            s.allMuted);
      }
      break;
    default: break;  // 0x50C, 0x50D, 0x50F, 0x51C and strangers mean nothing
  }
  return 1;
}

// Voices are handled before music, so the channels learn whether a voice still plays after this
// pass has advanced them. A voice that ends during its own Upkeep stays listed until the next
// pass, which UpkeepIsTimed makes sure will come.
void SoundUpkeep(SoundThreadState& s) {
  for (CSoundEffect& e : s.slots) e.Upkeep();
  for (CSoundStream* v = s.voices; v != nullptr;) {
    CSoundStream* next = v->next;
    if (v->playing) {
      v->Upkeep(false);
    } else {
      FreeVoice(s, v);
    }
    v = next;
  }
  bool voicePlaying = AnyVoicePlaying(s);
  s.channelA->Upkeep(voicePlaying);
  s.channelB->Upkeep(voicePlaying);
  SetUpkeepTimed(UpkeepIsTimed(s));
  ++g_SoundPasses;
}

int SoundThreadMain(void* arg) {
  const platform::WindowHandle window = static_cast<platform::WindowHandle>(reinterpret_cast<uintptr_t>(arg));
  if (!platform::OpenAudioOutput() || !InitNotifyEvents()) {
    // Either step may have failed, and a failed output leaves the events unopened; both are closed
    // in either case.
    CloseNotifyEvents(nullptr);
    platform::CloseAudioOutput();
    platform::PostWindowMessage(window, WM_KESTO_ERROR, kSoundErrorNoDevice, 0);
    platform::EndAudioThread();
    g_SoundThreadEnded = 1;
    return 0;
  }
  g_SoundPasses = 0;
  g_SoundQueryPass = 0;
  SoundThreadState s;
  for (int i = 0; i < 4; ++i) s.replies[i] = platform::OpenAutoEvent(kReplyNames[i]);
  s.channelA = new CSoundStream(kChannelMusic);
  s.channelB = new CSoundStream(kChannelMusic);
  for (;;) {
    // Other wake-ups, from buffer notifications or the timer, skip the queue and go straight to
    // the upkeep pass.
    if (WaitSoundEvents() == kWaitMessages) {
      platform::ThreadMessage m;
      // The whole queue is handled before the next pass, so a load and a play posted together take
      // effect in one batch. The quit message leaves at once, and messages queued behind it are
      // not handled.
      while (platform::PeekThreadMessage(&m)) {
        if (!HandleSoundMessage(s, m)) {
          FreeEverything(s);
          platform::EndAudioThread();
          g_SoundThreadEnded = 1;
          return 0;
        }
      }
    }
    SoundUpkeep(s);
  }
}
