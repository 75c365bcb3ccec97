// Local date and time and play-time views, read by the script into its register.
#include <gtest/gtest.h>

#include "base/frame_clock.h"
#include "platform/local_time.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// Runs the date, time and play-time commands singly, a fresh harness for each table row, and
// checks the script register or, for SetPlayTime, the stored total. That total is a pair: whole
// hours in g_TotalPlayHours and the milliseconds within the current hour in g_TotalPlayMs. The
// last test chains setting and viewing in one script, with bank 1 carrying values in and out.
TEST(ClockCommands, LocalTimeFields) {
  platform::LocalTime fixed;
  fixed.year = 2031;
  fixed.month = 12;
  fixed.day = 24;
  fixed.hour = 23;
  fixed.minute = 59;
  fixed.second = 7;
  platform::UseFixedLocalTime(&fixed);
  const struct {
    uint32_t opcode;
    int32_t expected;
  } cases[] = {
      {0x00400001, 2031}, {0x00400101, 12}, {0x00400201, 24}, {0x00400301, 23}, {0x00400401, 59}, {0x00400501, 7},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    EXPECT_EQ(h.RunOne(c.opcode), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, c.expected) << std::hex << c.opcode;
  }
  platform::UseFixedLocalTime(nullptr);
  ScriptHarness h;
  EXPECT_EQ(h.RunOne("LocalYear"), kWaitEnd);
  EXPECT_GE(g_ScriptRegister, 2024);  // the system clock again
}

TEST(ClockCommands, SetPlayTimeFromHoursMinutesSeconds) {
  // The operand is read as decimal digits, HHHMMSS: 1234530 splits into 123 hours, 45 minutes and
  // 30 seconds, so the milliseconds are 2730000. A negative number gives zero for both.
  const struct {
    int32_t v;
    uint32_t hours;
    uint32_t ms;
  } cases[] = {
      {1234530, 123, (45 * 60 + 30) * 1000}, {0, 0, 0}, {59, 0, 59000}, {10000, 1, 0}, {-5, 0, 0},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    g_TotalPlayHours = 77;
    g_TotalPlayMs = 77;
    EXPECT_EQ(h.RunOne("SetPlayTime", {Imm(c.v)}), kWaitEnd);
    EXPECT_EQ(g_TotalPlayHours, c.hours) << c.v;
    EXPECT_EQ(g_TotalPlayMs, c.ms) << c.v;
  }
}

TEST(ClockCommands, PlayTimeViews) {
  // 200 hours, 45 min 30.250 s into the next hour.
  const uint32_t hours = 200, ms = (45 * 60 + 30) * 1000 + 250;
  // The unit runs from milliseconds (0) to days (4), and the part picks the span counted within.
  // 200 hours are 8 days and 8 hours, so hours read 200 in total, 8 within the day and 32 within
  // the week (200 - 168).
  const struct {
    int32_t unit;
    int32_t part;
    int32_t expected;  // -99: the register stays
  } cases[] = {
      {0, 0, 2730250}, {0, 1, 250},  {0, 2, 30250},
      {0, 3, 2730250}, {0, 4, -99},  {1, 0, 2730},
      {1, 1, 30},      {1, 2, 2730}, {1, 3, 8 * 3600 + 2730},
      {2, 0, 45},      {2, 1, 45},   {2, 2, 8 * 60 + 45},
      {2, 3, -99},     {3, 0, 200},  {3, 1, 8},
      {3, 2, 32},      {3, 3, -99},  {4, 0, 8},
      {4, 3, 8},       {4, 9, 8},    {5, 0, -99},
      {-1, 0, -99},    {1, -1, -99},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    g_TotalPlayHours = hours;
    g_TotalPlayMs = ms;
    g_ScriptRegister = -99;
    EXPECT_EQ(h.RunOne("PlayTimeView", {Imm(c.unit), Imm(c.part)}), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, c.expected) << c.unit << "/" << c.part;
  }
}

TEST(ClockCommands, PlayTimeSetThenViewedFromScript) {
  ScriptHarness h;
  ScenarioAssembler a;
  // Both views answer in the same register, so the first is copied to a variable before the second
  // overwrites it.
  a.Cmd("SetPlayTime", {Var(1, 0)}).Cmd("PlayTimeView", {Imm(3), Imm(0)}).Set(Var(1, 1), Reg());
  a.Cmd("PlayTimeView", {Imm(0), Imm(0)}).Set(Var(1, 2), Reg()).End();
  g_VarBank1[0] = 1234530;
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_VarBank1[1], 123);
  EXPECT_EQ(g_VarBank1[2], 2730000);
}

}  // namespace
