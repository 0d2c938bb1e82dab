// A frame of 25 characters played by controller playables against the same work done by the runtime's
// functions in a plain loop, measured in the same run. Each character's controller has two layers (the
// second weighing 0.6), each playing one state whose 1D blend tree mixes two of four looping clips of 32
// dense float curves by a parameter of the character's own. Ours: the state machine step, the bindings and
// evaluation preparation walks and the graph's evaluation (layer mixer, layer mixers, state mixers, clip
// playables), in the Animators' order: every step, then every evaluation. The plain loop: per layer the
// normalized time advanced by the tree's duration, the blend tree evaluated, each leaf's clip time,
// samples and values, the weighted blend and the layer blend, into records made once. The characters'
// parameters rest, so ours keeps each state's blend from its first step on, where the plain loop evaluates
// every tree every frame. Aim: at most 1.3. Before the runs the program checks that warm frames keep no heap
// bytes or blocks (allocator counters), and fails otherwise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "bench/Common/HeapHeld.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinemo/AnimationSet.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ClipTime.h"
#include "Runtime/Animation/Kinemo/ClipValues.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kCharacters = 25;
constexpr uint32_t kFloats = 32;
constexpr uint32_t kClips = 4;
// 61 frames leave 60 gaps between them, which at 30 frames a second last 2 seconds. kLength has to
// follow when this or kRate changes.
constexpr int32_t kFrameCount = 61;
constexpr float kRate = 30.0f;
constexpr float kLength = 2.0f;
constexpr float kDelta = 1.0f / 60;
// Used by BuildController for the second layer and by PlainFrame for its last blend, so that both
// sides weigh that layer alike.
constexpr float kUpperWeight = 0.6f;
// Entry l is the id of the parameter that drives layer l's tree. The tree, the controller's
// parameter list and SetFloat all take it from here, which is what ties the three together.
constexpr uint32_t kBlendID[2] = {11, 12};

// The controller the characters share.
class BenchController final : public RuntimeAnimatorController {
 public:
  BenchController() : RuntimeAnimatorController(kMemAnimation, CreationMode::Register) { AllocateInstanceID(); }
  kinemo::ControllerConstant* GetControllerConstant() const override { return constant; }
  kinemo::AnimationSet* GetAnimationSet() const override { return set; }
  const ClipReferences& GetClipList() const override { return clips; }
  EngineString NameOfHash(uint32_t) const override { return EngineString(""); }
  const BehaviourReferences& GetBehaviourList() const override { return behaviours; }
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override {
    return description;
  }
  dynamic_array<int32_t> CopyClipList() const override { return dynamic_array<int32_t>(kMemTempAlloc); }

  // Points into memory of the scene's constants allocator. The controller does not own it, so that
  // allocator has to live at least as long as the controller is played.
  kinemo::ControllerConstant* constant = nullptr;
  kinemo::AnimationSet* set = nullptr;  // the clips in list order, no parameter driven by a curve
  ClipReferences clips{kMemDynamicArray};
  BehaviourReferences behaviours{kMemDynamicArray};
  kinemo::StateMachineBehaviourVectorDescription description;
};

template <class E>
E* Elements(kinemo::memory::Allocator& allocator, uint32_t count) {
  return kinemo::NewElements<E>(allocator, count);
}

// A root of two leaves (clips first and first + 1) blended by the parameter at thresholds 0 and 1.
kinemo::BlendTreeConstant* Tree(kinemo::memory::Allocator& allocator, uint32_t parameter, uint32_t first) {
  auto* tree = kinemo::NewDefault<kinemo::BlendTreeConstant>(allocator);
  // Node 0 is the root and nodes 1 and 2 are its leaves. The two record makers in Scene are given
  // the same count of 3.
  tree->m_NodeCount = 3;
  tree->m_NodeArray.Set(Elements<kinemo::OffsetPtr<kinemo::BlendTreeNodeConstant>>(allocator, 3));
  for (uint32_t n = 0; n < 3; ++n) {
    auto* node = kinemo::NewDefault<kinemo::BlendTreeNodeConstant>(allocator);
    // Each node gets all three kinds of blend record, the leaves too, though just the root's 1D
    // record is filled in below.
    node->m_Blend1dData.Set(kinemo::NewDefault<kinemo::Blend1dDataConstant>(allocator));
    node->m_Blend2dData.Set(kinemo::NewDefault<kinemo::Blend2dDataConstant>(allocator));
    node->m_BlendDirectData.Set(kinemo::NewDefault<kinemo::BlendDirectDataConstant>(allocator));
    if (n > 0) {
      // Node 1 plays clip first and node 2 clip first + 1. With first = 2, as in the second layer,
      // the leaves play clips 2 and 3. The root keeps its default clip id.
      node->m_ClipID = first + n - 1;
      node->m_Duration = 1;
    }
    tree->m_NodeArray[n].Set(node);
  }
  kinemo::BlendTreeNodeConstant& root = *tree->m_NodeArray[0];
  root.m_BlendType = kinemo::kBlend1d;
  // Names the parameter by id, not by position, so the id has to be in the list that
  // BuildController puts into m_Values.
  root.m_BlendEventID = parameter;
  root.m_ChildCount = 2;
  root.m_ChildIndices.Set(Elements<uint32_t>(allocator, 2));
  // The children are given as node indices, in the same order as the thresholds below: node 1 at
  // threshold 0, node 2 at threshold 1.
  root.m_ChildIndices[0] = 1;
  root.m_ChildIndices[1] = 2;
  root.m_Blend1dData->m_ChildCount = 2;
  root.m_Blend1dData->m_ChildThresholdArray.Set(Elements<float>(allocator, 2));
  root.m_Blend1dData->m_ChildThresholdArray[0] = 0;
  root.m_Blend1dData->m_ChildThresholdArray[1] = 1;
  return tree;
}

// Builds the one constant that every playable and the plain loop read: two layers, each with a
// state machine of its own, one state in each machine and one tree in each state. Everything in it
// comes from the given allocator, so the result is valid only as long as that allocator is.
kinemo::ControllerConstant* BuildController(kinemo::memory::Allocator& allocator) {
  auto* constant = kinemo::NewDefault<kinemo::ControllerConstant>(allocator);
  constant->m_LayerCount = constant->m_StateMachineCount = 2;
  constant->m_LayerArray.Set(Elements<kinemo::OffsetPtr<kinemo::LayerConstant>>(allocator, 2));
  constant->m_StateMachineArray.Set(Elements<kinemo::OffsetPtr<kinemo::StateMachineConstant>>(allocator, 2));
  for (uint32_t l = 0; l < 2; ++l) {
    auto* layer = kinemo::NewDefault<kinemo::LayerConstant>(allocator);
    layer->m_StateMachineIndex = l;
    // PlainFrame repeats this choice of weights by hand. A change made here alone would show up as
    // a difference in main's check and end the program.
    layer->m_DefaultWeight = l == 0 ? 1.0f : kUpperWeight;
    constant->m_LayerArray[l].Set(layer);
    auto* machine = kinemo::NewDefault<kinemo::StateMachineConstant>(allocator);
    machine->m_MotionSetCount = 1;
    machine->m_StateConstantCount = 1;
    machine->m_StateConstantArray.Set(Elements<kinemo::OffsetPtr<kinemo::StateConstant>>(allocator, 1));
    auto* state = kinemo::NewDefault<kinemo::StateConstant>(allocator);
    // The two states get different ids, 100 and 101.
    state->m_NameID = 100 + l;
    state->m_MotionSetCount = 1;
    state->m_BlendTreeConstantIndexArray.Set(Elements<int32_t>(allocator, 1));
    // The single motion set uses tree 0, the only tree of the state.
    state->m_BlendTreeConstantIndexArray[0] = 0;
    state->m_BlendTreeCount = 1;
    state->m_BlendTreeConstantArray.Set(Elements<kinemo::OffsetPtr<kinemo::BlendTreeConstant>>(allocator, 1));
    // Layer 0 takes clips 0 and 1, layer 1 takes clips 2 and 3. Another layer would need two more
    // clips, so kClips goes with the layer count.
    state->m_BlendTreeConstantArray[0].Set(Tree(allocator, kBlendID[l], 2 * l));
    machine->m_StateConstantArray[0].Set(state);
    constant->m_StateMachineArray[l].Set(machine);
  }
  auto* parameters = kinemo::NewDefault<kinemo::ValueArrayConstant>(allocator);
  auto* entries = Elements<kinemo::ValueConstant>(allocator, 2);
  // p serves as the position in the list and as the index among the float values. The Scene
  // constructor relies on this when it writes layer l's parameter straight to m_FloatValues[l].
  for (uint32_t p = 0; p < 2; ++p) entries[p] = kinemo::ValueConstant{kBlendID[p], 0, kinemo::kFloatType, p};
  parameters->m_Count = 2;
  parameters->m_ValueArray.Set(entries);
  constant->m_Values.Set(parameters);
  return constant;
}

// The plain loop's records of one character.
struct PlainCharacter {
  // Grows without being wrapped here. PlainFrame hands it on as it is, and ComputeClipTime turns
  // it into a time within the clip.
  float time[2] = {0, 0};  // normalized, per layer
  kinemo::ValueArray* parameters = nullptr;
  kinemo::BlendTreeInput* input[2] = {};
  kinemo::BlendTreeOutput* output[2] = {};
  kinemo::BlendTreeWorkspace* workspace[2] = {};
  // One sampling record per clip, made for each character, because the characters sample the same
  // clips with state of their own.
  kinemo::ClipMemory* memory[kClips] = {};
  kinemo::AnimationEvaluationOutput* layers[2] = {};
  // Scratch for a single leaf: overwritten by each sampled clip, then added into the layer's
  // record before the next leaf is sampled.
  kinemo::AnimationEvaluationOutput* clip = nullptr;
  kinemo::AnimationEvaluationOutput* result = nullptr;
};

// Holds what both sides play from, so that they share clips, defaults and controller. The context
// and the binding entries keep raw pointers into its vectors and to its members, so a Scene must
// stay where it was built, and floatIndex and table must not grow afterwards.
struct Scene {
  kinemo::memory::ChainedAllocator constants;
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
  kinemo::ValueArrayConstant* layout = nullptr;
  kinemo::ValueArray* defaults = nullptr;
  std::vector<kinemo::Clip*> clips;
  std::vector<kinemo::ClipMuscleConstant*> muscles;
  std::vector<AnimationClip*> engineClips;
  // Maps curve f to value f. All the clips' binding entries point at this one array.
  std::vector<int16_t> floatIndex;
  std::vector<kinemo::ClipBindingEntry> table;
  // Clip lengths by clip id, which the plain loop passes to the blend tree. They have to agree
  // with the muscles' stop times.
  float lengths[kClips] = {kLength, kLength, kLength, kLength};
  BenchController* controller = nullptr;
  AnimationEvaluationContext context;
  kinemo::AvatarInput avatar;
  AnimationEvaluationInput input;
  std::vector<AnimatorControllerPlayable*> playables;
  std::vector<kinemo::AnimationEvaluationOutput*> outputs;
  std::vector<PlainCharacter> plain;
  // These two scratch records are shared by all plain characters. That works because PlainFrame
  // finishes one leaf, and one layer, before it starts the next.
  kinemo::ClipOutput* samples = nullptr;
  kinemo::ValueArrayWeight* weights = nullptr;

  Scene() {
    layout = kinemo::CreateValueArrayConstant(kinemo::kFloatType, kFloats, constants);
    defaults = kinemo::CreateValueArray(layout, constants);
    // Filled before the clips are made, since each binding entry stores floatIndex.data(). A later
    // push_back could move the array and leave those pointers dangling.
    for (uint32_t f = 0; f < kFloats; ++f) floatIndex.push_back(int16_t(f));
    controller = new BenchController();
    controller->constant = BuildController(constants);
    controller->set = kinemo::CreateAnimationSet(kClips, 2, 2, allocator);
    for (uint32_t c = 0; c < kClips; ++c) {
      kinemo::Clip* clip = kinemo::NewDefault<kinemo::Clip>(constants);
      // Hides the member of the same name, which is set after the loop. The vector lives on the
      // heap because the dense clip points at its data and is read for as long as the program
      // runs.
      std::vector<float>* samples = new std::vector<float>();
      // The samples lie frame by frame, with the 32 curves of a frame side by side: curve k of
      // frame f is at f * 32 + k, 61 * 32 = 1952 floats in all. The factor c + 1 gives each clip
      // its own frequency, so that playing a wrong clip changes the values.
      for (int32_t f = 0; f < kFrameCount; ++f)
        for (uint32_t k = 0; k < kFloats; ++k) samples->push_back(std::sin(0.1f * float(f) * float(c + 1) + float(k)));
      kinemo::DenseClip& dense = clip->m_DenseClip;
      dense.m_FrameCount = kFrameCount;
      dense.m_CurveCount = kFloats;
      dense.m_SampleRate = kRate;
      dense.m_SampleCount = uint32_t(samples->size());
      dense.m_SampleArray.Set(samples->data());
      auto* muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(constants);
      muscle->m_Clip.Set(clip);
      muscle->m_StartTime = 0;
      muscle->m_StopTime = kLength;
      muscle->m_LoopTime = true;
      clips.push_back(clip);
      muscles.push_back(muscle);
      auto* engineClip = static_cast<AnimationClip*>(
          ProduceObject(kClassIDAnimationClip, 0, kMemAnimation, CreationMode::Register));
      engineClip->m_MuscleClip = muscle;
      engineClip->m_MuscleClipSize = 1;
      engineClips.push_back(engineClip);
      // Position c in this list, in the set's clip table, in the binding table and in the vectors
      // above all mean the same clip, and the tree's m_ClipID is that position too. Pushing in
      // another order would break the match.
      controller->clips.push_back(PPtr<AnimationClip>(engineClip->GetInstanceID()));
      controller->set->m_ClipTable[c].m_Clip = engineClip;
      kinemo::ClipBindingEntry entry;
      entry.m_Clip = engineClip;
      entry.m_CurveCount = kFloats;
      entry.m_FloatIndex = floatIndex.data();
      table.push_back(entry);
    }
    context.valueArrayConstant = layout;
    context.defaultValues = defaults;
    // Taken after the loop, when the table has its final size. Earlier, a push_back could still
    // have moved the entries.
    context.clipBindingTable = table.data();
    context.clipBindingCount = kClips;
    input.avatarInput = &avatar;
    samples = kinemo::CreateClipOutput(*clips[0], allocator);
    weights = kinemo::CreateValueArrayWeight(layout, allocator);
    for (int i = 0; i < kCharacters; ++i) {
      // Character 5 gets 0.2 and 0.8. Character 0 gets 0 and 1, the thresholds themselves, which
      // puts each of its layers on a single leaf.
      const float blend[2] = {float(i) / kCharacters, 1.0f - float(i) / kCharacters};
      auto* playable = NewPlayable<AnimatorControllerPlayable>();
      playable->SetController(controller);
      for (uint32_t l = 0; l < 2; ++l) playable->SetFloat(kBlendID[l], blend[l]);
      playables.push_back(playable);
      outputs.push_back(kinemo::CreateAnimationEvaluationOutput(layout, false, false, true, allocator));
      PlainCharacter character;
      character.parameters = kinemo::CreateValueArray(controller->constant->m_Values.Get(), allocator);
      for (uint32_t l = 0; l < 2; ++l) {
        // The same two numbers that the playable was given by id, so both sides blend alike.
        character.parameters->m_FloatValues[l] = blend[l];
        character.input[l] = kinemo::CreateBlendTreeInput(allocator);
        character.input[l]->m_ValuesConstant = controller->constant->m_Values.Get();
        character.input[l]->m_Values = character.parameters;
        character.output[l] = kinemo::CreateBlendTreeOutput(3, allocator);
        character.workspace[l] = kinemo::CreateBlendTreeWorkspace(3, allocator);
        character.layers[l] = kinemo::CreateAnimationEvaluationOutput(layout, false, false, true, allocator);
      }
      for (uint32_t c = 0; c < kClips; ++c) character.memory[c] = kinemo::CreateClipMemory(*clips[c], kFloats, allocator);
      character.clip = kinemo::CreateAnimationEvaluationOutput(layout, false, false, true, allocator);
      character.result = kinemo::CreateAnimationEvaluationOutput(layout, false, false, true, allocator);
      // Copies pointers only. The records behind them were made once above and are reused by every
      // frame.
      plain.push_back(character);
    }
  }
};

// The benchmark functions receive nothing but their State, so they reach the scene through this.
// Both change it, and a run goes on from wherever the frames before it stopped.
Scene* gScene = nullptr;

// In the frame's order: every character's step in the director's prepare pass, then every character's
// bindings walk, preparation and evaluation, as the Animators' evaluation jobs run them.
void OurFrame(Scene& scene) {
  for (AnimatorControllerPlayable* playable : scene.playables) playable->StepStateMachines(kDelta);
  for (int i = 0; i < kCharacters; ++i) {
    AnimatorControllerPlayable& playable = *scene.playables[size_t(i)];
    PrepareAnimationBindings(playable, scene.context);
    playable.PrepareEvaluation(scene.context, nullptr);
    playable.Evaluate(scene.context, scene.input, *scene.outputs[size_t(i)]);
  }
}

void PlainFrame(Scene& scene) {
  for (PlainCharacter& character : scene.plain) {
    for (uint32_t l = 0; l < 2; ++l) {
      const kinemo::StateMachineConstant& machine = *scene.controller->constant->m_StateMachineArray[l];
      const kinemo::BlendTreeConstant& tree = *machine.m_StateConstantArray[0]->m_BlendTreeConstantArray[0];
      const kinemo::BlendTreeClipTable lengths{scene.lengths, kClips};
      // Evaluated before the time moves, because the step below is divided by the duration that
      // this evaluation writes.
      kinemo::EvaluateBlendTree(tree, *character.input[l], *character.output[l], *character.workspace[l], lengths);
      const float duration = character.output[l]->m_Duration;
      // Time is counted in lengths of the tree. With a duration of 2 seconds a frame adds 1/120,
      // so 30 frames make a quarter of the loop.
      character.time[l] += kDelta / duration;
      kinemo::AnimationEvaluationOutput& layer = *character.layers[l];
      // The leaves are added up from nothing. Without these two resets, the mask of the last frame
      // and the weights of the layer before, since scene.weights is shared, would be counted in.
      kinemo::ClearValueArrayMask(layer.m_ValueMask);
      kinemo::SetValueArrayWeight(scene.weights, 0.0f);
      for (uint32_t k = 0; k < character.output[l]->m_Count; ++k) {
        const kinemo::BlendTreeLeafOutput& leaf = character.output[l]->m_Leaves[k];
        // An invalid clip id marks the end of the used leaves, so the rest need no look.
        if (leaf.m_ClipID == kinemo::kInvalidClip) break;
        // Passes over leaves that would add nothing, such as one of the two in each layer of
        // character 0. Written as a negation, the test also skips a weight that is not a number.
        if (!(leaf.m_Weight > 0.0f)) continue;
        const kinemo::ClipMuscleConstant& muscle = *scene.muscles[leaf.m_ClipID];
        float normalized = 0, whole = 0;
        const float clipTime = kinemo::ComputeClipTime(true, normalized, whole, false, character.time[l],
                                                       muscle.m_StartTime, muscle.m_StopTime, 0.0f, 1.0f);
        kinemo::SampleClip(*scene.clips[leaf.m_ClipID], clipTime, *character.memory[leaf.m_ClipID], *scene.samples);
        kinemo::ClipValuesToValueArray(*scene.defaults, *scene.samples, scene.table[leaf.m_ClipID], 0,
                                       *character.clip->m_Values, *character.clip->m_ValueMask, 0);
        kinemo::ValueArrayBlendAccumulate(layer.m_Values, scene.weights, layer.m_ValueMask, character.clip->m_Values,
                                          character.clip->m_ValueMask, leaf.m_Weight);
      }
      // Takes the weights gathered from the leaves together with the defaults, so it belongs after
      // the last leaf and before the next layer resets scene.weights.
      kinemo::ValueArrayBlendFinish(layer.m_Values, layer.m_ValueMask, scene.weights, scene.defaults);
    }
    kinemo::AnimationEvaluationOutput& result = *character.result;
    // The mask starts out set for every value and is inverted after the layers. While they are
    // being blended it therefore reads the opposite way from the finished result.
    kinemo::SetValueArrayMask(result.m_ValueMask, 1);
    // The order counts: layer 0 goes in first at full weight, then layer 1 is laid over it with
    // 0.6.
    for (uint32_t l = 0; l < 2; ++l)
      kinemo::ValueArrayLayerBlend(scene.defaults, character.layers[l]->m_Values, character.layers[l]->m_ValueMask,
                                   false, result.m_Values, result.m_ValueMask, l == 0 ? 1.0f : kUpperWeight);
    kinemo::ValueArrayMaskInvert(result.m_ValueMask);
    // Makes the result count as used, so that the compiler cannot drop the work that led to it.
    benchmark::DoNotOptimize(result.m_Values->m_FloatValues.Get());
  }
}

void BM_ControllerPlayables(benchmark::State& state) {
  for (auto _ : state) {
    OurFrame(*gScene);
    benchmark::ClobberMemory();
  }
  // Counts characters rather than frames, so the reported rate is per character.
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    PlainFrame(*gScene);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}


void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per character frame (two layers, a blend tree each), ours as a ratio of the plain loop's "
              "(aim: at most 1.3)\n");
  // The two names have to be the ones registered in main, as the reporter finds the timings by
  // them.
  PrintRatioSpreadLine(reporter, "controller playables vs plain runtime loop", "controller/playables",
                       "controller/plain_loop");
  RecordAim(reporter, "controller playable frame, 25 characters, 2 layers", "<= 1.3", "controller/playables",
            "controller/plain_loop", "the runtime's state, blend tree and clip functions in a plain loop");
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first, so that it stands around every object made and every frame run until main
  // returns.
  EngineBenchmarkScope engine;
  gScene = new Scene();
  // The plain loop and ours show the same values once warm (the check of a fair peer).
  for (int f = 0; f < 30; ++f) {
    // Both sides run the same number of frames of the same kDelta, so they stand at the same clip
    // time when compared: half a second after the start.
    OurFrame(*gScene);
    PlainFrame(*gScene);
  }
  double largest = 0;
  for (int i = 0; i < kCharacters; ++i)
    for (uint32_t k = 0; k < kFloats; ++k)
      largest = std::fmax(largest, std::fabs(double(gScene->outputs[size_t(i)]->m_Values->m_FloatValues[k]) -
                                             double(gScene->plain[size_t(i)].result->m_Values->m_FloatValues[k])));
  std::printf("largest difference of ours from the plain loop after 30 frames: %g\n", largest);
  // Ends before any timing, since a ratio between two different results would mean nothing.
  if (largest > 1e-4) return 1;
  // Has to come after the comparison: the 100 frames below move only the playables on, and from
  // then on the two sides stand at different times. The warm-up has already made whatever is
  // allocated on first use.
  const int64_t before = HeapHeld();
  for (int f = 0; f < 100; ++f) OurFrame(*gScene);
  const int64_t kept = HeapHeld() - before;
  std::printf("heap bytes and blocks kept by 100 warm frames of %d characters: %lld\n", kCharacters,
              static_cast<long long>(kept));
  // A fall in the count fails as well as a rise, since warm frames should leave the heap as they
  // found it.
  if (kept != 0) return 1;
  // Zero leaves the count given on the command line in force. Otherwise five repetitions give the
  // spread line something to measure.
  const int repetitions = BenchRepetitionsGiven(argc, argv) ? 0 : 5;
  for (auto* b : {benchmark::RegisterBenchmark("controller/playables", BM_ControllerPlayables),
                  benchmark::RegisterBenchmark("controller/plain_loop", BM_PlainLoop)}) {
    b->Unit(benchmark::kMicrosecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
