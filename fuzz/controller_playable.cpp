// Controllers read from outside bytes played by a controller playable frame after frame: parameters set
// through its requests (some for IDs the controller lacks, some of the wrong type), layer weights, gotos
// on any layer index (some for IDs no state has), every layer's state records read back and the graph
// evaluated into a small value layout. The first byte picks the byte order (bit 0); the next 8 bytes seed
// the frames; the rest is the stream, load-checked as the controller asset does. Properties: the playable
// stays inside its records and the graph's, its layer mixer has one input per layer, and after every
// step each layer's current state, and the next one while a transition runs, are states of its machine.
// Seeds: the state_machine target's controller streams (the same nine selector bytes before them).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Base/Console.h"

namespace {

constexpr int kFrames = 32;
constexpr uint32_t kClipSlots = 4;

struct Dice {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

// The loaded constant as a controller with clip slots that resolve to nothing.
class LoadedController final : public RuntimeAnimatorController {
 public:
  explicit LoadedController(kinemo::ControllerConstant* constant)
      : RuntimeAnimatorController(kMemAnimation, CreationMode::Register), m_Constant(constant) {
    for (uint32_t c = 0; c < kClipSlots; ++c) m_Clips.push_back(PPtr<AnimationClip>(0));
  }
  kinemo::ControllerConstant* GetControllerConstant() const override { return m_Constant; }
  kinemo::AnimationSet* GetAnimationSet() const override { return nullptr; }
  const ClipReferences& GetClipList() const override { return m_Clips; }
  EngineString NameOfHash(uint32_t) const override { return EngineString(""); }
  const BehaviourReferences& GetBehaviourList() const override { return m_Behaviours; }
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override {
    return m_Description;
  }
  dynamic_array<int32_t> CopyClipList() const override { return dynamic_array<int32_t>(kMemTempAlloc); }

 private:
  kinemo::ControllerConstant* m_Constant;
  ClipReferences m_Clips{kMemDynamicArray};
  BehaviourReferences m_Behaviours{kMemDynamicArray};
  kinemo::StateMachineBehaviourVectorDescription m_Description;
};

int SilentConsole(int, const char*, va_list) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartEngineForFuzzing(), SetConsoleHook(&SilentConsole), true);
  (void)started;
  if (size < 9) return 0;
  const bool swapped = (data[0] & 1) != 0;
  Dice dice{0};
  std::memcpy(&dice.state, data + 1, 8);
  const std::vector<uint8_t> bytes(data + 9, data + size);

  kinemo::memory::ChainedAllocator allocator;
  auto* constant = kinemo::NewDefault<kinemo::ControllerConstant>(allocator);
  const kinemo_test::ReadResult result =
      swapped ? kinemo_test::ReadConstant<SwappedStreamedReader>(bytes, *constant, allocator)
              : kinemo_test::ReadConstant<StreamedReader>(bytes, *constant, allocator);
  if (result.failed || constant->m_Values.IsNull()) return 0;
  kinemo::CheckControllerIndices(constant, kClipSlots);
  const kinemo::ValueArrayConstant* parameters = constant->m_Values.Get();

  LoadedController controller(constant);
  controller.AllocateInstanceID();
  auto* playable = NewPlayable<AnimatorControllerPlayable>();
  playable->SetController(&controller);
  FUZZ_CHECK(playable->IsReady());
  const int32_t layers = playable->GetLayerCount();
  FUZZ_CHECK(playable->GetLayerMixer() != nullptr && playable->GetLayerMixer()->GetInputCount() == layers);

  // One float of evaluated values; the clip playables have no clip and claim nothing.
  kinemo::memory::KinemoAllocator records(kMemAnimation);
  kinemo::ValueArrayConstant* layout = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 1, records);
  kinemo::ValueArray* defaults = kinemo::CreateValueArray(layout, records);
  kinemo::AnimationEvaluationOutput* output = kinemo::CreateAnimationEvaluationOutput(layout, false, false, true, records);
  AnimationEvaluationContext context;
  context.valueArrayConstant = layout;
  context.defaultValues = defaults;
  kinemo::AvatarInput avatar;
  AnimationEvaluationInput input;
  input.avatarInput = &avatar;

  for (int frame = 0; frame < kFrames; ++frame) {
    for (uint32_t p = 0; p < parameters->m_Count && p < 16; ++p) {
      // The parameter's own ID or a neighbour's, through any of the requests.
      const uint32_t id = (dice.Next() & 7) == 0 ? dice.Next() : parameters->m_ValueArray[p].m_ID;
      switch (dice.Next() % 4) {
        case 0: playable->SetFloat(id, dice.Unit() * 4 - 1); break;
        case 1: playable->SetInteger(id, static_cast<int32_t>(dice.Next() % 7) - 2); break;
        case 2: playable->SetBool(id, (dice.Next() & 1) != 0); break;
        default: playable->SetTrigger(id); break;
      }
    }
    if ((dice.Next() & 7) == 0) playable->SetLayerWeight(static_cast<int32_t>(dice.Next() % 4) - 1, dice.Unit());
    if ((dice.Next() & 7) == 0) {
      const int32_t layer = static_cast<int32_t>(dice.Next() % 4) - 1;
      uint32_t id = dice.Next();
      if ((id & 1) != 0 && layer >= 0 && layer < layers) {
        kinemo::AnimatorStateInfo info{};
        if (playable->GetAnimatorStateInfo(layer, 0, info)) id = static_cast<uint32_t>(info.m_FullPath);
      }
      const float time = (dice.Next() & 3) == 0 ? -std::numeric_limits<float>::infinity() : dice.Unit();
      playable->GotoState(layer, (dice.Next() & 15) == 0 ? 0 : id, time, dice.Unit(), dice.Unit());
    }
    FrameData frameData;
    frameData.updateID = frame + 1;
    frameData.lastTime = frame * 0.05;
    frameData.time = frameData.lastTime + ((dice.Next() & 7) == 0 ? 0.0 : dice.Unit() * 0.1);
    playable->PrepareFrame(frameData);
    PrepareAnimationBindings(*playable, context);
    playable->PrepareEvaluation(context, nullptr);
    playable->Evaluate(context, input, *output);
    playable->AdvanceFirstEval();
    for (int32_t layer = 0; layer < layers; ++layer) {
      const kinemo::StateMachineMemory* memory = playable->GetStateMachineMemory(layer);
      const kinemo::LayerConstant* layerConstant =
          kinemo::ElementOf(constant->m_LayerArray, constant->m_LayerCount, static_cast<uint32_t>(layer));
      const kinemo::StateMachineConstant* machine =
          layerConstant == nullptr ? nullptr
                                   : kinemo::ElementOf(constant->m_StateMachineArray, constant->m_StateMachineCount,
                                                       layerConstant->m_StateMachineIndex);
      kinemo::AnimatorStateInfo info{};
      for (int32_t which = 0; which < 3; ++which) playable->GetAnimatorStateInfo(layer, which, info);
      if (memory == nullptr || machine == nullptr || machine->m_StateConstantCount == 0) continue;
      FUZZ_CHECK(memory->m_CurrentStateIndex >= 0 &&
                 static_cast<uint32_t>(memory->m_CurrentStateIndex) < machine->m_StateConstantCount);
      if (memory->m_InTransition)
        FUZZ_CHECK(memory->m_NextStateIndex >= 0 &&
                   static_cast<uint32_t>(memory->m_NextStateIndex) < machine->m_StateConstantCount);
    }
  }
  DestroyAnimationTree(playable);
  kinemo::DestroyAnimationEvaluationOutput(output, records);
  kinemo::DestroyValueArray(defaults, records);
  kinemo::DestroyValueArrayConstant(layout, records);
  return 0;
}
