/*
 * Builds a small running engine around each test and turns what the test records into text for an
 * outside checker. Constructing a TweenScene starts the runtime if needed, puts its managers into
 * the global context and steps frames until the delta time settles; the destructor takes the
 * per-scene parts down again. In between, a test makes objects, packs launch arguments with Args
 * and the boxing helpers, and advances time with Frame. The clock, the tween registry and the
 * manager slots are global, so scenes must follow one another and not overlap. Num, List and Quote
 * form JSON fragments, and RunModel hands the finished record to Python.
 */
#pragma once
// The tweening tests' headless scene: the runtime on the tests' metadata set, the player loop's managers on a
// test clock, objects, argument tables, and the numpy model's run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApi/ScriptObjectsScope.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/TimeManager.h"
#include "TravikApi.h"
#include "TweenProbe.h"
#include "TweenTestScripts.h"
#include "Tweening.h"
#include "tests/Objects/ObjectTestHelpers.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace tween_test {

using V3 = OrvexEngine_Vector3_t;
using Col = OrvexEngine_Color_t;
using Table = System_Collections_Hashtable_o;
using travik::vm::g_CoreClasses;

// Each frame moves the clock by 1/64 s, a binary fraction: the frame times and their sums are exact in
// floats, so the model's single-precision sums match the component's.
constexpr double kFrame = 1.0 / 64.0;
// Clock takes no argument, so the time it returns has to live outside the scene. An inline
// variable is one object shared by every source file that includes this header.
inline double gClock = 0.0;
inline double Clock() { return gClock; }

inline TravikString* Str(const char* text) { return travik::vm::String::New(text); }
inline TravikObject* Box(TravikClass* klass, const void* value) { return travik::vm::Object::Box(klass, const_cast<void*>(value)); }

// The runtime on this test's metadata set, a scripting manager over the engine's, the library's and the
// receiver's assemblies, the per-frame lists, the delayed calls and the time manager on the test clock.
class TweenScene {
 public:
  // The time manager is a member, not a heap object like the other managers, so it lives exactly
  // as long as the scene.
  TweenScene() : m_Time(kMemBaseObject, CreationMode::Register) {
    // The static local starts the runtime once per process. Later scenes reuse the stored result,
    // so a failed start is reported by each of them.
    static const bool started = [] {
      static const char* const argv[] = {"tweening_tests"};
      return InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, argv);
    }();
    EXPECT_TRUE(started);
    if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
    m_Manager = NewRegisteredObject<MonoManager>();
    for (const char* name : {"OrvexEngine.dll", "Tweening.dll", "TweenTestScripts.dll"})
      m_Manager->m_AssemblyNames.push_back(EngineString(name));
    m_Manager->AfterLoad(0);
    // Managers that already exist are used as they are. The flag records that this scene created
    // them, so that the destructor destroys only its own.
    if (gBehaviourManager == nullptr) {
      CreateBehaviourManagers();
      m_OwnsBehaviourManagers = true;
    }
    m_Calls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, m_Calls);
    // The clock goes back to zero before ResetTime, so the reset does not start from the time at
    // which an earlier scene ended.
    gClock = 0.0;
    m_Time.SetClock(&Clock);
    m_Time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &m_Time);
    // The frames after a reset start from a fixed step; run until the clock's own steps show.
    for (int i = 0; i < 8 && std::fabs(m_Time.GetDeltaTime() - static_cast<float>(kFrame)) > 1e-7f; ++i) Frame();
    // The loop above also ends after eight frames without a match; this check reports that case.
    // Warming up can leave the clock as late as 8/64 = 0.125 s, so a test should not assume that
    // it starts at zero.
    EXPECT_EQ(static_cast<float>(kFrame), m_Time.GetDeltaTime());
    // The registry is a managed static and outlives a scene. Clearing it after the warm-up frames
    // gives the test an empty list.
    System_Collections_ArrayList_Clear(Registry(), nullptr);
    ProbeEvents().clear();
  }
  ~TweenScene() {
    System_Collections_ArrayList_Clear(Registry(), nullptr);
    // Roots go newest first. Each is looked up by instance ID, and one that no longer resolves,
    // because the test destroyed it, is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
    DestroySingleObject(m_Manager);
    CleanupCoreScriptingClasses();
    DestroySingleObject(m_Calls);
    SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
    // m_Time dies right after this body, so its slot must be emptied here or the context would
    // keep a dangling pointer.
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    if (m_OwnsBehaviourManagers) DestroyBehaviourManagers();
  }

  TimeManager& Time() { return m_Time; }

  // The clock moves before the loop runs, so the frame sees its new time. 64 calls make one
  // second.
  void Frame() {
    gClock += kFrame;
    PlayerLoop();
  }

  // The assembly is named without ".dll". A failed lookup records a test failure and returns null,
  // and the test keeps running.
  static TravikClass* Class(const char* assembly, const char* namespaceName, const char* name) {
    const TravikAssemblyDefinition* found = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
    EXPECT_NE(nullptr, found) << assembly;
    TravikClass* klass = found != nullptr ? ScriptingClassFromName(travik_assembly_get_image(found), namespaceName, name) : nullptr;
    EXPECT_NE(nullptr, klass) << name;
    return klass;
  }
  static TravikClass* TweenClass() { return Class("Tweening", "Tweening", "Tween"); }
  static System_Collections_ArrayList_o* Registry() {
    TravikClass* klass = TweenClass();
    // Reading staticFields directly does not trigger the static constructor as managed access
    // would, so it is run first.
    travik::vm::Runtime::RunStaticConstructor(klass);
    return static_cast<Tweening_Tween_StaticFields*>(klass->staticFields)->Registry;
  }

  // An active root object (or a child of `parent`) at the position, and its managed wrapper.
  OrvexEngine_GameObject_o* Object(const char* name, V3 position = V3{0, 0, 0}, OrvexEngine_GameObject_o* parent = nullptr) {
    GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
    if (parent != nullptr) {
      auto* native = reinterpret_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(parent)));
      gameObject->GetTransform()->SetParent(native->GetTransform(), false);
    } else {
      // Only roots are recorded, since destroying a parent takes its children with it.
      m_Objects.push_back(gameObject->GetInstanceID());
    }
    // Set after parenting, so attaching to the parent cannot shift the requested position.
    gameObject->GetTransform()->SetPosition(Vector3f(position.x, position.y, position.z));
    return reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(gameObject));
  }
  static OrvexEngine_Component_o* Add(OrvexEngine_GameObject_o* object, TravikClass* klass) {
    return OrvexEngine_GameObject_AddComponent(object, orvex_engine::TypeOf(klass), nullptr);
  }
  static OrvexEngine_Transform_o* TransformOf(OrvexEngine_GameObject_o* object) {
    return OrvexEngine_GameObject_get_transform(object, nullptr);
  }

 private:
  MonoManager* m_Manager = nullptr;
  DelayedCallManager* m_Calls = nullptr;
  TimeManager m_Time;
  bool m_OwnsBehaviourManagers = false;
  std::vector<int32_t> m_Objects;
};

inline V3 ObjectPosition(OrvexEngine_GameObject_o* o) { return OrvexEngine_Transform_get_position(TweenScene::TransformOf(o), nullptr); }

// A table of the pairs, keys as given (the launch lowers them).
inline Table* Args(std::initializer_list<std::pair<const char*, TravikObject*>> pairs) {
  auto* table = reinterpret_cast<Table*>(travik_object_new(TweenScene::Class("mscorlib", "System.Collections", "Hashtable")));
  // travik_object_new only allocates; the constructor must run before the first Add. Keys must
  // differ, because Hashtable.Add rejects a duplicate.
  System_Collections_Hashtable_ctor(table, nullptr);
  for (const auto& pair : pairs) System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(Str(pair.first)), pair.second, nullptr);
  return table;
}
inline TravikObject* F(float v) { return Box(g_CoreClasses.singleClass, &v); }
inline TravikObject* B(bool v) { return Box(g_CoreClasses.booleanClass, &v); }
inline TravikObject* T(const char* text) { return reinterpret_cast<TravikObject*>(Str(text)); }
inline TravikObject* V(float x, float y, float z) {
  const V3 v{x, y, z};
  return Box(TweenScene::Class("OrvexEngine", "OrvexEngine", "Vector3"), &v);
}
inline TravikObject* C(float r, float g, float b, float a) {
  const Col c{r, g, b, a};
  return Box(TweenScene::Class("OrvexEngine", "OrvexEngine", "Color"), &c);
}
inline TravikObject* Path(std::initializer_list<V3> points) {
  TravikArray* array = travik_array_new(TweenScene::Class("OrvexEngine", "OrvexEngine", "Vector3"), static_cast<int32_t>(points.size()));
  int i = 0;
  // Vector3 is a value type, so the elements lie inline in the array and are written without
  // boxing.
  for (const V3& p : points) static_cast<V3*>(TravikArrayElements(array))[i++] = p;
  return reinterpret_cast<TravikObject*>(array);
}

// JSON has no NaN or infinity, so those become null. Nine significant digits are enough to restore
// any float exactly.
inline std::string Num(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  std::snprintf(text, sizeof(text), "%.9g", v);
  return text;
}
// The values 1 and 0.5 give [1,0.5]; an empty vector gives [].
inline std::string List(const std::vector<double>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + Num(values[i]);
  return text + "]";
}
// Nothing is escaped, so the text must not contain quotes, backslashes or control characters.
inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Runs the model over the recording; its answer is "ok" or what differs.
inline std::string RunModel(const std::string& mode, const std::string& record) {
  TemporaryFolder folder("orvex_tweening_");
  const std::string path = folder / "record.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(path) << record;
  // Error output is merged into the answer, so a Python traceback reaches the test as the
  // difference.
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTweenModel + " " + mode + " " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run the model";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
  // The exit status is not used; the returned text alone carries the verdict, including any line
  // break the model prints.
  pclose(pipe);
  return out;
}

}  // namespace tween_test
