#pragma once
// Stand-ins for the component classes the engine has not built yet, and a fake scripting bridge for
// the adding and destroying rules: managed classes with a base chain, script assets with a status,
// and script components that run a class.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"

namespace component_tests {

template <int ClassID>
using StandIn = TestObjectOfClass<ClassID, Component>;

struct FakeClass;

// A script asset: named after its class.
class FakeScriptAsset : public EditorExtension {
 public:
  using EditorExtension::EditorExtension;
  int GetClassID() const override { return kClassIDMonoScript; }
  const char* GetName() const override;
  FakeClass* klass = nullptr;
};

struct FakeClass {
  std::string space = "";
  std::string name;
  FakeClass* base = nullptr;
  int nativeClassID = -1;  // a native class's managed counterpart
  int status = 0;          // of its script asset
  bool editorScript = false;
  bool hasAsset = true;  // scripts only
  FakeClass* disallowing = nullptr;
  std::vector<FakeClass*> required;
  FakeScriptAsset* asset = nullptr;
};

inline const char* FakeScriptAsset::GetName() const { return klass->name.c_str(); }

// The object model sees a managed class only as an opaque pointer; a fake class stands behind it.
inline ScriptingClassPtr AsScriptingClass(FakeClass* klass) { return reinterpret_cast<ScriptingClassPtr>(klass); }
inline FakeClass* AsFakeClass(ScriptingClassPtr klass) { return reinterpret_cast<FakeClass*>(klass); }

// A script component: class ID 114, running a fake class.
class FakeScript : public Component {
 public:
  using Component::Component;
  static constexpr int kStaticClassID = kClassIDMonoBehaviour;
  int GetClassID() const override { return kClassIDMonoBehaviour; }
  bool IsScriptComponent() const override { return true; }
  void WillDestroyGameObject() override {
    beingDestroyed = true;
    if (onWillDestroy) onWillDestroy(*this);
  }
  FakeClass* klass = nullptr;
  bool beingDestroyed = false;
  void (*onWillDestroy)(FakeScript& self) = nullptr;
};

inline Object* LookupInMap(int32_t id) {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  return id != 0 ? GetInstanceIDMap().Lookup(id) : nullptr;
}

// The managed world of one test; installs itself as the bridge and removes itself again.
class FakeBridge {
 public:
  FakeBridge() {
    s_Current = this;
    ComponentScriptingHooks hooks = {};
    hooks.getComponentScriptClass = [](const Component& c) -> ScriptingClassPtr {
      return c.GetCachedClassID() == kClassIDMonoBehaviour ? AsScriptingClass(static_cast<const FakeScript&>(c).klass) : nullptr;
    };
    hooks.isScriptBeingDestroyed = [](const Component& c) { return static_cast<const FakeScript&>(c).beingDestroyed; };
    hooks.findScriptForClass = [](ScriptingClassPtr k) -> Object* { return AsFakeClass(k)->asset; };
    hooks.findScriptByClassName = [](const char* name) -> Object* {
      for (auto& k : s_Current->m_Classes)
        if (k->asset != nullptr && k->name == name) return k->asset;
      return nullptr;
    };
    hooks.getScriptTypeStatus = [](Object& s) { return static_cast<FakeScriptAsset&>(s).klass->status; };
    hooks.isEditorScript = [](Object& s) { return static_cast<FakeScriptAsset&>(s).klass->editorScript; };
    hooks.getScriptAssetClass = [](Object& s) -> ScriptingClassPtr { return AsScriptingClass(static_cast<FakeScriptAsset&>(s).klass); };
    hooks.getManagedClassOfClassID = [](int classID) -> ScriptingClassPtr {
      for (auto& k : s_Current->m_Classes)
        if (k->nativeClassID == classID) return AsScriptingClass(k.get());
      return nullptr;
    };
    hooks.isSubclassOrSame = [](ScriptingClassPtr k, ScriptingClassPtr base) {
      for (FakeClass* c = AsFakeClass(k); c != nullptr; c = c->base)
        if (c == AsFakeClass(base)) return true;
      return false;
    };
    hooks.getClassNamespace = [](ScriptingClassPtr k) { return AsFakeClass(k)->space.c_str(); };
    hooks.getClassName = [](ScriptingClassPtr k) { return AsFakeClass(k)->name.c_str(); };
    hooks.getParentTypeDisallowingMultipleInclusion = [](ScriptingClassPtr k) -> ScriptingClassPtr {
      return AsScriptingClass(AsFakeClass(k)->disallowing);
    };
    hooks.getRequiredComponents = [](ScriptingClassPtr k, dynamic_array<ScriptingClassPtr>& out) {
      for (FakeClass* r : AsFakeClass(k)->required) out.push_back(AsScriptingClass(r));
    };
    hooks.setScript = [](Component& c, int32_t scriptID) {
      static_cast<FakeScript&>(c).klass = static_cast<FakeScriptAsset*>(LookupInMap(scriptID))->klass;
    };
    hooks.setScriptClass = [](Component& c, ScriptingClassPtr k) {
      static_cast<FakeScript&>(c).klass = AsFakeClass(k);
    };
    SetComponentScriptingHooks(hooks);
  }
  ~FakeBridge() {
    SetComponentScriptingHooks(ComponentScriptingHooks{});
    for (auto& k : m_Classes)
      if (k->asset != nullptr) DestroySingleObject(k->asset);
    s_Current = nullptr;
  }
  FakeBridge(const FakeBridge&) = delete;
  FakeBridge& operator=(const FakeBridge&) = delete;

  // A script class deriving from the script base class.
  FakeClass& Script(const char* name, FakeClass* base = nullptr) {
    FakeClass& k = Add(name);
    k.base = base != nullptr ? base : &ScriptBase();
    k.asset = NewRegisteredObject<FakeScriptAsset>();
    k.asset->klass = &k;
    return k;
  }
  // A script class without an asset.
  FakeClass& ScriptWithoutAsset(const char* name) {
    FakeClass& k = Add(name);
    k.base = &ScriptBase();
    return k;
  }
  // The managed counterpart of a native class.
  FakeClass& Native(int classID, const char* space = "OrvexEngine") {
    FakeClass& k = Add(ClassIDToName(classID));
    k.space = space;
    k.nativeClassID = classID;
    return k;
  }
  FakeClass& ScriptBase() {
    if (m_ScriptBase == nullptr) m_ScriptBase = &Native(kClassIDMonoBehaviour);
    return *m_ScriptBase;
  }

 private:
  FakeClass& Add(const char* name) {
    m_Classes.push_back(std::make_unique<FakeClass>());
    m_Classes.back()->name = name;
    return *m_Classes.back();
  }
  std::vector<std::unique_ptr<FakeClass>> m_Classes;
  FakeClass* m_ScriptBase = nullptr;
  static inline FakeBridge* s_Current = nullptr;
};

// Factories for every stand-in the rule tests use; the classes' own records come back afterwards.
struct StandInFactories {
  ScopedClassFactory<StandIn<kClassIDMeshFilter>> meshFilter{kClassIDMeshFilter};
  ScopedClassFactory<StandIn<kClassIDMeshRenderer>> meshRenderer{kClassIDMeshRenderer};
  ScopedClassFactory<StandIn<kClassIDTextMesh>> textMesh{kClassIDTextMesh};
  ScopedClassFactory<StandIn<kClassIDSpriteRenderer>> spriteRenderer{kClassIDSpriteRenderer};
  ScopedClassFactory<StandIn<kClassIDRigidbody>> rigidbody{kClassIDRigidbody};
  ScopedClassFactory<StandIn<kClassIDRigidbody2D>> rigidbody2D{kClassIDRigidbody2D};
  ScopedClassFactory<StandIn<kClassIDBoxCollider>> boxCollider{kClassIDBoxCollider};
  ScopedClassFactory<StandIn<kClassIDCharacterJoint>> characterJoint{kClassIDCharacterJoint};
  ScopedClassFactory<StandIn<kClassIDCamera>> camera{kClassIDCamera};
  ScopedClassFactory<StandIn<kClassIDFlareLayer>> flareLayer{kClassIDFlareLayer};
  ScopedClassFactory<TestObjectOfClass<kClassIDRectTransform, Transform>> rectTransform{kClassIDRectTransform};
  ScopedClassFactory<FakeScript> script{kClassIDMonoBehaviour};
};

// Class IDs of a game object's component list, in order.
inline std::vector<int> ClassesOf(const GameObject& gameObject) {
  std::vector<int> classes;
  for (const ComponentPair& pair : gameObject.GetComponentContainer()) classes.push_back(pair.classID);
  return classes;
}

// Destroys, at the end of a test, whatever is still alive of what it made: game objects with the
// components they have then. By instance ID, so objects the test destroyed itself are skipped.
class Survivors {
 public:
  ~Survivors() {
    for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it) {
      Object* object = LookupInMap(*it);
      if (object == nullptr) continue;
      if (IsDerivedFrom(object->GetCachedClassID(), kClassIDGameObject)) {
        std::vector<Component*> components;
        for (const ComponentPair& pair : static_cast<GameObject*>(object)->GetComponentContainer())
          components.push_back(pair.component);
        for (Component* component : components) DestroySingleObject(component);
      }
      DestroySingleObject(object);
    }
  }
  template <class T>
  T& Track(T* object) {
    m_IDs.push_back(object->GetInstanceID());
    return *object;
  }

 private:
  std::vector<int32_t> m_IDs;
};

}  // namespace component_tests
