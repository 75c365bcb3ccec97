// The player over a scripted library: passes, clip chains and the switch
// between clips, loop modes, volume and mute over every player, pause, the
// movie list file and the opening failures.
#include "movie/movie_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/game_files.h"
#include "movie/movie_state.h"
#include "sound/sound_stream.h"
#include "support/archive_writer.h"
#include "support/game_data_fixture.h"
#include "system_data/settings.h"

namespace {

using testing_support::BytesOf;

// A clip whose clock the test sets; its "texture" is a distinct address that is never drawn.
struct FakeClip {
  std::string source;
  double position = 0;
  double end = 1.0;
  bool playing = false;
  bool shown = false;  // a picture exists once the clip has played
  int32_t volume = 1;
  int stops = 0;
  int rewinds = 0;
  MovieRenderFunction render = nullptr;
};

// The list owned by the running test's fixture. The fake exports are plain function pointers and
// cannot capture the fixture, so they reach its clips through this global.
std::vector<std::unique_ptr<FakeClip>>* g_Clips = nullptr;
double g_NextEnd = 1.0;

FakeClip* F(void* clip) { return static_cast<FakeClip*>(clip); }

// Each clip has its own allocation, so the raw pointer handed to the player as its clip handle
// stays good when the vector grows.
void* NewClip(const std::string& source) {
  g_Clips->push_back(std::make_unique<FakeClip>());
  g_Clips->back()->source = source;
  g_Clips->back()->end = g_NextEnd;
  return g_Clips->back().get();
}

// Filled by position: the entries have to stay in the order of the fields of MovieTextureExports.
// Some neighbours share one signature, so two swapped by mistake could still compile.
const MovieTextureExports kFakeExports = {
    [](const char* path, int) -> void* { return NewClip(std::string("loose:") + path); },
    [](const char* archive, GameFile* file, uint32_t, int) -> void* {
      // The fake is handed an open file it never reads, so it closes it here; the tests need just
      // the archive's name.
      CloseGameFile(file);
      return NewClip(std::string("archive:") + archive);
    },
    [](void* c) -> DisplayTexture* { return F(c)->shown ? reinterpret_cast<DisplayTexture*>(c) : nullptr; },
    [](void* c, MOVIECREATEINFO* i) {
      *i = MOVIECREATEINFO{64, 32, 0.5f, 0.25f, F(c)->end};
    },
    [](void* c) { F(c)->playing = F(c)->shown = true; },
    [](void* c) {
      F(c)->playing = false;
      ++F(c)->stops;
    },
    [](void* c) { return F(c)->position; },
    [](void* c, double s) {
      // Counts a seek to 0 only when the clip had moved, so setting a clip that still stands at 0
      // does not pass for a rewind.
      if (s == 0 && F(c)->position != 0) ++F(c)->rewinds;
      F(c)->position = s;
    },
    [](void* c, int32_t mb) { F(c)->volume = mb; },
    [](void* c, MovieRenderFunction f) { F(c)->render = f; },
    [](void*) {},
    [](void*) { return true; },
    [](void* c) {
      // Destroying a clip just renames it. The FakeClip stays in the list, so a test can still
      // read it afterwards and the indexes into clips_ do not shift.
      for (auto& p : *g_Clips) {
        if (p.get() == c) p->source = "destroyed";
      }
    },
    [](void*) {},
    [](void*, double) {},
    [](void* c) { return F(c)->playing; },
    nullptr,
    nullptr,
};

DisplayTexture* TextureOf(FakeClip* c) { return reinterpret_cast<DisplayTexture*>(c); }

// Runs the player over kFakeExports. A test plays by hand: it moves a clip's position, asks the
// player for a frame, then reads the flags and counters the exports left in the FakeClip.
class MoviePlayerTest : public testing_support::GameDataTest {
 protected:
  // Marks that the caller gave no count. A 0 or a small negative number would not do, since
  // ListsThatGiveNoPlayer writes 0 and -5 as real counts.
  static constexpr int32_t kCountOfEntries = INT32_MIN;
  void SetUp() override {
    GameDataTest::SetUp();
    g_Clips = &clips_;
    g_NextEnd = 1.0;
    RegisterMovieHooks();
    LoadMovieTextureLibrary(0, 0);
    g_MovieTextureExports = kFakeExports;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) game_.WriteFile(std::string("movie/") + name, BytesOf("x"));
  }
  void TearDown() override {
    // The players go first, while the exports and g_Clips are still set: destroying a clip walks
    // the list behind g_Clips and would otherwise go through a null pointer.
    ReleaseAllMovies();
    g_MovieTextureExports = {};
    g_Clips = nullptr;
    GameDataTest::TearDown();
  }
  // Opens a movie and checks the sizes a successful open reports. The texture sides follow from
  // the fake's create info: 64 / 0.5 and 32 / 0.25 both give 128. A null player skips the checks,
  // so this also serves for a movie that must not open.
  CMoviePlayer* Open(const char* name, int32_t loops) {
    int32_t w = 0, h = 0, flag = 0, tw = 0, th = 0;
    CMoviePlayer* p = OpenMovie(name, &w, &h, &flag, &tw, &th, loops);
    if (p) {
      EXPECT_EQ(w, 64);
      EXPECT_EQ(h, 32);
      EXPECT_EQ(flag, 1);
      // Before the first picture the texture size comes from the extents.
      EXPECT_EQ(tw, 128);
      EXPECT_EQ(th, 128);
    }
    return p;
  }
  // Layout: a 32-byte header with the magic at 0 and the count at 20, then 104 bytes per entry
  // with the name at 0 and the loop count at 64. Two entries make 240 bytes, the second starting
  // at 136 with its loops at 200. Names rely on the zero fill for their end, so keep them short.
  void WriteList(const std::string& file, const std::vector<std::pair<std::string, int32_t>>& entries,
                 const char* magic = "KESTOLISTFILE", int32_t count = kCountOfEntries) {
    std::vector<uint8_t> bytes(32 + 104 * entries.size(), 0);
    std::memcpy(bytes.data(), magic, std::strlen(magic) + 1);
    const int32_t n = count == kCountOfEntries ? static_cast<int32_t>(entries.size()) : count;
    std::memcpy(bytes.data() + 20, &n, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::memcpy(bytes.data() + 32 + 104 * i, entries[i].first.data(), entries[i].first.size());
      std::memcpy(bytes.data() + 32 + 104 * i + 64, &entries[i].second, 4);
    }
    game_.WriteFile("graph/" + file, bytes);
  }
  CMoviePlayer* OpenList(const char* name) {
    int32_t w, h, flag, tw, th;
    return OpenMovieList(name, &w, &h, &flag, &tw, &th);
  }

  std::vector<std::unique_ptr<FakeClip>> clips_;
};

// Three passes mean two rewinds: the first two ends raise the count to 1 and 2, and the third
// stops the movie without a rewind. That last call still returns the picture; the one after it
// returns null.
TEST_F(MoviePlayerTest, ThreePassesRewindTwiceThenTheMovieEnds) {
  CMoviePlayer* p = Open("a.avi", 3);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Start());
  FakeClip* c = clips_[0].get();
  EXPECT_EQ(c->source, "loose:" + std::string(g_BaseDir) + "movie\\a.avi");
  EXPECT_EQ(p->GetFrameTexture(), TextureOf(c));
  for (int pass = 1; pass <= 3; ++pass) {
    c->position = 1.0;
    EXPECT_EQ(p->GetFrameTexture(), TextureOf(c)) << pass;
    EXPECT_EQ(c->rewinds, pass < 3 ? pass : 2) << pass;
  }
  EXPECT_FALSE(p->playing);
  EXPECT_FALSE(c->playing);
  EXPECT_EQ(p->GetFrameTexture(), nullptr);
}

// The first clip plays once, the second for ever; the first clip's last
// picture stays until the second reports a position above 0.
TEST_F(MoviePlayerTest, ListPlaysTheFirstClipOnceAndTheSecondForEver) {
  WriteList("two.lst", {{"a.avi", 1}, {"b.avi", 0}});
  CMoviePlayer* p = OpenList("two.lst");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(clips_.size(), 2u);
  ASSERT_TRUE(p->Start());
  FakeClip* a = clips_[0].get();
  FakeClip* b = clips_[1].get();
  a->position = 1.0;
  EXPECT_EQ(p->GetFrameTexture(), TextureOf(a));
  EXPECT_EQ(p->GetCurrentClip(), 1);
  EXPECT_TRUE(b->playing);
  EXPECT_TRUE(p->switchPending);
  EXPECT_EQ(p->GetFrameTexture(), TextureOf(a)) << "held while the new clip is at 0";
  b->position = 0.05;
  EXPECT_EQ(p->GetFrameTexture(), TextureOf(b));
  EXPECT_FALSE(p->switchPending);
  EXPECT_GE(a->stops, 1);
  for (int pass = 0; pass < 5; ++pass) {
    b->position = 1.0;
    EXPECT_EQ(p->GetFrameTexture(), TextureOf(b));
  }
  EXPECT_EQ(b->rewinds, 5);
  EXPECT_TRUE(p->playing);
}

TEST_F(MoviePlayerTest, LoopModeOneEndsAnEndlessClipAfterItsPass) {
  CMoviePlayer* p = Open("a.avi", -1);
  ASSERT_NE(p, nullptr);
  p->Start();
  // Mode 1 turns an endless clip into one on its last pass and returns 1. The second call finds
  // nothing endless to change and returns 0.
  EXPECT_EQ(SetMovieLoopMode(p, 1), 1);
  EXPECT_EQ(SetMovieLoopMode(p, 1), 0) << "no longer endless";
  clips_[0]->position = 1.0;
  p->GetFrameTexture();
  EXPECT_FALSE(p->playing);
}

TEST_F(MoviePlayerTest, JumpAndNextClip) {
  WriteList("three.lst", {{"a.avi", 1}, {"b.avi", 2}, {"c.avi", 0}});
  CMoviePlayer* p = OpenList("three.lst");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(JumpMovieClip(p, 2), -1) << "nothing before the start";
  p->Start();
  EXPECT_EQ(JumpMovieClip(p, 2), 2);
  EXPECT_TRUE(clips_[2]->playing);
  EXPECT_FALSE(clips_[0]->playing);
  // passesLeft is taken from the list entry of the clip jumped to: 0 for c here, 2 for b below.
  EXPECT_EQ(p->passesLeft, 0);
  EXPECT_EQ(JumpMovieClip(p, 1), 1);
  EXPECT_EQ(p->passesLeft, 2);
  EXPECT_EQ(SetMovieLoopMode(p, 0), 0);  // next clip
  EXPECT_EQ(p->GetCurrentClip(), 2);
  EXPECT_EQ(JumpMovieClip(p, 9), 2) << "an empty slot finishes the movie";
  EXPECT_FALSE(p->playing);
}

TEST_F(MoviePlayerTest, VolumeAndMuteReachEveryClipOfEveryPlayer) {
  WriteList("two.lst", {{"a.avi", 1}, {"b.avi", 0}});
  ASSERT_NE(OpenList("two.lst"), nullptr);
  ASSERT_NE(Open("c.avi", 1), nullptr);
  ASSERT_NE(PlayFullscreenMovie("a.avi", 0), nullptr);
  ASSERT_EQ(clips_.size(), 4u);
  // A null player means all of them, the full-screen one included. 5000 of 10000 is half, and 2000
  // * log10(0.5) is about -602 mB; 0 has no logarithm and becomes -10000, while 10000 gives 0.
  SetMovieVolume(nullptr, 5000);
  for (auto& c : clips_) EXPECT_EQ(c->volume, -602) << c->source;
  SetMoviesMuted(1);
  for (auto& c : clips_) EXPECT_EQ(c->volume, -10000);
  SetMoviesMuted(0);
  for (auto& c : clips_) EXPECT_EQ(c->volume, -602);
  SetMovieVolume(nullptr, 0);
  EXPECT_EQ(clips_[0]->volume, -10000);
  SetMovieVolume(nullptr, 10000);
  EXPECT_EQ(clips_[0]->volume, 0);
  EXPECT_EQ(CountMoviePlayers(), 2) << "the full-screen movie is not in the list";
}

TEST_F(MoviePlayerTest, PauseKeepsThePositionAndResumesThere) {
  CMoviePlayer* p = Open("a.avi", 1);
  ASSERT_NE(p, nullptr);
  p->Start();
  clips_[0]->position = 0.4;
  PauseAllMovies(1);
  EXPECT_FALSE(clips_[0]->playing);
  // Wiped on purpose: a 0.4 read after the resume can then only come from what the player saved
  // when it paused.
  clips_[0]->position = 0;
  PauseAllMovies(0);
  EXPECT_TRUE(clips_[0]->playing);
  EXPECT_DOUBLE_EQ(clips_[0]->position, 0.4);
  // A movie stopped half-way (a jump to an empty slot) is not started again
  // by the end of a pause.
  EXPECT_EQ(JumpMovieClip(p, 9), 0);
  ASSERT_FALSE(p->playing);
  PauseAllMovies(1);
  PauseAllMovies(0);
  EXPECT_FALSE(clips_[0]->playing);
  EXPECT_FALSE(p->playing);
}

// Across a device reset every clip is told before and after; each player
// goes on from where it stood, its volume set again, and one that had
// stopped stays stopped. A clip that cannot come back fails the restore.
TEST_F(MoviePlayerTest, ADeviceResetResumesEachPlayerWhereItStood) {
  // Static because the lambda below must not capture if it is to become a function pointer. The
  // list therefore outlives the test, hence the clear.
  static std::vector<void*> told;
  told.clear();
  g_MovieTextureExports.preRestore = [](void* c) { told.push_back(c); };
  WriteList("two.lst", {{"a.avi", 1}, {"b.avi", 0}});
  CMoviePlayer* list = OpenList("two.lst");
  CMoviePlayer* stopped = Open("c.avi", 1);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(stopped, nullptr);
  ASSERT_TRUE(list->Start());
  ASSERT_TRUE(stopped->Start());
  EXPECT_EQ(JumpMovieClip(stopped, 9), 0);
  ASSERT_NE(PlayFullscreenMovie("a.avi", 0), nullptr);
  ASSERT_EQ(clips_.size(), 4u);
  FakeClip* a = clips_[0].get();
  FakeClip* b = clips_[1].get();
  FakeClip* c = clips_[2].get();
  FakeClip* full = clips_[3].get();
  a->position = 0.3;
  c->position = 0.7;
  full->position = 0.6;
  PrepareMoviesForDeviceReset();
  EXPECT_EQ(told.size(), 4u);
  for (FakeClip* k : {a, c, full}) EXPECT_NE(std::find(told.begin(), told.end(), k), told.end()) << k->source;
  EXPECT_NE(std::find(told.begin(), told.end(), b), told.end());
  EXPECT_FALSE(a->playing);
  EXPECT_FALSE(full->playing);
  // Spoils position and volume, so the values checked after the restore must have been set again
  // by the restore itself.
  for (auto& k : clips_) {
    k->position = 0;
    k->volume = 1;
  }
  EXPECT_TRUE(RestoreMoviesAfterDeviceReset());
  EXPECT_DOUBLE_EQ(a->position, 0.3);
  EXPECT_DOUBLE_EQ(full->position, 0.6);
  EXPECT_DOUBLE_EQ(c->position, 0.7);
  EXPECT_TRUE(a->playing);
  EXPECT_TRUE(full->playing);
  EXPECT_FALSE(b->playing) << "the clip after the current one waits its turn";
  EXPECT_FALSE(c->playing) << "a stopped movie stays stopped";
  for (auto& k : clips_) EXPECT_EQ(k->volume, VolumeToMillibels(g_MovieVolume)) << k->source;
  EXPECT_EQ(list->GetCurrentClip(), 0);

  // Fails the clip that was told second in the first round. The second round appends to told, so
  // index 1 keeps naming the same clip. The failure shows in the return value, yet the list player
  // still resumes at 0.3.
  g_MovieTextureExports.restore = [](void* k) { return k != static_cast<void*>(told[1]); };
  PrepareMoviesForDeviceReset();
  EXPECT_FALSE(RestoreMoviesAfterDeviceReset());
  EXPECT_DOUBLE_EQ(a->position, 0.3);
  EXPECT_TRUE(a->playing);
}

TEST_F(MoviePlayerTest, FullscreenMovieRunsUntilItsLastPass) {
  EXPECT_EQ(IsFullscreenMovieFinished(), 1) << "none playing";
  CMoviePlayer* p = PlayFullscreenMovie("a.avi", 0);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->fullscreenBlock, nullptr);
  const int32_t expected[6] = {64, 32, 1, 128, 128, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p->fullscreenBlock[i], expected[i]) << i;
  EXPECT_EQ(clips_[0]->render, &MovieRenderCallback);
  EXPECT_EQ(IsFullscreenMovieFinished(), 0);
  // Nothing else here asks for a frame, so the query itself has to notice that the clip reached
  // its end.
  clips_[0]->position = 1.0;
  EXPECT_EQ(IsFullscreenMovieFinished(), 1);
  CloseFullscreenMovie();
  EXPECT_EQ(g_FullscreenMovie, nullptr);
  EXPECT_EQ(clips_[0]->source, "destroyed");

  ASSERT_NE(PlayFullscreenMovie("a.avi", 1), nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    // Index 1, because the destroyed first clip still holds index 0.
    clips_[1]->position = 1.0;
    EXPECT_EQ(IsFullscreenMovieFinished(), 0) << "endless";
  }
  ResetMovieState();
  EXPECT_EQ(g_FullscreenMovie, nullptr);
}

TEST_F(MoviePlayerTest, ClipsComeFromMovieDatThenFromTheArchiveThatHoldsThem) {
  testing_support::WriteArchive(game_, "movie.dat", {{"packed.avi", BytesOf("movie bytes")}});
  ASSERT_NE(Open("packed.avi", 1), nullptr);
  EXPECT_EQ(clips_.back()->source, "archive:movie.dat");
  EXPECT_EQ(Open("absent.avi", 1), nullptr);
}

TEST_F(MoviePlayerTest, ListsThatGiveNoPlayer) {
  WriteList("magic.lst", {{"a.avi", 1}}, "KESTOLISTFILX");
  WriteList("first.lst", {{"absent.avi", 1}, {"a.avi", 1}});
  WriteList("later.lst", {{"a.avi", 1}, {"absent.avi", 1}});
  WriteList("empty.lst", {{"a.avi", 1}}, "KESTOLISTFILE", 0);
  WriteList("negative.lst", {{"a.avi", 1}}, "KESTOLISTFILE", -5);
  game_.WriteFile("graph/short.lst", BytesOf("KESTOLISTFILE"));
  for (const char* name : {"magic.lst", "first.lst", "later.lst", "empty.lst", "negative.lst", "short.lst", "none"}) {
    EXPECT_EQ(OpenList(name), nullptr) << name;
  }
  EXPECT_EQ(CountMoviePlayers(), 0);
  // A count beyond the entries present ends the list at the last whole entry.
  WriteList("long.lst", {{"a.avi", 1}, {"b.avi", 1}}, "KESTOLISTFILE", 40);
  ASSERT_NE(OpenList("long.lst"), nullptr);
  // One clip is from later.lst, whose first entry opened before its second failed; the other two
  // are from long.lst.
  EXPECT_EQ(clips_.size(), 3u);
}

TEST(MovieList, NamesAreBoundedToTheirField) {
  // Filled with 'n' so that the name has no NUL in its field and the bytes after its 32 characters
  // are 'n' as well. A parser that read on would give a longer name.
  std::vector<uint8_t> bytes(32 + 104, 'n');
  std::memcpy(bytes.data(), "KESTOLISTFILE", 14);
  const int32_t one = 1, loops = 7;
  std::memcpy(bytes.data() + 20, &one, 4);
  std::memcpy(bytes.data() + 32 + 64, &loops, 4);
  ByteReader in(bytes.data(), bytes.size());
  std::vector<MovieListEntry> entries;
  ASSERT_TRUE(ParseMovieList(in, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries[0].name), std::string(32, 'n'));
  EXPECT_EQ(entries[0].loops, 7);
}

TEST(MovieLibrary, WithoutTheLibraryNothingOpens) {
  testing_support::TempGameFolder folder;
  RegisterMovieHooks();
  LoadMovieTextureLibrary(0, 0);
  // Cleared after the load, so the calls below meet an empty table even where the library could be
  // loaded. PlayMovieAndWait must then return 0 instead of waiting for a movie that never started.
  g_MovieTextureExports = {};
  int32_t w, h, flag, tw, th;
  EXPECT_EQ(OpenMovie("a.avi", &w, &h, &flag, &tw, &th, 1), nullptr);
  EXPECT_EQ(PlayFullscreenMovie("a.avi", 0), nullptr);
  EXPECT_EQ(PlayMovieAndWait("a.avi"), 0);
  EXPECT_EQ(IsFullscreenMovieFinished(), 1);
}

}  // namespace
