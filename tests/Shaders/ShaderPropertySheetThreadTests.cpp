// Sheets shared with worker threads: the last release, wherever it happens, destroys a sheet exactly
// once, while the main thread goes on building others.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

namespace {

constexpr int kWorkers = 8;
constexpr int kSheets = 400;

std::atomic<int> gDestroyed[kSheets];

class CountedSheet final : public ShaderPropertySheet {
 public:
  explicit CountedSheet(int index) : ShaderPropertySheet(kMemMaterial), m_Index(index) {}
  ~CountedSheet() override { gDestroyed[m_Index].fetch_add(1, std::memory_order_relaxed); }

 private:
  int m_Index;
};

// Each worker has its own queue of sheets to let go of.
struct WorkQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<ShaderPropertySheet*> sheets;
  bool done = false;
};

TEST(ShaderPropertySheetThreads, SheetsReleasedOnEightWorkersAreEachDestroyedOnce) {
  for (auto& count : gDestroyed) count.store(0);
  std::vector<WorkQueue> queues(kWorkers);
  std::atomic<int> released{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      WorkQueue& queue = queues[w];
      for (;;) {
        std::unique_lock<std::mutex> lock(queue.mutex);
        queue.ready.wait(lock, [&] { return queue.done || !queue.sheets.empty(); });
        if (queue.sheets.empty()) return;
        ShaderPropertySheet* sheet = queue.sheets.front();
        queue.sheets.pop_front();
        lock.unlock();
        // Reads what the main thread wrote before handing the sheet over, then lets go.
        const int32_t offset = sheet->FindFloat(1);
        if (offset < 0 || sheet->ValueAt<float>(offset) != 2.0f) std::abort();
        ThreadSharedObject::Release(sheet, kMemMaterial);
        released.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (int i = 0; i < kSheets; ++i) {
    auto* sheet = NewObjectWithLabel<CountedSheet>(kMemMaterial, __FILE__, __LINE__, i);
    sheet->SetFloat(1, false, 2.0f);
    sheet->SetVector(2, Vector4f(1, 2, 3, static_cast<float>(i)), false);
    sheet->SetTextureID(3, i, kTexDim2D);
    for (int w = 0; w < kWorkers; ++w) sheet->Retain();
    for (int w = 0; w < kWorkers; ++w) {
      std::lock_guard<std::mutex> lock(queues[w].mutex);
      queues[w].sheets.push_back(sheet);
      queues[w].ready.notify_one();
    }
    // The main thread's own reference goes too, sometimes before the workers', sometimes after.
    ThreadSharedObject::Release(sheet, kMemMaterial);
    // Meanwhile it builds a sheet nobody else sees.
    ShaderPropertySheet local(kMemMaterial);
    for (int32_t p = 0; p < 16; ++p) local.SetFloat(p, false, static_cast<float>(p));
    local.ComputeHash();
  }
  for (WorkQueue& queue : queues) {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.done = true;
    queue.ready.notify_one();
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(released.load(), kSheets * kWorkers);
  for (int i = 0; i < kSheets; ++i) ASSERT_EQ(gDestroyed[i].load(), 1) << "sheet " << i;
}

}  // namespace
