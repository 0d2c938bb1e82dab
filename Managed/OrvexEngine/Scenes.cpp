// Scene handles, the scene manager's loading forms, the path-only resource load and the resource request.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"

using orvex_engine::Unboxed;

namespace {
// A scene here is just an integer handle: its name and build index are looked up from the handle
// on each read, and equality and hashing use the handle alone. The scene manager's getters fill a
// zeroed handle struct through its address. The four load forms all end in one internal call and
// differ only in how they name the scene and whether the mode equals this constant. The resource
// members likewise end in one typed load, the request reusing the path and type it stores.
constexpr int32_t kLoadSceneModeAdditive = 1;
}  // namespace

TravikString* OrvexEngine_SceneManagement_Scene_get_name(OrvexEngine_SceneManagement_Scene_t* self, const MethodInfo*) {
  return OrvexEngine_SceneManagement_Scene_GetNameInternal(nullptr, self->m_Handle, nullptr);
}

int32_t OrvexEngine_SceneManagement_Scene_get_buildIndex(OrvexEngine_SceneManagement_Scene_t* self, const MethodInfo*) {
  return OrvexEngine_SceneManagement_Scene_GetBuildIndexInternal(nullptr, self->m_Handle, nullptr);
}

int32_t OrvexEngine_SceneManagement_Scene_GetHashCode(OrvexEngine_SceneManagement_Scene_t* self, const MethodInfo*) {
  // Using the handle itself keeps the hash in step with Equals: two scenes that compare equal have
  // the same handle and so the same hash.
  return self->m_Handle;
}

// Only a boxed scene compares: a boxed integer of the same value is another thing.
bool OrvexEngine_SceneManagement_Scene_Equals(OrvexEngine_SceneManagement_Scene_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_SceneManagement_Scene_Equals_ResolveUsages();
  // Null and foreign classes are turned away before unboxing, which would otherwise read another
  // type's bytes as a handle. The class pointer is valid only after the resolve call above.
  if (other == nullptr || other->klass != OrvexEngine_SceneManagement_Scene_Equals_use_sceneClass) return false;
  return self->m_Handle == Unboxed<OrvexEngine_SceneManagement_Scene_t>(other)->m_Handle;
}

OrvexEngine_SceneManagement_Scene_t OrvexEngine_SceneManagement_SceneManager_GetActiveScene(TravikObject*, const MethodInfo*) {
  OrvexEngine_SceneManagement_Scene_t scene{};
  // The engine writes the handle into the zeroed local, which is then returned by value.
  OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetActiveScene(nullptr, &scene, nullptr);
  return scene;
}

OrvexEngine_SceneManagement_Scene_t OrvexEngine_SceneManagement_SceneManager_GetSceneAt(TravikObject*, int32_t index,
                                                                                        const MethodInfo*) {
  OrvexEngine_SceneManagement_Scene_t scene{};
  // The index is not range-checked here; it goes to the engine as given.
  OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetSceneAt(nullptr, index, &scene, nullptr);
  return scene;
}

// A scene is named by name (build index -1) or by build index (no name); every form asks for the load
// to complete next frame, and any mode but additive replaces the loaded scenes.
void OrvexEngine_SceneManagement_SceneManager_LoadScene_Name(TravikObject*, TravikString* sceneName, const MethodInfo*) {
  // The false argument is the additive flag, so this form replaces the loaded scenes.
  OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(nullptr, sceneName, -1, false, true, nullptr);
}

void OrvexEngine_SceneManagement_SceneManager_LoadScene_NameMode(TravikObject*, TravikString* sceneName, int32_t mode,
                                                                 const MethodInfo*) {
  // Only mode 1 gives true. Mode 0 gives false, and so would an unexpected value such as 7.
  OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(nullptr, sceneName, -1,
                                                                           mode == kLoadSceneModeAdditive, true, nullptr);
}

void OrvexEngine_SceneManagement_SceneManager_LoadScene_Index(TravikObject*, int32_t sceneBuildIndex, const MethodInfo*) {
  // The null name marks the scene as chosen by its index, the reverse of the name forms, which
  // pass -1 as the index.
  OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(nullptr, nullptr, sceneBuildIndex, false, true,
                                                                           nullptr);
}

void OrvexEngine_SceneManagement_SceneManager_LoadScene(TravikObject*, int32_t sceneBuildIndex, int32_t mode, const MethodInfo*) {
  OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(nullptr, nullptr, sceneBuildIndex,
                                                                           mode == kLoadSceneModeAdditive, true, nullptr);
}

OrvexEngine_Object_o* OrvexEngine_Resources_Load_Any(TravikObject*, TravikString* path, const MethodInfo*) {
  OrvexEngine_Resources_Load_Any_ResolveUsages();
  // The typed load wants a managed type object, so the class is turned into its type and then into
  // that object. Using the engine's base object class as the type is what lets an asset of any
  // kind match.
  auto* type = reinterpret_cast<System_Type_o*>(
      travik_type_get_object(travik_class_get_type(OrvexEngine_Resources_Load_Any_use_objectClass)));
  return OrvexEngine_Resources_Load(nullptr, path, type, nullptr);
}

void OrvexEngine_ResourceRequest_ctor(OrvexEngine_ResourceRequest_o* self, const MethodInfo*) {
  OrvexEngine_AsyncOperation_ctor(self, nullptr);
}

OrvexEngine_Object_o* OrvexEngine_ResourceRequest_get_asset(OrvexEngine_ResourceRequest_o* self, const MethodInfo*) {
  // The asset is not kept in the request: every read runs the load again with the stored path and
  // type, so a caller needing it repeatedly should hold the result.
  return OrvexEngine_Resources_Load(nullptr, self->m_Path, self->m_Type, nullptr);
}
