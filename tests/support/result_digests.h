// Whole-result checks: a digest (FNV-1a, 64 bits) of all a checkpoint shows,
// plays or writes, compared with the line of its name in a table file kept
// beside the test ("name digest" lines, '#' comments). A difference names the
// checkpoint and writes what it got to a file under the temp folder (its
// path in the message), a picture as PPM, sound as WAV. A deliberate change
// to what is drawn, mixed or saved re-records the table: run the test with
// KESTO_RECORD_DIGESTS=1, which writes the lines instead of comparing.
//
//   EXPECT_TRUE(ScreenMatches("tests/app/sample_game_digests.txt", "title"));
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

uint64_t Fnv1a64(const void* data, size_t size);

// The one comparison behind the others: the digest of `digested` against
// the line "<test case>/<checkpoint>" of the table (a path relative to the
// source tree). On a difference, dump() gives the bytes of the file written
// with the extension.
::testing::AssertionResult MatchesDigest(const std::string& table, const std::string& checkpoint,
                                         const std::vector<uint8_t>& digested,
                                         const std::function<std::vector<uint8_t>()>& dump,
                                         const std::string& extension);

// The RGBA bytes of a rectangle of the last drawn frame (the whole 1280 x
// 720 screen by default).
::testing::AssertionResult ScreenMatches(const std::string& table, const std::string& checkpoint, int x = 0, int y = 0,
                                         int width = 1280, int height = 720);
// Interleaved 16-bit stereo at the mixer's rate.
::testing::AssertionResult SoundMatches(const std::string& table, const std::string& checkpoint,
                                        const std::vector<int16_t>& stereo);
// The bytes of a file as written.
::testing::AssertionResult FileMatches(const std::string& table, const std::string& checkpoint,
                                       const std::string& path);

}  // namespace testing_support
