// The animation runtime's two hot paths against peers measured in the same run:
// - ChainedAllocator::Allocate of a run of record-sized requests (and the allocator's release, one free
//   per block) against malloc and free of the same sizes; aim at most 0.3.
// - Blending 1,000 values of each class (two weighted inputs, then the finish with defaults) against a
//   plain loop doing the same arithmetic on plain arrays; aim at most 1.2.
// - The local to global conversion of a 100-node pose against a plain loop of 4 x 4 matrix products
//   over the same hierarchy; aim at most 1.
// - Evaluating a blend tree whose freeform directional root weighs 16 leaves against a plain loop of the
//   same formulas over plain arrays, writing the same leaf list and duration; aim at most 1.2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Common/RatioReporter.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "tests/Animation/BlendTreeSupport.h"

namespace {

using kinemo::float4;

// Both allocation benchmarks use this as the length of the run and as the items counted per pass,
// so changing it keeps their per-item rates comparable.
constexpr int kRequests = 1000;
constexpr int kValues = 1000;

struct Request {
  size_t size;
  size_t alignment;
};

// The sizes a constant's records and arrays ask for: small records, counted arrays of a few elements.
std::vector<Request> Requests() {
  const Request shapes[] = {{16, 8}, {64, 8}, {4, 4}, {48, 16}, {24, 4}, {80, 8}, {128, 16}, {12, 4}};
  std::vector<Request> requests;
  // Because 5 and 8 share no factor, each group of eight requests visits all eight shapes once,
  // and i / 8 moves the starting shape on by one per group. The first group goes 0, 5, 2, 7, 4, 1,
  // 6, 3 and the second starts at 1. Over 1,000 requests each shape comes up 125 times, 47,000
  // bytes in total, in a mixed but repeatable order.
  for (int i = 0; i < kRequests; ++i) requests.push_back(shapes[(i * 5 + i / 8) % 8]);
  return requests;
}

void BM_ChainedAllocate(benchmark::State& state) {
  const std::vector<Request> requests = Requests();
  for (auto _ : state) {
    // Declared inside the timed loop so that construction and destruction are measured on each
    // pass, as the peer's frees are. Moving it out would drop the release from the timing and let
    // the allocator grow from pass to pass.
    kinemo::memory::ChainedAllocator allocator;
    for (const Request& r : requests) benchmark::DoNotOptimize(allocator.Allocate(r.size, r.alignment));
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_ChainedAllocate);

void BM_MallocSameSizes(benchmark::State& state) {
  const std::vector<Request> requests = Requests();
  // Sized before timing starts and overwritten on each pass, so the vector's own allocation stays
  // out of the result.
  std::vector<void*> blocks(requests.size());
  for (auto _ : state) {
    for (size_t i = 0; i < requests.size(); ++i) {
      // Only the size is passed on; the alignments asked for go no higher than 16.
      blocks[i] = std::malloc(requests[i].size);
      benchmark::DoNotOptimize(blocks[i]);
    }
    // Each pass frees its blocks in the order they were allocated, so the next one starts with
    // none of them outstanding.
    for (void* block : blocks) std::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_MallocSameSizes);

// Two inputs and the defaults of kValues values per class, and the output with its mask and weights.
struct BlendSet {
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
  kinemo::ValueArrayConstant* constant = nullptr;
  kinemo::ValueArray *a, *b, *defaults, *output;
  kinemo::ValueArrayMask *mask, *outputMask;
  kinemo::ValueArrayWeight* weights;

  BlendSet() {
    // All entries are created as floats, then the loop below gives each its real type and index.
    // That has to be finished before the arrays, masks and weights are created, since they are all
    // built from this constant.
    constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 5 * kValues, allocator);
    const uint32_t types[] = {kinemo::kPositionType, kinemo::kQuaternionType, kinemo::kScaleType, kinemo::kFloatType,
                              kinemo::kIntType};
    for (uint32_t k = 0; k < 5 * kValues; ++k) {
      // Entries lie in five runs of kValues, one run per class, and the index restarts at 0 in
      // each run. Entry 2,500 has type 2500 / 1000 = 2, the scale type, and index 500.
      constant->m_ValueArray[k].m_Type = types[k / kValues];
      constant->m_ValueArray[k].m_Index = k % kValues;
    }
    // The seeds make x run from 0.3 to about 1.3 in a and from -0.6 to about 0.4 in b, so the two
    // inputs differ in every position, rotation, scale and float. The integers are the same in
    // both.
    a = Make(0.3f);
    b = Make(-0.6f);
    defaults = kinemo::CreateValueArray(constant, allocator);
    output = kinemo::CreateValueArray(constant, allocator);
    mask = kinemo::CreateValueArrayMask(constant, allocator);
    // Both inputs are blended through this one mask, set to 1 for the whole array.
    kinemo::SetValueArrayMask(mask, 1);
    outputMask = kinemo::CreateValueArrayMask(constant, allocator);
    weights = kinemo::CreateValueArrayWeight(constant, allocator);
  }
  kinemo::ValueArray* Make(float seed) {
    auto* v = kinemo::CreateValueArray(constant, allocator);
    for (uint32_t i = 0; i < kValues; ++i) {
      const float x = seed + 0.001f * i;
      v->m_PositionValues[i] = float4(x, 2 * x, 3 * x, 0);
      // The last component is 1 before normalising, so the length cannot be zero whatever the
      // seed.
      v->m_QuaternionValues[i] = kinemo::Normalize(float4(x, 0.5f, -x, 1));
      v->m_ScaleValues[i] = float4(1 + x, 1, 1 - x, 1);
      v->m_FloatValues[i] = x;
      v->m_IntValues[i] = static_cast<int32_t>(i);
    }
    return v;
  }
};

void BM_ValueArrayBlend(benchmark::State& state) {
  BlendSet set;
  for (auto _ : state) {
    // The output mask is the only thing this loop resets between passes; the output and weight
    // arrays go into the first accumulate as the previous pass left them.
    kinemo::ClearValueArrayMask(set.outputMask);
    kinemo::ValueArrayBlendAccumulate(set.output, set.weights, set.outputMask, set.a, set.mask, 0.3f);
    kinemo::ValueArrayBlendAccumulate(set.output, set.weights, set.outputMask, set.b, set.mask, 0.4f);
    // The inputs weigh 0.3 + 0.4 = 0.7, short of 1, so the defaults have a share of 0.3 to fill.
    // Weights adding up to 1 would leave the defaults no part in the measured work.
    kinemo::ValueArrayBlendFinish(set.output, set.outputMask, set.weights, set.defaults);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 5 * kValues);
}
BENCHMARK(BM_ValueArrayBlend);

// The same arithmetic on plain arrays of the same values, with nothing of the records around it.
struct PlainArrays {
  std::vector<float4> p, q, s;
  std::vector<float> f;
  std::vector<int32_t> i;
};

// Copies the first kValues elements of each class, so v must hold at least that many. The plain
// loop then works on its own vectors and leaves the BlendSet untouched.
PlainArrays Plain(const kinemo::ValueArray* v) {
  PlainArrays out;
  out.p.assign(v->m_PositionValues.Get(), v->m_PositionValues.Get() + kValues);
  out.q.assign(v->m_QuaternionValues.Get(), v->m_QuaternionValues.Get() + kValues);
  out.s.assign(v->m_ScaleValues.Get(), v->m_ScaleValues.Get() + kValues);
  out.f.assign(v->m_FloatValues.Get(), v->m_FloatValues.Get() + kValues);
  out.i.assign(v->m_IntValues.Get(), v->m_IntValues.Get() + kValues);
  return out;
}

void BM_PlainBlendLoop(benchmark::State& state) {
  BlendSet set;
  const PlainArrays inputs[2] = {Plain(set.a), Plain(set.b)};
  const float w[2] = {0.3f, 0.4f};
  const PlainArrays defaults = Plain(set.defaults);
  // Copied only to get vectors of the right size; the contents are overwritten at the start of
  // each pass.
  PlainArrays out = Plain(set.output);
  std::vector<float> wp(kValues), wq(kValues), ws(kValues), wf(kValues), wi(kValues);
  for (auto _ : state) {
    // The integer weights start at -1, not 0, so that even an input of weight 0 would beat the
    // starting value and be taken.
    for (int k = 0; k < kValues; ++k) {
      out.p[k] = float4(0, 0, 0, 0), out.q[k] = float4(0, 0, 0, 0), out.s[k] = float4(0, 0, 0, 0);
      out.f[k] = 0, out.i[k] = 0;
      wp[k] = wq[k] = ws[k] = wf[k] = 0, wi[k] = -1;
    }
    for (int n = 0; n < 2; ++n) {
      const PlainArrays& in = inputs[n];
      for (int k = 0; k < kValues; ++k) wp[k] += w[n], out.p[k] = out.p[k] + w[n] * in.p[k];
      // The sign correction is made against the sum so far, so the inputs have to be added in
      // order. A quaternion and its negation are the same rotation, and adding them with opposite
      // signs would cancel them out.
      for (int k = 0; k < kValues; ++k) wq[k] += w[n], out.q[k] = out.q[k] + kinemo::SignCorrected(out.q[k], w[n] * in.q[k]);
      for (int k = 0; k < kValues; ++k) ws[k] += w[n], out.s[k] = out.s[k] + w[n] * in.s[k];
      for (int k = 0; k < kValues; ++k) wf[k] += w[n], out.f[k] = out.f[k] + w[n] * in.f[k];
      // Integers are picked, not mixed: the heaviest input wins and a tie keeps the earlier one.
      // Here -1 < 0.3 takes the first input, then 0.3 < 0.4 replaces it with the second.
      for (int k = 0; k < kValues; ++k)
        if (wi[k] < w[n]) wi[k] = w[n], out.i[k] = in.i[k];
    }
    // The defaults fill whatever weight is missing from 1, here 1 - 0.7 = 0.3. A total of 1 or
    // more leaves the sum as it is. Integers have no such step, as the picked value stands whole.
    for (int k = 0; k < kValues; ++k)
      if (wp[k] < 1) out.p[k] = out.p[k] + (1 - wp[k]) * defaults.p[k];
    for (int k = 0; k < kValues; ++k)
      if (wq[k] < 1) out.q[k] = out.q[k] + kinemo::SignCorrected(out.q[k], (1 - wq[k]) * defaults.q[k]);
    for (int k = 0; k < kValues; ++k)
      if (ws[k] < 1) out.s[k] = out.s[k] + (1 - ws[k]) * defaults.s[k];
    for (int k = 0; k < kValues; ++k)
      if (wf[k] < 1) out.f[k] = out.f[k] + (1 - wf[k]) * defaults.f[k];
    // Done last, because a weighted sum of unit quaternions, defaults included, is in general not
    // of unit length.
    for (int k = 0; k < kValues; ++k) out.q[k] = kinemo::Normalize(out.q[k]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 5 * kValues);
}
BENCHMARK(BM_PlainBlendLoop);


constexpr uint32_t kFreeformChildren = 16;
// The ids tie three places together: the root's x and y, the parameter list built for the tree,
// and the Set calls in the timed loop.
constexpr uint32_t kParameterX = 1, kParameterY = 2;

// Children on two rings (radii 1 and 2) at 8 directions each, every other child a neighbour; the inputs
// walk around and across the rings.
kinemo_test::NodeSpec FreeformRoot() {
  kinemo_test::NodeSpec root;
  root.kind = kinemo::kBlendFreeformDirectional2d;
  root.x = kParameterX;
  root.y = kParameterY;
  for (uint32_t k = 0; k < kFreeformChildren; ++k) {
    // Children sit 45 degrees apart, and the outer ring is turned by 0.3 radians so that no outer
    // child shares a direction with an inner one. Child 9 lies at 0.785 + 0.3 = 1.085 radians and
    // radius 2, about (0.93, 1.77).
    const float angle = 0.7853982f * static_cast<float>(k % 8) + (k >= 8 ? 0.3f : 0.f);
    const float radius = k >= 8 ? 2.f : 1.f;
    root.positions.push_back(Vector2f{radius * std::cos(angle), radius * std::sin(angle)});
    // The root is node 0 and the leaves follow it, so child k is node k + 1.
    root.children.push_back(k + 1);
  }
  // Has to come after all positions are in. The plain loop reads the root's magnitudes,
  // neighbours, pairs and pairInv, which are not filled in by hand here.
  kinemo_test::DerivePairs(root);
  return root;
}

std::vector<Vector2f> FreeformInputs() {
  std::vector<Vector2f> inputs;
  // The angle goes from 0 to 6.3 radians, about one turn, while the x factor grows from 0.5 to
  // 1.76. The path starts at (0.8, 0), inside the inner ring, and ends near x = 2.8, outside the
  // outer one. It never touches the origin, which matters because the plain loop divides by the
  // input's length.
  for (int k = 0; k < 64; ++k)
    inputs.push_back(Vector2f{1.6f * std::cos(0.1f * k) * (0.5f + 0.02f * k), 1.6f * std::sin(0.1f * k)});
  return inputs;
}

void BM_FreeformTree16(benchmark::State& state) {
  kinemo::memory::ChainedAllocator allocator;
  std::vector<kinemo_test::NodeSpec> nodes = {FreeformRoot()};
  // Leaf k is given 1 + 0.1k, the same value the plain loop keeps in durations[k]; the two must
  // change together.
  for (uint32_t k = 0; k < kFreeformChildren; ++k) nodes.push_back(kinemo_test::Leaf(k, 1.f + 0.1f * k));
  kinemo::BlendTreeConstant* tree = kinemo_test::BuildTree(allocator, nodes);
  kinemo_test::Parameters parameters(allocator, {kParameterX, kParameterY});
  kinemo::BlendTreeOutput* output = kinemo::CreateBlendTreeOutput(tree->m_NodeCount, allocator);
  kinemo::BlendTreeWorkspace* workspace = kinemo::CreateBlendTreeWorkspace(tree->m_NodeCount, allocator);
  const std::vector<float> lengths(kFreeformChildren, 2.f);
  // Holds a bare pointer into lengths, so that vector must stay alive and unresized while the
  // table is in use.
  const kinemo::BlendTreeClipTable clips{lengths.data(), kFreeformChildren};
  const std::vector<Vector2f> inputs = FreeformInputs();
  size_t next = 0;
  for (auto _ : state) {
    // Both freeform benchmarks step through the same inputs from the first and wrap after 64. The
    // work depends on the input, so the time is an average over the path.
    const Vector2f p = inputs[next++ % inputs.size()];
    parameters.Set(kParameterX, p.x);
    parameters.Set(kParameterY, p.y);
    kinemo::EvaluateBlendTree(*tree, parameters.Input(), *output, *workspace, clips);
    benchmark::DoNotOptimize(output->m_Duration);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeformTree16);

// The same formulas on plain arrays: angles and magnitude differences, the pair values over every
// neighbour, the normalisation, then the leaf list and the duration.
void BM_PlainFreeformLoop(benchmark::State& state) {
  kinemo_test::NodeSpec root = FreeformRoot();
  const uint32_t n = kFreeformChildren;
  std::vector<float> durations(n), lengths(n, 2.f), weights(n), angles(n), magnitudeOffsets(n);
  for (uint32_t k = 0; k < n; ++k) durations[k] = 1.f + 0.1f * k;
  struct LeafEntry {
    float weight;
    uint32_t clip;
    float timeScale;
    bool mirror;
    float cycleOffset;
    uint32_t ordinal;
  };
  // One more than the number of children, to leave room for the end marker when all 16 have
  // weight.
  std::vector<LeafEntry> leaves(n + 1);
  const std::vector<Vector2f> inputs = FreeformInputs();
  size_t next = 0;
  float parameters[2];
  for (auto _ : state) {
    const Vector2f input = inputs[next++ % inputs.size()];
    parameters[0] = input.x;
    parameters[1] = input.y;
    // Makes the compiler treat the two values as unknown and reload them, so it cannot work ahead
    // from the input table.
    benchmark::DoNotOptimize(parameters);
    const float x = parameters[0], y = parameters[1];
    const float length = std::sqrt(x * x + y * y);
    for (uint32_t i = 0; i < n; ++i) {
      const Vector2f q = root.positions[i];
      const float cosine = (q.x * x + q.y * y) / (length * std::sqrt(q.x * q.x + q.y * q.y));
      // Rounding can push the cosine just past 1 or -1, where acos returns NaN; the clamp prevents
      // that.
      float angle = std::acos(std::min(std::max(cosine, -1.f), 1.f));
      // acos gives only the size of the angle, and the cross product supplies its side. For a
      // child at (1, 0) and input (0, -1) it is -1, so the angle becomes minus a quarter turn.
      if (q.x * y - q.y * x < 0) angle = -angle;
      angles[i] = angle;
      magnitudeOffsets[i] = length - root.magnitudes[i];
    }
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // The starting value falls with the angle alone: 1 when the input points at the child, 0.5
      // at a right angle, 0 when opposite. The neighbours can only lower it.
      float h = 1 - 0.31830987f * std::fabs(angles[i]);
      for (uint32_t j : root.neighbours[i]) {
        // The pair tables are flat n by n arrays with the neighbour as the row and the child being
        // weighed as the column: j = 2 and i = 5 give 2 * 16 + 5 = 37. Swapping the two would read
        // the pair for the opposite direction.
        const uint32_t k = j * n + i;
        const Vector2f v = root.pairs[k];
        const float e = magnitudeOffsets[i] * root.pairInv[k];
        const float a = v.x, b = v.x == 0 ? v.x : angles[i];
        // The value is 1 when both e and b are 0, and falls to 0 when they equal v.y and v.x. With
        // v = (0.5, 0) and b = 0.25 it is 1 - 0.125 / 0.25 = 0.5.
        const float g = 1 - (v.y * e + a * b) / (v.y * v.y + a * a);
        // The smallest value wins, so once one neighbour brings it to 0 or below the rest cannot
        // raise it and are skipped.
        if (g <= 0) {
          h = 0;
          break;
        }
        h = std::min(h, g);
      }
      weights[i] = h;
      sum += h;
    }
    // With a positive sum, the scaled weights add up to 1 within rounding.
    const float inverse = 1 / sum;
    for (uint32_t i = 0; i < n; ++i) weights[i] *= inverse;
    uint32_t written = 0;
    float duration = 0, weightSum = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Children without weight are left out, so the list is packed and written can be smaller
      // than n. The clip and ordinal fields still hold the child's own number.
      if (weights[i] > 0) {
        leaves[written++] = {weights[i], i, 1 / durations[i], false, 0, i};
        // Leaves 0 and 5 at weight 0.5 each would give 2 * 1.0 * 0.5 + 2 * 1.5 * 0.5 = 2.5.
        duration += std::fabs(lengths[i] * durations[i]) * weights[i];
        weightSum += weights[i];
      }
    }
    // Marks the end of the list; entries after it may still hold leaves from an earlier pass.
    leaves[written].clip = 0xFFFFFFFFu;
    if (weightSum > 0 && weightSum < 1) duration /= weightSum;
    benchmark::DoNotOptimize(duration);
    benchmark::DoNotOptimize(leaves.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFreeformLoop);
constexpr uint32_t kPoseNodes = 100;

// A bushy 100-node hierarchy: each node under one of the few before it.
std::vector<int32_t> PoseParents() {
  std::vector<int32_t> parents{-1};
  // A node hangs under the one before it, except that every fourth goes back three: 1, 2 and 3 get
  // parents 0, 1 and 0, then 4 gets 3 and 7 gets 4. A parent's index is always lower than its
  // child's, which the matrix loop needs.
  for (uint32_t i = 1; i < kPoseNodes; ++i) parents.push_back(static_cast<int32_t>(i) - 1 - static_cast<int32_t>(i % 4 == 3) * 2);
  return parents;
}

void BM_PoseLocalToGlobal(benchmark::State& state) {
  kinemo::memory::ChainedAllocator allocator;
  const std::vector<int32_t> parents = PoseParents();
  kinemo::Skeleton* skeleton = kinemo::CreateSkeleton(kPoseNodes, 0, allocator);
  for (uint32_t i = 0; i < kPoseNodes; ++i) skeleton->m_Node[i].m_ParentId = parents[i];
  kinemo::SkeletonPose* local = kinemo::CreateSkeletonPose(*skeleton, allocator);
  kinemo::SkeletonPose* global = kinemo::CreateSkeletonPose(*skeleton, allocator);
  for (uint32_t i = 0; i < kPoseNodes; ++i) {
    // The pose has real offsets, rotations and slightly uneven scales, so the conversion is not
    // measured on identity transforms.
    local->m_X[i].t = {0.1f * float(i % 7), 0.5f, 0.0f, 0};
    local->m_X[i].q = kinemo::Normalize(float4(0.01f * float(i), 0.2f, 0.0f, 1));
    local->m_X[i].s = {1.01f, 0.99f, 1.0f, 1};
  }
  for (auto _ : state) {
    kinemo::SkeletonPoseLocalToGlobal(*skeleton, *local, *global);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoseNodes);
}
BENCHMARK(BM_PoseLocalToGlobal);

// The peer: each node's global matrix as its parent's global matrix times its local one, column-major
// 4 x 4 floats in plain arrays.
void BM_PlainMatrixLoop(benchmark::State& state) {
  const std::vector<int32_t> parents = PoseParents();
  std::vector<float> local(16 * kPoseNodes), global(16 * kPoseNodes);
  for (uint32_t i = 0; i < kPoseNodes; ++i) {
    float* m = &local[16 * i];
    // Indices 0, 5, 10 and 15 are the diagonal. The matrices are not built from the pose; only the
    // x translation in m[12] matches it. The loop does the same number of operations whatever the
    // values.
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.01f * float(k + i % 3);
    m[12] = 0.1f * float(i % 7);
  }
  for (auto _ : state) {
    // The root has parent -1, which would index before the array, so its global matrix is copied
    // and the loop starts at node 1.
    std::copy(local.begin(), local.begin() + 16, global.begin());
    for (uint32_t i = 1; i < kPoseNodes; ++i) {
      // The parent's global matrix was already written in this pass because its index is lower. It
      // is also never the matrix being written, so g can be filled in place.
      const float* p = &global[16 * parents[i]];
      const float* l = &local[16 * i];
      float* g = &global[16 * i];
      // All 16 elements are computed in full, with no shortcut for a constant last row. For c = 3
      // and r = 0, g[12] = p[0] * l[12] + p[4] * l[13] + p[8] * l[14] + p[12] * l[15].
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          g[4 * c + r] = p[r] * l[4 * c] + p[4 + r] * l[4 * c + 1] + p[8 + r] * l[4 * c + 2] + p[12 + r] * l[4 * c + 3];
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoseNodes);
}
BENCHMARK(BM_PlainMatrixLoop);

// Benchmarks are looked up by name as strings, so renaming a benchmark function means changing its
// strings here too. Each aim is also written twice, in the printed heading and in the recorded
// limit.
void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nThe chained allocator against malloc and free of the same %d sizes (aim: at most 0.3):\n", kRequests);
  PrintRatioLine(reporter, "ChainedAllocator::Allocate vs malloc", "BM_ChainedAllocate", "BM_MallocSameSizes");
  RecordAim(reporter, "Animation constant allocation, 1,000 records", "<= 0.3", "BM_ChainedAllocate",
            "BM_MallocSameSizes", "malloc and free");
  std::printf("\nBlending %d values of each class against a plain loop (aim: at most 1.2):\n", kValues);
  PrintRatioLine(reporter, "value array blend vs plain loop", "BM_ValueArrayBlend", "BM_PlainBlendLoop");
  RecordAim(reporter, "Value array blend of 1,000 values per class", "<= 1.2", "BM_ValueArrayBlend",
            "BM_PlainBlendLoop", "the same arithmetic in a plain loop");
  std::printf("\nLocal to global of a %u-node pose against a plain loop of matrix products (aim: at most 1):\n",
              kPoseNodes);
  PrintRatioLine(reporter, "pose local to global vs matrix loop", "BM_PoseLocalToGlobal", "BM_PlainMatrixLoop");
  RecordAim(reporter, "Skeleton pose local to global, 100 nodes", "<= 1", "BM_PoseLocalToGlobal",
            "BM_PlainMatrixLoop", "4 x 4 matrix products in a plain loop");
  std::printf("\nA freeform directional tree of %u leaves against a plain loop of its formulas (aim: at most 1.2):\n",
              kFreeformChildren);
  PrintRatioLine(reporter, "freeform tree vs plain loop", "BM_FreeformTree16", "BM_PlainFreeformLoop");
  RecordAim(reporter, "Blend tree evaluation, freeform directional of 16 leaves", "<= 1.2", "BM_FreeformTree16",
            "BM_PlainFreeformLoop", "the same formulas in a plain loop");
}

}  // namespace

// Memory is set up before the static initialisers run, and both come before any benchmark creates
// an allocator. PrintRatios is handed over as a callback, and the cleanup runs whatever the result
// before it is returned as the exit code.
int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  CleanupStaticInitializers();
  return result;
}
