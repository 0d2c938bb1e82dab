// The UI's change-detecting setters for each value type they are made for, colours and references: a
// value equal by its own equality is not stored and reported as no change. The layout group's setter
// marks its layout dirty exactly when it stores; the drop-down list's lookup adds a component only when
// the game object has none that passes the truth test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One setter call from a stored value: whether it reports a change, and what is stored afterwards.
template <class T>
struct SetCase {
  T stored, given;
  bool changed;
  const char* what;
};

template <class T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T, class Set, class Same = bool (*)(const T&, const T&)>
void ExpectSets(Set set, std::initializer_list<SetCase<T>> cases, Same same = SameBytes<T>) {
  for (const SetCase<T>& c : cases) {
    SCOPED_TRACE(c.what);
    T current = c.stored;
    EXPECT_EQ(c.changed, set(nullptr, &current, c.given, nullptr));
    EXPECT_TRUE(same(c.changed ? c.given : c.stored, current));
  }
}

TEST(UIPropertySetters, ValueTypesAreStoredOnlyWhenTheirOwnEqualitySaysTheyDiffer) {
  EnsureStarted();
  ExpectSets<bool>(OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Boolean,
                   {{false, false, false, "bool same"}, {false, true, true, "bool changed"}});
  ExpectSets<int32_t>(OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32,
                      {{3, 3, false, "int same"}, {3, -3, true, "int changed"}});
  ExpectSets<float>(OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single,
                    {{1.5f, 1.5f, false, "same"}, {1.5f, 2.0f, true, "changed"}, {kNaN, kNaN, false, "NaN stays NaN"},
                     {kNaN, 0.0f, true, "NaN to a number"}, {0.0f, -0.0f, false, "zero's sign"}});
  ExpectSets<OrvexEngine_Vector2_t>(OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_Vector2,
                                    {{{1, 2}, {1, 2}, false, "same"}, {{1, 2}, {1, 3}, true, "y changed"},
                                     {{kNaN, 0}, {kNaN, 0}, false, "NaN stays NaN"}});
  // Colours compare channel by channel as numbers: a NaN channel is stored every time.
  ExpectSets<OrvexEngine_Color_t>(OrvexEngine_UI_SetPropertyUtility_SetColor,
                                  {{{1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, false, "same"},
                                   {{1, 0.5f, 0, 1}, {1, 0.5f, 0, 0.99f}, true, "alpha changed"},
                                   {{kNaN, 0, 0, 1}, {kNaN, 0, 0, 1}, true, "a NaN channel"}});
}

// A control's colour set: four colours, the multiplier and the fade duration.
OrvexEngine_UI_ColorBlock_t Colors(float normalRed, float multiplier = 1, float fade = 0.1f) {
  return {{normalRed, 1, 1, 1}, {0.96f, 0.96f, 0.96f, 1}, {0.78f, 0.78f, 0.78f, 1}, {0.78f, 0.78f, 0.78f, 0.5f}, multiplier, fade};
}

TEST(UIPropertySetters, AColourSetComparesColoursByTheColourEqualityAndItsNumbersExactly) {
  EnsureStarted();
  ExpectSets<OrvexEngine_UI_ColorBlock_t>(OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_ColorBlock,
                                          {{Colors(1), Colors(1), false, "same"},
                                           // Far below the colour equality's threshold: the same colour.
                                           {Colors(1), Colors(1 - 1e-6f), false, "a colour off by a rounding step"},
                                           {Colors(1), Colors(0.5f), true, "a colour changed"},
                                           {Colors(1), Colors(1, 2), true, "the multiplier changed"},
                                           {Colors(1), Colors(1, 1, 0.2f), true, "the fade changed"},
                                           {Colors(1, 1, kNaN), Colors(1, 1, kNaN), true, "a NaN fade never equals"}});
}

// Handles the reference setters are tried with: a live game object's, a destroyed one's, a second handle
// of the live object (equal by the engine rule though not the same reference) and a plain object.
struct ReferenceObjects {
  TravikObject* kept;
  TravikObject* twin;  // a second handle of kept
  TravikObject* gone;  // a destroyed game object's handle
};

class ReferenceCases {
 public:
  struct Case {
    TravikObject* stored;
    TravikObject* given;
    bool changed;
    const char* what;
  };

  ReferenceCases() {
    m_Kept = CreateGameObjectWithHideFlags("kept", true, 0, "Transform", nullptr);
    GameObject* gone = CreateGameObjectWithHideFlags("gone", true, 0, "Transform", nullptr);
    TravikObject* kept = GetScriptingWrapperForObject(m_Kept);
    TravikObject* goneWrapper = GetScriptingWrapperForObject(gone);
    auto* twin = reinterpret_cast<OrvexEngine_Object_o*>(travik::vm::Object::New(Class("OrvexEngine", "GameObject")));
    twin->m_InstanceID = m_Kept->GetInstanceID();
    DestroyObjectImmediate(gone, false);
    TravikObject* plain = travik::vm::Object::New(Class("System", "Object"));
    m_Objects = {kept, reinterpret_cast<TravikObject*>(twin), goneWrapper};
    m_Cases = {
        {nullptr, nullptr, false, "both null"},
        {nullptr, kept, true, "null to an object"},
        {kept, nullptr, true, "an object to null"},
        {kept, kept, false, "the same object"},
        {kept, reinterpret_cast<TravikObject*>(twin), false, "another handle of it"},
        {kept, plain, true, "not an engine object"},
        {goneWrapper, nullptr, false, "a destroyed object set to null"},
        {goneWrapper, kept, true, "a destroyed object to a live one"},
        {plain, plain, false, "a plain object, itself"},
        {plain, kept, true, "a plain object, another"},
    };
  }
  ~ReferenceCases() { DestroyObjectImmediate(m_Kept, false); }

  const std::vector<Case>& Cases() const { return m_Cases; }
  const ReferenceObjects& Objects() const { return m_Objects; }

 private:
  ReferenceObjects m_Objects;
  ScopedScriptingManager m_Scripting;
  GameObject* m_Kept;
  std::vector<Case> m_Cases;
};

// The records holding engine objects compare them by the engine rule. A record is compared field by field
// (the navigation record has padding after its mode).
bool SameNavigation(const OrvexEngine_UI_Navigation_t& a, const OrvexEngine_UI_Navigation_t& b) {
  return a.m_Mode == b.m_Mode && a.m_SelectOnUp == b.m_SelectOnUp && a.m_SelectOnDown == b.m_SelectOnDown &&
         a.m_SelectOnLeft == b.m_SelectOnLeft && a.m_SelectOnRight == b.m_SelectOnRight;
}

TEST(UIPropertySetters, RecordsOfEngineObjectsCompareTheirObjectsByTheEngineRule) {
  ReferenceCases references;
  ReferenceObjects o = references.Objects();
  auto* kept = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(o.kept);
  auto* twin = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(o.twin);
  auto* gone = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(o.gone);
  constexpr int32_t kAutomatic = 3, kExplicit = 4;
  using Navigation = OrvexEngine_UI_Navigation_t;
  ExpectSets<Navigation>(OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_Navigation,
                         {{{kAutomatic, nullptr, nullptr, nullptr, nullptr}, {kAutomatic, nullptr, nullptr, nullptr, nullptr}, false, "same"},
                          {{kAutomatic, nullptr, nullptr, nullptr, nullptr}, {kExplicit, nullptr, nullptr, nullptr, nullptr}, true, "the mode"},
                          {{kExplicit, kept, nullptr, nullptr, nullptr}, {kExplicit, twin, nullptr, nullptr, nullptr}, false,
                           "another handle of the same neighbour"},
                          {{kExplicit, nullptr, nullptr, nullptr, gone}, {kExplicit, nullptr, nullptr, nullptr, nullptr}, false,
                           "a destroyed neighbour is none"},
                          {{kExplicit, nullptr, nullptr, nullptr, nullptr}, {kExplicit, nullptr, nullptr, nullptr, kept}, true,
                           "the last neighbour set"}},
                         SameNavigation);
  // The sprite set compares only by the engine rule, so any engine object's handle shows it.
  auto* a = reinterpret_cast<OrvexEngine_Sprite_o*>(kept);
  auto* b = reinterpret_cast<OrvexEngine_Sprite_o*>(twin);
  auto* dead = reinterpret_cast<OrvexEngine_Sprite_o*>(gone);
  ExpectSets<OrvexEngine_UI_SpriteState_t>(OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_SpriteState,
                                           {{{a, nullptr, nullptr}, {b, nullptr, nullptr}, false, "another handle of the same sprite"},
                                            {{nullptr, dead, nullptr}, {nullptr, nullptr, nullptr}, false, "a destroyed sprite is none"},
                                            {{a, nullptr, nullptr}, {a, nullptr, a}, true, "the disabled sprite set"},
                                            {{a, a, nullptr}, {a, nullptr, nullptr}, true, "the pressed sprite cleared"}});
}

// The typed-equality setter over strings, as compiled code calls its shared body for T = string.
bool SetEquatableString(TravikObject** current, TravikObject* given) {
  static const MethodInfo* method =
      GenericInstance(ClassIn("OrvexEngine.UI", "OrvexEngine.UI", "SetPropertyUtility"), "SetEquatable", 2, Class("System", "String"));
  return OrvexEngine_UI_SetPropertyUtility_SetEquatable_System_Object(nullptr, current, given, method);
}

TEST(UIPropertySetters, TypedEqualityDecidesAndAStoredNullIsTheNullReferenceError) {
  ScopedScriptingManager scripting;
  auto text = [](const char* s) { return reinterpret_cast<TravikObject*>(travik_string_new(s)); };
  TravikObject* spacing = text("spacing");
  struct Case {
    TravikObject* stored;
    TravikObject* given;
    bool changed;
    const char* what;
  };
  const Case cases[] = {
      {spacing, spacing, false, "the same string"},
      {spacing, text("spacing"), false, "an equal string, another object: the stored one stays"},
      {spacing, text("Spacing"), true, "differs in case"},
      {spacing, text(""), true, "to the empty string"},
      {spacing, nullptr, true, "to null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TravikObject* current = c.stored;
    EXPECT_EQ(c.changed, SetEquatableString(&current, c.given));
    EXPECT_EQ(c.changed ? c.given : c.stored, current);
  }
  TravikObject* none = nullptr;
  EXPECT_EQ("System.NullReferenceException", Raised([&] { SetEquatableString(&none, spacing); }).substr(0, 29));
  EXPECT_EQ(nullptr, none);
}

TEST(UIPropertySetters, ReferencesCompareByTheirOwnEqualityEngineObjectsByTheEngineRule) {
  ReferenceCases references;
  for (const ReferenceCases::Case& c : references.Cases()) {
    SCOPED_TRACE(c.what);
    TravikObject* current = c.stored;
    EXPECT_EQ(c.changed, OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object(nullptr, &current, c.given, nullptr));
    EXPECT_EQ(c.changed ? c.given : c.stored, current);
  }
}

// The drop-down list's lookup for one component class, as compiled code calls its shared body.
TravikObject* GetOrAdd(TravikObject* gameObject, const char* className) {
  const MethodInfo* method =
      GenericInstance(ClassIn("OrvexEngine.UI", "OrvexEngine.UI", "Dropdown"), "GetOrAddComponent", 1, Class("OrvexEngine", className));
  return OrvexEngine_UI_Dropdown_GetOrAddComponent_System_Object(nullptr, reinterpret_cast<OrvexEngine_GameObject_o*>(gameObject), method);
}

TEST(DropdownParts, TheExistingComponentIsReturnedAndAMissingOneAdded) {
  ScopedScriptingManager scripting;
  enum class Start { kNone, kHasOne, kHasOneWithAGoneHandle };
  struct Case {
    const char* className;
    int classID;
    Start start;
    const char* what;
  };
  const Case cases[] = {
      {"MeshFilter", kClassIDMeshFilter, Start::kNone, "absent: one is added"},
      {"MeshFilter", kClassIDMeshFilter, Start::kHasOne, "present: that one, no second"},
      {"Transform", kClassIDTransform, Start::kHasOne, "the transform every game object has"},
      // The engine keeps one mesh filter per game object, so the add that the truth test asks for is
      // refused: the handle is not handed back as if it were usable.
      {"MeshFilter", kClassIDMeshFilter, Start::kHasOneWithAGoneHandle, "present, its handle reads as destroyed: counts as absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* object = CreateGameObjectWithHideFlags("Dropdown List", true, 0, "Transform", nullptr);
    Component* existing = c.classID == kClassIDTransform ? object->GetTransform()
                          : c.start != Start::kNone ? AddComponent(*object, c.classID, nullptr, nullptr) : nullptr;
    auto* existingHandle = existing != nullptr ? reinterpret_cast<OrvexEngine_Object_o*>(GetScriptingWrapperForObject(existing)) : nullptr;
    intptr_t keptPointer = 0;
    if (c.start == Start::kHasOneWithAGoneHandle) std::swap(keptPointer, existingHandle->m_CachedPtr);
    LogCapture log;
    TravikObject* result = GetOrAdd(GetScriptingWrapperForObject(object), c.className);
    EXPECT_EQ(1u, object->CountDerivedComponents(c.classID));
    Component* now = object->QueryComponentByClass(c.classID);
    switch (c.start) {
      case Start::kNone:
        ASSERT_NE(nullptr, now);
        EXPECT_EQ(GetScriptingWrapperForObject(now), result);
        EXPECT_EQ("", log.All());
        break;
      case Start::kHasOne:
        EXPECT_EQ(reinterpret_cast<TravikObject*>(existingHandle), result);
        EXPECT_EQ("", log.All());
        break;
      case Start::kHasOneWithAGoneHandle:
        EXPECT_EQ(nullptr, result);
        EXPECT_TRUE(log.Contains("already added")) << log.All();
        std::swap(keptPointer, existingHandle->m_CachedPtr);
        break;
    }
    DestroyObjectImmediate(object, false);
  }
}

TEST(DropdownParts, AGameObjectThatIsGoneRaisesTheNullReferenceError) {
  ScopedScriptingManager scripting;
  GameObject* object = CreateGameObjectWithHideFlags("gone", true, 0, "Transform", nullptr);
  TravikObject* handle = GetScriptingWrapperForObject(object);
  DestroyObjectImmediate(object, false);
  EXPECT_EQ("System.NullReferenceException", Raised([&] { GetOrAdd(handle, "MeshFilter"); }));
}

}  // namespace
