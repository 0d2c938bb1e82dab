// The frame's touch publication against copying its records, in the same run:
//   ten touches held down published by the frame's input step, with the mouse they drive (buttons,
//   position, delta) vs copying ten touch records (aim: at most 3x);
//   for scale, a frame in which all ten move first (ten events merged into the table) and the mouse posts
//   its drag event, against the same copy.
// Before the runs the program checks that warm frames keep no heap bytes or blocks. Prints the ratio
// (median and spread over the repetitions) and records it in the aims table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/iOS/Glue/TouchInput.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kTouches = 10;

KitTouchRef gTouches[kTouches];
InputManager* gInput = nullptr;
double gTime = 0.0;

// One frame: every touch moves a little, the frame publishes and the input manager ends its frame.
void TouchFrame() {
  gTime += 1.0 / 60.0;
  for (int i = 0; i < kTouches; ++i) {
    KitTouch& t = *gTouches[i];
    t.previousLocation = t.location;
    t.location.x = t.location.x >= 300.0 ? 10.0 : t.location.x + 1.0;
    t.phase = kKitTouchPhaseMoved;
    t.timestamp = gTime;
    UpdateTouchTable(&gTouches[i], 1, gTouches, kTouches);
  }
  UpdateTouchesAndJoysticks();
  gInput->EndFrame();
  if (GUIEventManager* queue = GetGUIEventManager()) queue->Clear();
}

void PublishTenTouches(benchmark::State& state) {
  for (auto _ : state) UpdateTouchesAndJoysticks();
  state.SetItemsProcessed(state.iterations());
}

void MoveAndPublishTenTouches(benchmark::State& state) {
  for (auto _ : state) TouchFrame();
  state.SetItemsProcessed(state.iterations());
}

void CopyTenRecords(benchmark::State& state) {
  TouchRecord from[kTouches], to[kTouches];
  for (int i = 0; i < kTouches; ++i) from[i].fingerId = i;
  TouchRecord* volatile source = from;
  for (auto _ : state) {
    std::memcpy(to, source, sizeof(to));
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}


void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "publish 10 touches with the mouse vs copy 10 records (aim <= 3)", "PublishTenTouches",
                       "CopyTenRecords");
  PrintRatioSpreadLine(reporter, "10 touches moved and published vs copy 10 records (no aim)", "MoveAndPublishTenTouches",
                       "CopyTenRecords");
  RecordAim(reporter, "touch publication, 10 touches with the mouse", "<= 3", "PublishTenTouches", "CopyTenRecords",
            "copying 10 records");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  HostConfig config;
  config.screenWidth = 640;
  config.screenHeight = 480;
  HeadlessHost host(config);
  SetScreenManager(new HeadlessScreenManager(host));
  gInput = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotInputManager, gInput);
  ResetTouchInput();
  for (int i = 0; i < kTouches; ++i) {
    gTouches[i] = std::make_shared<KitTouch>();
    gTouches[i]->viewSize = {640.0, 480.0};
    gTouches[i]->location = gTouches[i]->previousLocation = {10.0 + 20.0 * i, 100.0};
    UpdateTouchTable(&gTouches[i], 1, gTouches, static_cast<size_t>(i + 1));
  }
  for (int i = 0; i < 10; ++i) TouchFrame();
  const int64_t before = HeapHeld();
  for (int i = 0; i < 1000; ++i) TouchFrame();
  const int64_t kept = HeapHeld() - before;
  std::printf("heap bytes and blocks kept by 1,000 warm frames of %d moving touches: %lld\n", kTouches,
              static_cast<long long>(kept));
  int result = kept == 0 && GetTouchCount() == kTouches ? 0 : 1;
  for (auto* b : {benchmark::RegisterBenchmark("PublishTenTouches", PublishTenTouches),
                  benchmark::RegisterBenchmark("MoveAndPublishTenTouches", MoveAndPublishTenTouches),
                  benchmark::RegisterBenchmark("CopyTenRecords", CopyTenRecords)})
    b->Repetitions(20);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  ResetTouchInput();
  SetManagerInContext(kManagerSlotInputManager, nullptr);
  DestroySingleObject(gInput);
  SetScreenManager(nullptr);
  return result;
}
