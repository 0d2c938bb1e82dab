// Building a controller's binding set against a peer measured in the same run: 50 clips of 60 curve groups
// each (transforms over 24 paths, some constant in every clip, floats on three classes, object references),
// built by the binding set, against the same merge, order, index assignment and per-clip maps written over
// std::unordered_map and std::vector; aim at most 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Animation/Controllers/BindingSetSupport.h"
#include "Common/RatioReporter.h"
#include "Runtime/Animation/ControllerBindings.h"

namespace {

using binding_set_test::Group;
using binding_set_test::TestClip;

constexpr int kClips = 50;
// The draws in MakeClips can yield at most 72 transform, 1,152 float and 24 reference keys, so 60
// distinct groups per clip can be found; a count beyond what the draws yield would never end the
// loop.
constexpr int kGroupsPerClip = 60;
constexpr uint32_t kPaths = 24;

std::vector<std::unique_ptr<TestClip>>& Clips() {
  static std::vector<std::unique_ptr<TestClip>> clips;
  return clips;
}
std::vector<animation::ClipBindingSource>& Sources() {
  static std::vector<animation::ClipBindingSource> sources;
  return sources;
}

// Appends to both static lists, so it runs once: a second call would add the first clips to
// Sources() again.
void MakeClips() {
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so each run merges the same clips. The low
  // bits of such a generator repeat after few steps, and the small remainders taken below would
  // show it, hence the shift.
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int c = 0; c < kClips; ++c) {
    std::vector<Group> groups;
    std::vector<GenericBinding> seen;
    while (groups.size() < kGroupsPerClip) {
      const uint32_t kind = next() % 8;
      const uint32_t path = 0x9E3779B1u * (1 + next() % kPaths);
      GenericBinding binding;
      // Kinds 0 to 4 give transform attributes 1, 2, 3, 1, 2, so attribute 3 is drawn half as
      // often as the others; 5 and 6 give floats and 7 a reference.
      if (kind < 5) {
        binding = binding_set_test::TransformBinding(path, 1 + kind % 3);
      } else if (kind < 7) {
        binding = binding_set_test::Property(static_cast<uint16_t>(108 + (next() % 3) * 6), path, 0x51ED270Bu * (next() % 16));
      } else {
        binding = binding_set_test::Property(212, path, 0x27D4EB2Du, 1);
      }
      bool duplicate = false;
      // A key may occur once in a clip but again in other clips, which is what gives the merge
      // entries to combine. A rejected draw is simply repeated with the next numbers.
      for (const GenericBinding& other : seen) duplicate = duplicate || animation::SameBindingKey(other, binding);
      if (duplicate) continue;
      seen.push_back(binding);
      // Scales of the first eight paths hold 1 everywhere; positions of the next four hold a value per path.
      const uint32_t pathIndex = path / 0x9E3779B1u;
      std::vector<float> constant;
      if (binding.classID == kClassIDTransform && binding.attribute == kBindTransformScale && pathIndex <= 8)
        constant = {1, 1, 1};
      else if (binding.classID == kClassIDTransform && binding.attribute == kBindTransformPosition && pathIndex > 8 &&
               pathIndex <= 12)
        constant = {float(pathIndex), 0, 0};
      groups.push_back({binding, constant});
    }
    Clips().push_back(std::make_unique<TestClip>(groups));
  }
  for (const auto& clip : Clips()) Sources().push_back(clip->Source());
}

void BM_BindingSet(benchmark::State& state) {
  kinemo::memory::KinemoAllocator allocator(kMemAnimation);
  const auto& sources = Sources();
  // Both building and destroying the set are timed, as the peer's containers are also built and
  // freed inside its loop.
  for (auto _ : state) {
    animation::ControllerBindings* set =
        animation::BuildClipBindingSet(sources.data(), static_cast<uint32_t>(sources.size()), 1, nullptr, allocator);
    benchmark::DoNotOptimize(set->animationSet->m_ClipTable[kClips - 1].m_CurveCount);
    animation::DestroyControllerBindings(set, allocator);
  }
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_BindingSet);

// The peer: the same steps with the standard containers.
struct KeyHash {
  size_t operator()(const GenericBinding& binding) const { return animation::BindingKeyHash(binding); }
};
struct KeyEqual {
  bool operator()(const GenericBinding& a, const GenericBinding& b) const { return animation::SameBindingKey(a, b); }
};
// What the merge knows of one key. Constancy is 0 before a clip is merged, 2 while every clip
// binding the key holds the same constant values, and 3 once one differs or is sampled; type and
// index are set only after sorting.
struct PeerEntry {
  GenericBinding key;
  int32_t constancy = 0;
  uint32_t type = kinemo::kLastType;
  int32_t index = -1;
  float values[4] = {};
};

void BM_UnorderedMapMerge(benchmark::State& state) {
  const auto& sources = Sources();
  for (auto _ : state) {
    std::unordered_map<GenericBinding, PeerEntry, KeyHash, KeyEqual> map;
    for (const animation::ClipBindingSource& source : sources) {
      const kinemo::Clip& clip = *source.muscleClip->m_Clip;
      // Constant curves are numbered after the streamed and dense ones, so with 40 sampled curves,
      // curve 42 is found at offset 2 of the constant data.
      const uint32_t sampled = kinemo::GetStreamedCurveCount(clip) + kinemo::GetDenseCurveCount(clip);
      uint32_t curve = 0;
      for (const GenericBinding& binding : source.bindings->genericBindings) {
        PeerEntry& entry = map.try_emplace(binding, PeerEntry{binding}).first->second;
        const uint32_t curves = animation::CurveCountForBinding(binding);
        // Only transforms can stay constant. State 3 is final, since neither branch leaves it, and
        // a clip that doesn't bind the key leaves its entry alone.
        if (binding.classID == kClassIDTransform && curve >= sampled) {
          const float* values = clip.m_ConstantClip.m_Data.Get() + (curve - sampled);
          if (entry.constancy == 0) {
            entry.constancy = 2;
            std::memcpy(entry.values, values, sizeof(float) * curves);
          } else if (entry.constancy == 2 && std::memcmp(entry.values, values, sizeof(float) * curves) != 0) {
            entry.constancy = 3;
          }
        } else {
          entry.constancy = 3;
        }
        curve += curves;
      }
    }
    std::vector<PeerEntry*> ordered;
    ordered.reserve(map.size());
    // Pointers to map elements stay valid because nothing is inserted after the merge. Sorting has
    // to wait until here too, as the order depends on the final constancy.
    for (auto& [key, entry] : map) ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(), [](const PeerEntry* a, const PeerEntry* b) {
      return animation::BindingOrderLess(a->key, a->constancy, b->key, b->constancy);
    });
    int32_t counters[11] = {};
    std::vector<float> constants;
    for (PeerEntry* entry : ordered) {
      const GenericBinding& key = entry->key;
      entry->type = key.classID == kClassIDTransform
                        ? (key.attribute == 1 ? kinemo::kPositionType : key.attribute == 3 ? kinemo::kScaleType
                                                                                           : kinemo::kQuaternionType)
                        : key.isPPtrCurve ? kinemo::kIntType : kinemo::kFloatType;
      // Each type counts from 0 in sorted order, so an index is a place within its own type's list
      // and the final counters are the list sizes.
      entry->index = counters[entry->type]++;
      if (key.classID == kClassIDTransform && entry->constancy == 2)
        constants.insert(constants.end(), entry->values, entry->values + animation::CurveCountForBinding(key));
    }
    std::vector<std::vector<int16_t>> maps;
    for (const animation::ClipBindingSource& source : sources) {
      // Seven lists per clip, with -1 where the clip has no curve for an entry. Three have the
      // quaternion size; the last of those is never filled below.
      for (uint32_t type : {kinemo::kPositionType, kinemo::kQuaternionType, kinemo::kQuaternionType,
                            kinemo::kQuaternionType, kinemo::kScaleType, kinemo::kFloatType, kinemo::kIntType})
        maps.emplace_back(static_cast<size_t>(counters[type]), int16_t{-1});
      // Taken after the seven lists are added, because growing maps may move them. For the third
      // clip maps holds 21 lists and this points at number 14.
      std::vector<int16_t>* clipMaps = &maps[maps.size() - 7];
      uint32_t curve = 0;
      for (const GenericBinding& binding : source.bindings->genericBindings) {
        const PeerEntry& entry = map.find(binding)->second;
        const int list = entry.type == kinemo::kPositionType    ? 0
                         : entry.type == kinemo::kQuaternionType ? (binding.attribute == 4 ? 2 : 1)
                         : entry.type == kinemo::kScaleType      ? 4
                         : entry.type == kinemo::kFloatType      ? 5
                                                                 : 6;
        // Stores the binding's first curve only: bindings of three, four and three curves get 0, 3
        // and 7. The lookup above can't miss, as the merge inserted every binding of these same
        // sources.
        clipMaps[list][static_cast<size_t>(entry.index)] = static_cast<int16_t>(curve);
        curve += animation::CurveCountForBinding(binding);
      }
    }
    benchmark::DoNotOptimize(maps.back().data());
    benchmark::DoNotOptimize(constants.data());
  }
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_UnorderedMapMerge);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nBuilding the binding set of %d clips against the same steps over std::unordered_map (aim: at most 1):\n",
              kClips);
  // The names must match the functions registered with BENCHMARK, since the results are looked up
  // by them.
  PrintRatioLine(reporter, "binding set vs unordered_map", "BM_BindingSet", "BM_UnorderedMapMerge");
  RecordAim(reporter, "Binding set of 50 clips", "<= 1", "BM_BindingSet", "BM_UnorderedMapMerge",
            "the same merge over std::unordered_map");
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the benchmarks so that making clips isn't timed, and because BM_BindingSet reads
  // the table entry of the last of kClips clips.
  MakeClips();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
