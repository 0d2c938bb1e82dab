// Texts scripts hand the object bindings: scene paths (the game-object lookup from the roots and from a
// transform, active objects only or not) and tag names. A path that finds a transform names it by its
// last part; a tag name that resolves gives a number whose name is that text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

struct PathScene {
  Transform* root = nullptr;
  TagManager* tags = nullptr;
};

GameObject& Make(const char* name, GameObject* parent, bool active) {
  GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
  if (parent != nullptr) gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
  if (active) gameObject->Activate();
  return *gameObject;
}

// Root/{Arm/Hand, Leg, Arm (inactive)/Finger}, a second root "Other" and one named "" under Leg.
const PathScene& GetScene() {
  static const PathScene scene = [] {
    StartEngineForFuzzing();
    CreateActiveGameObjectLists();
    GameObject::InitializeMessageIdentifiers();
    GameObject::InitializeMessageHandlers();
    GameObject& root = Make("Root", nullptr, true);
    GameObject& arm = Make("Arm", &root, true);
    Make("Hand", &arm, true);
    GameObject& leg = Make("Leg", &root, true);
    Make("", &leg, true);
    GameObject& hidden = Make("Arm", &root, false);
    Make("Finger", &hidden, true);
    Make("Other", nullptr, true);
    PathScene made;
    made.root = root.GetTransform();
    made.tags = static_cast<TagManager*>(ProduceObject(kClassIDTagManager, 0, kMemBaseObject, CreationMode::Register));
    made.tags->Reset();
    made.tags->RegisterDefaultTag(TagManager::kFirstUserTag, EngineString("Enemy"));
    return made;
  }();
  return scene;
}

std::string_view LastPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A found transform's name is the path's last part, unless that part steps up ("..") or is empty.
void CheckFound(const Transform* found, std::string_view path) {
  if (found == nullptr) return;
  const std::string_view last = LastPart(path);
  if (last == ".." || last.empty()) return;
  FUZZ_CHECK(std::string_view(found->GetName()) == last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PathScene& scene = GetScene();
  // A script's string reaches the lookups as NUL-terminated UTF-8: its text up to the first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* path = text.c_str();
  const std::string_view view(path, std::strlen(path));

  CheckFound(FindActiveTransformByPath(path), view);
  for (bool activeOnly : {true, false}) CheckFound(scene.root->FindDescendantByPath(path, activeOnly), view);

  const int32_t tag = scene.tags->StringToTag(view);
  if (tag != -1) FUZZ_CHECK(std::string_view(scene.tags->TagToString(tag).c_str()) == view);
  return 0;
}
