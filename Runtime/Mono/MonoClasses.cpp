// The scripting bridge's classes the engine registers; linked as an object library so that no archive
// drops it.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

// The skin of script assets is a script object's data, so its rename belongs to MonoBehaviour.
constexpr RenamedFieldEntry kMonoBehaviourRenamedFields[] = {
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
};

constexpr ClassImplementation kMonoClasses[] = {
    ImplementedClass<MonoBehaviour>(kMonoBehaviourRenamedFields,
                                    {&MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass}),
    ImplementedClass<MonoScript>(),
    ImplementedClass<MonoManager>(),
    ImplementedClass<RuntimeInitializeOnLoadManager>(
        {}, {&RuntimeInitializeOnLoadManager::InitializeClass, nullptr, &RuntimeInitializeOnLoadManager::CleanupClass}),
};

const ClassRegistrationUnit gMonoClasses(kMonoClasses);

}  // namespace
