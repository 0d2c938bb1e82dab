// The object model's own classes: the object root, the manager bases, game objects, components,
// transforms, behaviours and the managers built here. Linked as an object library, like every
// subsystem's registration unit, so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr RenamedFieldEntry kRectTransformRenamedFields[] = {
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
};

constexpr ClassImplementation kObjectModelClasses[] = {
    ImplementedClass<Object>(),
    ImplementedClass<GameObject>(),
    ImplementedClass<Component>(),
    ImplementedClass<LevelGameManager>(),
    ImplementedClass<Transform>(),
    ImplementedClass<GlobalGameManager>(),
    ImplementedClass<Behaviour>({}, {&CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers}),
    ImplementedClass<GameManager>(),
    ImplementedClass<EditorExtension>(),
    ImplementedClass<TagManager>(),
    ImplementedClass<DelayedCallManager>(),
    ImplementedClass<NamedObject>(),
    ImplementedClass<TextAsset>(),
    ImplementedClass<RectTransform>(kRectTransformRenamedFields, {&RectTransform::InitializeClass, nullptr, nullptr}),
};

const ClassRegistrationUnit gObjectModelClasses(kObjectModelClasses);

}  // namespace
