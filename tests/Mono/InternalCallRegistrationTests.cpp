// The registry of the engine's natives: a unit entered while the program loads has its list added and its
// connect step run by the runtime's start-up, and the areas of bindings, linked in whole, are all there.
#include <gtest/gtest.h>

#include <cstdint>

#include "BridgeTestSupport.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "TravikCodegen.h"

namespace {

int32_t RegistryProbeAnswer() { return 42; }
int32_t RegistryProbeOther() { return 7; }

int gRegistryProbeConnects = 0;
int gRegistryProbeDisconnects = 0;
void ConnectRegistryProbe() { ++gRegistryProbeConnects; }
void DisconnectRegistryProbe() { ++gRegistryProbeDisconnects; }

const InternalCallEntry kRegistryProbeCalls[] = {
    ORVEX_SCRIPTING_BINDING("Bridge.Tests.RegistryProbe::Answer", &RegistryProbeAnswer)
    ORVEX_SCRIPTING_BINDING("Bridge.Tests.RegistryProbe::Other", &RegistryProbeOther)
};
const InternalCallRegistrationUnit gRegistryProbeCalls(kRegistryProbeCalls,
                                                       {&ConnectRegistryProbe, &DisconnectRegistryProbe});

using ProbeFunction = int32_t (*)();

class InternalCallRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { bridge_test::EnsureRuntimeStarted(); }
};

TEST_F(InternalCallRegistrationTest, AUnitsListIsAddedAndItsConnectStepRunOnceByTheStartUp) {
  struct Case {
    const char* signature;
    int32_t answer;
  };
  const Case cases[] = {
      {"Bridge.Tests.RegistryProbe::Answer()", 42},
      {"Bridge.Tests.RegistryProbe::Other()", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    auto resolved = reinterpret_cast<ProbeFunction>(travik_codegen_resolve_icall(c.signature));
    ASSERT_NE(nullptr, resolved);
    EXPECT_EQ(c.answer, resolved());
  }
  EXPECT_EQ(1, gRegistryProbeConnects);
  EXPECT_EQ(0, gRegistryProbeDisconnects);
}

// Each area's unit is in its own file, which nothing else names: a file an archive dropped would leave its
// natives unresolved.
TEST_F(InternalCallRegistrationTest, EveryAreaOfBindingsIsLinkedIn) {
  const char* const oneNativePerArea[] = {
      "OrvexEngine.Object::Destroy",
      "OrvexEngine.Quaternion::INTERNAL_CALL_Inverse",
      "OrvexEngine.MonoBehaviour::Invoke",
      "OrvexEngine.GameObject::GetComponentInChildren",
      "OrvexEngine.Transform::INTERNAL_get_position",
      "OrvexEngine.Time::get_deltaTime",
      "OrvexEngine.Application::get_isPlaying",
      "OrvexEngine.Application::OpenURL",
      "OrvexEngine.AnimationCurve::Init",
      "OrvexEngine.GUIStyle::Init",
      "OrvexEngine.GUIUtility::GetControlID",
      "OrvexEngine.Texture2D::Internal_Create",
      "OrvexEngine.Input::GetKeyInt",
      "OrvexEngine.Experimental.Director.Playable::InstantiateEnginePlayable",
      "OrvexEngine.Camera::get_main",
      "OrvexEngine.Resources::Load",
      "OrvexEngine.Mesh::Internal_Create",
      "OrvexEngine.Shader::Find",
      "OrvexEngine.Light::INTERNAL_get_color",
      "OrvexEngine.ComputeBuffer::InitBuffer",
      "OrvexEngine.Material::SetBuffer",
      "OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
  };
  for (const char* name : oneNativePerArea) {
    SCOPED_TRACE(name);
    EXPECT_NE(nullptr, travik_codegen_resolve_icall(name));
  }
}

}  // namespace
