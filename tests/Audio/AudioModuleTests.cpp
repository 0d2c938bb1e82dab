// The audio module's interface object and its life, and the animation module's entry beside it: the
// slots that forward to the audio manager, those that are safe without it, and the animation
// interface, the skin-matrix hook and the type-tree map made and taken back.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Audio/AnimationModuleStartup.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/TypeTree.h"

namespace {

TEST(AudioModule, KnowsTheFormatsOfTheClipCodeInAnyCase) {
  const std::pair<const char*, bool> cases[] = {{"wav", true},  {"WAV", true},  {"mp3", true},  {"Mp2", true},
                                                {"it", true},   {"xm", true},   {"S3M", true},  {"mod", true},
                                                {"ogg", false}, {"OGG", false}, {"aiff", false}, {"", false},
                                                {"wav ", false}, {nullptr, false}};
  for (const auto& [extension, supported] : cases)
    EXPECT_EQ(IsAudioFormatSupported(extension), supported) << (extension != nullptr ? extension : "null");
}

TEST(AudioModule, TheSlotIsFilledBetweenStartUpAndCleanUp) {
  ASSERT_EQ(GetIAudio(), nullptr);
  InitializeAudioModule(nullptr);
  IAudio* audio = GetIAudio();
  ASSERT_NE(audio, nullptr);
  // The player loop reaches the module through the two slots its start-up fills.
  EXPECT_EQ(GetPlayerLoopCallbacks().audioFixedUpdate, &AudioFixedUpdateHook);
  EXPECT_EQ(GetPlayerLoopCallbacks().audioUpdate, &AudioUpdateHook);
  // Without the manager the driver slots answer as with no kit; the clip players and filters do nothing.
  EXPECT_FALSE(audio->SelectOutputDriver(nullptr));
  audio->SetPendingOutputDriver(nullptr);
  EXPECT_EQ(audio->GetOutputDriverCount(), 0);
  audio->DestroyAudioCustomFilter(nullptr);
  audio->StopClipPlayers();
  audio->NotifyClipPlayersSceneChange();
  EXPECT_TRUE(audio->IsFormatSupported("xm"));
  EXPECT_FALSE(audio->IsFormatSupported("ogg"));
  // A data folder without an audio manager: the player loop and the pause path still call the module.
  audio->SetApplicationPause(true);
  audio->SetPause(true);
  audio->FixedUpdate();
  audio->Update();
  audio->AudioManagerCall(0);

  AudioManager manager(kMemBaseObject, CreationMode::Register);
  manager.Reset();
  manager.m_DisableAudio = true;
  SetManagerInContext(kManagerSlotAudioManager, &manager);
  const uint8_t id[16] = {1, 2, 3};
  audio->SetPendingOutputDriver(id);
  EXPECT_EQ(manager.m_PendingDriverID.bytes[2], 3);
  audio->SetPendingOutputDriver(nullptr);
  EXPECT_EQ(manager.m_PendingDriverID.bytes[2], 0);
  audio->SetApplicationPause(true);
  EXPECT_TRUE(manager.GetPauseState());
  audio->SetApplicationPause(false);
  audio->AudioManagerCall(0);
  audio->Update();
  audio->FixedUpdate();
  EXPECT_EQ(manager.GetKitSystem(), nullptr);
  manager.ReleaseBeforeDestroy();
  SetManagerInContext(kManagerSlotAudioManager, nullptr);

  CleanupAudioModule(nullptr);
  EXPECT_EQ(GetIAudio(), nullptr);
  EXPECT_EQ(GetPlayerLoopCallbacks().audioFixedUpdate, nullptr);
  EXPECT_EQ(GetPlayerLoopCallbacks().audioUpdate, nullptr);
  CleanupAudioModule(nullptr);
  EXPECT_EQ(GetIAudio(), nullptr);
}

int gDestroyed = 0;
class CountingAnimation final : public IAnimation {
 public:
  bool PathHashesToSkeletonIndices(Animator&, const uint32_t*, int32_t, uint16_t*) override { return false; }
  void RegisterAnimationBinding(int32_t, int32_t, IAnimationBinding*) override {}
  JobFence* GetAnimatorField(Animator&) override { return nullptr; }
  ~CountingAnimation() override { ++gDestroyed; }
};
IAnimation* MakeCountingAnimation() {
  return NewObjectWithLabel<CountingAnimation>(kMemAnimation, __FILE__, __LINE__);
}
void SkinMatrices(void*) {}

TEST(AnimationModuleStartup, PublishesTheInterfaceAndTheHookAndTakesBothBack) {
  // Without the animation side installed: nothing is published, and the clean-up only stores null.
  InitializeAnimationModule(nullptr);
  EXPECT_EQ(GetIAnimation(), nullptr);
  EXPECT_EQ(GetSkinMatrixHook(), nullptr);
  CleanupAnimationModule(nullptr);
  EXPECT_EQ(GetIAnimation(), nullptr);

  SetAnimationModuleFactory({&MakeCountingAnimation, &SkinMatrices});
  InitializeAnimationModule(nullptr);
  EXPECT_NE(dynamic_cast<CountingAnimation*>(GetIAnimation()), nullptr);
  EXPECT_EQ(GetSkinMatrixHook(), &SkinMatrices);
  CleanupAnimationModule(nullptr);
  EXPECT_EQ(GetIAnimation(), nullptr);
  EXPECT_EQ(GetSkinMatrixHook(), nullptr);
  EXPECT_EQ(gDestroyed, 1);
  CleanupAnimationModule(nullptr);
  EXPECT_EQ(gDestroyed, 1);
  SetAnimationModuleFactory({});
}

// The static initialisers made the map, empty; destroying it frees what it owns and leaves the holder
// empty, and destroying it again does nothing.
TEST(AnimationModuleStartup, TheTypeTreeMapIsMadeAtStartUpAndFreedWithItsTrees) {
  RuntimeStatic<AnimationTypeTrees>& holder = GetAnimationTypeTreeMap();
  ASSERT_NE(holder.GetIfCreated(), nullptr) << "created by the static initialisers";
  EXPECT_TRUE(holder.GetIfCreated()->trees.empty());
  EXPECT_EQ(holder.GetLabel(), kMemAnimation);
  EXPECT_EQ(holder.GetAlignment(), 16u);
  EXPECT_STREQ(holder.GetAreaName(), "");
  TypeTree* tree = NewObjectWithLabel<TypeTree>(kMemTypeTree, __FILE__, __LINE__, kMemTypeTree);
  holder.GetIfCreated()->trees[7] = tree;
  holder.GetIfCreated()->trees[9] = nullptr;
  holder.Destroy();
  EXPECT_EQ(holder.GetIfCreated(), nullptr);
  holder.Destroy();
  EXPECT_EQ(holder.GetIfCreated(), nullptr);
  holder.Create();
  EXPECT_TRUE(holder.GetIfCreated()->trees.empty());
}

}  // namespace

namespace {

// The engine's own list of module registrations, run as the engine's start-up runs it: the animation
// module's start-up comes first of all, the audio module's next; the shut-down empties both slots.
TEST(EngineModules, TheAnimationModuleStartsBeforeTheAudioModule) {
  int32_t count = 0;
  const ModuleRegistrationFunction* modules = GetEngineModuleRegistrations(&count);
  SetModuleRegistrationFunctions(modules, count);
  RunModuleStartupCallbacks();
  const ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  ASSERT_GE(registry.startup.size(), 2u);
  EXPECT_EQ(registry.startup[0], &InitializeAnimationModule);
  EXPECT_EQ(registry.startup[1], &InitializeAudioModule);
  EXPECT_EQ(registry.cleanup[0], &CleanupAnimationModule);
  EXPECT_EQ(registry.cleanup[1], &CleanupAudioModule);
  EXPECT_EQ(registry.alongside[0], &AnimationModuleSecondListEntry);
  EXPECT_NE(GetIAudio(), nullptr);
  // The player's list hands the animation subsystem's interface object and its skin-matrix computation.
  EXPECT_NE(dynamic_cast<animation::KinemoAnimation*>(GetIAnimation()), nullptr);
  EXPECT_EQ(GetSkinMatrixHook(), &CalculateAnimatorSkinMatrices);
  RunModuleCleanupCallbacks();
  EXPECT_EQ(GetIAudio(), nullptr);
  EXPECT_EQ(GetIAnimation(), nullptr);
  EXPECT_EQ(GetSkinMatrixHook(), nullptr);
  SetModuleRegistrationFunctions(nullptr, 0);
  SetAnimationModuleFactory({});
}

}  // namespace
