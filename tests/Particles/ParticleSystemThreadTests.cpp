// A hundred systems updated in the job system's workers while the main thread plays, clears and moves
// them between the frame's start and its end: every such operation completes the frame's jobs first, so
// no job and the main thread ever touch one system at once (the thread sanitizer's build watches it), and
// the jobs' work is the work a frame run on one thread does, the step's simulation modules included.
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Particles/ParticleTestSupport.h"
#include "Runtime/Particles/ParticleSystemBindings.h"

namespace {

class ParticleSystemThreads : public particles_test::ParticleSystemTest {
 protected:
  std::vector<ParticleSystem*> MakeSystems(int count) {
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < count; ++i) {
      ParticleSystem& system = MakeSystem("threaded", nullptr, static_cast<uint32_t>(1000 + i));
      system.m_Emission.rate.scalar = static_cast<float>(20 + 7 * (i % 13));
      system.m_Emission.rate.Refresh();
      system.Settings().moveWithTransform = (i % 2) == 0;
      system.Initial().gravityModifier = 0.3f;
      // The step's simulation modules on four systems in five, one of them writing its own generator.
      switch (i % 5) {
        case 1:
          system.m_Velocity->enabled = true;
          system.m_Velocity->y.scalar = -2.0f;
          system.m_Velocity->y.Refresh();
          break;
        case 2:
          system.m_Force->enabled = true;
          system.m_Force->randomizePerFrame = true;
          system.m_Force->x.minMaxState = kMinMaxCurveRandomBetweenScalars;
          for (auto& key : system.m_Force->x.minCurve.GetKeys()) key.value = -3.0f;
          system.m_Force->x.Refresh();
          break;
        case 3:
          system.m_Rotation->enabled = true;
          system.m_RotationBySpeed->enabled = true;
          system.Initial().randomizeRotationDirection = 0.5f;
          break;
        case 4:
          system.m_InheritVelocity->enabled = true;
          system.m_InheritVelocity->m_Mode = 1;
          system.m_ClampVelocity->enabled = true;
          system.m_ClampVelocity->magnitude.scalar = 2.0f;
          system.m_ClampVelocity->dampen = 0.5f;
          break;
        default:
          break;
      }
      system.ResetSeeds();
      systems.push_back(&system);
    }
    return systems;
  }
  // Ties together every particle of every system.
  static double Digest(const std::vector<ParticleSystem*>& systems) {
    double sum = 0.0;
    for (const ParticleSystem* system : systems) {
      const ParticleArrays& p = system->Particles();
      for (size_t i = 0; i < p.Count(); ++i)
        sum += p.position[i].x + 2.0 * p.position[i].y + 3.0 * p.position[i].z + p.lifetime[i] +
               (p.UsesRotationalSpeed() ? 5.0 * p.rotationZ[i] : 0.0);
    }
    return sum;
  }
  // Sixty frames; between each frame's start and end the main thread moves, clears or plays a system.
  double Run(const std::vector<ParticleSystem*>& systems) {
    for (ParticleSystem* system : systems) system->Play(true);
    for (int frame = 0; frame < 60; ++frame) {
      Manager().BeginUpdateAll(1.0f / 30.0f);
      ParticleSystem& target = *systems[static_cast<size_t>(frame * 37 % static_cast<int>(systems.size()))];
      switch (frame % 3) {
        case 0: {
          Transform& transform = *target.GetGameObject().GetTransform();
          transform.SetPosition(transform.GetPosition() + Vector3f(0.1f, 0.0f, 0.05f));
          break;
        }
        case 1:
          Manager().SyncJobs(true);
          target.Clear(false, true);
          break;
        default:
          Manager().SyncJobs(true);
          target.Play(true);
          break;
      }
      Manager().EndUpdateAll();
    }
    return Digest(systems);
  }
};

TEST_F(ParticleSystemThreads, AHundredSystemsInJobsMatchTheSameFramesOnOneThread) {
  const std::vector<ParticleSystem*> first = MakeSystems(100);
  const double alone = Run(first);
  for (ParticleSystem* system : first) system->StopAndClear();
  double inJobs = 0.0;
  {
    ScopedJobSystem jobs(4);
    inJobs = Run(MakeSystems(100));
    ASSERT_FALSE(Manager().JobsRunning());
  }
  EXPECT_GT(alone, 0.0);
  EXPECT_EQ(inJobs, alone);
}

TEST_F(ParticleSystemThreads, MovingASystemWhileItsJobRunsWaitsForTheJob) {
  ScopedJobSystem jobs(4);
  std::vector<ParticleSystem*> systems = MakeSystems(8);
  for (ParticleSystem* system : systems) system->Play(true);
  for (int frame = 0; frame < 20; ++frame) {
    Manager().BeginUpdateAll(0.05f);
    Transform& transform = *systems[static_cast<size_t>(frame % 8)]->GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(static_cast<float>(frame + 1), 0.0f, 0.0f));
    // The transform's notice completed the frame's jobs.
    EXPECT_FALSE(Manager().JobsRunning());
    Manager().EndUpdateAll();
  }
}

}  // namespace
