#include "Runtime/Objects/ClassRegistration.h"

#include <new>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Text/Font.h"

namespace {

// The base column of Object.
constexpr int kClassIDNone = -1;
void RegisterClassStub_None() {}

template <class T>
Object* ProduceInstance(MemLabel label, CreationMode mode) {
  static_assert(alignof(T) <= 16);
  void* memory = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
  if (memory == nullptr) return nullptr;
  return new (memory) T(label, mode);
}

template <class T, bool Abstract>
constexpr ClassFactory FactoryOf() {
  if constexpr (Abstract)
    return nullptr;
  else
    return &ProduceInstance<T>;
}

#define ORVEX_CLASS_SIZE_Built(name) static_cast<int>(sizeof(name))
#define ORVEX_CLASS_SIZE_Pending(name) 0
#define ORVEX_CLASS_FACTORY_Built(name, abstract) FactoryOf<name, abstract>()
#define ORVEX_CLASS_FACTORY_Pending(name, abstract) nullptr

// Former names of fields of the engine's own classes, so that data written before a rename still reads.
// Each row belongs to the class whose registration enters it; it is keyed by the type name its field's
// enclosing transfer passes, which for a value record is the record's own name, whoever embeds it (the
// glyph record of fonts, the constants of avatars and controllers, the skin of script assets). Rows of
// classes whose C++ type is not built yet are entered all the same, so their data reads once they are.
struct BuiltinRenamedField {
  int registeringClassID;
  const char* classTypeName;
  const char* formerName;
  const char* currentName;
};
constexpr BuiltinRenamedField kBuiltinRenamedFields[] = {
    {kClassIDCamera, "Camera", "is ortho graphic", "orthographic"},
    {kClassIDLight, "Light", "m_IndirectIntensity", "m_BounceIntensity"},
    {kClassIDRenderSettings, "RenderSettings", "m_Ambient", "m_AmbientLight"},
    {kClassIDRenderSettings, "RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {kClassIDSkinnedMeshRenderer, "SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {kClassIDSkinnedMeshRenderer, "SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {kClassIDMeshFilter, "MeshFilter", "m_LodMesh", "m_Mesh"},
    {kClassIDRectTransform, "RectTransform", "m_Position", "m_AnchoredPosition"},
    {kClassIDPlayerSettings, "PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {kClassIDPlayerSettings, "PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {kClassIDPlayerSettings, "PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {kClassIDPlayerSettings, "PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {kClassIDPlayerSettings, "PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {kClassIDMonoBehaviour, "GUISkin", "customStyles", "m_CustomStyles"},
    {kClassIDMonoBehaviour, "MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {kClassIDPhysicMaterial, "PhysicMaterial", "bouncyness", "bounciness"},
    {kClassIDPhysicsManager, "PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {kClassIDPhysics2DSettings, "Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {kClassIDAnimationClip, "AnimationClip", "m_UseCompression", "m_Compressed"},
    {kClassIDAnimationClip, "AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {kClassIDAvatar, "AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {kClassIDAvatar, "AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {kClassIDAnimatorController, "ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {kClassIDAnimatorController, "ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {kClassIDAnimatorController, "StateConstant", "m_ID", "m_PathID"},
    {kClassIDFont, "CharacterInfo", "width", "advance"},
};

void RegisterBuiltinRenamedFields(int classID) {
  for (const BuiltinRenamedField& row : kBuiltinRenamedFields)
    if (row.registeringClassID == classID) RegisterRenamedField(row.classTypeName, row.formerName, row.currentName);
}

#define ORVEX_CLASS(id, name, base, abstract, flag, type) void RegisterClassStub_##name();
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS

#define ORVEX_CLASS(id, name, base, abstract, flag, type)                                            \
  void RegisterClassStub_##name() {                                                                  \
    if (kClassID##base != kClassIDNone && FindClassRecord(kClassID##base) == nullptr)                 \
      RegisterClassStub_##base();                                                                    \
    RegisterClass(id, kClassID##base, #name, ORVEX_CLASS_SIZE_##type(name),                          \
                  ORVEX_CLASS_FACTORY_##type(name, abstract), abstract, flag);                        \
    RegisterBuiltinRenamedFields(id);                                                                \
  }
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS

// The classes with work of their own in the later phases.
struct ClassPhaseCallbacks {
  int classID;
  ClassCallback initialization;
  ClassCallback postInitialization;
  ClassCallback cleanup;
};
constexpr ClassPhaseCallbacks kClassPhaseCallbacks[] = {
    {kClassIDBehaviour, &CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers},
};

void RegisterEngineClass(int classID, ClassCallback registration) {
  for (const ClassPhaseCallbacks& entry : kClassPhaseCallbacks)
    if (entry.classID == classID) {
      RegisterClassCallbacks(classID, registration, entry.initialization, entry.postInitialization, entry.cleanup);
      return;
    }
  RegisterClassCallbacks(classID, registration, nullptr, nullptr, nullptr);
}

}  // namespace

void RegisterEngineClassCallbacks() {
#define ORVEX_CLASS(id, name, base, abstract, flag, type) \
  if (id != kClassIDObject) RegisterEngineClass(id, &RegisterClassStub_##name);
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
}
