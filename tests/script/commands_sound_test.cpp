// The sound and movie commands through assembled scenarios: the requests
// each one makes (seen through the request tap) and the script-side state
// it leaves, then the sound itself on the pulled output of a running sound
// thread.
#include "script/commands_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "platform/audio_mixer.h"
#include "sound/sound_requests.h"
#include "sound/sound_stream.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/sound_fixture.h"
#include "system_data/settings.h"
#include "system_data/voice_table.h"
#include "text/message_history.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::Operand;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

// The request tap is a plain function with no argument for the test it serves, so it finds the
// running test's list through this pointer.
std::vector<std::string>* g_Requests = nullptr;

// Writes a request as its name and its arguments in brackets, with commas and no spaces: a load of
// id -1 with 3 and 0 gives "LoadSoundEffect(-1,3,0)", a request without arguments "PlayBgm()". The
// tests compare these strings exactly, so a change of format here breaks every expectation.
void Record(const char* name, const int32_t* args, int count) {
  std::string s = std::string(name) + "(";
  for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(args[i]);
  g_Requests->push_back(s + ")");
}

// Runs assembled sound commands without a sound thread. A test looks at what a command asked for
// and at the globals it left; a derived fixture starts the thread when the sound itself matters.
class SoundCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<ScriptHarness>();
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
    // With the manual choice the output moves on only when a test pulls it, so what is heard
    // doesn't depend on a device or on real time.
    platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
    // The list is in place before the tap, because Record writes through the pointer without a
    // null check.
    g_Requests = &requests_;
    g_SoundRequestTap = &Record;
  }
  void TearDown() override {
    // The reverse of SetUp: the tap goes before the list it writes to, and the sound thread stops
    // before the mixer is reset and the harness is destroyed.
    g_SoundRequestTap = nullptr;
    g_Requests = nullptr;
    StopSoundThread();
    platform::ResetAudioMixer();
    harness_.reset();
    ResetBasePaths();
  }
  // Installs the instructions (file numbers as the assembler gave them) and
  // runs them; the requests they made.
  std::vector<std::string> Run(ScenarioAssembler& a) {
    // Run adds the End itself, so callers leave it out. The same assembler may be run again, as
    // the pause and replay tests do, since each call installs the scenario afresh.
    a.End();
    EXPECT_TRUE(harness_->Install(a));
    // Cleared after the installation, so the returned copy holds just what the run asked for.
    requests_.clear();
    harness_->Run();
    return requests_;
  }

  testing_support::TempGameFolder folder_;
  std::unique_ptr<ScriptHarness> harness_;
  std::vector<std::string> requests_;
};

using Requests = std::vector<std::string>;
// The current music is one word: the file number in the low bits, bit 31 for a loop and bit 30 for
// a pause. File 1 looping is 0x80000001, and the same music paused is 0xC0000001.
constexpr int32_t kLoop = static_cast<int32_t>(0x80000000u);
constexpr int32_t kPaused = 0x40000000;

// Music: the same file is not started again unless paused; pause toggles
// bit 30; the duck ratio; stop and fade.
TEST_F(SoundCommands, MusicRequestsAndTheCurrentMusic) {
  // One command on a given state: before and after are the whole g_CurrentBgm word, flags
  // included, so a lost loop bit shows up as well as a wrong file.
  struct Case {
    const char* what;
    int32_t before;
    uint32_t opcode;
    std::vector<int32_t> operands;  // the file operand is file 1 where one is read
    Requests requests;
    int32_t after;
  };
  // The low byte of each opcode is one more than its number of operands: 0x05000504 takes three.
  // Asking for the file that already plays changes nothing, not even the loop bit, so a play with
  // loop 0 leaves 1 | kLoop. The two ways to start differ on a paused file: play loads it again,
  // while a crossfade makes no request and leaves it paused. A stop time of 0 becomes StopBgm and
  // any other one here a fade.
  const Case cases[] = {
      {"play", 0, 0x05000003, {1, 1}, {"LoadBgm(1)", "PlayBgm()"}, 1 | kLoop},
      {"play once", 0, 0x05000003, {1, 0}, {"LoadBgm(0)", "PlayBgm()"}, 1},
      {"same file plays on", 1 | kLoop, 0x05000003, {1, 0}, {}, 1 | kLoop},
      {"same file paused starts again", 1 | kPaused, 0x05000003, {1, 1}, {"LoadBgm(1)", "PlayBgm()"}, 1 | kLoop},
      {"other file", 2, 0x05000003, {1, 1}, {"LoadBgm(1)", "PlayBgm()"}, 1 | kLoop},
      {"file outside the table", 0, 0x05000003, {7, 1}, {}, 0},
      {"stop", 1, 0x05000102, {0}, {"StopBgm()"}, 0},
      {"fade out", 1, 0x05000102, {500}, {"FadeOutBgm(500)"}, 0},
      {"pause", 1 | kLoop, 0x05000201, {}, {"SetBgmPause(0,0)"}, 1 | kLoop | kPaused},
      {"resume", 1 | kPaused, 0x05000201, {}, {"SetBgmPause(0,0)"}, 1},
      {"no music to pause", 0, 0x05000201, {}, {}, 0},
      {"crossfade", 2, 0x05000504, {1, 300, 1}, {"LoadBgm(1)", "CrossfadeBgm(300)"}, 1 | kLoop},
      {"crossfade to the paused current", 1 | kPaused, 0x05000504, {1, 300, 0}, {}, 1 | kPaused},
  };
  for (const Case& c : cases) {
    ScenarioAssembler a;
    // The cases write the file as a plain 1, so the first name added has to get that number. File
    // 7 in the table is then one that this scenario doesn't have.
    const int32_t file = a.File("theme");
    ASSERT_EQ(file, 1);
    std::vector<Operand> ops;
    for (int32_t v : c.operands) ops.push_back(Imm(v));
    a.Op(c.opcode, ops);
    a.End();
    ASSERT_TRUE(harness_->Install(a)) << c.what;
    // Set between the installation and the run, so the command starts from exactly this word
    // whatever the case before it left.
    g_CurrentBgm = c.before;
    requests_.clear();
    harness_->Run();
    EXPECT_EQ(requests_, c.requests) << c.what;
    EXPECT_EQ(g_CurrentBgm, c.after) << c.what;
  }
  ScenarioAssembler a;
  // The ratio word is stored as it came. The clearing command also takes an operand, but its 77
  // leaves no trace: the ratio becomes 0, and both commands ask for the ratio to be applied.
  a.Cmd("SetBgmDuckRatio", {Imm(0x10002)});
  EXPECT_EQ(Run(a), (Requests{"ApplyBgmDuckRatio()"}));
  EXPECT_EQ(g_BgmDuckRatio, 0x10002u);
  ScenarioAssembler b;
  b.Cmd("ClearBgmDuckRatio", {Imm(77)});
  EXPECT_EQ(Run(b), (Requests{"ApplyBgmDuckRatio()"}));
  EXPECT_EQ(g_BgmDuckRatio, 0u);
}

// Without the sound thread nothing loads: no play, no loop recorded; the
// queries answer 1.
TEST_F(SoundCommands, WithoutTheThreadEffectsFailAndQueriesAnswerOne) {
  // StartSoundThread isn't called here. Each Set copies the command's result from the result
  // register into bank 1 before the next command can replace it.
  ScenarioAssembler a;
  const int32_t file = a.File("beep");
  a.Cmd("PlaySoundEffect", {Imm(file), Imm(1), Imm(3)}).Set(testing_support::Var(1, 0), testing_support::Reg());
  a.Cmd("IsVoicePlaying", {Imm(-1)}).Set(testing_support::Var(1, 1), testing_support::Reg());
  a.Cmd("IsVoicePlaying", {Imm(4)}).Set(testing_support::Var(1, 2), testing_support::Reg());
  // A file number that names no file loads and plays nothing.
  a.Cmd("PlaySoundEffect", {Imm(9999), Imm(1), Imm(3)}).Set(testing_support::Var(1, 3), testing_support::Reg());
  // Four commands make three requests. The failed load is not followed by a play, file 9999 is
  // dropped before any load, and the id -1 turns the question into the one about any voice.
  EXPECT_EQ(Run(a), (Requests{"LoadSoundEffect(-1,3,0)", "IsAnyVoicePlaying()", "IsVoicePlaying(4)"}));
  EXPECT_EQ(g_VarBank1[0], -1);
  EXPECT_EQ(g_VarBank1[1], 1);
  EXPECT_EQ(g_VarBank1[2], 1);
  EXPECT_EQ(g_VarBank1[3], -1);
  // A loop was asked for, yet the first entry stays free because nothing was loaded that could
  // loop.
  EXPECT_EQ(g_LoopingSeFiles[0], 0);
}

TEST_F(SoundCommands, VoiceTableCommands) {
  ScenarioAssembler a;
  // These commands take the file as a raw word of the instruction and the volume as an operand to
  // be evaluated, hence alice beside Imm(4000).
  const int32_t alice = a.File("alice");
  const int32_t bob = a.File("bob");
  a.Cmd("SetVoiceTableEntry", {alice, Imm(4000)});
  a.Cmd("SetVoiceTableEntryWithId", {Imm(12), bob, Imm(2500)});
  a.Cmd("GetVoiceTableVolume", {bob}).Set(testing_support::Var(1, 0), testing_support::Reg());
  a.Cmd("GetVoiceTableVolume", {99}).Set(testing_support::Var(1, 1), testing_support::Reg());
  Run(a);
  int32_t id = 0;
  // The lookup returns the volume and writes the id through the pointer, which may be null. An
  // entry set without an id reports -1, and a name that isn't in the table returns -1 as its
  // volume.
  EXPECT_EQ(GetVoiceTableEntry("alice", &id), 4000);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(GetVoiceTableEntry("bob", &id), 2500);
  EXPECT_EQ(id, 12);
  EXPECT_EQ(g_VarBank1[0], 2500);
  EXPECT_EQ(g_VarBank1[1], -1);
  ScenarioAssembler b;
  b.Cmd("ClearVoiceTable");
  Run(b);
  EXPECT_EQ(GetVoiceTableEntry("alice", nullptr), -1);
  // An operand that cannot be read stops the script.
  ScenarioAssembler c;
  // The harness is used directly here because the fixture's Run drops the result that this check
  // needs.
  c.Cmd("SetVoiceTableEntry", {1, testing_support::BadSource(9)});
  ASSERT_TRUE(harness_->Install(c.End()));
  EXPECT_EQ(harness_->Run(), 1);
}

// Voices: the table's volume scales the voice volume; a silenced entry plays
// nothing; the voice mode stops or fades the voices before; the history's
// pending list starts with the voice (empty for file 0).
TEST_F(SoundCommands, VoicesFollowTheTableAndTheVoiceMode) {
  // The entry "al" serves the file "al_01". Its 5000 out of 10000 scales the voice volume of 8000
  // to 4000, the volume in the requests below.
  g_VoiceVolume = 8000;
  SetVoiceTableEntry("al", 5000, 21);
  SetVoiceTableEntry("mute", 0, 22);
  // File 1 is "al_01", file 2 "mute_01"; the voice file of 0x05020005 is a raw word.
  struct Case {
    // A null pending name means the history's list must be empty after the command.
    const char* what;
    uint32_t playOptions;
    uint32_t opcode;
    std::vector<Operand> operands;
    Requests requests;
    const char* pending;
  };
  // The history and the sound are decided apart. A silenced voice or one with id 0 still enters
  // the list though nothing is played, while a last operand of 1 plays the voice and leaves the
  // list alone. Without a file the list is emptied, unless that operand keeps it out. In the first
  // form the table gives the id 21; in the second the script's own 7 is used, but the table's
  // volume still applies.
  const std::vector<Case> cases = {
      {"table volume and id", 0, 0x05020003, {Imm(1), Imm(2)}, {"PlayVoice(2,21,4000)"}, "al_01"},
      {"silenced", 0, 0x05020003, {Imm(2), Imm(2)}, {}, "mute_01"},
      {"file 0", 0, 0x05020003, {Imm(0), Imm(2)}, {}, nullptr},
      {"mode 1 stops first",
       0x1000,
       0x05020003,
       {Imm(1), Imm(2)},
       {"StopVoice(0,-1)", "PlayVoice(2,21,4000)"},
       "al_01"},
      {"mode 2 fades first",
       0x2000,
       0x05020003,
       {Imm(1), Imm(2)},
       {"StopVoice(1000,-1)", "PlayVoice(2,21,4000)"},
       "al_01"},
      {"with the script's id", 0, 0x05020005, {Imm(7), 1, Imm(1), Imm(0)}, {"PlayVoice(1,7,4000)"}, "al_01"},
      {"id 0 plays nothing", 0, 0x05020005, {Imm(0), 1, Imm(1), Imm(0)}, {}, "al_01"},
      {"kept out of the history", 0, 0x05020005, {Imm(7), 1, Imm(1), Imm(1)}, {"PlayVoice(1,7,4000)"}, "before"},
      {"no file", 0, 0x05020005, {Imm(7), 0, Imm(1), Imm(0)}, {}, nullptr},
      {"no file, kept out of the history", 0, 0x05020005, {Imm(7), 0, Imm(1), Imm(1)}, {}, "before"},
      {"stop", 0, 0x05020101, {}, {"StopVoice(0,-1)"}, "before"},
      {"fade out", 0, 0x05020102, {Imm(250)}, {"StopVoice(250,-1)"}, "before"},
      {"pause", 0, 0x05020201, {}, {"ToggleVoicePause()"}, "before"},
      {"second voice", 0, 0x05040002, {Imm(1)}, {"PlayVoice(-1,-2,6000)"}, "before"},
      {"second voice stops", 0, 0x05040102, {Imm(90)}, {"StopVoice(90,-2)"}, "before"},
  };
  // The second voice has a volume of its own, passed on unscaled: its request says 6000 although
  // the entry for "al" holds 5000.
  g_SecondVoiceVolume = 6000;
  for (const Case& c : cases) {
    ScenarioAssembler a;
    a.File("al_01");
    a.File("mute_01");
    const std::vector<Operand>& ops = c.operands;
    a.Op(c.opcode, ops);
    // A marker behind the command: it stays 0 if the command stops the script or leaves it
    // waiting.
    a.Set(testing_support::Var(1, 3), Imm(1));
    a.End();
    ASSERT_TRUE(harness_->Install(a)) << c.what;
    g_PlayOptions = c.playOptions;
    // A list seeded with "before" tells the three outcomes apart: still "before" when the command
    // left it alone, the voice's name when it was replaced, and no names when it was emptied.
    BeginBacklogVoiceList("before");
    requests_.clear();
    g_VarBank1[3] = 0;
    harness_->Run();
    EXPECT_EQ(requests_, c.requests) << c.what;
    EXPECT_EQ(g_VarBank1[3], 1) << c.what << ": the script goes on after the command";
    BacklogVoiceList pending{};
    ASSERT_EQ(GetPendingVoiceNames(&pending), 1) << c.what;
    if (c.pending) {
      ASSERT_GE(pending.count, 1) << c.what;
      EXPECT_STREQ(pending.names[0], c.pending) << c.what;
    } else {
      EXPECT_EQ(pending.count, 0) << c.what;
    }
  }
  // A silent voice volume still plays the voice (at 0): only the table silences.
  g_VoiceVolume = 0;
  g_PlayOptions = 0;
  ScenarioAssembler a;
  a.File("al_01");
  a.Cmd("PlayVoice", {Imm(1), Imm(2)});
  EXPECT_EQ(Run(a), (Requests{"PlayVoice(2,21,0)"}));
}

TEST_F(SoundCommands, EffectCommandsPostTheirRequests) {
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<Operand> operands;
    Requests requests;
  };
  // The third argument of a load is 0 for the numbered commands and 1 for the system ones, and an
  // id of -1 stands for all effects in an unload. The numbered play is requested even though
  // nothing was loaded, because its id comes from the script; load and play needs the id its load
  // returns, so without the thread it ends after the load.
  const std::vector<Case> cases = {
      {"unload all", 0x05010101, {}, {"UnloadSoundEffect(-1,0)"}},
      {"fade all", 0x05010102, {Imm(400)}, {"UnloadSoundEffect(-1,400)"}},
      {"unload one", 0x05010103, {Imm(12), Imm(30)}, {"UnloadSoundEffect(12,30)"}},
      {"numbered load", 0x05050004, {Imm(40), 1, Imm(5)}, {"LoadSoundEffect(40,5,0)"}},
      {"numbered unload", 0x05050102, {Imm(40)}, {"UnloadSoundEffect(40,0)"}},
      {"numbered play", 0x05050204, {Imm(40), Imm(0), Imm(0)}, {"PlaySoundEffect(40,0)"}},
      {"numbered stop", 0x05050303, {Imm(40), Imm(60)}, {"StopSoundEffect(40,60)"}},
      {"system load", 0x05060004, {Imm(50), 1, Imm(6)}, {"LoadSoundEffect(50,6,1)"}},
      {"system unload", 0x05060102, {Imm(50)}, {"UnloadSoundEffect(50,0)"}},
      {"system play", 0x05060204, {Imm(50), Imm(1), Imm(0)}, {"PlaySoundEffect(50,1)"}},
      {"system load and play", 0x05060404, {1, Imm(0), Imm(2)}, {"LoadSoundEffect(-1,2,1)"}},
  };
  for (const Case& c : cases) {
    ScenarioAssembler a;
    a.File("beep");
    a.Op(c.opcode, c.operands);
    EXPECT_EQ(Run(a), c.requests) << c.what;
  }
}

// --- with the sound thread --------------------------------------------------

class SoundCommandsAudible : public SoundCommands {
 protected:
  void SetUp() override {
    SoundCommands::SetUp();
    // At full volume a pulled sample equals the one in the file, so the tests can expect the
    // file's own constant within 3.
    g_SeVolume = g_SystemSeVolume = g_VoiceVolume = g_BgmVolume = 10000;
  }
  // A failed assertion leaves only this helper, not the test that called it.
  void StartThread() { ASSERT_EQ(StartSoundThread(0), 1); }
  // Lets the thread handle what was posted, then pulls the output.
  std::vector<int16_t> Pull(uint32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    // Pulls in pieces of 2205 frames, 50 ms at 44100 Hz, two samples to a frame. The round trip
    // before each piece gives the sound thread its turn; one long pull would have it just once, at
    // the start. The last piece takes what remains.
    for (uint32_t at = 0; at < frames; at += 2205) {
      const uint32_t n = std::min<uint32_t>(2205, frames - at);
      IsAnyVoicePlaying();  // a round trip: the requests before it are done
      EXPECT_TRUE(platform::PullAudioOutput(out.data() + static_cast<size_t>(at) * 2, n));
    }
    return out;
  }
  // Averages the second half of what it pulls, frames 2205 to 4410 by default, which leaves the
  // first half for a start or a stop to settle. The pulled frames are used up, so the next call
  // hears what comes after them.
  double Level(uint32_t frames = 4410) {
    std::vector<int16_t> out = Pull(frames);
    return testing_support::MeanLevel(out, 0, frames / 2, frames);
  }
};

TEST_F(SoundCommandsAudible, MusicVoiceAndEffectsReachTheOutput) {
  using testing_support::DcSamples;
  using testing_support::WavBytes;
  // Constant samples of 8000, 4000 and 2000 make the measured level tell which sound is playing.
  // The effect's 4410 samples last 0.1 s.
  folder_.WriteFile("bgm/dc.wav", WavBytes(44100, 2, DcSamples(2, 44100 * 4, 8000)));
  folder_.WriteFile("voice/v_01.wav", WavBytes(44100, 1, DcSamples(1, 44100 * 2, 4000)));
  folder_.WriteFile("se/beep.wav", WavBytes(44100, 1, DcSamples(1, 4410, 2000)));
  StartThread();
  ScenarioAssembler a;
  const int32_t dc = a.File("dc");
  a.Cmd("PlayBgm", {Imm(dc), Imm(1)});
  Run(a);
  EXPECT_NEAR(Level(), 8000, 3);
  ScenarioAssembler b;
  // Each assembler numbers its files from the start again. Naming "dc" first keeps number 1, which
  // the current music holds, meaning the same file in the new scenario.
  b.File("dc");
  b.Cmd("ToggleBgmPause");
  Run(b);
  EXPECT_EQ(Level(), 0) << "paused";
  Run(b);
  EXPECT_NEAR(Level(), 8000, 3) << "resumed";

  SetVoiceTableEntry("v", 5000, 3);
  g_PlayOptions = 0;
  // A duck ratio could lower the music under the voice, and the sum would no longer show that the
  // voice adds to it.
  g_BgmDuckRatio = 0;
  ScenarioAssembler c;
  c.File("dc");
  const int32_t voice = c.File("v_01");
  c.Cmd("PlayVoice", {Imm(voice), Imm(3)})
      .Cmd("IsVoicePlaying", {Imm(3)})
      .Set(testing_support::Var(1, 0), testing_support::Reg());
  Run(c);
  EXPECT_EQ(g_VarBank1[0], 1);
  const double withVoice = Level();
  EXPECT_GT(withVoice, 8000 + 100) << "the voice adds to the music";
  ScenarioAssembler d;
  d.Cmd("StopVoices")
      .Cmd("StopBgm", {Imm(0)})
      .Cmd("IsVoicePlaying", {Imm(-1)})
      .Set(testing_support::Var(1, 1), testing_support::Reg());
  Run(d);
  // The question stands in the same script as the stop, so it is answered after the stop has been
  // handled.
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_EQ(Level(), 0) << "voice and music stopped";

  // A looping effect at the scenario's level is recorded and unloading it frees the entry.
  ScenarioAssembler e;
  e.File("dc");
  e.File("v_01");
  const int32_t beep = e.File("beep");
  e.Cmd("PlaySoundEffect", {Imm(beep), Imm(1), Imm(3)}).Set(testing_support::Var(1, 2), testing_support::Reg());
  Run(e);
  const int32_t id = g_VarBank1[2];
  EXPECT_GE(id, 9);
  EXPECT_EQ(g_LoopingSeFiles[0], beep);
  EXPECT_EQ(g_LoopingSeIds[0], id);
  // The 8820 frames last 0.2 s and the second half begins after 0.1 s, when a single pass of the
  // effect is over. Only a repeat can still give 2000 there.
  EXPECT_NEAR(Level(8820), 2000, 3) << "still looping after its 0.1 s";
  ScenarioAssembler f;
  f.Cmd("UnloadSoundEffect", {Imm(id), Imm(0)});
  Run(f);
  EXPECT_EQ(g_LoopingSeFiles[0], 0);
  EXPECT_EQ(g_LoopingSeIds[0], -1);
  EXPECT_EQ(Level(), 0);
}

// A motion queue's sound cue is heard once the queue reaches it, here after
// a wait on its track: the effect, played once and over, plays again.
TEST_F(SoundCommandsAudible, AMotionQueuesSoundCueIsHeardAtItsTime) {
  using testing_support::DcSamples;
  using testing_support::Var;
  folder_.WriteFile("se/beep.wav", testing_support::WavBytes(44100, 1, DcSamples(1, 4410, 2000)));
  // Kept before the motion switch changes the settings, and put back at the end for the tests that
  // follow.
  const uint32_t settings = g_SettingsFlags;
  SetGroupMotionOn(true);  // off, a queue ends the moment it starts
  StartThread();
  ScenarioAssembler a;
  const int32_t beep = a.File("beep");
  a.Cmd("PlaySoundEffect", {Imm(beep), Imm(0), Imm(3)}).Set(Var(1, 0), testing_support::Reg());
  Run(a);
  // Runs the output for 0.2 s, past the end of the 0.1 s effect. What is heard later must come
  // from the cue and not from this first play.
  Pull(8820);
  EXPECT_EQ(Level(), 0) << "the effect has played";
  ScenarioAssembler b;
  b.File("beep");
  // Track 0 waits 170 and then reaches its cue. The cue reads the effect's id from the bank 1
  // variable that the first scenario stored, so that value has to outlast the new installation.
  b.Cmd("NewMotionQueue")
      .Cmd("AddMotionWait", {Imm(0), Imm(170)})
      .Cmd("AddMotionSoundCue", {Imm(0), Var(1, 0), Imm(170)});
  b.Cmd("StartMotionQueue", {Imm(340), Imm(0)});
  Run(b);
  EXPECT_EQ(Level(), 0) << "before its cue";
  // Pulling sound doesn't move the queue on; it advances with the harness's frames.
  harness_->StepUntilRunning(30);
  EXPECT_NEAR(Level(), 2000, 3) << "from its cue";
  g_SettingsFlags = settings;
}

// A loop started inside a called level plays but is not recorded; a
// numbered loop is recorded under the file its id was loaded from.
TEST_F(SoundCommandsAudible, LoopingTablesRecordOnlyTheScenarioLevel) {
  folder_.WriteFile("se/beep.wav", testing_support::WavBytes(44100, 1, testing_support::DcSamples(1, 4410, 2000)));
  StartThread();
  ScenarioAssembler a;
  // The padding takes file 1 and makes the effect file 2, so a recorded file number can't be
  // confused with the loop operand of 1.
  a.File("pad");
  const int32_t beep = a.File("beep");
  a.Cmd("LoadSoundEffectWithId", {Imm(30), beep, Imm(3)}).Cmd("PlaySoundEffectById", {Imm(30), Imm(1), Imm(0)});
  Run(a);
  EXPECT_EQ(g_LoopingSeFiles[0], beep);
  EXPECT_EQ(g_LoopingSeIds[0], 30);
  EXPECT_NEAR(Level(8820), 2000, 3);
  ScenarioAssembler b;
  b.Cmd("UnloadSoundEffectById", {Imm(30)});
  Run(b);
  EXPECT_EQ(g_LoopingSeFiles[0], 0);
  // An id never loaded holds no file: its loop is silent and a save would
  // bring back nothing for it.
  ScenarioAssembler unloaded;
  unloaded.Cmd("PlaySoundEffectById", {Imm(31), Imm(1), Imm(0)});
  Run(unloaded);
  EXPECT_EQ(g_LoopingSeFiles[0], 0);
  EXPECT_EQ(Level(), 0);

  ScenarioAssembler c;
  c.File("pad");
  const int32_t beep2 = c.File("beep");
  c.Cmd("PlaySoundEffect", {Imm(beep2), Imm(1), Imm(3)});
  c.End();
  ASSERT_TRUE(harness_->Install(c));
  // The level is raised just for this run and put back to 0, since the loops started after it are
  // judged as scenario loops again.
  g_ContextLevel = 1;
  harness_->Run();
  g_ContextLevel = 0;
  EXPECT_EQ(g_LoopingSeFiles[0], 0);
  EXPECT_NEAR(Level(8820), 2000, 3) << "it loops all the same";
  // All nine entries taken: a tenth loop is not recorded.
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    // Filled by hand with values that no command here produces, so an overwritten entry would be
    // seen.
    g_LoopingSeFiles[i] = 5;
    g_LoopingSeIds[i] = 100 + i;
  }
  ScenarioAssembler d;
  d.File("pad");
  d.Cmd("PlaySoundEffect", {Imm(c.File("beep")), Imm(1), Imm(3)});
  Run(d);
  for (int i = 0; i < kLoopingSeEntries; ++i) EXPECT_EQ(g_LoopingSeIds[i], 100 + i);
  ScenarioAssembler e;
  e.Cmd("UnloadSoundEffects");
  Run(e);
  for (int i = 0; i < kLoopingSeEntries; ++i) EXPECT_EQ(g_LoopingSeFiles[i], 0);
}

// The current message's voices play again, at the first voice's table volume.
TEST_F(SoundCommandsAudible, ReplayPlaysTheMessageVoicesAgain) {
  folder_.WriteFile("voice/tone.ogg", testing_support::TestDataFile("sound/tone_1k_48k_mono.ogg"));
  StartThread();
  SetVoiceTableEntry("tone", 10000, 5);
  ScenarioAssembler a;
  const int32_t tone = a.File("tone");
  // The stop silences the voice but leaves it in the message's list, which is what the replay
  // reads.
  a.Cmd("PlayVoice", {Imm(tone), Imm(3)}).Cmd("StopVoices");
  Run(a);
  Pull(4410);
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
  ScenarioAssembler b;
  b.Cmd("ReplayMessageVoices");
  // The replay takes both id and volume from the table: it asks for id 5, not for the 3 that the
  // script gave with the voice.
  EXPECT_EQ(Run(b), (Requests{"PlayVoiceList(-1,5,10000)"}));
  EXPECT_EQ(IsVoicePlaying(5), 1);
  std::vector<int16_t> out = Pull(8820);
  // A 1 kHz tone crosses zero twice in each cycle, hence 2000. Played without rate conversion, a
  // 48000 Hz file would give about 1837 at 44100 Hz, outside the tolerance of 60.
  EXPECT_NEAR(testing_support::CrossingsPerSecond(out, 0, 44100), 2000, 60);
  SetVoiceTableEntry("tone", 0, 5);
  EXPECT_EQ(Run(b), Requests{}) << "a silenced first voice replays nothing";
}

// A voice or an effect the engine cannot play is told with its own folder
// and archive (never BGM.ini), its path printed with "/" between folders.
TEST_F(SoundCommandsAudible, UnplayableVoicesAndEffectsNameTheirFolder) {
  // Three different failures: a voice file that isn't sound, an effect that is too large, and
  // music with no file at all.
  folder_.WriteText("voice/v_02.wav", "not a sound\n");
  folder_.WriteText("se/big.wav", "RIFF");
  // 200 << 20 is 209715200 bytes, above the limit of 128 MB. The file is grown by its size alone,
  // so the test has no such amount of data to write.
  std::filesystem::resize_file(folder_.PathOf("se/big.wav"), uintmax_t{200} << 20);  // sparse
  StartThread();
  SetVoiceTableEntry("v", 5000, 3);
  g_PlayOptions = 0;
  ScenarioAssembler a;
  const int32_t voice = a.File("v_02");
  const int32_t big = a.File("big");
  const int32_t music = a.File("gone");
  a.Cmd("PlayVoice", {Imm(voice), Imm(3)})
      .Cmd("PlaySoundEffect", {Imm(big), Imm(0), Imm(3)})
      .Cmd("PlayBgm", {Imm(music), Imm(1)});
  ::testing::internal::CaptureStderr();
  Run(a);
  // The round trip inside Pull makes the thread finish the three requests, and so write its
  // messages, before the captured text is taken.
  Pull(2205);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("kesto: voice \"v_02\" has no playable .ogg or .wav file in voice/ or voice.dat\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("kesto: sound effect \"" + folder_.Path() + "/se/big\" refused: its file is larger than 128 MB\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("kesto: music \"gone\" has no playable BGM.ini entry, .ogg or .wav file in bgm/ or BGM.dat\n"),
            std::string::npos)
      << log;
  // The voice's message must not offer BGM.ini as a place to look, since only the music's message
  // may name it.
  EXPECT_EQ(log.find("voice \"v_02\" has no playable .ogg or .wav file (or BGM.ini"), std::string::npos) << log;
  EXPECT_EQ(log.find('\\'), std::string::npos) << log;
}

}  // namespace
