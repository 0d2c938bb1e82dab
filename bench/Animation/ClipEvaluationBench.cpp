// Evaluating clips on a generic skeleton against a plain loop of the same curve and pose math, measured
// in the same run: per frame, each of 10 clips of a 60-node skeleton (dense curves: position, rotation
// and scale of every node, the root node's also bound as the clip's root curves) is sampled, moved
// into the graph's value array through its binding entry, and its root motion evaluated (ground-plane
// frames at the previous and current time, displacement, velocities). The plain loop interpolates the
// same frames into a flat array, copies each node's values out by index with their mask flags, and
// computes the same root motion inline: the ground-plane start, stop, previous and current frames (the
// first two from the stored start and stop values), their displacement within the cycle, and the
// velocities. Aim: at most 1.3.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Animation/Kinemo/ClipValues.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace {

constexpr uint32_t kNodes = 60;
constexpr uint32_t kClips = 10;
constexpr uint32_t kCurvesPerNode = 10;  // t x y z, q x y z w, s x y z
constexpr uint32_t kCurves = kNodes * kCurvesPerNode;
// 61 frames at 30 per second span 60 intervals, or exactly the 2 seconds of kLength; these three
// constants must change together.
constexpr int32_t kFrameCount = 61;
constexpr float kRate = 30.0f;
constexpr float kLength = 2.0f;
// The last step ends at 100/60, about 1.67 s, inside the 2 s clip, so no evaluation crosses the
// loop point. The plain loop relies on this, as it computes displacement within one cycle only.
constexpr uint32_t kSteps = 100;  // evaluations per iteration, 1/60 s apart

using kinemo::float4;
using kinemo::xform;

// The clip and muscle data live in the Setup's allocator. The samples vector is a second copy of
// the same frames, which the plain loop reads.
struct EvaluatedClip {
  kinemo::Clip* clip;
  kinemo::ClipMuscleConstant* muscle;
  std::vector<float> samples;
};

struct Setup {
  kinemo::memory::ChainedAllocator allocator;
  kinemo::ValueArrayConstant* constant = nullptr;
  kinemo::ValueArray* defaults = nullptr;
  std::vector<EvaluatedClip> clips;
  std::vector<int16_t> positions, rotations, eulers, orders, scales;
  kinemo::ClipBindingEntry entry;

  Setup() {
    std::vector<kinemo::ValueConstant> entries;
    for (uint32_t type : {kinemo::kPositionType, kinemo::kQuaternionType, kinemo::kScaleType})
      for (uint32_t i = 0; i < kNodes; ++i) entries.push_back({uint32_t(entries.size() + 1), 0, type, i});
    constant = kinemo::NewDefault<kinemo::ValueArrayConstant>(allocator);
    constant->m_Count = uint32_t(entries.size());
    auto* placed = static_cast<kinemo::ValueConstant*>(allocator.Allocate(sizeof(kinemo::ValueConstant) * entries.size(), 4));
    std::memcpy(placed, entries.data(), sizeof(kinemo::ValueConstant) * entries.size());
    constant->m_ValueArray.Set(placed);
    defaults = kinemo::CreateValueArray(constant, allocator);
    for (uint32_t i = 0; i < kNodes; ++i) {
      // First curve of each node's position, rotation and scale in the row layout of MakeClip:
      // node 2 gets 20, 23 and 27. No Euler curves exist, so those indices are -1.
      positions.push_back(int16_t(kCurvesPerNode * i));
      rotations.push_back(int16_t(kCurvesPerNode * i + 3));
      scales.push_back(int16_t(kCurvesPerNode * i + 7));
      eulers.push_back(-1);
      orders.push_back(0);
    }
    // The entry keeps pointers into these vectors, so they must not grow afterwards and a Setup
    // must not be copied.
    entry.m_PositionIndex = positions.data();
    entry.m_QuaternionIndex = rotations.data();
    entry.m_EulerIndex = eulers.data();
    entry.m_EulerOrder = orders.data();
    entry.m_ScaleIndex = scales.data();
    for (uint32_t c = 0; c < kClips; ++c) clips.push_back(MakeClip(c));
  }

  EvaluatedClip MakeClip(uint32_t seed) {
    EvaluatedClip e;
    e.clip = kinemo::NewDefault<kinemo::Clip>(allocator);
    e.muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(allocator);
    for (int32_t f = 0; f < kFrameCount; ++f) {
      const float t = float(f) / kRate;
      for (uint32_t n = 0; n < kNodes; ++n) {
        // The turn speed depends on node and seed, from 0.3 to 1.5 radians per second, so
        // neighbouring nodes and clips differ. The row stores half the angle as (0, sin h, 0, cos
        // h), a unit quaternion turning about y.
        const float a = 0.3f * t * float(1 + (n + seed) % 5) + 0.1f * float(n);
        const float h = 0.5f * a;
        const float row[kCurvesPerNode] = {0.1f * float(n) + t,   std::sin(a),  0.5f * t * float(seed + 1),
                                           0.0f,                   std::sin(h), 0.0f,
                                           std::cos(h),            1.0f,        1.0f + 0.01f * t,
                                           1.0f};
        // Samples are stored frame by frame: curve k of frame f is at f * kCurves + k, which
        // PlainLerp and the plain loop also assume.
        e.samples.insert(e.samples.end(), row, row + kCurvesPerNode);
      }
    }
    kinemo::DenseClip& dense = e.clip->m_DenseClip;
    dense.m_FrameCount = kFrameCount;
    dense.m_CurveCount = kCurves;
    dense.m_SampleRate = kRate;
    auto* placed = static_cast<float*>(allocator.Allocate(sizeof(float) * e.samples.size(), 16));
    std::memcpy(placed, e.samples.data(), sizeof(float) * e.samples.size());
    dense.m_SampleArray.Set(placed);
    dense.m_SampleCount = uint32_t(e.samples.size());
    std::vector<kinemo::ValueDelta> deltas(kCurves);
    for (uint32_t k = 0; k < kCurves; ++k)
      deltas[k] = {e.samples[k], e.samples[uint64_t(kFrameCount - 1) * kCurves + k]};
    auto* placedDeltas = static_cast<kinemo::ValueDelta*>(allocator.Allocate(sizeof(kinemo::ValueDelta) * kCurves, 4));
    std::memcpy(placedDeltas, deltas.data(), sizeof(kinemo::ValueDelta) * kCurves);
    e.muscle->m_ValueArrayDelta.Set(placedDeltas);
    e.muscle->m_ValueArrayDeltaCount = kCurves;
    e.muscle->m_Clip.Set(e.clip);
    e.muscle->m_StopTime = kLength;
    e.muscle->m_LoopTime = true;
    // Binds the seven root curves to curves 0 to 6, the first node's position and rotation, so the
    // same samples drive both the pose and the root motion.
    for (int k = 0; k < 7; ++k) e.muscle->m_IndexArray[kinemo::kRootTX + k] = k;
    return e;
  }
};

Setup* gSetup;

void BM_EvaluateClips(benchmark::State& state) {
  kinemo::memory::KinemoAllocator scratch(kMemAnimation);
  std::vector<kinemo::ClipMemory*> memories;
  // One memory per clip, kept over all steps, because the ten clips are sampled in turn and each
  // needs its own cached state. The output, values and mask are shared, as each clip's results are
  // used before the next clip runs.
  for (const EvaluatedClip& e : gSetup->clips) memories.push_back(kinemo::CreateClipMemory(*e.clip, kCurves, scratch));
  kinemo::ClipOutput* output = kinemo::CreateClipOutputSized(kCurves, scratch);
  kinemo::ValueArray* values = kinemo::CreateValueArray(gSetup->constant, scratch);
  kinemo::ValueArrayMask* mask = kinemo::CreateValueArrayMask(gSetup->constant, scratch);
  kinemo::RootMotionOutput motion;
  for (auto _ : state) {
    for (uint32_t step = 0; step < kSteps; ++step) {
      kinemo::ClipEvalInput input;
      // Times are fractions of the clip's length: step 29 goes from 29/120 to 30/120, which is 0.5
      // s at its end. The plain loop uses the same formula.
      input.m_PreviousTime = float(step) / (60.0f * kLength);
      input.m_Time = float(step + 1) / (60.0f * kLength);
      for (uint32_t c = 0; c < kClips; ++c) {
        const EvaluatedClip& e = gSetup->clips[c];
        float position, whole;
        const float time = kinemo::ComputeClipTime(true, position, whole, false, input.m_Time, 0, kLength, 0, 1);
        kinemo::SampleClip(*e.clip, time, *memories[c], *output);
        kinemo::ClipValuesToValueArray(*gSetup->defaults, *output, gSetup->entry, 4, *values, *mask, 0);
        kinemo::EvaluateGenericRootMotion(*e.muscle, input, motion, *memories[c]);
        benchmark::DoNotOptimize(values->m_QuaternionValues.Get());
        benchmark::DoNotOptimize(motion);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSteps * kClips);
  for (kinemo::ClipMemory* m : memories) kinemo::DestroyClipMemory(m, scratch);
  kinemo::DestroyClipOutput(output, scratch);
  kinemo::DestroyValueArray(values, scratch);
  kinemo::DestroyValueArrayMask(mask, scratch);
}

// The same math written out with nothing shared but the value types.
struct PlainFrame {
  float t[3];
  float q[4];
};

// Interpolates one curve between the two frames around a time in seconds: 0.05 s is frame 1.5,
// halfway between frames 1 and 2. At the end both frames clamp to 60 and the last value is
// returned. The time must not be negative, as only the upper end is clamped.
float PlainLerp(const float* samples, float time, uint32_t curve) {
  const float u = time * kRate;
  const float whole = std::trunc(u);
  const int32_t f = std::min(int32_t(whole), kFrameCount - 1);
  const int32_t g = std::min(f + 1, kFrameCount - 1);
  const float a = samples[uint64_t(f) * kCurves + curve], b = samples[uint64_t(g) * kCurves + curve];
  return a + (u - whole) * (b - a);
}

// The length must not be zero, or the result is not a number.
void PlainNormalize(float* q) {
  const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  const float r = 1.0f / std::sqrt(n);
  for (int i = 0; i < 4; ++i) q[i] *= r;
}

// Ground-plane frame of the root from its seven values: position and the turn about y.
PlainFrame PlainGroundFrameOf(const float* v) {
  PlainFrame x;
  for (int k = 0; k < 3; ++k) x.t[k] = v[k];
  float q[4] = {v[3], v[4], v[5], v[6]};
  PlainNormalize(q);
  // Dropping x and z leaves the part of the rotation that turns about y, and normalizing again
  // makes it a unit quaternion: (0.5, 0.5, 0.5, 0.5) becomes (0, 0.707, 0, 0.707), a quarter turn.
  // Position keeps all three components, height included.
  x.q[0] = 0, x.q[1] = q[1], x.q[2] = 0, x.q[3] = q[3];
  PlainNormalize(x.q);
  return x;
}

// The same at a time of the clip.
PlainFrame PlainGroundFrame(const float* samples, float time) {
  PlainFrame x;
  for (int k = 0; k < 3; ++k) x.t[k] = PlainLerp(samples, time, k);
  float q[4];
  for (int k = 0; k < 4; ++k) q[k] = PlainLerp(samples, time, 3 + k);
  // Interpolating the four components separately shortens the quaternion, so it is normalized
  // before the turn is taken.
  PlainNormalize(q);
  x.q[0] = 0, x.q[1] = q[1], x.q[2] = 0, x.q[3] = q[3];
  PlainNormalize(x.q);
  return x;
}

// Rotates v by a unit quaternion using two cross products instead of a matrix. A quarter turn
// about y takes (1, 0, 0) to (0, 0, -1).
void PlainRotate(const float* q, const float* v, float* out) {
  const float uv[3] = {q[1] * v[2] - q[2] * v[1], q[2] * v[0] - q[0] * v[2], q[0] * v[1] - q[1] * v[0]};
  const float uuv[3] = {q[1] * uv[2] - q[2] * uv[1], q[2] * uv[0] - q[0] * uv[2], q[0] * uv[1] - q[1] * uv[0]};
  for (int i = 0; i < 3; ++i) out[i] = v[i] + 2.0f * (q[3] * uv[i] + uuv[i]);
}

void BM_PlainClipLoop(benchmark::State& state) {
  std::vector<float> flat(kCurves);
  std::vector<float4> positions(kNodes), rotations(kNodes), scales(kNodes);
  std::vector<uint8_t> flags(3 * kNodes);
  float velocity[3], angular[3];
  PlainFrame ends[2];
  for (auto _ : state) {
    for (uint32_t step = 0; step < kSteps; ++step) {
      const float previous = float(step) / (60.0f * kLength), current = float(step + 1) / (60.0f * kLength);
      for (uint32_t c = 0; c < kClips; ++c) {
        const float* samples = gSetup->clips[c].samples.data();
        float whole;
        const float time = kLength * std::modf(current, &whole);
        const float u = time * kRate;
        const float wholeFrame = std::trunc(u);
        // Frame pair and fraction are worked out once and shared by all 600 curves, so the loop
        // below is a single pass over two adjacent rows.
        const float fraction = u - wholeFrame;
        const int32_t f = std::min(int32_t(wholeFrame), kFrameCount - 1);
        const int32_t g = std::min(f + 1, kFrameCount - 1);
        const float* a = samples + uint64_t(f) * kCurves;
        const float* b = samples + uint64_t(g) * kCurves;
        for (uint32_t k = 0; k < kCurves; ++k) flat[k] = a[k] + fraction * (b[k] - a[k]);
        // Raw pointers, so that the byte flag stores do not make the compiler reload the vectors' data.
        const float* const values = flat.data();
        float4* const p0 = positions.data();
        float4* const r0 = rotations.data();
        float4* const s0 = scales.data();
        uint8_t* const f0 = flags.data();
        for (uint32_t n = 0; n < kNodes; ++n) {
          const float* v = values + kCurvesPerNode * n;
          p0[n] = {v[0], v[1], v[2], 0};
          r0[n] = {v[3], v[4], v[5], v[6]};
          s0[n] = {v[7], v[8], v[9], 1};
          // The flags are three blocks of 60, for positions, rotations and scales.
          f0[n] = f0[kNodes + n] = f0[2 * kNodes + n] = 1;
        }
        // The cycle's ends, from the values stored for its start and stop.
        const kinemo::ValueDelta* deltas = gSetup->clips[c].muscle->m_ValueArrayDelta.Get();
        // The ends don't enter the displacement below; they are computed and kept alive so that
        // this loop carries their cost too.
        for (int end = 0; end < 2; ++end) {
          float v[7];
          for (int k = 0; k < 7; ++k) v[k] = end == 0 ? deltas[k].m_Start : deltas[k].m_Stop;
          ends[end] = PlainGroundFrameOf(v);
        }
        // Root motion inside one cycle: inverse(previous) times current on the ground plane.
        const PlainFrame p = PlainGroundFrame(samples, kLength * std::modf(previous, &whole));
        const PlainFrame q = PlainGroundFrame(samples, time);
        // For a unit quaternion the inverse only flips the sign of x, y and z, and
        // PlainGroundFrame returns unit ones. Rotating the position difference by it expresses the
        // step in the root's previous frame.
        const float inverse[4] = {-p.q[0], -p.q[1], -p.q[2], p.q[3]};
        const float delta[3] = {q.t[0] - p.t[0], q.t[1] - p.t[1], q.t[2] - p.t[2]};
        float t[3];
        PlainRotate(inverse, delta, t);
        const float dq[4] = {inverse[3] * q.q[0] + inverse[0] * q.q[3] + inverse[1] * q.q[2] - inverse[2] * q.q[1],
                             inverse[3] * q.q[1] + inverse[1] * q.q[3] + inverse[2] * q.q[0] - inverse[0] * q.q[2],
                             inverse[3] * q.q[2] + inverse[2] * q.q[3] + inverse[0] * q.q[1] - inverse[1] * q.q[0],
                             inverse[3] * q.q[3] - inverse[0] * q.q[0] - inverse[1] * q.q[1] - inverse[2] * q.q[2]};
        // Dividing by w makes the scalar part positive, which picks the shorter way round. It
        // needs a nonzero w, and that holds here: the root turns at most 0.025 radians in a step.
        float r[4] = {0, dq[1] / dq[3], 0, 1};
        PlainNormalize(r);
        const float dt = (current - previous) * kLength;
        const float s = std::fabs(r[1]);
        const float half = (s * s * -0.047259599f + (0.20275500f * s - 1.5704600f)) * std::sqrt(1 - s) + 1.5704600f;
        for (int i = 0; i < 3; ++i) velocity[i] = t[i] / dt;
        angular[0] = angular[2] = 0;
        // Dividing r[1] by s leaves only the sign of the turn; without the test, no turn at all
        // would divide zero by zero. The first clip's root comes out near 0.3 radians per second.
        angular[1] = s == 0 ? 0 : r[1] * 2 * half / s / dt;
        benchmark::DoNotOptimize(rotations.data());
        benchmark::DoNotOptimize(flags.data());
        benchmark::DoNotOptimize(ends);
        benchmark::DoNotOptimize(velocity);
        benchmark::DoNotOptimize(angular);
      }
    }
    benchmark::ClobberMemory();
  }
  // Counts clip evaluations, 1,000 per iteration, as BM_EvaluateClips does.
  state.SetItemsProcessed(state.iterations() * kSteps * kClips);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per clip evaluation on a %u-node skeleton, ours as a ratio of the plain loop's (aim: at most 1.3)\n",
              kNodes);
  // These names must equal the ones registered in main.
  PrintRatioSpreadLine(reporter, "clip evaluation vs plain curve and pose loop", "clip_eval/kinemo",
                       "clip_eval/plain_loop");
  RecordAim(reporter, "generic clip evaluation, 60 nodes, 10 clips", "<= 1.3", "clip_eval/kinemo",
            "clip_eval/plain_loop", "a plain loop of the same curve and pose math");
}

}  // namespace

int main(int argc, char** argv) {
  // Both benchmarks read gSetup, so it is built before they run and kept until the process ends.
  gSetup = new Setup();
  // A repetition count given on the command line wins; otherwise each benchmark is repeated five
  // times, so that the spread can be printed.
  const int repetitions = BenchRepetitionsGiven(argc, argv) ? 0 : 5;
  for (auto* b : {benchmark::RegisterBenchmark("clip_eval/kinemo", BM_EvaluateClips),
                  benchmark::RegisterBenchmark("clip_eval/plain_loop", BM_PlainClipLoop)}) {
    b->Unit(benchmark::kMicrosecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
