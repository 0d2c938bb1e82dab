// Both passes of 25 Animators through the director's two stages (one worker beside the main thread)
// against the same 25 clip graphs stepped and evaluated in a plain loop on one thread, measured in the
// same run, for two shapes of character one after the other. A full body: 21 bones (hips, spine, chest,
// neck and head, two arms of four bones, two legs of four) playing one clip that keys the position and
// rotation of every bone, 147 dense curves, as a clip sampled from a captured walk or run does. The
// least: a three-bone chain playing nine dense position curves, whose frame of a few microseconds the
// four signals a split frame needs between two processors of this machine (75 to 400 ns each,
// depending on where the host has put them) take a large part of, so its ratios show chiefly what a
// hand-over costs.
// Ours: the graphs' frame pass, the first pass (evaluation jobs, events, behaviour messages, root motion)
// and the second (write-back jobs, property writes, transform changes). The plain loop: per character
// the frame pass, the bindings walk, the clip's evaluation into a record made once, the defaults of what
// it did not write, and the transform writes. Aim, for the full bodies: at most 0.7 (the jobs
// spread over two cores). Beside them the split loop: the plain loop's work over the same two threads,
// cut where the two stages cut the passes (the evaluations, then the transform writes), one shared
// for-each a stage, the hand-overs and the cross-core traffic included; and the bare split: the same cut
// handed to a thread of the bench's own that only spins on one word for the next pass and answers on
// another, with no job system, claim or fence between, which is the least any split over two threads
// can cost on this machine. Before each shape's runs the program checks, with the jobs on the main
// thread, that ours and the three loops give the same transforms and that warm frames keep no heap bytes
// or blocks, and fails otherwise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "Common/RatioReporter.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Objects/GameObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kCharacters = 25;
constexpr float kDelta = 1.0f / 60;

struct Bone {
  const char* name;
  int parent;  // the index of the parent bone, -1 for the character's root object
};

const Bone kBodyBones[] = {
    {"Hips", -1},          {"Spine", 0},          {"Chest", 1},          {"Neck", 2},
    {"Head", 3},           {"LeftShoulder", 2},   {"LeftUpperArm", 5},   {"LeftLowerArm", 6},
    {"LeftHand", 7},       {"RightShoulder", 2},  {"RightUpperArm", 9},  {"RightLowerArm", 10},
    {"RightHand", 11},     {"LeftUpperLeg", 0},   {"LeftLowerLeg", 13},  {"LeftFoot", 14},
    {"LeftToes", 15},      {"RightUpperLeg", 0},  {"RightLowerLeg", 17}, {"RightFoot", 18},
    {"RightToes", 19}};
const Bone kThreeBones[] = {{"Hips", -1}, {"Spine", 0}, {"Head", 1}};

struct Rig {
  const char* prefix;  // of the benchmarks' names
  const char* label;
  const Bone* bones;
  int boneCount;
  bool rotations;  // the clip keys every bone's rotation after its position
};

const Rig kBodyRig{"animator/", "25 full-body characters (21 bones, 147 curves)", kBodyBones,
                   int(sizeof(kBodyBones) / sizeof(kBodyBones[0])), true};
const Rig kThreeBoneRig{"animator/three_bones/", "25 three-bone characters (9 curves)", kThreeBones, 3, false};

double gClock = 0.0;
double Clock() { return gClock; }

struct Character {
  GameObject* root = nullptr;
  std::vector<Transform*> bones;
  Animator* animator = nullptr;
  AnimationClipPlayable* playable = nullptr;
  kinemo::AnimationEvaluationOutput* output = nullptr;  // the plain loop's
};

struct BenchScene {
  const Rig& rig;
  std::unique_ptr<motion_test::MotionClip> motion;
  AnimationClip* clip = nullptr;
  TimeManager time{kMemBaseObject, CreationMode::Register};
  std::vector<Character> ours, plain;
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
  AnimationEvaluationInput input;
  kinemo::AvatarInput avatar;
  int32_t frame = 0;

  Character Make(bool play) {
    Character c;
    c.root = CreateGameObject("Character");
    for (int b = 0; b < rig.boneCount; ++b) {
      const Bone& bone = rig.bones[b];
      c.bones.push_back(CreateGameObject(bone.name)->GetTransform());
      c.bones.back()->SetParent(bone.parent < 0 ? c.root->GetTransform() : c.bones[size_t(bone.parent)], false);
    }
    c.animator = static_cast<Animator*>(AddComponent(*c.root, kClassIDAnimator, nullptr, nullptr));
    c.playable = NewPlayable<AnimationClipPlayable>();
    c.playable->SetClip(clip);
    if (play) {
      c.animator->Play(c.playable, nullptr);
    } else {
      c.animator->BindPlayable(c.playable);
      c.animator->EnsureInitialised();
      const AnimationEvaluationContext& context = c.animator->GetEvaluationContext();
      c.output = kinemo::CreateAnimationEvaluationOutput(context.valueArrayConstant, false, false, true, allocator);
    }
    return c;
  }

  explicit BenchScene(const Rig& shape) : rig(shape) {
    // Per bone its position's three curves, then (when keyed) its rotation's four: a unit quaternion
    // turning about an axis of its own by an angle that swings with the time.
    std::vector<motion_test::Curve> curves;
    std::vector<std::string> paths;
    for (int b = 0; b < rig.boneCount; ++b) {
      const Bone& bone = rig.bones[b];
      paths.push_back(bone.parent < 0 ? bone.name : paths[size_t(bone.parent)] + "/" + bone.name);
      for (int k = 0; k < 3; ++k) {
        const float rate = float(3 * b + k + 1);
        curves.push_back([rate](float t) { return std::sin(t * rate); });
      }
      if (!rig.rotations) continue;
      const float ax = 1.0f + float(b % 2), ay = float(b % 3), az = 1.0f;
      const float length = std::sqrt(ax * ax + ay * ay + az * az);
      const float axis[3] = {ax / length, ay / length, az / length};
      const float rate = float(b % 5 + 1);
      for (int k = 0; k < 3; ++k)
        curves.push_back([rate, a = axis[k]](float t) { return a * std::sin(0.3f * std::sin(t * rate)); });
      curves.push_back([rate](float t) { return std::cos(0.3f * std::sin(t * rate)); });
    }
    motion = std::make_unique<motion_test::MotionClip>(curves, 0.0f, 4.0f, 30.0f);
    motion->muscle->m_LoopTime = true;
    clip = static_cast<AnimationClip*>(ProduceObject(kClassIDAnimationClip, 0, kMemAnimation, CreationMode::Register));
    clip->m_MuscleClip = motion->muscle;
    clip->m_MuscleClipSize = 1;
    for (const std::string& path : paths)
      for (const TransformBindingAttribute attribute : {kBindTransformPosition, kBindTransformRotation}) {
        if (attribute == kBindTransformRotation && !rig.rotations) continue;
        GenericBinding binding;
        binding.path = CRC32End(CRC32Update(CRC32Begin(), path.data(), path.size()));
        binding.attribute = attribute;
        binding.classID = kClassIDTransform;
        clip->m_ClipBindingConstant.genericBindings.push_back(binding);
      }
    time.SetClock(&Clock);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    input.avatarInput = &avatar;
    for (int i = 0; i < kCharacters; ++i) {
      ours.push_back(Make(true));
      plain.push_back(Make(false));
    }
  }
};

BenchScene* gScene = nullptr;

void OurFrame(BenchScene& scene) {
  gClock += kDelta;
  scene.time.Update();
  DirectorManager& director = GetDirectorManager();
  director.AdvanceFrameTime();
  director.RunStage(3);
  director.RunStage(4);
}

// The plain loop's two steps of one character: the frame pass and the evaluation, then the writes.
void EvaluatePlain(BenchScene& scene, Character& c, const FrameData& frame) {
  const AnimationEvaluationContext& context = c.animator->GetEvaluationContext();
  RunPrepareFramePass(c.playable, frame);
  PrepareAnimationBindings(*c.playable, context);
  kinemo::AnimationEvaluationOutput& output = *c.output;
  kinemo::SetValueArrayMask(output.m_ValueMask, 0);
  c.playable->Evaluate(context, scene.input, output);
  kinemo::ValueArrayMaskInvert(output.m_ValueMask);
  kinemo::ValueArrayMaskedCopy(context.defaultValues, output.m_Values, output.m_ValueMask);
}

void WritePlain(Character& c) {
  animation::WriteTransformValues(*c.animator->GetBindingSet().genericBindings, *c.output->m_Values,
                                  c.root->GetTransform());
  animation::SendTransformChanges(*c.root->GetTransform());
}

// The frame's times are ours (the time manager's) when given, else steps of kDelta.
FrameData NextPlainFrame(BenchScene& scene, const FrameData* times) {
  FrameData frame;
  frame.updateID = ++scene.frame;
  frame.lastTime = times != nullptr ? times->lastTime : double(scene.frame - 1) * kDelta;
  frame.time = times != nullptr ? times->time : double(scene.frame) * kDelta;
  return frame;
}

void PlainFrame(BenchScene& scene, const FrameData* times = nullptr) {
  const FrameData frame = NextPlainFrame(scene, times);
  for (Character& c : scene.plain) {
    EvaluatePlain(scene, c, frame);
    WritePlain(c);
  }
}

// The least the two stages demand: the plain loop's work over the same two threads, cut where the
// Animators' passes are cut (the evaluations, then the transform writes), one shared for-each a stage.
// The frame's times as the plain loop's.
void SplitFrame(BenchScene& scene, const FrameData* times = nullptr) {
  struct Frame {
    BenchScene* scene;
    FrameData frame;
  } job{&scene, NextPlainFrame(scene, times)};
  SharedJobForEach evaluations(
      [](void* data, unsigned index) {
        const Frame& job = *static_cast<const Frame*>(data);
        EvaluatePlain(*job.scene, job.scene->plain[index], job.frame);
      },
      &job, kCharacters);
  evaluations.Finish();
  SharedJobForEach writes(
      [](void* data, unsigned index) { WritePlain(static_cast<const Frame*>(data)->scene->plain[index]); },
      &job, kCharacters);
  writes.Finish();
}

// The bare split's second thread. It spins on the pass word for the next pass (its sequence number
// times two, plus one for the evaluations), runs the second half of the characters, the half a shared
// for-each gives its helper, and answers with the same word. It lives only while its own row runs or
// the checks use it, so that its spinning takes no processor from the other rows. Both waits give the
// processor up once a wait outlasts 4,096 pauses (a tenth of a millisecond or so, far longer than a
// pass): on a machine with fewer free processors than threads the other side may need this one.
class SpinningHelper {
 public:
  explicit SpinningHelper(BenchScene& scene) : m_Scene(scene), m_Thread([this] { Run(); }) {}
  ~SpinningHelper() {
    m_Pass.store(kQuit, std::memory_order_release);
    m_Thread.join();
  }
  SpinningHelper(const SpinningHelper&) = delete;
  SpinningHelper& operator=(const SpinningHelper&) = delete;

  void Frame(const FrameData* times) {
    m_Frame = NextPlainFrame(m_Scene, times);
    RunPass(true);
    RunPass(false);
  }

 private:
  static constexpr uint64_t kQuit = ~uint64_t{0};
  static constexpr int kFirstOfHelper = (kCharacters + 1) / 2;
  static constexpr uint32_t kSpinsBeforeYield = 4096;

  void RunPass(bool evaluate) {
    const uint64_t pass = (++m_Sequence << 1) | (evaluate ? 1 : 0);
    m_Pass.store(pass, std::memory_order_release);
    RunHalf(evaluate, 0, kFirstOfHelper);
    for (uint32_t spins = 0; m_Done.load(std::memory_order_acquire) != pass; ++spins) Pause(spins);
  }

  static void Pause(uint32_t spins) {
    if (spins < kSpinsBeforeYield)
      SpinWaitHint();
    else
      std::this_thread::yield();
  }

  void RunHalf(bool evaluate, int begin, int end) {
    for (int i = begin; i < end; ++i) {
      Character& c = m_Scene.plain[size_t(i)];
      if (evaluate)
        EvaluatePlain(m_Scene, c, m_Frame);
      else
        WritePlain(c);
    }
  }

  void Run() {
    for (uint64_t seen = 0, spins = 0;; ++spins) {
      const uint64_t pass = m_Pass.load(std::memory_order_acquire);
      if (pass == kQuit) return;
      if (pass == seen) {
        Pause(static_cast<uint32_t>(std::min<uint64_t>(spins, kSpinsBeforeYield)));
        continue;
      }
      seen = pass;
      spins = 0;
      RunHalf((pass & 1) != 0, kFirstOfHelper, kCharacters);
      m_Done.store(pass, std::memory_order_release);
    }
  }

  BenchScene& m_Scene;
  FrameData m_Frame;
  uint64_t m_Sequence = 0;
  // Each word on a line of its own: the main thread writes one, the helper the other.
  alignas(64) std::atomic<uint64_t> m_Pass{0};
  alignas(64) std::atomic<uint64_t> m_Done{0};
  alignas(64) std::thread m_Thread;
};

void BM_Animators(benchmark::State& state) {
  for (auto _ : state) {
    OurFrame(*gScene);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    PlainFrame(*gScene);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_SplitLoop(benchmark::State& state) {
  for (auto _ : state) {
    SplitFrame(*gScene);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_BareSplit(benchmark::State& state) {
  SpinningHelper helper(*gScene);
  for (auto _ : state) {
    helper.Frame(nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

std::string Row(const Rig& rig, const char* loop) { return std::string(rig.prefix) + loop; }

void PrintRigRatios(const RatioReporter& reporter, const Rig& rig) {
  const std::string passes = Row(rig, "passes"), plain = Row(rig, "plain_loop"), split = Row(rig, "split_loop"),
                    bare = Row(rig, "bare_split");
  std::printf("\nTime per frame of %s, both passes, ours as a ratio of the plain loop's%s\n", rig.label,
              &rig == &kBodyRig ? " (aim: at most 0.7 on two cores)" : "");
  PrintRatioSpreadLine(reporter, "Animators vs graphs in a plain loop", passes.c_str(), plain.c_str());
  PrintRatioSpreadLine(reporter, "Animators vs the plain loop split over the stages", passes.c_str(), split.c_str());
  PrintRatioSpreadLine(reporter, "split loop vs the plain loop (what the split costs)", split.c_str(), plain.c_str());
  PrintRatioSpreadLine(reporter, "bare split vs the plain loop (the least a split costs)", bare.c_str(),
                       plain.c_str());
  PrintRatioSpreadLine(reporter, "split loop vs the bare split (the shared for-each's part)", split.c_str(),
                       bare.c_str());
}

void PrintRatios(const RatioReporter& reporter) {
  PrintRigRatios(reporter, kBodyRig);
  PrintRigRatios(reporter, kThreeBoneRig);
  RecordAim(reporter, "Animator passes, 25 full-body characters", "<= 0.7", "animator/passes", "animator/plain_loop",
            "the same clip graphs stepped, evaluated and written back in a plain loop on one thread");
  RecordAim(reporter, "  reference: the plain loop split over two threads by a spinning thread", "(the least a split costs)",
            "animator/bare_split", "animator/plain_loop", "the plain loop on one thread");
  RecordAim(reporter, "  the same for 25 three-bone characters", "-", "animator/three_bones/passes",
            "animator/three_bones/plain_loop", "the plain loop on one thread");
  RecordAim(reporter, "    reference: their bare split", "(the least a split costs)", "animator/three_bones/bare_split",
            "animator/three_bones/plain_loop", "the plain loop on one thread");
}

// Builds one shape's scene, checks it, runs its benchmarks, then stops its Animators, so that the
// director runs only the next shape's.
bool RunRig(const Rig& rig, int repetitions, RatioReporter& reporter) {
  // The checks run the jobs on the main thread: with workers the job system's own records keep growing
  // the default allocator now and then, which is not the Animators' doing.
  auto checks = std::make_unique<ScopedJobSystem>(1);
  gScene = new BenchScene(rig);
  const auto largestDifference = [] {
    double largest = 0;
    for (int i = 0; i < kCharacters; ++i)
      for (size_t b = 0; b < gScene->ours[size_t(i)].bones.size(); ++b) {
        const Transform& ours = *gScene->ours[size_t(i)].bones[b];
        const Transform& plain = *gScene->plain[size_t(i)].bones[b];
        const Vector3f a = ours.GetLocalPosition(), p = plain.GetLocalPosition();
        const Quaternionf q = ours.GetLocalRotation(), r = plain.GetLocalRotation();
        largest = std::fmax(largest, std::fabs(double(a.x - p.x)) + std::fabs(double(a.y - p.y)) +
                                         std::fabs(double(a.z - p.z)) + std::fabs(double(q.x - r.x)) +
                                         std::fabs(double(q.y - r.y)) + std::fabs(double(q.z - r.z)) +
                                         std::fabs(double(q.w - r.w)));
      }
    return largest;
  };
  const FrameData& ourTimes = gScene->ours[0].animator->GetGraphPlayer()->GetFrameData();
  for (int f = 0; f < 30; ++f) {
    OurFrame(*gScene);
    PlainFrame(*gScene, &ourTimes);
  }
  std::printf("%s:\n", rig.label);
  // Equal transforms prove nothing if neither side moved them: every bone of the last character must
  // have left its rest pose (position 0, no rotation).
  for (const Transform* bone : gScene->ours.back().bones) {
    const Vector3f p = bone->GetLocalPosition();
    const Quaternionf q = bone->GetLocalRotation();
    if (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) < 1e-3 || (rig.rotations && std::fabs(q.w - 1.0f) < 1e-4)) {
      std::printf("the clip left a bone at rest\n");
      return false;
    }
  }
  const double largest = largestDifference();
  std::printf("largest difference of ours from the plain loop after 30 frames: %g\n", largest);
  if (largest > 1e-5) return false;
  for (int f = 0; f < 30; ++f) {
    OurFrame(*gScene);
    SplitFrame(*gScene, &ourTimes);
  }
  const double largestSplit = largestDifference();
  std::printf("largest difference of ours from the split loop after 30 more frames: %g\n", largestSplit);
  if (largestSplit > 1e-5) return false;
  {
    SpinningHelper helper(*gScene);
    for (int f = 0; f < 30; ++f) {
      OurFrame(*gScene);
      helper.Frame(&ourTimes);
    }
  }
  const double largestBare = largestDifference();
  std::printf("largest difference of ours from the bare split after 30 more frames: %g\n", largestBare);
  if (largestBare > 1e-5) return false;
  const int64_t before = HeapHeld();
  for (int f = 0; f < 100; ++f) OurFrame(*gScene);
  const int64_t kept = HeapHeld() - before;
  std::printf("heap bytes and blocks kept by 100 warm frames of %d Animators: %lld\n", kCharacters,
              static_cast<long long>(kept));
  if (kept != 0) return false;
  checks.reset();
  ScopedJobSystem jobs(2);
  const std::pair<const char*, void (*)(benchmark::State&)> loops[] = {
      {"passes", BM_Animators}, {"plain_loop", BM_PlainLoop}, {"split_loop", BM_SplitLoop}, {"bare_split", BM_BareSplit}};
  for (const auto& [loop, function] : loops) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(Row(rig, loop).c_str(), function);
    b->Unit(benchmark::kMicrosecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
  for (Character& c : gScene->ours) c.animator->Stop();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  game_object_tests::BuildMessageTable([] { Animator::RegisterMessageHandlers(); });
  const int repetitions = BenchRepetitionsGiven(argc, argv) ? 0 : 5;
  return RunRoundsAndPrintRatios(
      argc, argv,
      [repetitions](RatioReporter& reporter) {
        for (const Rig* rig : {&kBodyRig, &kThreeBoneRig})
          if (!RunRig(*rig, repetitions, reporter)) return false;
        return true;
      },
      PrintRatios);
}
