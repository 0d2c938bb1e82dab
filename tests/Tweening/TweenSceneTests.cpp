// The tweening library in a headless scene that the player loop runs frame by frame on a test clock: a
// table of tweens (move, scale, rotate, colour, audio, value, look, path, shake, punch; each loop type;
// scaled and real time) whose sampled values and callbacks an independent numpy model of the easing
// formulas and the preparation and apply rules checks; the registry after launches, stops, conflicts
// and children's copies against the same model; and the launch path's table rules.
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
namespace {

using V3 = OrvexEngine_Vector3_t;
using Col = OrvexEngine_Color_t;
using Table = System_Collections_Hashtable_o;
using travik::vm::g_CoreClasses;

// Each frame moves the clock by 1/64 s, a binary fraction: the frame times and their sums are exact in
// floats, so the model's single-precision sums match the component's.
constexpr double kFrame = 1.0 / 64.0;
double gClock = 0.0;
double Clock() { return gClock; }

TravikString* Str(const char* text) { return travik::vm::String::New(text); }
TravikObject* Box(TravikClass* klass, const void* value) { return travik::vm::Object::Box(klass, const_cast<void*>(value)); }

// The runtime on this test's metadata set, a scripting manager over the engine's, the library's and the
// receiver's assemblies, the per-frame lists, the delayed calls and the time manager on the test clock.
class TweenScene {
 public:
  TweenScene() : m_Time(kMemBaseObject, CreationMode::Register) {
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
    if (gBehaviourManager == nullptr) {
      CreateBehaviourManagers();
      m_OwnsBehaviourManagers = true;
    }
    m_Calls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, m_Calls);
    gClock = 0.0;
    m_Time.SetClock(&Clock);
    m_Time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &m_Time);
    // The frames after a reset start from a fixed step; run until the clock's own steps show.
    for (int i = 0; i < 8 && std::fabs(m_Time.GetDeltaTime() - static_cast<float>(kFrame)) > 1e-7f; ++i) Frame();
    EXPECT_EQ(static_cast<float>(kFrame), m_Time.GetDeltaTime());
    System_Collections_ArrayList_Clear(Registry(), nullptr);
    ProbeEvents().clear();
  }
  ~TweenScene() {
    System_Collections_ArrayList_Clear(Registry(), nullptr);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
    DestroySingleObject(m_Manager);
    CleanupCoreScriptingClasses();
    DestroySingleObject(m_Calls);
    SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    if (m_OwnsBehaviourManagers) DestroyBehaviourManagers();
  }

  TimeManager& Time() { return m_Time; }

  void Frame() {
    gClock += kFrame;
    PlayerLoop();
  }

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
      m_Objects.push_back(gameObject->GetInstanceID());
    }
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

// A table of the pairs, keys as given (the launch lowers them).
Table* Args(std::initializer_list<std::pair<const char*, TravikObject*>> pairs) {
  auto* table = reinterpret_cast<Table*>(travik_object_new(TweenScene::Class("mscorlib", "System.Collections", "Hashtable")));
  System_Collections_Hashtable_ctor(table, nullptr);
  for (const auto& pair : pairs) System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(Str(pair.first)), pair.second, nullptr);
  return table;
}
TravikObject* F(float v) { return Box(g_CoreClasses.singleClass, &v); }
TravikObject* B(bool v) { return Box(g_CoreClasses.booleanClass, &v); }
TravikObject* T(const char* text) { return reinterpret_cast<TravikObject*>(Str(text)); }
TravikObject* V(float x, float y, float z) {
  const V3 v{x, y, z};
  return Box(TweenScene::Class("OrvexEngine", "OrvexEngine", "Vector3"), &v);
}
TravikObject* C(float r, float g, float b, float a) {
  const Col c{r, g, b, a};
  return Box(TweenScene::Class("OrvexEngine", "OrvexEngine", "Color"), &c);
}
TravikObject* Path(std::initializer_list<V3> points) {
  TravikArray* array = travik_array_new(TweenScene::Class("OrvexEngine", "OrvexEngine", "Vector3"), static_cast<int32_t>(points.size()));
  int i = 0;
  for (const V3& p : points) static_cast<V3*>(TravikArrayElements(array))[i++] = p;
  return reinterpret_cast<TravikObject*>(array);
}

std::string Num(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  std::snprintf(text, sizeof(text), "%.9g", v);
  return text;
}
std::string List(const std::vector<double>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + Num(values[i]);
  return text + "]";
}
std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Runs the model over the recording; its answer is "ok" or what differs.
std::string RunModel(const std::string& mode, const std::string& record) {
  TemporaryFolder folder("orvex_tweening_");
  const std::string path = folder / "record.json";
  std::ofstream(path) << record;
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTweenModel + " " + mode + " " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run the model";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// ---------------------------------------------------------------------------------------------------
// The table of tweens.

enum class Observe { Position, Scale, Slot, Light, Audio, None };

struct Case {
  std::string name;
  std::string entry;  // the model's name of the launch
  V3 start;           // the object's position (or scale) before the launch
  Observe observe;
  std::function<void(TweenScene&, OrvexEngine_GameObject_o*)> launch;
  std::string params;  // the launch's values for the model, as JSON members
};

void Launch(void (*entry)(TravikObject*, OrvexEngine_GameObject_o*, Table*, const MethodInfo*), OrvexEngine_GameObject_o* object,
            Table* args) {
  entry(nullptr, object, args, nullptr);
}

std::vector<Case> SceneCases() {
  using S = TweenScene;
  std::vector<Case> cases;
  cases.push_back({"moveTo", "moveTo", V3{1, 2, 3}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o, Args({{"Position", V(4, -2, 1)}, {"duration", F(0.5f)}, {"easing", T("quadIn")}}));
                   },
                   "\"to\":[4,-2,1],\"duration\":0.5,\"easing\":\"QuadIn\""});
  cases.push_back({"moveToBack", "moveTo", V3{0, 0, 0}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o,
                            Args({{"position", V(2, 1, 0)}, {"duration", F(0.25f)}, {"easing", T("BACKOUT")}, {"delay", F(0.05f)}}));
                   },
                   "\"to\":[2,1,0],\"duration\":0.25,\"easing\":\"BackOut\",\"delay\":0.05"});
  cases.push_back({"moveByRestart", "moveBy", V3{0, 1, 0}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionBy, o,
                            Args({{"amount", V(2, 0, -1)}, {"duration", F(0.25f)}, {"easing", T("linear")}, {"loop", T("restart")}}));
                   },
                   "\"amount\":[2,0,-1],\"duration\":0.25,\"easing\":\"Linear\",\"loop\":\"Restart\""});
  cases.push_back({"moveByRestartDelay", "moveBy", V3{0, 0, 5}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionBy, o,
                            Args({{"x", F(1.5f)}, {"duration", F(0.125f)}, {"easing", T("cubicInOut")}, {"loop", T("Restart")},
                                  {"delay", F(0.07f)}}));
                   },
                   "\"amount\":[1.5,0,0],\"duration\":0.125,\"easing\":\"CubicInOut\",\"loop\":\"Restart\",\"delay\":0.07"});
  cases.push_back({"scalePingPong", "scaleTo", V3{1, 1, 1}, Observe::Scale,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_LocalScaleTo, o,
                            Args({{"scale", V(2, 3, 0.5f)}, {"duration", F(0.3f)}, {"easing", T("sineinout")}, {"loop", T("PINGPONG")},
                                  {"onbegin", T("Began")}, {"onend", T("Ended")}}));
                   },
                   "\"to\":[2,3,0.5],\"duration\":0.3,\"easing\":\"SineInOut\",\"loop\":\"PingPong\",\"callbacks\":[\"begin\",\"end\"]"});
  cases.push_back({"scaleAdd", "scaleAdd", V3{1, 2, 1}, Observe::Scale,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_LocalScaleAdd, o, Args({{"y", F(-1.0f)}, {"duration", F(0.2f)}, {"easing", T("ElasticOut")}}));
                   },
                   "\"amount\":[0,-1,0],\"duration\":0.2,\"easing\":\"ElasticOut\""});
  cases.push_back({"rotateBy", "rotateBy", V3{0, 0, 0}, Observe::Slot,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_RotationBy, o, Args({{"y", F(0.25f)}, {"duration", F(0.4f)}, {"easing", T("cubicOut")}}));
                   },
                   "\"turns\":[0,0.25,0],\"duration\":0.4,\"easing\":\"CubicOut\""});
  cases.push_back({"rotateTo", "rotateTo", V3{0, 0, 0}, Observe::Slot,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_RotationTo, o, Args({{"rotation", V(0, 181, 30)}, {"duration", F(0.25f)}, {"easing", T("QuartInOut")}}));
                   },
                   "\"to\":[0,181,30],\"duration\":0.25,\"easing\":\"QuartInOut\""});
  cases.push_back({"colour", "colorTo", V3{0, 0, 0}, Observe::Light,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     auto* light = reinterpret_cast<OrvexEngine_Light_o*>(TweenScene::Add(o, TweenScene::Class("OrvexEngine", "OrvexEngine", "Light")));
                     OrvexEngine_Light_set_color(light, Col{0.25f, 0.5f, 0.75f, 1.0f}, nullptr);
                     Launch(Tweening_Tween_TintTo, o, Args({{"color", C(1, 0, 0, 1)}, {"opacity", F(0.5f)}, {"duration", F(0.375f)}}));
                   },
                   "\"from\":[0.25,0.5,0.75,1],\"to\":[1,0,0,0.5],\"duration\":0.375,\"easing\":\"CircOut\""});
  cases.push_back({"audio", "audioTo", V3{0, 0, 0}, Observe::Audio,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     auto* source = reinterpret_cast<OrvexEngine_AudioSource_o*>(
                         TweenScene::Add(o, TweenScene::Class("OrvexEngine", "OrvexEngine", "AudioSource")));
                     OrvexEngine_AudioSource_set_volume(source, 0.8f, nullptr);
                     OrvexEngine_AudioSource_set_pitch(source, 1.0f, nullptr);
                     Tweening_Tween_SoundTo_Short(nullptr, o, 0.2f, 1.5f, 0.3f, nullptr);
                   },
                   "\"from\":[0.8,1],\"to\":[0.2,1.5],\"duration\":0.3,\"easing\":\"CircOut\""});
  cases.push_back({"value", "valueFloat", V3{0, 0, 0}, Observe::None,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     const int32_t from = 5;
                     const double to = 1.0;
                     Launch(Tweening_Tween_InterpolateValue, o,
                            Args({{"from", Box(g_CoreClasses.int32Class, &from)}, {"to", Box(g_CoreClasses.doubleClass, &to)},
                                  {"onstep", T("Stepped")}, {"onbegin", T("Began")}, {"onend", T("Ended")}, {"speed", F(8.0f)},
                                  {"easing", T("BounceOut")}}));
                   },
                   "\"from\":5,\"to\":1,\"duration\":0.5,\"easing\":\"BounceOut\",\"callbacks\":[\"begin\",\"step\",\"end\"]"});
  cases.push_back({"valuePingPong", "valueFloat", V3{0, 0, 0}, Observe::None,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_InterpolateValue, o,
                            Args({{"from", F(0)}, {"to", F(10)}, {"onstep", T("Stepped")}, {"onend", T("Ended")}, {"duration", F(0.1875f)},
                                  {"loop", T("pingPong")}, {"easing", T("expoIn")}}));
                   },
                   "\"from\":0,\"to\":10,\"duration\":0.1875,\"easing\":\"ExpoIn\",\"loop\":\"PingPong\",\"callbacks\":[\"step\",\"end\"]"});
  cases.push_back({"look", "lookTo", V3{0, 0, 0}, Observe::Slot,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_FaceTo, o, Args({{"lookat", V(10, 0, 0)}, {"duration", F(0.25f)}}));
                   },
                   "\"to\":[0,90,0],\"duration\":0.25,\"easing\":\"SineInOut\""});
  cases.push_back({"path", "path", V3{0, 0, 0}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o,
                            Args({{"path", Path({V3{1, 0, 0}, V3{3, 0, 0}, V3{3, 2, 1}})}, {"duration", F(0.5f)}, {"easing", T("Linear")}}));
                   },
                   "\"path\":[[1,0,0],[3,0,0],[3,2,1]],\"duration\":0.5,\"easing\":\"Linear\""});
  cases.push_back({"shake", "shake", V3{3, 3, 3}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionShake, o, Args({{"amount", V(2, 0, 0)}, {"duration", F(0.25f)}}));
                   },
                   "\"amount\":[2,0,0],\"duration\":0.25"});
  cases.push_back({"punch", "punch", V3{-1, 0, 2}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionPunch, o, Args({{"x", F(-1.0f)}, {"z", F(0.5f)}, {"duration", F(0.5f)}, {"easing", T("quadIn")}}));
                   },
                   "\"amount\":[-1,0,0.5],\"duration\":0.5"});
  cases.push_back({"zeroDuration", "moveTo", V3{0, 0, 0}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) { Tweening_Tween_PositionTo_Short(nullptr, o, V3{1, 1, 1}, 0.0f, nullptr); },
                   "\"to\":[1,1,1],\"duration\":0,\"easing\":\"SineInOut\""});
  cases.push_back({"realtime", "moveTo", V3{0, 0, 0}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o,
                            Args({{"position", V(0, 0, 8)}, {"duration", F(0.375f)}, {"easing", T("QuintOut")}, {"realtime", B(true)}}));
                   },
                   "\"to\":[0,0,8],\"duration\":0.375,\"easing\":\"QuintOut\",\"realtime\":true"});
  return cases;
}

V3 ObjectPosition(OrvexEngine_GameObject_o* o) { return OrvexEngine_Transform_get_position(TweenScene::TransformOf(o), nullptr); }

std::vector<double> Sample(const Case& c, OrvexEngine_GameObject_o* o, TravikClass* tweenClass) {
  switch (c.observe) {
    case Observe::Position: {
      const V3 p = ObjectPosition(o);
      return {p.x, p.y, p.z};
    }
    case Observe::Scale: {
      const V3 s = OrvexEngine_Transform_get_localScale(TweenScene::TransformOf(o), nullptr);
      return {s.x, s.y, s.z};
    }
    case Observe::Slot: {
      // The eased angles the step wrote (slot 2), and the transform's rotation as Euler angles.
      auto* tween = reinterpret_cast<Tweening_Tween_o*>(OrvexEngine_GameObject_GetComponent(o, orvex_engine::TypeOf(tweenClass), nullptr));
      const V3 e = OrvexEngine_Transform_get_eulerAngles(TweenScene::TransformOf(o), nullptr);
      if (tween == nullptr || !OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(tween), nullptr) ||
          tween->vec3Slots == nullptr)
        return {NAN, NAN, NAN, e.x, e.y, e.z};
      const V3 s = static_cast<V3*>(TravikArrayElements(tween->vec3Slots))[2];
      return {s.x, s.y, s.z, e.x, e.y, e.z};
    }
    case Observe::Light: {
      auto* light = reinterpret_cast<OrvexEngine_Light_o*>(
          OrvexEngine_GameObject_GetComponent(o, orvex_engine::TypeOf(TweenScene::Class("OrvexEngine", "OrvexEngine", "Light")), nullptr));
      const Col c = OrvexEngine_Light_get_color(light, nullptr);
      return {c.r, c.g, c.b, c.a};
    }
    case Observe::Audio: {
      auto* source = reinterpret_cast<OrvexEngine_AudioSource_o*>(OrvexEngine_GameObject_GetComponent(
          o, orvex_engine::TypeOf(TweenScene::Class("OrvexEngine", "OrvexEngine", "AudioSource")), nullptr));
      return {OrvexEngine_AudioSource_get_volume(source, nullptr), OrvexEngine_AudioSource_get_pitch(source, nullptr)};
    }
    case Observe::None:
      return {};
  }
  return {};
}

// Launches the cases, runs `frames` frames and writes the recording: the frames' times, each case's
// launch values and samples, and the receiver's messages by frame.
std::string RunCases(TweenScene& scene, const std::vector<Case>& cases, int frames) {
  TravikClass* probeClass = TweenScene::Class("TweenTestScripts", "Tweening.Tests", "TweenProbe");
  TravikClass* tweenClass = TweenScene::TweenClass();
  std::vector<OrvexEngine_GameObject_o*> objects;
  for (const Case& c : cases) {
    OrvexEngine_GameObject_o* o = scene.Object(c.name.c_str(), c.observe == Observe::Scale ? V3{0, 0, 0} : c.start);
    if (c.observe == Observe::Scale) OrvexEngine_Transform_set_localScale(TweenScene::TransformOf(o), c.start, nullptr);
    TweenScene::Add(o, probeClass);
    objects.push_back(o);
  }
  const float launchReal = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
  for (size_t i = 0; i < cases.size(); ++i) cases[i].launch(scene, objects[i]);
  std::vector<std::vector<std::vector<double>>> samples(cases.size());
  std::string framesJson = "[";
  std::string eventsJson = "[";
  size_t seen = 0;
  for (int f = 1; f <= frames; ++f) {
    scene.Frame();
    const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
    const float time = OrvexEngine_Time_get_time(nullptr, nullptr);
    const float real = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
    framesJson += std::string(f > 1 ? "," : "") + "[" + Num(dt) + "," + Num(time) + "," + Num(real) + "]";
    for (size_t i = 0; i < cases.size(); ++i) samples[i].push_back(Sample(cases[i], objects[i], tweenClass));
    for (; seen < ProbeEvents().size(); ++seen) {
      const ProbeEvent& e = ProbeEvents()[seen];
      eventsJson += std::string(eventsJson.size() > 1 ? "," : "") + "[" + std::to_string(f) + "," + Quote(e.object) + "," + Quote(e.message) +
                    "," + (e.hasValue ? Num(e.value) : "null") + "]";
    }
  }
  std::string record = "{\"launchReal\":" + Num(launchReal) + ",\"frames\":" + framesJson + "],\"events\":" + eventsJson + "],\"cases\":[";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    record += std::string(i ? "," : "") + "{\"name\":" + Quote(c.name) + ",\"entry\":" + Quote(c.entry) + ",\"start\":" +
              List({c.start.x, c.start.y, c.start.z}) + "," + c.params + ",\"samples\":[";
    for (size_t f = 0; f < samples[i].size(); ++f) record += (f ? "," : "") + List(samples[i][f]);
    record += "]}";
  }
  return record + "]}";
}

TEST(TweenScene, TheTableOfTweensFollowsTheModelFrameByFrameWithTheirCallbacksInOrder) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  const std::string record = RunCases(scene, SceneCases(), 72);
  EXPECT_EQ("ok\n", RunModel("scene", record));
}

// At time scale 0 a real-time tween runs on the real clock and a scaled one stays at its start.
TEST(TweenScene, AtTimeScaleZeroOnlyTheRealTimeTweenAdvances) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  scene.Time().SetTimeScale(0.0f);
  std::vector<Case> cases;
  cases.push_back({"realtime", "moveTo", V3{0, 0, 0}, Observe::Position,
                   [](TweenScene&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o,
                            Args({{"position", V(3, 0, 0)}, {"duration", F(0.25f)}, {"easing", T("Linear")}, {"realtime", B(true)}}));
                   },
                   "\"to\":[3,0,0],\"duration\":0.25,\"easing\":\"Linear\",\"realtime\":true"});
  cases.push_back({"scaled", "moveTo", V3{0, 0, 0}, Observe::Position,
                   [](TweenScene&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o, Args({{"position", V(3, 0, 0)}, {"duration", F(0.25f)}, {"easing", T("Linear")}}));
                   },
                   "\"to\":[3,0,0],\"duration\":0.25,\"easing\":\"Linear\""});
  const std::string record = RunCases(scene, cases, 24);
  EXPECT_EQ("ok\n", RunModel("scene", record));
  const V3 moved = ObjectPosition(OrvexEngine_GameObject_Find(nullptr, Str("realtime"), nullptr));
  EXPECT_EQ(3.0f, moved.x);
}

}  // namespace
}  // namespace tween_test
