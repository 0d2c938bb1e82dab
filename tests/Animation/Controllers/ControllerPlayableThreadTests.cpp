// Fifty characters' controller playables under director players: the stage walks their graphs on the
// main thread (their state machines build and destroy nodes), and the players' update step evaluates the
// fifty graphs on the job system's 3 workers. Every frame each character shows what a twin stepped and
// evaluated alone on the main thread shows, and once every graph is gone the port pool holds what it
// held before.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Animation/Controllers/ControllerStandIn.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/PlayablePortPool.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace controller_playable_thread_test {

using controller_playable_test::ClipRig;
using controller_playable_test::ControllerStandIn;

constexpr int kCharacters = 50;
constexpr int kFrames = 40;
constexpr uint32_t kRun = 1, kStop = 2;

double gClock = 0.0;
double FakeClock() { return gClock; }

struct Character {
  AnimatorControllerPlayable* playable = nullptr;
  kinemo::AnimationEvaluationOutput* output = nullptr;
  std::vector<float> shown;  // the evaluated value of every frame
};

// Evaluates its character's graph in the players' update step, the graphs of one step spread over the
// workers.
class CharacterPlayer final : public DirectorPlayer {
 public:
  CharacterPlayer() : DirectorPlayer(kMemBaseObject, CreationMode::Register) {}
  void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) override { steps.push_back({&Step, 2}); }

  static void Step(dynamic_array<DirectorRootEntry>& entries) {
    Batch batch{&entries};
    JobFence fence;
    ScheduleJobForEach(fence, &EvaluateOne, &batch, static_cast<int32_t>(entries.size()));
    SyncFence(fence);
  }

  Character* character = nullptr;
  static inline const ClipRig* s_Rig = nullptr;

 private:
  struct Batch {
    dynamic_array<DirectorRootEntry>* entries;
  };
  static void EvaluateOne(void* data, unsigned index) {
    const DirectorRootEntry& entry = (*static_cast<Batch*>(data)->entries)[index];
    Character& character = *static_cast<CharacterPlayer*>(entry.player)->character;
    auto* root = static_cast<AnimationPlayable*>(entry.root);
    PrepareAnimationBindings(*root, s_Rig->context);
    root->PrepareEvaluation(s_Rig->context, nullptr);
    root->Evaluate(s_Rig->context, s_Rig->input, *character.output);
    character.shown.push_back(character.output->m_Values->m_FloatValues[0]);
  }
};

// Run from state 0 to 1 when Run is set, on to 2 at three quarters of 1, back to 0 on the Stop trigger
// (interrupting whatever transition runs).
kinemo::ControllerConstant* BuildRunner(kinemo::memory::Allocator& constants) {
  kinemo_test::MachineSpec machine;
  machine.states.resize(3);
  for (uint32_t k = 0; k < 3; ++k) machine.states[k].id = 100 + k;
  kinemo_test::TransitionSpec run{{{kinemo::kConditionIf, kRun, 0}}, 1, 0.25f};
  run.interruption = kinemo::kInterruptionSource;
  machine.states[0].transitions.push_back(run);
  kinemo_test::TransitionSpec onward{{}, 2, 0.25f};
  onward.hasExitTime = true;
  onward.exitTime = 0.75f;
  onward.interruption = kinemo::kInterruptionSource;
  machine.states[1].transitions.push_back(onward);
  machine.anyState.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, kStop, 0}}, 0, 0.1f});
  return controller_playable_test::BuildController(constants, {machine}, {{0, 0, 1}},
                                                   {{kRun, kinemo::kBoolType}, {kStop, kinemo::kTriggerType}});
}

// Character i's requests before frame f: it starts running on a frame of its own and is stopped later.
void Drive(AnimatorControllerPlayable& playable, int i, int f) {
  if (f == 1 + i % 7) playable.SetBool(kRun, true);
  if (f == 12 + i % 11) {
    playable.SetBool(kRun, false);
    playable.SetTrigger(kStop);
  }
}

TEST(ControllerPlayableThreads, FiftyGraphsEvaluateOnThreeWorkersAsEachDoesAloneAndThePortPoolEndsAtItsBaseline) {
  ScopedJobSystem jobs(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  TimeManager time(kMemBaseObject, CreationMode::Register);
  gClock = 0.0;
  time.SetClock(&FakeClock);
  time.ResetTime(true);
  SetManagerInContext(kManagerSlotTimeManager, &time);
  DirectorManager& director = GetDirectorManager();
  PlayablePortPool::Refill();
  const PlayablePortPool::Counters baseline = PlayablePortPool::GetCounters();
  {
    kinemo::memory::ChainedAllocator constants;
    ControllerStandIn controller;
    controller.constant = BuildRunner(constants);
    ClipRig rig;
    rig.GiveStatesClips(*controller.constant->m_StateMachineArray[0], constants, controller);
    CharacterPlayer::s_Rig = &rig;
    kinemo::memory::KinemoAllocator allocator(kMemAnimation);

    std::vector<Character> characters(kCharacters), twins(kCharacters);
    std::vector<CharacterPlayer*> players;
    for (int i = 0; i < kCharacters; ++i) {
      for (Character* c : {&characters[size_t(i)], &twins[size_t(i)]}) {
        c->playable = NewPlayable<AnimatorControllerPlayable>();
        c->playable->SetController(&controller);
        c->output = rig.Output(allocator);
      }
      players.push_back(new CharacterPlayer());
      players.back()->character = &characters[size_t(i)];
      players.back()->Play(characters[size_t(i)].playable, nullptr);
    }
    for (int f = 1; f <= kFrames; ++f) {
      for (int i = 0; i < kCharacters; ++i) {
        Drive(*characters[size_t(i)].playable, i, f);
        Drive(*twins[size_t(i)].playable, i, f);
      }
      gClock += 0.05;
      time.Update();
      director.AdvanceFrameTime();
      director.RunStage(2);
      // The graphs step their machines: none is walked on a worker.
      ASSERT_TRUE(director.GetThreadSafeRoots(2).empty());
      const FrameData frame = players[0]->GetGraphPlayer()->GetFrameData();
      for (Character& twin : twins) {
        RunPrepareFramePass(twin.playable, frame);
        PrepareAnimationBindings(*twin.playable, rig.context);
        twin.playable->PrepareEvaluation(rig.context, nullptr);
        twin.playable->Evaluate(rig.context, rig.input, *twin.output);
        twin.shown.push_back(twin.output->m_Values->m_FloatValues[0]);
      }
    }
    std::set<std::vector<float>> ways;
    for (int i = 0; i < kCharacters; ++i) {
      SCOPED_TRACE("character " + std::to_string(i));
      ASSERT_EQ(characters[size_t(i)].shown.size(), size_t(kFrames));
      EXPECT_EQ(characters[size_t(i)].shown, twins[size_t(i)].shown);
      ways.insert(characters[size_t(i)].shown);
    }
    // The characters went different ways: the evaluations did not all agree by accident.
    EXPECT_GT(ways.size(), 20u);

    for (CharacterPlayer* player : players) player->Stop();
    director.RunStage(2);
    for (CharacterPlayer* player : players) delete player;
    for (std::vector<Character>* group : {&characters, &twins})
      for (Character& c : *group) {
        DestroyAnimationTree(c.playable);
        kinemo::DestroyAnimationEvaluationOutput(c.output, allocator);
      }
    CharacterPlayer::s_Rig = nullptr;
  }
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
  const PlayablePortPool::Counters after = PlayablePortPool::GetCounters();
  for (int c = 0; c < PlayablePortPool::kSizeClassCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(after.inUse[c], baseline.inUse[c]);
  }
}

}  // namespace controller_playable_thread_test
