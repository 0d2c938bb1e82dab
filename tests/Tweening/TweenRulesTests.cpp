// The tweening library's rules one by one: the registry after launches, stops, conflicts and children's
// copies against the numpy model; the argument table's pairing and normalization; the launch's own
// steps; the easing values the formulas fix; the angle wrap, the turns of a rotation by, the path's
// control points, length and points; the punch's swing; the value approach; a pause inside a delay; a
// callback that is no method name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Physics/Rigidbody.h"
#include "TweenScene.h"

namespace tween_test {
namespace {

// Index 0 is the newest launch, because new tables go in front.
Table* RegistryEntry(int32_t i) {
  return reinterpret_cast<Table*>(System_Collections_ArrayList_get_Item(TweenScene::Registry(), i, nullptr));
}
int32_t RegistryCount() { return System_Collections_ArrayList_get_Count(TweenScene::Registry(), nullptr); }
// The lookup is case-sensitive. A missing key gives null, just as a stored null would; HasKey
// tells the two apart.
TravikObject* Value(Table* table, const char* key) {
  return System_Collections_Hashtable_get_Item(table, reinterpret_cast<TravikObject*>(Str(key)), nullptr);
}
bool HasKey(Table* table, const char* key) {
  return System_Collections_Hashtable_ContainsKey(table, reinterpret_cast<TravikObject*>(Str(key)), nullptr);
}
// A null or a value of another class becomes a marker text, so a wrong entry shows up in the
// failed comparison instead of crashing the test.
std::string TextOf(TravikObject* value) {
  if (value == nullptr || value->klass != g_CoreClasses.stringClass) return "<not text>";
  return ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(value)).c_str();
}
std::string NameOf(TravikObject* object) {
  if (object == nullptr) return "<none>";
  return TextOf(reinterpret_cast<TravikObject*>(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(object), nullptr)));
}
float FloatOf(TravikObject* value) {
  EXPECT_NE(nullptr, value);
  // NaN equals nothing, so the caller's comparison fails too. An ASSERT cannot be used in a
  // function that returns a value.
  if (value == nullptr) return NAN;
  EXPECT_EQ(g_CoreClasses.singleClass, value->klass);
  return *static_cast<float*>(travik::vm::Object::Unbox(value));
}
// Null when the object carries no tween, which is why the tests assert on the result before
// reading its fields.
Tweening_Tween_o* TweenOn(OrvexEngine_GameObject_o* object) {
  return reinterpret_cast<Tweening_Tween_o*>(
      OrvexEngine_GameObject_GetComponent(object, orvex_engine::TypeOf(TweenScene::TweenClass()), nullptr));
}
// For a rotation, slot 0 is the start and slot 1 the end; for a path the same array holds the
// control points.
V3 Slot(Tweening_Tween_o* tween, int i) { return static_cast<V3*>(TravikArrayElements(tween->vec3Slots))[i]; }

// The registry as the model writes it: owner, kind, mode, whether a child's copy, label.
std::string DumpRegistry() {
  // Builds JSON, newest entry first. The hop on D appears as ["D","move","by",false,"Hop"]; an
  // absent mode or label is written as null, so that it differs from an empty text.
  std::string text = "[";
  for (int32_t i = 0; i < RegistryCount(); ++i) {
    Table* t = RegistryEntry(i);
    text += std::string(i ? "," : "") + "[" + Quote(NameOf(Value(t, "owner"))) + "," + Quote(TextOf(Value(t, "kind"))) + "," +
            (HasKey(t, "mode") ? Quote(TextOf(Value(t, "mode"))) : "null") + "," + (HasKey(t, "childcopy") ? "true" : "false") + "," +
            (HasKey(t, "label") ? Quote(TextOf(Value(t, "label"))) : "null") + "]";
  }
  return text + "]";
}

// ---------------------------------------------------------------------------------------------------

// Each step runs an operation and writes down the registry (and a count when it asks for one); the model
// replays the same operations from their descriptions.
TEST(TweenRegistry, LaunchesStopsConflictsAndChildrensCopiesLeaveTheModelsRegistry) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  OrvexEngine_GameObject_o* a = scene.Object("A");
  OrvexEngine_GameObject_o* b = scene.Object("B");
  OrvexEngine_GameObject_o* d = scene.Object("D");
  OrvexEngine_GameObject_o* p = scene.Object("P");
  // P has two children with one child each, so a launch on P with children has two levels to
  // reach. Q with its child serves the launch that leaves children out.
  OrvexEngine_GameObject_o* c1 = scene.Object("C1", V3{0, 0, 0}, p);
  OrvexEngine_GameObject_o* c2 = scene.Object("C2", V3{0, 0, 0}, p);
  scene.Object("G1", V3{0, 0, 0}, c1);
  scene.Object("G2", V3{0, 0, 0}, c2);
  OrvexEngine_GameObject_o* q = scene.Object("Q");
  scene.Object("Q1", V3{0, 0, 0}, q);

  struct Step {
    // Nothing derives this text from run or the other way round. A change to one has to be made in
    // the other by hand, or the model replays a different operation.
    std::string op;  // the model's description
    // A real count of 0 must still be recorded, so the marker for no count is negative.
    std::function<int()> run;  // returns a count for count steps, else -1
  };
  // args is a function, so each table is built when its step runs and no launch sees a table that
  // another has changed. The inner lambda copies its captures because it outlives this call.
  auto launch = [](auto entry, OrvexEngine_GameObject_o* o, std::function<Table*()> args) {
    return [=] {
      entry(nullptr, o, args(), nullptr);
      return -1;
    };
  };
  // A launch registers its table at once, but the tween begins in a later frame, so a frame
  // follows the launches before their effect on running tweens is judged.
  auto frame = [&scene] {
    scene.Frame();
    return -1;
  };
  // Steps build on the registry left by the ones before, so inserting or moving one changes what
  // the later ones test. The repeated launch spells its keys Position and DURATION while its
  // description uses lower case: both must count as the same tween.
  const std::vector<Step> steps = {
      {R"({"op":"launch","entry":"moveTo","object":"A","args":{"position":[1,0,0],"duration":5}})",
       launch(Tweening_Tween_PositionTo, a, [] { return Args({{"position", V(1, 0, 0)}, {"duration", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      // The same tween again gives way to the running one.
      {R"({"op":"launch","entry":"moveTo","object":"A","args":{"position":[1,0,0],"duration":5}})",
       launch(Tweening_Tween_PositionTo, a, [] { return Args({{"Position", V(1, 0, 0)}, {"DURATION", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      // A changed end replaces it.
      {R"({"op":"launch","entry":"moveTo","object":"A","args":{"position":[2,0,0],"duration":5}})",
       launch(Tweening_Tween_PositionTo, a, [] { return Args({{"position", V(2, 0, 0)}, {"duration", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      // Two modes of one kind keep each other.
      {R"({"op":"launch","entry":"rotateBy","object":"A","args":{"y":0.5,"duration":5}})",
       launch(Tweening_Tween_RotationBy, a, [] { return Args({{"y", F(0.5f)}, {"duration", F(5)}}); })},
      {R"({"op":"launch","entry":"rotateTo","object":"A","args":{"rotation":[0,10,0],"duration":5}})",
       launch(Tweening_Tween_RotationTo, a, [] { return Args({{"rotation", V(0, 10, 0)}, {"duration", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      // A running value tween turns the check off on its object.
      {R"({"op":"launch","entry":"value","object":"B","args":{"from":0,"to":1,"onstep":"Stepped","duration":5}})",
       launch(Tweening_Tween_InterpolateValue, b,
              [] { return Args({{"from", F(0)}, {"to", F(1)}, {"onstep", T("Stepped")}, {"duration", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      {R"({"op":"launch","entry":"moveTo","object":"B","args":{"position":[1,0,0],"duration":5}})",
       launch(Tweening_Tween_PositionTo, b, [] { return Args({{"position", V(1, 0, 0)}, {"duration", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      {R"({"op":"launch","entry":"moveTo","object":"B","args":{"position":[1,0,0],"duration":5}})",
       launch(Tweening_Tween_PositionTo, b, [] { return Args({{"position", V(1, 0, 0)}, {"duration", F(5)}}); })},
      {R"({"op":"frame"})", frame},
      // A colour launch over a two-level hierarchy, and one without the children.
      {R"({"op":"launch","entry":"tintTo","object":"P","args":{"color":[1,0,0,1],"duration":5}})",
       launch(Tweening_Tween_TintTo, p, [] { return Args({{"color", C(1, 0, 0, 1)}, {"duration", F(5)}}); })},
      {R"({"op":"launch","entry":"tintTo","object":"Q","args":{"alpha":0,"duration":5,"children":false}})",
       launch(Tweening_Tween_TintTo, q, [] { return Args({{"alpha", F(0)}, {"duration", F(5)}, {"children", B(false)}}); })},
      {R"({"op":"launch","entry":"moveBy","object":"D","args":{"x":1,"duration":5,"label":"Hop"}})",
       launch(Tweening_Tween_PositionBy, d, [] { return Args({{"x", F(1)}, {"duration", F(5)}, {"label", T("Hop")}}); })},
      {R"({"op":"frame"})", frame},
      {R"({"op":"count"})", [] { return Tweening_Tween_CountTweens(nullptr, nullptr); }},
      {R"({"op":"count","filter":"COLOR"})", [] { return Tweening_Tween_CountTweens_Filter(nullptr, Str("COLOR"), nullptr); }},
      {R"({"op":"count","filter":"moveto"})", [] { return Tweening_Tween_CountTweens_Filter(nullptr, Str("moveto"), nullptr); }},
      {R"({"op":"count","object":"A"})", [a] { return Tweening_Tween_CountTweens_Object(nullptr, a, nullptr); }},
      {R"({"op":"count","object":"A","filter":"rotateb"})",
       [a] { return Tweening_Tween_CountTweens_ObjectFilter(nullptr, a, Str("rotateb"), nullptr); }},
      {R"({"op":"stopByName","name":"hop"})", [] {
         // The name is tried in lower case first and as it was given afterwards, so the registry
         // dumps show how letter case is treated. The count filters above vary the case in the
         // same way.
         Tweening_Tween_StopTweensByName(nullptr, Str("hop"), nullptr);
         return -1;
       }},
      {R"({"op":"stopByName","name":"Hop"})", [] {
         Tweening_Tween_StopTweensByName(nullptr, Str("Hop"), nullptr);
         return -1;
       }},
      {R"({"op":"frame"})", frame},
      {R"({"op":"stopObject","object":"C1","children":true})", [c1] {
         // The flag extends the stop from C1 to its child G1, while the tweens on P and C2 are not
         // addressed.
         Tweening_Tween_StopTweens_Children(nullptr, c1, true, nullptr);
         return -1;
       }},
      {R"({"op":"frame"})", frame},
      {R"({"op":"stopFilter","filter":"Rotate"})", [] {
         Tweening_Tween_StopTweens_Filter(nullptr, Str("Rotate"), nullptr);
         return -1;
       }},
      {R"({"op":"frame"})", frame},
      {R"({"op":"stopObjectFilter","object":"P","filter":"color","children":false})", [p] {
         // This overload has no children flag, which the description states as children false.
         Tweening_Tween_StopTweens_ObjectFilter(nullptr, p, Str("color"), nullptr);
         return -1;
       }},
      {R"({"op":"frame"})", frame},
      {R"({"op":"stopAll"})", [] {
         Tweening_Tween_StopTweens(nullptr, nullptr);
         return -1;
       }},
      {R"({"op":"frame"})", frame},
      {R"({"op":"count"})", [] { return Tweening_Tween_CountTweens(nullptr, nullptr); }},
  };
  std::string record = "{\"steps\":[";
  for (size_t i = 0; i < steps.size(); ++i) {
    // Run in its own statement so that the dump below shows the registry after the operation.
    const int count = steps[i].run();
    record += std::string(i ? "," : "") + "{\"op\":" + steps[i].op + ",\"registry\":" + DumpRegistry() +
              (count >= 0 ? ",\"count\":" + std::to_string(count) : "") + "}";
  }
  record += "]}";
  // The whole history goes to the model as one record, since it has to replay every step from an
  // empty registry. Comparing the full output makes a failure print the model's own message.
  EXPECT_EQ("ok\n", RunModel("registry", record));
}

// ---------------------------------------------------------------------------------------------------
// The argument table.

TEST(TweenArguments, PairsBuildATableAndAnOddListLogsAndGivesNull) {
  TweenScene scene;
  LogCapture log;
  TravikClass* objectClass = g_CoreClasses.objectClass;
  // Three items: the key y has no value.
  TravikArray* three = travik_array_new(objectClass, 3);
  auto** items = static_cast<TravikObject**>(TravikArrayElements(three));
  items[0] = T("x");
  items[1] = F(1);
  items[2] = T("y");
  EXPECT_EQ(nullptr, Tweening_Tween_BuildTweenArgs(nullptr, three, nullptr));
  EXPECT_TRUE(log.Contains("Tween: keys and values must come in pairs.")) << log.All();
  // Zero items are an even number, so the result is an empty table and not the null of the odd
  // list.
  Table* empty = Tweening_Tween_BuildTweenArgs(nullptr, travik_array_new(objectClass, 0), nullptr);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, System_Collections_Hashtable_get_Count(empty, nullptr));
  // Two pairs, hence four items.
  TravikArray* two = travik_array_new(objectClass, 4);
  items = static_cast<TravikObject**>(TravikArrayElements(two));
  items[0] = T("x");
  items[1] = F(1);
  items[2] = T("delay");
  items[3] = F(2);
  Table* table = Tweening_Tween_BuildTweenArgs(nullptr, two, nullptr);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(2, System_Collections_Hashtable_get_Count(table, nullptr));
  EXPECT_EQ(2.0f, FloatOf(Value(table, "delay")));
}

TEST(TweenArguments, NormalizationTurnsIntegersAndDoublesIntoFloatsInTheCallersTableAndLowersKeys) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  const int32_t two = 2;
  const double half = 0.5;
  const int64_t wide = 7;
  // One value of each number type: the 32-bit integer and the double are to become floats, the
  // 64-bit integer is to stay, and two keys contain capitals.
  Table* args = Args({{"X", Box(g_CoreClasses.int32Class, &two)}, {"delay", Box(g_CoreClasses.doubleClass, &half)},
                      {"y", Box(g_CoreClasses.int64Class, &wide)}, {"Duration", F(3)}});
  OrvexEngine_GameObject_o* o = scene.Object("Mover");
  Tweening_Tween_PositionBy(nullptr, o, args, nullptr);
  // The caller's own table holds the floats; the 64-bit integer stays as it was.
  EXPECT_EQ(2.0f, FloatOf(Value(args, "X")));
  EXPECT_EQ(0.5f, FloatOf(Value(args, "delay")));
  EXPECT_EQ(g_CoreClasses.int64Class, Value(args, "y")->klass);
  // Values are converted in the caller's table but its keys keep their case; the lower-case keys
  // exist in the registered copy only.
  EXPECT_FALSE(HasKey(args, "x"));
  // The registered table has lower-case keys, a fresh identifier and the target as its owner.
  ASSERT_EQ(1, RegistryCount());
  Table* registered = RegistryEntry(0);
  EXPECT_NE(args, registered);
  EXPECT_EQ(2.0f, FloatOf(Value(registered, "x")));
  EXPECT_EQ(3.0f, FloatOf(Value(registered, "duration")));
  EXPECT_EQ(36u, TextOf(Value(registered, "uid")).size());
  EXPECT_EQ("Mover", NameOf(Value(registered, "owner")));
  EXPECT_EQ("move", TextOf(Value(registered, "kind")));
  EXPECT_EQ("by", TextOf(Value(registered, "mode")));
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  // Delay and duration are already on the component without a frame having run.
  EXPECT_EQ(0.5f, tween->delay);
  EXPECT_EQ(3.0f, tween->duration);
  // One key in two letter cases is refused with the table's duplicate-key error, and nothing launches.
  bool raised = false;
  // Lower-casing turns x and X into the same key, and adding it a second time raises the error.
  try {
    Tweening_Tween_PositionBy(nullptr, o, Args({{"x", F(1)}, {"X", F(2)}}), nullptr);
  } catch (const TravikExceptionWrapper&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  // The one entry is from the first launch; the refused one left nothing behind.
  EXPECT_EQ(1, RegistryCount());
}

TEST(TweenArguments, ACallersIdentifierAndOwnerStayAndTheNewestTableStandsFirst) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  OrvexEngine_GameObject_o* o = scene.Object("Target");
  OrvexEngine_GameObject_o* other = scene.Object("Other");
  // The owner given here is not the launched object, so the check below can tell a kept owner from
  // one that was filled in.
  Tweening_Tween_PositionBy(nullptr, o, Args({{"x", F(1)}, {"uid", T("mine")}, {"owner", reinterpret_cast<TravikObject*>(other)}}), nullptr);
  Tweening_Tween_PositionAdd(nullptr, o, Args({{"x", F(1)}}), nullptr);
  ASSERT_EQ(2, RegistryCount());
  // The add was launched last and stands at index 0, moving the earlier table to index 1.
  EXPECT_EQ("add", TextOf(Value(RegistryEntry(0), "mode")));
  EXPECT_EQ("mine", TextOf(Value(RegistryEntry(1), "uid")));
  EXPECT_EQ("Other", NameOf(Value(RegistryEntry(1), "owner")));
}

TEST(TweenArguments, EachFamilyWritesItsKindModeAndEasing) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  LogCapture log;
  OrvexEngine_GameObject_o* o = scene.Object("Launched", V3{1, 2, 3});
  OrvexEngine_GameObject_o* marker = scene.Object("Marker", V3{5, 6, 7});
  // A scale other than one, so that the value found later must have come from the marker.
  OrvexEngine_Transform_set_localScale(TweenScene::TransformOf(marker), V3{2, 2, 2}, nullptr);
  // A transform under `position` becomes the plain values read from it now.
  Tweening_Tween_PositionTo(nullptr, o, Args({{"position", reinterpret_cast<TravikObject*>(TweenScene::TransformOf(marker))}}), nullptr);
  Table* to = RegistryEntry(0);
  const V3 position = *static_cast<V3*>(travik::vm::Object::Unbox(Value(to, "position")));
  // The caller gave just position, yet the table gains a scale as well: the transform supplies
  // more than the key it stood under.
  const V3 scale = *static_cast<V3*>(travik::vm::Object::Unbox(Value(to, "scale")));
  EXPECT_EQ(5.0f, position.x);
  EXPECT_EQ(7.0f, position.z);
  EXPECT_EQ(2.0f, scale.y);
  // The punches force member 32 whatever the caller gave.
  Tweening_Tween_PositionPunch(nullptr, o, Args({{"x", F(1)}, {"easing", T("linear")}}), nullptr);
  EXPECT_EQ(32, *static_cast<int32_t*>(travik::vm::Object::Unbox(Value(RegistryEntry(0), "easing"))));
  // A colour launch without an easing takes member 21.
  Tweening_Tween_OpacityTo_Short(nullptr, o, 0.5f, 1.0f, nullptr);
  EXPECT_EQ(21, *static_cast<int32_t*>(travik::vm::Object::Unbox(Value(RegistryEntry(0), "easing"))));
  EXPECT_EQ("color", TextOf(Value(RegistryEntry(0), "kind")));
  // A clip launch writes its kind only; the caller's mode stays.
  Tweening_Tween_PlayClipOnce(nullptr, o, Args({{"mode", T("mine")}}), nullptr);
  EXPECT_EQ("sound", TextOf(Value(RegistryEntry(0), "kind")));
  EXPECT_EQ("mine", TextOf(Value(RegistryEntry(0), "mode")));
  // Priming registers a zero move by with no duration.
  Tweening_Tween_PrimeTarget(nullptr, o, nullptr);
  EXPECT_EQ("by", TextOf(Value(RegistryEntry(0), "mode")));
  EXPECT_EQ(0.0f, FloatOf(Value(RegistryEntry(0), "duration")));
  // Baseline for the launches below: one of them is accepted and three are refused, so the count
  // must end exactly one higher.
  const int32_t before = RegistryCount();
  // A value tween's mode follows the type of `from`: an integer became a float.
  const int32_t one = 1;
  // The value to is a vector here, which shows that from alone decides the mode.
  Tweening_Tween_InterpolateValue(nullptr, o, Args({{"from", Box(g_CoreClasses.int32Class, &one)}, {"to", V(1, 1, 1)}, {"onstep", T("S")}}),
                                  nullptr);
  EXPECT_EQ("float", TextOf(Value(RegistryEntry(0), "mode")));
  EXPECT_EQ(before + 1, RegistryCount());
  // No onstep callback is given. A value tween has nothing else to deliver its values to, so it is
  // refused with a message.
  Tweening_Tween_InterpolateValue(nullptr, o, Args({{"from", F(1)}, {"to", F(2)}}), nullptr);
  EXPECT_TRUE(log.Contains("Tween: a value tween needs an onstep callback, a from value and a to value.")) << log.All();
  Tweening_Tween_InterpolateValue(nullptr, o, Args({{"from", T("text")}, {"to", F(2)}, {"onstep", T("S")}}), nullptr);
  EXPECT_TRUE(log.Contains("Tween: the value type is not supported.")) << log.All();
  // No overlay: the screen fade logs and builds nothing.
  Tweening_Tween_ScreenFadeFrom_Short(nullptr, 0.5f, 1.0f, nullptr);
  EXPECT_TRUE(log.Contains("Tween: the screen fade object does not exist.")) << log.All();
  // The two faulty value launches and the screen fade logged their messages without registering
  // anything.
  EXPECT_EQ(before + 1, RegistryCount());
}

TEST(TweenArguments, AnEnumerationGivenAsAPlainNumberWarnsAndTakesTheDefault) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  LogCapture log;
  OrvexEngine_GameObject_o* o = scene.Object("Numbers");
  // Both numbers are floats, not names or enumeration values. Neither is used as a member number:
  // easing falls back to 16 rather than 3, and loop to 0 rather than 1.
  Tweening_Tween_PositionBy(nullptr, o, Args({{"x", F(1)}, {"easing", F(3)}, {"loop", F(1)}}), nullptr);
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  EXPECT_EQ(16, tween->easingCurve);
  EXPECT_EQ(0, tween->loopMode);
  EXPECT_TRUE(log.Contains("Tween: easing names no EasingCurve member; the default is used.")) << log.All();
  EXPECT_TRUE(log.Contains("Tween: loop names no LoopMode member; the tween plays once.")) << log.All();
  OrvexEngine_GameObject_o* named = scene.Object("Named");
  // Names match whatever their letter case, so BOUNCEinOUT finds member 25 and pingpong member 2.
  Tweening_Tween_PositionBy(nullptr, named, Args({{"x", F(1)}, {"easing", T("BOUNCEinOUT")}, {"loop", T("pingpong")}}), nullptr);
  EXPECT_EQ(25, TweenOn(named)->easingCurve);
  EXPECT_EQ(2, TweenOn(named)->loopMode);
}

// ---------------------------------------------------------------------------------------------------
// The formulas.

TEST(TweenEasing, TheFormulasGiveTheirKnownValues) {
  struct Row {
    // The curves are static methods, so the first argument is an unused object slot and the last
    // the method information; both are passed as null.
    float (*curve)(TravikObject*, float, float, float, const MethodInfo*);
    float s, e, t, want;
  };
  // QuadIn at a half is 10 * 0.25 = 2.5 and CubicOut 10 * (1 - 0.125) = 8.75. ExpoIn starts 10 /
  // 1024 above its start and ExpoOut stops as far short of its end. At 1.5 Linear is held at 10
  // while QuadIn runs on to 10 * 2.25 = 22.5. BackIn dips below its start.
  const Row rows[] = {
      {Tweening_Tween_QuadIn, 0, 10, 0.5f, 2.5f},       {Tweening_Tween_CubicOut, 0, 10, 0.5f, 8.75f},
      {Tweening_Tween_SineInOut, 0, 10, 0.5f, 5.0f},    {Tweening_Tween_ExpoIn, 2, 12, 0, 2 + 10.0f / 1024},
      {Tweening_Tween_ExpoOut, 2, 12, 1, 12 - 10.0f / 1024}, {Tweening_Tween_BounceOut, 0, 1, 1, 1},
      {Tweening_Tween_Linear, 0, 10, 1.5f, 10},         {Tweening_Tween_QuadIn, 0, 10, 1.5f, 22.5f},
      {Tweening_Tween_Spring, 0, 1, 1, 1},              {Tweening_Tween_Spring, 0, 1, 0, 0},
      {Tweening_Tween_ElasticIn, 3, 5, 1, 5},           {Tweening_Tween_ElasticOut, 3, 5, 0, 3},
      {Tweening_Tween_BackIn, 0, 1, 0.25f, -0.0641366f}, {Tweening_Tween_CircIn, 0, 1, 1, 1},
  };
  // The tolerance is far below 10 / 1024, about 0.0098, so exponential curves that met their ends
  // exactly would fail here.
  for (const Row& row : rows) EXPECT_NEAR(row.want, row.curve(nullptr, row.s, row.e, row.t, nullptr), 1e-5f) << row.s << " " << row.t;
}

TEST(TweenEasing, TheAngleWrapAndThePunchSwing) {
  struct Wrap {
    float start, end, want;
  };
  // At progress 1 the result is the wrapped end itself. From 350 to 10 the difference is -340, so
  // the end becomes 370; from 10 to 350 it becomes -10. A difference of exactly 180 either way is
  // kept, and 181 becomes -179.
  for (const Wrap& w : {Wrap{350, 10, 370}, Wrap{10, 350, -10}, Wrap{0, 180, 180}, Wrap{0, 181, -179}, Wrap{0, -180, -180}})
    EXPECT_EQ(w.want, Tweening_Tween_WrapLerpDegrees(nullptr, w.start, w.end, 1.0f, nullptr)) << w.start << " to " << w.end;
  struct Punch {
    float t, want;
  };
  // The rows fit 2^(-10t) * sin(2 * pi * t / 0.3). At 0.075 the sine is 1, leaving 2^-0.75 =
  // 0.5946; at 0.225 it is -1, leaving -0.2102.
  for (const Punch& p : {Punch{0.05f, 0.6124f}, Punch{0.075f, 0.5946f}, Punch{0.1f, 0.4330f}, Punch{0.225f, -0.2102f}, Punch{0.5f, -0.0271f}})
    EXPECT_NEAR(p.want, Tweening_Tween_PunchOffset(nullptr, 1.0f, p.t, nullptr), 1e-4f) << p.t;
  EXPECT_EQ(0.0f, Tweening_Tween_PunchOffset(nullptr, 1.0f, 0.0f, nullptr));
  // The formula alone would give about 0.0008 at 1, so an exact zero needs a case of its own. It
  // makes a punch end precisely where it began.
  EXPECT_EQ(0.0f, Tweening_Tween_PunchOffset(nullptr, 1.0f, 1.0f, nullptr));
}

TEST(TweenPaths, ControlPointsLengthAndPoints) {
  TweenScene scene;
  // Two points make a straight path, where length and points are known without the spline: the
  // middle of 0 to 10 is 5.
  auto* line = reinterpret_cast<TravikArray*>(Path({V3{0, 0, 0}, V3{10, 0, 0}}));
  EXPECT_NEAR(10.0f, Tweening_Tween_MeasurePathLength(nullptr, line, nullptr), 1e-4f);
  const V3 mid = Tweening_Tween_PathPoint(nullptr, line, 0.5f, nullptr);
  EXPECT_NEAR(5.0f, mid.x, 1e-5f);
  const V3 end = Tweening_Tween_PathPoint(nullptr, line, 1.0f, nullptr);
  EXPECT_NEAR(10.0f, end.x, 1e-5f);
  // A closed path's end slots are the neighbours across the join.
  auto* loop = reinterpret_cast<TravikArray*>(Path({V3{0, 0, 0}, V3{4, 0, 0}, V3{4, 4, 0}, V3{0, 0, 0}}));
  TravikArray* cp = Tweening_Tween_BuildControlPoints(nullptr, loop, nullptr);
  // Four points and one extra slot at each end make six. First and last point coincide, so slot 0
  // is (4, 4, 0), the point before the join, and slot 5 is (4, 0, 0), the point after it, which
  // keeps the curve smooth there.
  ASSERT_EQ(6u, cp->length);
  const V3* points = static_cast<V3*>(TravikArrayElements(cp));
  EXPECT_EQ(4.0f, points[0].y);  // the path's third point
  EXPECT_EQ(4.0f, points[5].x);  // the path's second point
  EXPECT_EQ(0.0f, points[5].y);
}

// A path's control points: the object's position in front when it is away from the first point, unless
// `approachpath` is false; the rotation by counts turns, the add degrees; a speed gives the duration.
TEST(TweenPreparation, PathStartTurnsAndSpeed) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  struct Row {
    const char* name;
    V3 at;
    bool approachGiven, approach;
    // Path points plus two end slots, plus one when the object's own position goes in front: 2 + 2
    // = 4 on the path, 2 + 1 + 2 = 5 away from it.
    uint32_t controls;
  };
  for (const Row& row : {Row{"OnPath", V3{0, 0, 0}, false, true, 4}, Row{"Away", V3{0, 5, 0}, false, true, 5},
                         Row{"NoApproach", V3{0, 5, 0}, true, false, 4}}) {
    OrvexEngine_GameObject_o* o = scene.Object(row.name, row.at);
    Table* args = Args({{"path", Path({V3{0, 0, 0}, V3{4, 0, 0}})}, {"duration", F(1)}});
    // Added only where the row asks for it, so the other rows test the default of a missing key.
    if (row.approachGiven) System_Collections_Hashtable_Add(args, T("approachpath"), B(row.approach), nullptr);
    Tweening_Tween_PositionTo(nullptr, o, args, nullptr);
  }
  OrvexEngine_GameObject_o* by = scene.Object("By");
  Tweening_Tween_RotationBy(nullptr, by, Args({{"y", F(0.5f)}}), nullptr);
  OrvexEngine_GameObject_o* add = scene.Object("Add");
  Tweening_Tween_RotationAdd(nullptr, add, Args({{"y", F(0.5f)}}), nullptr);
  OrvexEngine_GameObject_o* speedy = scene.Object("Speedy");
  // The distance from 5 to 1 is 4, which at a speed of 2 takes 2 seconds. The direction does not
  // matter.
  Tweening_Tween_InterpolateValue(nullptr, speedy, Args({{"from", F(5)}, {"to", F(1)}, {"speed", F(2)}, {"onstep", T("S")}}), nullptr);
  OrvexEngine_GameObject_o* plane = scene.Object("Plane");
  // For vectors the distance is the length of the difference: (3, 4) is 5 long, and at a speed of
  // 10 that takes 0.5 seconds.
  const OrvexEngine_Vector2_t from{0, 0}, to{3, 4};
  TravikClass* v2 = TweenScene::Class("OrvexEngine", "OrvexEngine", "Vector2");
  Tweening_Tween_InterpolateValue(nullptr, plane, Args({{"from", Box(v2, &from)}, {"to", Box(v2, &to)}, {"speed", F(10)}, {"onstep", T("S")}}),
                                  nullptr);
  // The control points, ends and durations read below are worked out when a tween begins, so one
  // frame has to pass for all the objects.
  scene.Frame();
  // The positions are left empty because this loop needs just the names and counts; the objects
  // are found again by name.
  for (const Row& row : {Row{"OnPath", {}, false, true, 4}, Row{"Away", {}, false, true, 5}, Row{"NoApproach", {}, true, false, 4}}) {
    Tweening_Tween_o* tween = TweenOn(OrvexEngine_GameObject_Find(nullptr, Str(row.name), nullptr));
    ASSERT_NE(nullptr, tween);
    ASSERT_NE(nullptr, tween->vec3Slots);
    EXPECT_EQ(row.controls, tween->vec3Slots->length) << row.name;
  }
  // Half a turn is 180 degrees for a rotation by, while the add takes the same 0.5 as degrees.
  EXPECT_EQ(180.0f, Slot(TweenOn(by), 1).y);
  EXPECT_EQ(0.5f, Slot(TweenOn(add), 1).y);
  EXPECT_EQ(2.0f, TweenOn(speedy)->duration);
  EXPECT_EQ(0.5f, TweenOn(plane)->duration);
}

// A rotate to wraps its end within half a turn of the start.
TEST(TweenPreparation, ARotationToTakesTheShorterWay) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  OrvexEngine_GameObject_o* o = scene.Object("Turning");
  // From 350 to 10 the short way is 20 degrees forward, so the end is stored as 370 and plain
  // interpolation does not run 340 degrees back.
  OrvexEngine_Transform_set_eulerAngles(TweenScene::TransformOf(o), V3{0, 350, 0}, nullptr);
  Tweening_Tween_RotationTo(nullptr, o, Args({{"y", F(10)}, {"duration", F(1)}}), nullptr);
  scene.Frame();
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  // The tolerance allows for the angle having been read back from the transform's rotation.
  EXPECT_NEAR(350.0f, Slot(tween, 0).y, 1e-3f);
  EXPECT_NEAR(370.0f, Slot(tween, 1).y, 1e-3f);
}

TEST(TweenSmoothing, TheValueApproachTakesTheFrameTime) {
  TweenScene scene;
  // Frame itself advances the clock by kFrame, so adding the difference beforehand makes this one
  // frame 0.1 s long.
  gClock += 0.1 - kFrame;
  scene.Frame();
  // Both results below rest on this frame time, so a wrong one stops the test here.
  ASSERT_FLOAT_EQ(0.1f, OrvexEngine_Time_get_deltaTime(nullptr, nullptr));
  EXPECT_FLOAT_EQ(2.0f, Tweening_Tween_ApproachFloat(nullptr, 0, 10, 2, nullptr));
  // The step is distance * speed * frame time: 10 * 2 * 0.1 = 2, and 10 * 12 * 0.1 = 12. The
  // second goes past the target of 10, so the approach is not clamped.
  EXPECT_FLOAT_EQ(12.0f, Tweening_Tween_ApproachFloat(nullptr, 0, 10, 12, nullptr));
}

// Paused 0.5 s into a 2 s delay and resumed 10 s later, the tween begins 1.5 s after the resume.
TEST(TweenControl, APauseInsideTheDelayKeepsOnlyTheRemainingWait) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  OrvexEngine_GameObject_o* o = scene.Object("Waiting");
  Tweening_Tween_PositionBy(nullptr, o, Args({{"x", F(1)}, {"delay", F(2)}, {"duration", F(1)}}), nullptr);
  // 32 frames of 1/64 s make half a second.
  for (int i = 0; i < 32; ++i) scene.Frame();
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  EXPECT_FALSE(tween->inProgress);
  Tweening_Tween_PauseTweens_Object(nullptr, o, nullptr);
  EXPECT_TRUE(tween->paused);
  // Pausing rewrites delay to what is left, 2 - 0.5 = 1.5, with one frame of tolerance for where
  // in a frame the wait began.
  EXPECT_NEAR(1.5f, tween->delay, 1.0f / 64 + 1e-5f);
  // Ten seconds, well past the original delay: a wait that went on counting during the pause would
  // start the tween here.
  for (int i = 0; i < 640; ++i) scene.Frame();
  EXPECT_FALSE(tween->inProgress);
  Tweening_Tween_ResumeTweens_Object(nullptr, o, nullptr);
  const float resumed = OrvexEngine_Time_get_time(nullptr, nullptr);
  int frames = 0;
  // The start is expected after about 96 frames. The limit of 400 ends the loop if the tween does
  // not start, and the assertion after it then fails.
  while (!tween->inProgress && frames < 400) {
    scene.Frame();
    ++frames;
  }
  ASSERT_TRUE(tween->inProgress);
  // Two frames of tolerance, since both the resume and the start are seen at frame boundaries.
  EXPECT_NEAR(1.5f, OrvexEngine_Time_get_time(nullptr, nullptr) - resumed, 2.0f / 64);
  // It began once: one registry entry, one onbegin's worth of state, and it runs to its end.
  EXPECT_EQ(1, RegistryCount());
  // The move lasts 64 frames; six more let it finish and leave the registry.
  for (int i = 0; i < 70; ++i) scene.Frame();
  EXPECT_EQ(0, RegistryCount());
  EXPECT_NEAR(1.0f, ObjectPosition(o).x, 1e-5f);
}

TEST(TweenCallbacks, ACallbackThatIsNoMethodNameLogsAndRemovesTheComponent) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  LogCapture log;
  OrvexEngine_GameObject_o* o = scene.Object("Bad");
  Tweening_Tween_PositionBy(nullptr, o, Args({{"x", F(1)}, {"onbegin", F(3)}}), nullptr);
  // The launch accepts the bad value; it is noticed when the tween begins and tries to send its
  // first message.
  scene.Frame();
  EXPECT_TRUE(log.Contains("Tween: a callback value must be a method name; the tween is removed.")) << log.All();
  scene.Frame();
  // The managed wrapper can outlive the component, so a null lookup and a wrapper that converts to
  // false both count as removed.
  EXPECT_EQ(nullptr, TweenOn(o) != nullptr && OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(TweenOn(o)), nullptr)
                         ? TweenOn(o)
                         : nullptr);
}

// Children's copies send no messages; a receiver key sends the parent's to that object only.
TEST(TweenCallbacks, ChildrensCopiesAreSilentAndAReceiverKeyTakesTheMessages) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  TravikClass* probe = TweenScene::Class("TweenTestScripts", "Tweening.Tests", "TweenProbe");
  OrvexEngine_GameObject_o* parent = scene.Object("Parent");
  OrvexEngine_GameObject_o* child = scene.Object("Child", V3{0, 0, 0}, parent);
  OrvexEngine_GameObject_o* listener = scene.Object("Listener");
  // All three objects can hear messages, so one delivered to the wrong object would show up in the
  // list.
  for (OrvexEngine_GameObject_o* o : {parent, child, listener}) TweenScene::Add(o, probe);
  Tweening_Tween_TintTo(nullptr, parent,
                        Args({{"alpha", F(0)}, {"duration", F(0.05f)}, {"onbegin", T("Began")}, {"onend", T("Ended")},
                              {"onendowner", reinterpret_cast<TravikObject*>(listener)}}),
                        nullptr);
  // One entry for the parent and one for the child's copy.
  EXPECT_EQ(2, RegistryCount());
  // 0.05 s is a little over three frames, so eight are enough for both tweens to begin and end.
  for (int i = 0; i < 8; ++i) scene.Frame();
  EXPECT_EQ(0, RegistryCount());
  std::vector<std::string> heard;
  for (const ProbeEvent& e : ProbeEvents()) heard.push_back(e.object + ":" + e.message);
  // onbegin has no receiver key and stays with the parent, while onendowner moves just the end
  // message to the listener. The list holds nothing from the child.
  EXPECT_EQ((std::vector<std::string>{"Parent:begin", "Listener:end"}), heard);
}

// On an object with a rigid body the tween steps in the physics step and hands the move over: right
// after a step the transform still stands where it was, and the body takes the stepped position.
TEST(TweenPhysics, AMoveOnARigidBodyIsHandedToTheBody) {
  physics_test::ScopedPhysics physics;
  physics_test::ScopedPhysicsMessageTable messages{[] { MonoBehaviour::InitializeClass(); }};
  TweenScene scene;
  ScriptObjectsScope scripts;
  OrvexEngine_GameObject_o* o = scene.Object("Body");
  auto* native = reinterpret_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(o)));
  auto* body = static_cast<Rigidbody*>(AddComponent(*native, kClassIDRigidbody, nullptr, nullptr));
  ASSERT_NE(nullptr, body);
  // Gravity off, so that a change of position can come from the tween alone.
  body->SetUseGravity(false);
  Tweening_Tween_PositionTo(nullptr, o, Args({{"position", V(4, 0, 0)}, {"duration", F(1)}, {"easing", T("linear")}}), nullptr);
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  EXPECT_TRUE(tween->physics);
  scene.Frame();  // begins
  ASSERT_TRUE(tween->inProgress);
  // Set by hand to land exactly halfway: with the linear curve, half of 4 is 2.
  tween->progress = 0.5f;
  Tweening_Tween_Update(tween, nullptr);
  EXPECT_EQ(0.5f, tween->progress);  // the frame update leaves a physics tween alone
  Tweening_Tween_FixedUpdate(tween, nullptr);
  // The transform is still at 0 although the step has computed 2, which is kept in afterStep.
  // Moving the transform directly would bypass the body.
  EXPECT_EQ(0.0f, ObjectPosition(o).x);
  EXPECT_EQ(2.0f, tween->afterStep.x);
  // The body takes over the handed position during this physics step.
  physics.manager->FixedUpdate();
  EXPECT_NEAR(2.0f, body->GetPosition().x, 1e-5f);
}

// A sound lasts its clip's length over the source's pitch, whatever the table's duration; without a clip
// it is refused.
TEST(TweenPreparation, ASoundLastsItsClipAtThePitch) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  LogCapture log;
  auto* clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
  // The clip has no audio data; the tween needs just its length. 2 seconds at a pitch of 2 last 1
  // second, and the 5 given as duration must lose.
  clip->m_Length = 2.0f;
  OrvexEngine_GameObject_o* o = scene.Object("Speaker");
  TweenScene::Add(o, TweenScene::Class("OrvexEngine", "OrvexEngine", "AudioSource"));
  Tweening_Tween_PlayClipOnce(nullptr, o, Args({{"clip", reinterpret_cast<TravikObject*>(GetScriptingWrapperForObject(clip))}, {"pitch", F(2)},
                                                {"duration", F(5)}}),
                              nullptr);
  // This launch has no clip. After the frame the registry holds the speaker's tween alone.
  OrvexEngine_GameObject_o* silent = scene.Object("Silent");
  Tweening_Tween_PlayClipOnce(nullptr, silent, Args({{"volume", F(1)}}), nullptr);
  scene.Frame();
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  EXPECT_EQ(1.0f, tween->duration);
  EXPECT_TRUE(log.Contains("Tween: a sound tween needs a clip.")) << log.All();
  EXPECT_EQ(1, RegistryCount());
  // The clip was produced by the test, so the test also destroys it.
  DestroySingleObject(clip);
}

// A colour tween on a renderer of three materials keeps one row per material, each from its own colour,
// and writes all three on every step.
TEST(TweenPreparation, AColourTweenOnThreeMaterialsKeepsThreeRows) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  auto* shader = static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register));
  shader->Reset();
  // A minimal shader whose _Color property gives the tween a color to read and write.
  shader->SetScript(EngineString("Shader \"Test/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
  OrvexEngine_GameObject_o* o = scene.Object("Painted");
  auto* native = reinterpret_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(o)));
  auto* renderer = static_cast<Renderer*>(AddComponent(*native, kClassIDMeshRenderer, nullptr, nullptr));
  renderer->SetMaterialCount(3);
  // Keeps the created materials so that they can be destroyed at the end.
  std::vector<Material*> made;
  for (int m = 0; m < 3; ++m) {
    made.push_back(Material::CreateMaterial(shader, 0));
    renderer->SetMaterial(made.back()->GetInstanceID(), m);
    // The reds are 0, 0.25 and 0.5, so that rows mixed up between materials are noticed.
    OrvexEngine_Material_SetColor_Name(reinterpret_cast<OrvexEngine_Material_o*>(GetScriptingWrapperForObject(made.back())), Str("_Color"),
                                       Col{0.25f * static_cast<float>(m), 0, 0, 1}, nullptr);
  }
  Tweening_Tween_TintTo(nullptr, o, Args({{"color", C(1, 1, 1, 0)}, {"duration", F(0.25f)}, {"easing", T("linear")}}), nullptr);
  // The first frame begins the tween and fills the color slots from the materials' current colors.
  scene.Frame();
  Tweening_Tween_o* tween = TweenOn(o);
  ASSERT_NE(nullptr, tween);
  ASSERT_NE(nullptr, tween->colorSlots);
  // Three materials with three colors each. Row m starts at 3 * m with the start color, followed
  // by the end color; the third is not read here.
  ASSERT_EQ(9u, tween->colorSlots->length);
  const Col* rows = static_cast<Col*>(TravikArrayElements(tween->colorSlots));
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(0.25f * static_cast<float>(m), rows[3 * m].r) << m;
    EXPECT_EQ(1.0f, rows[3 * m + 1].g) << m;
  }
  for (int i = 0; i < 4; ++i) scene.Frame();
  TravikArray* materials = OrvexEngine_Renderer_get_materials(reinterpret_cast<OrvexEngine_Renderer_o*>(GetScriptingWrapperForObject(renderer)), nullptr);
  ASSERT_EQ(3u, materials->length);
  for (int m = 0; m < 3; ++m) {
    // The fifth step applies the progress four frames of 1/64 s made of a quarter second: a quarter of the
    // way, from each row's own start.
    const Col c = OrvexEngine_Material_GetColor_Name(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[m], Str("_Color"), nullptr);
    // For material 1 that is 0.25 + 0.75 * 0.25 = 0.4375 and for material 2 it is 0.5 + 0.5 * 0.25
    // = 0.625. Green starts at 0 on all three and reaches 0.25.
    EXPECT_NEAR(0.25f * static_cast<float>(m) + (1.0f - 0.25f * static_cast<float>(m)) * 0.25f, c.r, 1e-5f) << m;
    EXPECT_NEAR(0.25f, c.g, 1e-5f) << m;
  }
  // Twenty more frames are 0.3125 s, more than the whole quarter second.
  for (int i = 0; i < 20; ++i) scene.Frame();
  for (int m = 0; m < 3; ++m) {
    const Col c = OrvexEngine_Material_GetColor_Name(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[m], Str("_Color"), nullptr);
    // Compared exactly: a finished tween has to leave the end color itself, not a value close to
    // it.
    EXPECT_EQ(1.0f, c.r) << m;
    EXPECT_EQ(0.0f, c.a) << m;
  }
  // The materials were created from the shader, so they go first.
  for (Material* material : made) DestroySingleObject(material);
  DestroySingleObject(shader);
}

// The samples launch at their start: the mover's 2 and 0.1 and the spinner's quarter turn arrive as floats.
TEST(TweenSamples, TheMoverAndTheSpinnerLaunchTheirTweensAtStart) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  OrvexEngine_GameObject_o* mover = scene.Object("Mover");
  OrvexEngine_GameObject_o* spinner = scene.Object("Spinner");
  TweenScene::Add(mover, TweenScene::Class("Tweening", "Tweening", "TweenDemoMover"));
  TweenScene::Add(spinner, TweenScene::Class("Tweening", "Tweening", "TweenDemoSpinner"));
  // The samples' own start runs in this frame and launches both tweens; the test launches none
  // itself.
  scene.Frame();
  ASSERT_EQ(2, RegistryCount());
  for (int32_t i = 0; i < 2; ++i) {
    Table* t = RegistryEntry(i);
    // Picks the expected values by owner, so the test does not depend on which sample started
    // first.
    const bool moves = NameOf(Value(t, "owner")) == "Mover";
    EXPECT_EQ(moves ? "move" : "rotate", TextOf(Value(t, "kind")));
    EXPECT_EQ("by", TextOf(Value(t, "mode")));
    EXPECT_EQ(moves ? 2.0f : 0.25f, FloatOf(Value(t, "x")));
    EXPECT_EQ(moves ? 0.1f : 0.4f, FloatOf(Value(t, "delay")));
    EXPECT_TRUE(HasKey(t, "easetype"));
  }
  // After its delay the spinner's pass turns a quarter turn about x.
  for (int i = 0; i < 100; ++i) scene.Frame();
  const OrvexEngine_Quaternion_t turned = OrvexEngine_Transform_get_rotation(TweenScene::TransformOf(spinner), nullptr);
  // 0.25 turns are 90 degrees. A rotation about x has sin(45°) in x and cos(45°) in w, both the
  // square root of one half.
  EXPECT_NEAR(std::sqrt(0.5f), turned.x, 1e-5f);
  EXPECT_NEAR(std::sqrt(0.5f), turned.w, 1e-5f);
}

}  // namespace
}  // namespace tween_test
