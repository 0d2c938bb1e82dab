// The GUI text's natives through the engine assembly's wrappers, the way compiled scripts call them: its
// text, alignment and anchor (16 bits each), its material made the element's own instance once, and a
// destroyed element raising the null-reference exception.
#include <gtest/gtest.h>

#include <string>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Shaders/Assets/Material.h"

using namespace engine_api_test;

namespace {

using Orvex::Material;

// The fixture gives each test a live game object carrying one GUIText and that component's managed
// wrapper. Tests call through the wrapper as a script would, then read the native fields through
// text, so a setter and its getter cannot hide a shared error from each other.
class GUITextBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object = CreateGameObject("text");
    text = static_cast<GUIText*>(AddComponent(*object, kClassIDGUIText, nullptr, nullptr));
    ASSERT_NE(text, nullptr);
    wrapper = reinterpret_cast<OrvexEngine_GUIText_o*>(GetScriptingWrapperForObject(text));
    ASSERT_NE(wrapper, nullptr);
  }
  void TearDown() override {
    // A test that destroys the game object itself must set object to null, or it would be
    // destroyed a second time here. Materials belong to no game object, so they are listed in
    // objects and destroyed one by one.
    if (object != nullptr) DestroyGameObjectHierarchy(*object);
    for (Object* made : objects) DestroySingleObject(made);
  }

  ScopedScriptingManager scripting;
  GameObject* object = nullptr;
  GUIText* text = nullptr;
  OrvexEngine_GUIText_o* wrapper = nullptr;
  std::vector<Object*> objects;
};

TEST_F(GUITextBindingTest, TheTextAlignmentAndAnchorAreStoredAsScriptsSetThem) {
  // The two letters after the B take two UTF-8 bytes each, so the value must survive the
  // conversion to a managed string and back, not just a copy of ASCII bytes.
  OrvexEngine_GUIText_set_text(wrapper, ScriptingStringNew("B\xC3\xBC\xC3\xB6"), nullptr);
  EXPECT_EQ(text->m_Text.view(), "B\xC3\xBC\xC3\xB6");
  EXPECT_EQ(ScriptingStringToStdString(OrvexEngine_GUIText_get_text(wrapper, nullptr)).view(), "B\xC3\xBC\xC3\xB6");
  OrvexEngine_GUIText_set_alignment(wrapper, 2, nullptr);
  EXPECT_EQ(text->m_Alignment, 2);
  // Both are stored in 16 bits: 70000 keeps its low half.
  OrvexEngine_GUIText_set_anchor(wrapper, 70000, nullptr);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(text->m_Anchor, 4464);
  DestroyGameObjectHierarchy(*object);
  object = nullptr;
  // From here on text dangles and only the wrapper may be used. Raised gives the exception's text,
  // so a result that is not empty means the call threw.
  EXPECT_NE(Raised([&] { OrvexEngine_GUIText_get_text(wrapper, nullptr); }), "");
  EXPECT_NE(Raised([&] { OrvexEngine_GUIText_set_anchor(wrapper, 1, nullptr); }), "");
}

TEST_F(GUITextBindingTest, TheMaterialBecomesTheElementsOwnInstanceOnceAndStaysIt) {
  auto* shared = static_cast<Material*>(ProduceObject(kClassIDMaterial, 0, kMemBaseObject, CreationMode::Register));
  ASSERT_NE(shared, nullptr);
  objects.push_back(shared);
  shared->Reset();
  shared->AfterLoad(0);
  shared->SetName("Gold");
  text->m_Material.SetInstanceID(shared->GetInstanceID());
  auto* first = OrvexEngine_GUIText_get_material(wrapper, nullptr);
  auto* instance = ScriptingObjectToNativeOrNull<Material>(reinterpret_cast<ScriptingObjectPtr>(first));
  ASSERT_NE(instance, nullptr);
  // The getter made this material, and the test has to destroy it just like the shared one.
  objects.push_back(instance);
  EXPECT_NE(instance, shared);
  EXPECT_STREQ(instance->GetName(), "Gold (Instance)");
  EXPECT_EQ(text->m_Material.GetInstanceID(), instance->GetInstanceID());
  // The field now refers to the instance, so a second read must answer the same managed object
  // instead of copying the copy.
  EXPECT_EQ(OrvexEngine_GUIText_get_material(wrapper, nullptr), first);
}

}  // namespace
