// A game object made, named and cloned entirely through the engine assembly's managed API on the
// program's own metadata: the clone carries its source's name followed by "(Clone)".
#include <gtest/gtest.h>

#include <string>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

class ObjectCloneTest : public ::testing::Test {
 protected:
  // `new GameObject(name)` as the managed constructor makes it: a managed object first, then the native
  // game object bound to it.
  static OrvexEngine_GameObject_o* NewGameObject(const char* name) {
    auto* made = reinterpret_cast<OrvexEngine_GameObject_o*>(travik::vm::Object::New(Class("OrvexEngine", "GameObject")));
    OrvexEngine_GameObject_Internal_CreateGameObject(nullptr, made, travik::vm::String::New(name), nullptr);
    return made;
  }
  static std::string Name(OrvexEngine_Object_o* object) {
    return ScriptingStringToStdString(OrvexEngine_Object_get_name(object, nullptr)).c_str();
  }
  static OrvexEngine_Object_o* AsObject(void* o) { return static_cast<OrvexEngine_Object_o*>(o); }

  ScopedScriptingManager manager;
};

TEST_F(ObjectCloneTest, InstantiateThroughTheManagedApiNamesTheClone) {
  OrvexEngine_GameObject_o* enemy = NewGameObject("Spawn");
  OrvexEngine_Object_set_name(AsObject(enemy), travik::vm::String::New("Enemy"), nullptr);
  EXPECT_EQ("Enemy", Name(AsObject(enemy)));
  OrvexEngine_GameObject_SetActive(enemy, true, nullptr);

  OrvexEngine_Object_o* clone = OrvexEngine_Object_Instantiate_Clone(nullptr, AsObject(enemy), nullptr);
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(clone->m_InstanceID, AsObject(enemy)->m_InstanceID);
  EXPECT_EQ("Enemy(Clone)", Name(clone));
  EXPECT_EQ("OrvexEngine.GameObject", std::string(clone->klass->namespaceName) + "." + clone->klass->name);
  // Cloning the clone appends again; the source keeps its name.
  OrvexEngine_Object_o* second = OrvexEngine_Object_Instantiate_Clone(nullptr, clone, nullptr);
  EXPECT_EQ("Enemy(Clone)(Clone)", Name(second));
  EXPECT_EQ("Enemy", Name(AsObject(enemy)));

  // The placed form, and the text form through the runtime's virtual ToString.
  const OrvexEngine_Vector3_t position{4, 5, 6};
  const OrvexEngine_Quaternion_t rotation{0, 0, 0, 1};
  OrvexEngine_Object_o* placed = OrvexEngine_Object_Instantiate(nullptr, AsObject(enemy), position, rotation, nullptr);
  auto* placedTransform = static_cast<OrvexEngine_Object_o*>(
      static_cast<void*>(OrvexEngine_GameObject_get_transform(reinterpret_cast<OrvexEngine_GameObject_o*>(placed), nullptr)));
  EXPECT_EQ(5.0f, static_cast<Transform*>(reinterpret_cast<void*>(placedTransform->m_CachedPtr))->GetPosition().y);
  const MethodInfo* toString = ScriptingClassFindMethod(Class("System", "Object"), "ToString", 0);
  const MethodInfo* override = ScriptingObjectGetVirtualMethod(placed, toString);
  auto* text = reinterpret_cast<TravikString* (*)(TravikObject*, const MethodInfo*)>(override->methodPointer)(placed, override);
  EXPECT_EQ("Enemy(Clone) (OrvexEngine.GameObject)", std::string(ScriptingStringToStdString(text).c_str()));

  // A null source is refused before the engine is asked; the refusal's text names what is null.
  EXPECT_EQ("System.ArgumentException: The Object you want to instantiate is null.",
            Raised([] { OrvexEngine_Object_Instantiate_Clone(nullptr, nullptr, nullptr); }));

  for (OrvexEngine_Object_o* made : {AsObject(enemy), clone, second, placed})
    DestroyGameObjectHierarchy(*static_cast<GameObject*>(reinterpret_cast<void*>(made->m_CachedPtr)));
  EXPECT_EQ(0, clone->m_CachedPtr);
}

}  // namespace
