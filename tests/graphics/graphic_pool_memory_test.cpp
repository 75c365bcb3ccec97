// An image whose tile table finds no memory is refused and its pool entry
// given back: the next nothrow array request fails on demand through a
// replaced operator new[].
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "graphics/graphic_pool.h"
#include "support/gl_test_support.h"

namespace {

std::atomic<bool> g_FailNextArray{false};

}  // namespace

// Passed on to the throwing form, which the sanitizers supply, so that the
// block still matches the delete[] that frees it.
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (g_FailNextArray.exchange(false)) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

class PoolMemory : public gltest::DisplayTest {
 protected:
  void TearDown() override {
    g_FailNextArray = false;
    ReleaseAllGraphicPoolEntries();
    DisplayTest::TearDown();
  }
};

TEST_F(PoolMemory, AnImageWithoutATileTableIsRefused) {
  const std::vector<uint32_t> px(300 * 200, 0xFF336699u);
  int count = 0, tw = 0, th = 0;
  g_FailNextArray = true;
  EXPECT_EQ(CreateImageFromPixels(0, px.data(), nullptr, 300, 200, &count, &tw, &th), nullptr);
  EXPECT_FALSE(g_FailNextArray);
  // With memory the same image is made whole.
  GraphicImage* e = CreateImageFromPixels(0, px.data(), nullptr, 300, 200, &count, &tw, &th);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->textures, nullptr);
  EXPECT_NE(e->textures[0], nullptr);
  EXPECT_GE(count, 1);
}

}  // namespace
