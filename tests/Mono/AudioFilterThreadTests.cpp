// Script filters on a mixing thread of their own while the main thread enables and disables the
// behaviour and makes the script arrays again: every block is the sine whole, negated or passed, and
// the filter keeps running. Run under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AudioFilterTestSupport.h"
#include "gc/GarbageCollector.h"

namespace audio_filter_test {
namespace {

TEST_F(AudioFilterTest, FiltersMixOnAnotherThreadWhileTheMainThreadTogglesThemAndRemakesTheArrays) {
  PlaySine();
  MonoBehaviour& behaviour = ListenerWithScript("NegatingFilter");
  ASSERT_NE(behaviour.GetAudioFilterDSP(), nullptr);
  constexpr int kBlocks = 300;
  std::atomic<int> mixed{0};
  std::atomic<int> negated{0};
  std::atomic<int> passed{0};
  std::atomic<int> torn{0};
  std::thread mixer([&] {
    std::vector<float> block(kBlock * kChannels);
    for (int i = 0; i < kBlocks; ++i) {
      const uint64_t first = m_Sine.frame;
      System()->Mix(block.data(), kBlock);
      if (block == ExpectedSine(first, -1.0f))
        negated.fetch_add(1);
      else if (block == ExpectedSine(first, 1.0f))
        passed.fetch_add(1);
      else
        torn.fetch_add(1);
      mixed.fetch_add(1, std::memory_order_release);
    }
  });
  AudioScriptBuffers& buffers = m_Manager.GetScriptBuffers();
#if defined(__SANITIZE_THREAD__)
  // The collector stops the mixing thread with signals, which the thread sanitizer holds back while that
  // thread runs the filter, so a collection started by the arrays made here would never end: none runs
  // until the mixer is done.
  travik::gc::GarbageCollector::Disable();
#endif
  int toggles = 0, remade = 0;
  // Until the mixer is done; the arrays are made again every third toggle, 256 times at most.
  while (mixed.load(std::memory_order_acquire) < kBlocks) {
    behaviour.SetEnabled(!behaviour.GetEnabled());
    if (++toggles % 3 == 0 && remade < 256) {
      buffers.Recreate(System());
      ++remade;
    }
    std::this_thread::yield();
  }
  mixer.join();
#if defined(__SANITIZE_THREAD__)
  travik::gc::GarbageCollector::Enable();
#endif
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(negated.load() + passed.load(), kBlocks);
  // Whatever the interleaving, the filter runs again once it is enabled and nothing else moves.
  behaviour.SetEnabled(true);
  std::vector<float> block;
  EXPECT_TRUE(MixMatches(-1.0f, block));
  EXPECT_GT(toggles, 0);
}

}  // namespace
}  // namespace audio_filter_test
