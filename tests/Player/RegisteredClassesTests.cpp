// The classes the player's libraries register. The tables are what the engine registered when every
// class was still entered from the object model, so a library that stops registering one of its
// classes, or enters a factory under the wrong class ID, shows up here. A class built since joins them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

namespace {

// One expected class. Both tables are made of these rows; Describe turns them into lines of ID and
// name, and the tests compare those with lines built the same way from the registry. A wrong name
// therefore fails just as a wrong ID does.
struct ListedClass {
  int classID;
  const char* name;
};

// The classes the player can produce.
constexpr ListedClass kClassesWithFactories[] = {
    {1, "GameObject"}, {2, "Component"}, {4, "Transform"}, {5, "TimeManager"},
    {11, "AudioManager"}, {13, "InputManager"}, {18, "EditorExtension"}, {19, "Physics2DSettings"}, {20, "Camera"}, {21, "Material"}, {23, "MeshRenderer"}, {28, "Texture2D"}, {29, "SceneSettings"}, {30, "GraphicsSettings"}, {33, "MeshFilter"}, {43, "Mesh"}, {45, "Skybox"}, {47, "QualitySettings"},
    {48, "Shader"}, {49, "TextAsset"}, {50, "Rigidbody2D"}, {54, "Rigidbody"}, {55, "PhysicsManager"}, {62, "PhysicsMaterial2D"}, {64, "MeshCollider"}, {65, "BoxCollider"}, {74, "AnimationClip"}, {78, "TagManager"}, {81, "AudioListener"}, {82, "AudioSource"}, {83, "AudioClip"}, {84, "RenderTexture"}, {89, "Cubemap"}, {90, "Avatar"}, {91, "AnimatorController"}, {92, "GUILayer"}, {94, "ScriptMapper"}, {95, "Animator"}, {96, "TrailRenderer"}, {98, "DelayedCallManager"}, {102, "TextMesh"}, {104, "RenderSettings"},
    {108, "Light"}, {114, "MonoBehaviour"}, {115, "MonoScript"}, {116, "MonoManager"}, {117, "Texture3D"}, {128, "Font"}, {129, "PlayerSettings"}, {131, "GUITexture"}, {132, "GUIText"}, {134, "PhysicMaterial"}, {135, "SphereCollider"}, {136, "CapsuleCollider"}, {137, "SkinnedMeshRenderer"}, {141, "BuildSettings"},
    {142, "AssetBundle"}, {143, "CharacterController"}, {144, "CharacterJoint"},
    {147, "ResourceManager"}, {148, "NetworkView"}, {149, "NetworkManager"}, {150, "PreloadData"}, {155, "MasterServerInterface"}, {157, "LightmapSettings"}, {183, "Cloth"}, {185, "ProceduralMaterial"}, {186, "ProceduralTexture"}, {196, "NavMeshSettings"},
    {198, "ParticleSystem"}, {199, "ParticleSystemRenderer"}, {200, "ShaderVariantCollection"}, {212, "SpriteRenderer"},
    {213, "Sprite"}, {222, "CanvasRenderer"}, {223, "Canvas"}, {224, "RectTransform"}, {225, "CanvasGroup"}, {258, "LightProbes"}, {271, "SampleClip"}, {300, "RuntimeInitializeOnLoadManager"},
    {301, "CloudWebServicesManager"}, {303, "OrvexAnalyticsManager"}, {310, "OrvexConnectSettings"},
    {123, "LensFlare"}, {124, "FlareLayer"},
    {187, "SubstanceArchive"},
};

// The classes whose C++ type is linked (abstract ones included): their records carry an instance size.
constexpr ListedClass kClassesWithTypes[] = {
    {0, "Object"},          {1, "GameObject"},     {2, "Component"},   {3, "LevelGameManager"},
    {4, "Transform"}, {5, "TimeManager"}, {6, "GlobalGameManager"}, {8, "Behaviour"},
    {9, "GameManager"}, {11, "AudioManager"}, {13, "InputManager"}, {18, "EditorExtension"}, {19, "Physics2DSettings"}, {20, "Camera"}, {21, "Material"}, {23, "MeshRenderer"}, {25, "Renderer"},
    {27, "Texture"}, {28, "Texture2D"}, {29, "SceneSettings"}, {30, "GraphicsSettings"}, {33, "MeshFilter"},
    {43, "Mesh"}, {45, "Skybox"}, {47, "QualitySettings"}, {48, "Shader"}, {49, "TextAsset"}, {50, "Rigidbody2D"}, {53, "Collider2D"}, {54, "Rigidbody"}, {55, "PhysicsManager"}, {56, "Collider"}, {57, "Joint"}, {62, "PhysicsMaterial2D"}, {64, "MeshCollider"}, {65, "BoxCollider"}, {74, "AnimationClip"}, {78, "TagManager"}, {81, "AudioListener"}, {82, "AudioSource"}, {83, "AudioClip"}, {84, "RenderTexture"}, {89, "Cubemap"}, {90, "Avatar"}, {91, "AnimatorController"}, {92, "GUILayer"}, {93, "RuntimeAnimatorController"}, {94, "ScriptMapper"}, {95, "Animator"}, {96, "TrailRenderer"}, {98, "DelayedCallManager"},
    {102, "TextMesh"}, {104, "RenderSettings"}, {108, "Light"}, {114, "MonoBehaviour"}, {115, "MonoScript"}, {116, "MonoManager"}, {117, "Texture3D"}, {128, "Font"}, {129, "PlayerSettings"},
    {130, "NamedObject"}, {131, "GUITexture"}, {132, "GUIText"}, {133, "GUIElement"}, {134, "PhysicMaterial"}, {135, "SphereCollider"}, {136, "CapsuleCollider"}, {137, "SkinnedMeshRenderer"},
    {141, "BuildSettings"}, {142, "AssetBundle"}, {143, "CharacterController"}, {144, "CharacterJoint"}, {147, "ResourceManager"}, {148, "NetworkView"}, {149, "NetworkManager"}, {150, "PreloadData"}, {155, "MasterServerInterface"},
    {157, "LightmapSettings"}, {180, "AudioBehaviour"}, {183, "Cloth"}, {185, "ProceduralMaterial"}, {186, "ProceduralTexture"}, {196, "NavMeshSettings"}, {198, "ParticleSystem"}, {199, "ParticleSystemRenderer"}, {200, "ShaderVariantCollection"}, {207, "Motion"},
    {212, "SpriteRenderer"},
    {213, "Sprite"}, {222, "CanvasRenderer"}, {223, "Canvas"}, {224, "RectTransform"}, {225, "CanvasGroup"}, {258, "LightProbes"}, {271, "SampleClip"},
    {300, "RuntimeInitializeOnLoadManager"}, {301, "CloudWebServicesManager"}, {303, "OrvexAnalyticsManager"},
    {310, "OrvexConnectSettings"}, {320, "DirectorPlayer"},
    {123, "LensFlare"}, {124, "FlareLayer"},
    {187, "SubstanceArchive"},
};

// By class ID, so that the lists may take new classes at their ends.
template <size_t N>
std::vector<std::string> Describe(const ListedClass (&classes)[N]) {
  // The tables are constant, so a copy is sorted. Taking the array by reference lets the compiler
  // deduce its length, and a new row needs no count to be updated.
  std::vector<ListedClass> sorted(std::begin(classes), std::end(classes));
  // The order has to match that of RegisteredClassesWhere, because vectors compare element by
  // element. LensFlare, 123, stands near the end of the table but belongs between 117 and 128.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ListedClass& a, const ListedClass& b) { return a.classID < b.classID; });
  std::vector<std::string> lines;
  // Plain text makes a failed comparison readable: the test output shows entries such as "187
  // SubstanceArchive" on either side.
  for (const ListedClass& c : sorted) lines.push_back(std::to_string(c.classID) + " " + c.name);
  return lines;
}

// The engine's classes; IDs no engine class uses (test classes) are not looked at.
constexpr int kEngineClassIDs[] = {
#define ORVEX_CLASS(id, ...) id,
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
};

// Builds the registry's side of the comparison: the engine classes whose record satisfies the
// predicate, in the same text form and order that Describe gives the tables.
template <class Predicate>
std::vector<std::string> RegisteredClassesWhere(Predicate predicate) {
  std::vector<std::string> lines;
  std::vector<int> ids(std::begin(kEngineClassIDs), std::end(kEngineClassIDs));
  // Sorted as numbers before they become text. Sorting the finished lines would put "102 TextMesh"
  // ahead of "11 AudioManager" and no longer match the tables.
  std::stable_sort(ids.begin(), ids.end());
  for (int id : ids) {
    // An ID can be in the engine's list without a record being registered for it. Such an ID is
    // skipped here and shows up as a missing line if a table expects it. The name is taken from
    // the record, so the registry's own spelling is what gets compared.
    const ClassRecord* record = FindClassRecord(id);
    if (record != nullptr && predicate(*record)) lines.push_back(std::to_string(id) + " " + record->name);
  }
  return lines;
}

TEST(RegisteredClasses, ThePlayerProducesTheClassesItProducedBefore) {
  // The comparison works in both directions: a class that lost its factory fails, and so does one
  // that gained a factory without a row in the table. Each class listed with a factory is in the
  // second table too, so a new one needs a row in both.
  EXPECT_EQ(RegisteredClassesWhere([](const ClassRecord& r) { return r.factory != nullptr; }),
            Describe(kClassesWithFactories));
}

TEST(RegisteredClasses, TheLinkedTypesAreTheOnesLinkedBefore) {
  // A nonzero size marks a linked type whether or not it can be created. Collider, 56, and
  // Renderer, 25, have a size but no factory, so they are only in this table.
  EXPECT_EQ(RegisteredClassesWhere([](const ClassRecord& r) { return r.size != 0; }), Describe(kClassesWithTypes));
}

TEST(RegisteredClasses, EachFactoryMakesAnObjectOfItsOwnClass) {
  // Having a factory is not enough, since it could be entered under another class's ID. This loop
  // calls each one and asks the object itself what it is: a factory for 65 registered under 64
  // would report 65 and fail.
  for (const ListedClass& c : kClassesWithFactories) {
    Object* object = ProduceObject(c.classID, 0, kMemBaseObject, CreationMode::Register);
    // Ends the test at the first null, because the lines below use the object; classes later in
    // the table are then not tried.
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->GetClassID(), c.classID) << c.name;
    // Compares the characters, as the two names are C strings that may live at different
    // addresses.
    EXPECT_STREQ(object->GetClassName(), c.name);
    // Destroyed within the same pass, so the objects do not pile up while the loop goes through
    // the table.
    DestroySingleObject(object);
  }
}

}  // namespace
