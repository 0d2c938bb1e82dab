// The particle system's script side: ParticleSystem.Play called through the engine assembly's compiled
// body the way scripts call it plays the system and every particle system reached through an unbroken
// chain of particle-system children (not one below a child without a system); sixty frames of the played
// systems then give the particles the numpy model (tests/Particles/particle_model.py) gives them. The native
// refuses a destroyed system with the null-reference error before it waits for any job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Particles/ParticleModelSupport.h"
#include "Particles/ParticleTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Particles/ParticleSystemBindings.h"

using namespace engine_api_test;

namespace {

class ParticleBindingTest : public particles_test::ParticleSystemTest {
 protected:
  static OrvexEngine_ParticleSystem_o* W(ParticleSystem& system) {
    return reinterpret_cast<OrvexEngine_ParticleSystem_o*>(GetScriptingWrapperForObject(&system));
  }
  // Started and emitting: a stopped system keeps its playing flag until its particles are gone.
  static bool Started(const ParticleSystem& system) {
    return system.IsPlaying() && !system.State().stopEmitting && system.m_ManagerIndex >= 0;
  }
  ScopedScriptingManager m_Scripting;
};

TEST_F(ParticleBindingTest, PlayWithChildrenGivesTheModelsParticlesOverSixtyFrames) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  particles_test::ModelCase top{.name = "script-top"};
  top.rate = 12.0f;
  top.bursts = {{0.0f, 4, 4}};
  top.seed = 111;
  particles_test::ModelCase child{.name = "script-child"};
  child.shape = kShapeSphere;
  child.rate = 25.0f;
  child.lifetime[0] = 0.4f;
  child.lifetime[1] = 0.9f;
  child.seed = 222;
  for (particles_test::ModelCase* c : {&top, &child}) {
    c->dt = 1.0f / 60.0f;
    c->frames = 60;
  }
  ParticleSystem& topSystem = MakeSystem("top", nullptr, top.seed);
  ParticleSystem& childSystem = MakeSystem("child", &topSystem.GetGameObject(), child.seed);
  GameObject& plain = MakeObject("plain", &topSystem.GetGameObject());
  ParticleSystem& below = MakeSystem("below", &plain, 333);
  particles_test::Configure(topSystem, top);
  particles_test::Configure(childSystem, child);
  below.m_Emission.rate.scalar = 50.0f;
  below.m_Emission.rate.Refresh();

  OrvexEngine_ParticleSystem_Play(W(topSystem), nullptr);
  EXPECT_TRUE(Started(topSystem));
  EXPECT_TRUE(Started(childSystem));
  EXPECT_FALSE(Started(below));

  InitialModule probe;
  probe.gravityModifier = 1.0f;
  ParticleMainSettings worldSpace;
  worldSpace.moveWithTransform = false;
  const Vector3f gravity = probe.GetGravity(worldSpace, ParticleSystemRunState());
  std::string cases[2];
  particles_test::AppendCase(cases[0], top, gravity);
  particles_test::AppendCase(cases[1], child, gravity);
  for (int frame = 0; frame < 60; ++frame) {
    Frame(1.0f / 60.0f);
    for (int k = 0; k < 2; ++k) {
      if (frame) cases[k] += ",";
      particles_test::AppendParticles(cases[k], (k == 0 ? topSystem : childSystem).Particles());
    }
  }
  EXPECT_EQ(below.Particles().Count(), 0u);
  const std::string json = "[" + cases[0] + "]}," + cases[1] + "]}]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("particle_model.py", path, &output);
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
  EXPECT_NE(output.find("ok: 2 systems"), std::string::npos) << output;
}

TEST_F(ParticleBindingTest, PlayWithoutChildrenPlaysTheSystemAlone) {
  ParticleSystem& topSystem = MakeSystem("top");
  ParticleSystem& childSystem = MakeSystem("child", &topSystem.GetGameObject());
  OrvexEngine_ParticleSystem_Play_Boolean(W(topSystem), false, nullptr);
  EXPECT_TRUE(Started(topSystem));
  EXPECT_FALSE(Started(childSystem));
}

TEST_F(ParticleBindingTest, ADestroyedSystemRaisesTheNullReferenceErrorBeforeAnyJobIsAwaited) {
  ParticleSystem& system = MakeSystem("gone");
  ParticleSystem& other = MakeSystem("other");
  other.m_Emission.rate.scalar = 100.0f;
  other.m_Emission.rate.Refresh();
  other.Play(true);
  OrvexEngine_ParticleSystem_o* wrapper = W(system);
  GameObject* object = &system.GetGameObject();
  m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
  DestroyObjectImmediate(object, true);
  Manager().BeginUpdateAll(0.1f);
  const std::string raised = Raised([&] { ParticleSystem_CUSTOM_Internal_Play(reinterpret_cast<ScriptingObjectPtr>(wrapper)); });
  EXPECT_NE(raised.find("NullReferenceException"), std::string::npos) << raised;
  EXPECT_TRUE(Manager().JobsRunning());
  Manager().EndUpdateAll();
}

}  // namespace
