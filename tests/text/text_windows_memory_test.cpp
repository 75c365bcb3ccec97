// A window whose cells find no memory is refused with -1, and the program
// goes on: large allocations fail on demand through a replaced operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/text_fixture.h"

namespace {

std::atomic<size_t> g_FailFrom{0};  // 0: nothing fails

}  // namespace

// Every other request goes to the nothrow form, which the sanitizers supply
// themselves; a library whose nothrow form calls back here gets malloc, as
// its own would.
void* operator new(size_t size) {
  const size_t from = g_FailFrom.load(std::memory_order_relaxed);
  if (from != 0 && size >= from) throw std::bad_alloc();
  thread_local bool inside = false;
  void* p = nullptr;
  if (!inside) {
    inside = true;
    p = ::operator new(size, std::nothrow);
    inside = false;
  } else {
    p = std::malloc(size ? size : 1);
  }
  if (!p) throw std::bad_alloc();
  return p;
}

namespace {

using texttest::StandardDesc;

class WindowMemory : public texttest::TextSystem {
 protected:
  void TearDown() override {
    g_FailFrom = 0;
    texttest::TextSystem::TearDown();
  }
};

// A window of a million cells: 1280 columns of 819 rows.
TextWindowDesc Huge(int32_t id) {
  TextWindowDesc d = StandardDesc(id);
  d.x = d.y = 0;
  d.w = 1280;
  d.h = 819;
  d.pitch = 2;
  d.linePitch = 1;
  d.size = 1;
  return d;
}

TEST_F(WindowMemory, AWindowWithoutMemoryIsRefusedAndTheOthersStay) {
  CTextWindow* small = Make(StandardDesc(1));
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(PrintTextWindowString(small, "AB", 1), 2);
  g_FailFrom = 1 << 20;
  EXPECT_EQ(CreateTextWindow(Huge(2), 0), -1);
  // Replacing a window by one that finds no memory keeps the old one.
  EXPECT_EQ(CreateTextWindow(Huge(1), 0), -1);
  g_FailFrom = 0;
  EXPECT_EQ(g_TextWindowCount, 1);
  EXPECT_EQ(FindTextWindow(1), small);
  EXPECT_EQ(FindTextWindow(2), nullptr);
  EXPECT_EQ(PrintTextWindowString(small, "C", 1), 1);
  // With memory the same window is made.
  ASSERT_EQ(CreateTextWindow(Huge(2), 0), 2);
  EXPECT_GE(FindTextWindow(2)->cells, 1000000);
}

// The cell limit is a window's greatest size, not one past it: 1024 columns
// of 1024 rows are made, one row more is refused.
TEST_F(WindowMemory, TheLargestWindowIsMadeAndOneRowMoreIsRefused) {
  TextWindowDesc d = Huge(3);
  d.w = 1024;
  d.h = 1024;
  ASSERT_EQ(CreateTextWindow(d, 0), 3);
  EXPECT_EQ(FindTextWindow(3)->cells, kMaxTextWindowCells);
  d.id = 4;
  d.h = 1025;
  EXPECT_EQ(CreateTextWindow(d, 0), -1);
  EXPECT_EQ(FindTextWindow(4), nullptr);
}

}  // namespace
