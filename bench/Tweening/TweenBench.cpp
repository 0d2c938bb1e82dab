// A frame of 1,000 running move tweens (each its component's update, its eased three components and its
// position write) against a plain C++ loop of the same easing and the same writes to the same transforms,
// in an otherwise equal frame: pairs of medians, ours over the peer's (aim: at most 3.0).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "RatioReporter.h"
#include "TweenScene.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

using namespace tween_test;
constexpr int kTweens = 1000;
// An odd count gives the sorted times a true middle: 31 / 2 is index 15, with 15 frames on either
// side.
constexpr int kFramesPerMedian = 31;
constexpr int kPairs = 9;

// tweens, transforms, from and to run in parallel: index i is the same object in each, so they are
// filled together. elapsed is the peer loop's own clock and keeps growing from one PeerFrame call
// to the next.
struct Fixture {
  TweenScene* scene = nullptr;
  std::vector<Tweening_Tween_o*> tweens;
  std::vector<Transform*> transforms;
  std::vector<V3> from, to;
  float elapsed = 0;
};

Fixture& Get() {
  static Fixture fixture = [] {
    Fixture f;
    f.scene = new TweenScene;  // kept for the process: the runtime does not start twice
    for (int i = 0; i < kTweens; ++i) {
      const V3 start{static_cast<float>(i % 37), static_cast<float>(i % 11), static_cast<float>(i % 5)};
      const V3 end{start.x + 10, start.y - 4, start.z + 2};
      OrvexEngine_GameObject_o* o = f.scene->Object("Moving", start);
      // PeerFrame divides its clock by the same 1e6 and evaluates the same curve, so a change of
      // duration or easing here has to be made there too.
      Tweening_Tween_PositionTo(nullptr, o, Args({{"position", V(end.x, end.y, end.z)}, {"duration", F(1e6f)}, {"easing", T("QuadInOut")}}),
                                nullptr);
      f.tweens.push_back(reinterpret_cast<Tweening_Tween_o*>(
          OrvexEngine_GameObject_GetComponent(o, orvex_engine::TypeOf(TweenScene::TweenClass()), nullptr)));
      // The peer writes through native transform pointers fetched once here, so its loop pays for
      // no lookup from the managed object.
      auto* native = reinterpret_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(o)));
      f.transforms.push_back(native->GetTransform());
      f.from.push_back(start);
      f.to.push_back(end);
    }
    // Every tween has begun and stepped once.
    f.scene->Frame();
    f.scene->Frame();
    return f;
  }();
  return fixture;
}

void SetRunning(Fixture& f, bool running) {
  for (Tweening_Tween_o* tween : f.tweens)
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(tween), running, nullptr);
}

// From 0 to 10, t = 0.25 gives u = 0.5 and 5 * 0.5 * 0.5 = 1.25 in the first half; t = 0.75 gives
// u = 1.5, less 1 is 0.5, and -5 * (0.5 * -1.5 - 1) = 8.75 in the second.
float QuadInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  if (u < 1.0f) return c / 2.0f * u * u + s;
  u -= 1.0f;
  return s - c / 2.0f * (u * (u - 2.0f) - 1.0f);
}

// The same eased positions written to the same transforms, after a frame without the tweens.
void PeerFrame(Fixture& f) {
  // The engine's own frame cost lands in both measurements this way. Callers switch the tweens off
  // first, or they would move the same transforms as the loop below.
  f.scene->Frame();
  f.elapsed += static_cast<float>(kFrame);
  const float p = f.elapsed / 1e6f;
  for (size_t i = 0; i < f.transforms.size(); ++i) {
    const V3 a = f.from[i], b = f.to[i];
    f.transforms[i]->SetPosition(Vector3f(QuadInOut(a.x, b.x, p), QuadInOut(a.y, b.y, p), QuadInOut(a.z, b.z, p)));
  }
}

template <class Body>
double MedianSeconds(Body body) {
  std::vector<double> times;
  for (int i = 0; i < kFramesPerMedian; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void PrintPairedRatios(const RatioReporter&) {
  Fixture& f = Get();
  std::vector<double> ratios;
  double oursMedian = 0, peerMedian = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    // Switching happens outside the timed bodies. Ours and the peer's are measured back to back
    // within a pair, so a slow drift in machine speed touches both halves of a ratio.
    SetRunning(f, true);
    const double ours = MedianSeconds([&] { f.scene->Frame(); });
    SetRunning(f, false);
    const double peer = MedianSeconds([&] { PeerFrame(f); });
    ratios.push_back(ours / peer);
    oursMedian += ours / kPairs;
    peerMedian += peer / kPairs;
  }
  SetRunning(f, true);
  double median = 0, low = 0, high = 0;
  MedianAndRange(ratios, &median, &low, &high, nullptr);
  std::printf("\nA frame of %d running move tweens against a plain loop of the same easing and position writes in the same frame\n"
              "(time of ours over the peer's; aim at most 3.0; mean frame %.1f us against %.1f us)\n",
              kTweens, oursMedian * 1e6, peerMedian * 1e6);
  std::printf("  %-44s median %.2f (min %.2f, max %.2f, %zu pairs)\n", "1,000 move tweens against the plain loop", median, low, high,
              ratios.size());
}

void TweenFrames(benchmark::State& state) {
  Fixture& f = Get();
  SetRunning(f, true);
  for (auto _ : state) f.scene->Frame();
  state.SetItemsProcessed(int64_t(state.iterations()) * kTweens);
}

void PeerFrames(benchmark::State& state) {
  Fixture& f = Get();
  SetRunning(f, false);
  for (auto _ : state) PeerFrame(f);
  // The fixture is shared by the benchmarks and the ratio printout, so the tweens are switched
  // back on once the timed loop is over.
  SetRunning(f, true);
  state.SetItemsProcessed(int64_t(state.iterations()) * kTweens);
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  benchmark::RegisterBenchmark("ours/move_tweens_1000", TweenFrames)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark("peer/plain_loop_1000", PeerFrames)->Unit(benchmark::kMicrosecond)->UseRealTime();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintPairedRatios);
}
