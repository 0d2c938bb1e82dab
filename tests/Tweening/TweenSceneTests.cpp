// The tweening library in a headless scene that the player loop runs frame by frame on a test clock: a
// table of tweens (move, scale, rotate, colour, audio, value, look, path, shake, punch; each loop type;
// scaled and real time) whose sampled values and callbacks an independent numpy model of the easing
// formulas and the preparation and apply rules checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TweenScene.h"

namespace tween_test {
namespace {

// ---------------------------------------------------------------------------------------------------
// The table of tweens.

enum class Observe { Position, Scale, Slot, Light, Audio, None };

// One tween seen from both sides: launch starts it on the scene's object, while entry and params
// tell the numpy model what to compute. Nothing ties the two together, so a value changed in
// launch has to be changed by hand in params too.
struct Case {
  std::string name;
  std::string entry;  // the model's name of the launch
  V3 start;           // the object's position (or scale) before the launch
  // Chooses what Sample reads after each frame, and with it how many numbers a sample holds. For
  // Scale, RunCases also applies start as the local scale instead of the position.
  Observe observe;
  std::function<void(TweenScene&, OrvexEngine_GameObject_o*)> launch;
  // RunCases splices this text unquoted between other members of the case's object, so it must be
  // valid JSON members without enclosing braces and without a leading or trailing comma.
  std::string params;  // the launch's values for the model, as JSON members
};

// Passes null for the leading object argument and for the MethodInfo, so a launch made through
// here is described entirely by the target object and its argument table.
void Launch(void (*entry)(TravikObject*, OrvexEngine_GameObject_o*, Table*, const MethodInfo*), OrvexEngine_GameObject_o* object,
            Table* args) {
  entry(nullptr, object, args, nullptr);
}

// The launches vary the letter case of keys and names ("Position" and "position", "BACKOUT" and
// "sineinout") while params keep one spelling, such as BackOut, so agreement with the model
// depends on names being matched without regard to case. The order of the entries is also the
// order in which RunCases creates the objects and launches the tweens.
std::vector<Case> SceneCases() {
  using S = TweenScene;
  std::vector<Case> cases;
  cases.push_back({"moveTo", "moveTo", V3{1, 2, 3}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionTo, o, Args({{"Position", V(4, -2, 1)}, {"duration", F(0.5f)}, {"easing", T("quadIn")}}));
                   },
                   "\"to\":[4,-2,1],\"duration\":0.5,\"easing\":\"QuadIn\""});
  // With the delay the tween spans 0.05 + 0.25 = 0.3 seconds, and the model needs the same delay
  // to place the start of the motion on the right frame.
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
  // Only x is given, and the model's amount is [1.5,0,0], so the axes left out must count as zero.
  // The delay is combined with a restarting loop here, which the case before it does not cover.
  cases.push_back({"moveByRestartDelay", "moveBy", V3{0, 0, 5}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionBy, o,
                            Args({{"x", F(1.5f)}, {"duration", F(0.125f)}, {"easing", T("cubicInOut")}, {"loop", T("Restart")},
                                  {"delay", F(0.07f)}}));
                   },
                   "\"amount\":[1.5,0,0],\"duration\":0.125,\"easing\":\"CubicInOut\",\"loop\":\"Restart\",\"delay\":0.07"});
  // Start is a scale here. The loop has no end of its own, so the begin and end messages are
  // compared with the model over however many passes fit into the recorded frames.
  cases.push_back({"scalePingPong", "scaleTo", V3{1, 1, 1}, Observe::Scale,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_LocalScaleTo, o,
                            Args({{"scale", V(2, 3, 0.5f)}, {"duration", F(0.3f)}, {"easing", T("sineinout")}, {"loop", T("PINGPONG")},
                                  {"onbegin", T("Began")}, {"onend", T("Ended")}}));
                   },
                   "\"to\":[2,3,0.5],\"duration\":0.3,\"easing\":\"SineInOut\",\"loop\":\"PingPong\",\"callbacks\":[\"begin\",\"end\"]"});
  // An amount and not a target: y goes from 2 to 2 - 1 = 1, while x and z stay at 1.
  cases.push_back({"scaleAdd", "scaleAdd", V3{1, 2, 1}, Observe::Scale,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_LocalScaleAdd, o, Args({{"y", F(-1.0f)}, {"duration", F(0.2f)}, {"easing", T("ElasticOut")}}));
                   },
                   "\"amount\":[0,-1,0],\"duration\":0.2,\"easing\":\"ElasticOut\""});
  // The model receives this amount as turns, so 0.25 about y stands for 90 degrees and not for a
  // quarter of a degree.
  cases.push_back({"rotateBy", "rotateBy", V3{0, 0, 0}, Observe::Slot,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_RotationBy, o, Args({{"y", F(0.25f)}, {"duration", F(0.4f)}, {"easing", T("cubicOut")}}));
                   },
                   "\"turns\":[0,0.25,0],\"duration\":0.4,\"easing\":\"CubicOut\""});
  // 181 degrees lies just past half a turn, where the short way round from 0 is -179 degrees. The
  // target therefore tells a tween that takes the short way from one that counts straight up.
  cases.push_back({"rotateTo", "rotateTo", V3{0, 0, 0}, Observe::Slot,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_RotationTo, o, Args({{"rotation", V(0, 181, 30)}, {"duration", F(0.25f)}, {"easing", T("QuartInOut")}}));
                   },
                   "\"to\":[0,181,30],\"duration\":0.25,\"easing\":\"QuartInOut\""});
  // The light has to exist and carry its colour before the launch, since the model's "from" is
  // that colour. The separate opacity replaces the alpha of the given colour, which is why "to"
  // ends in 0.5 and not 1. No easing is passed, so CircOut is what the tween must use by itself.
  cases.push_back({"colour", "colorTo", V3{0, 0, 0}, Observe::Light,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     auto* light = reinterpret_cast<OrvexEngine_Light_o*>(TweenScene::Add(o, TweenScene::Class("OrvexEngine", "OrvexEngine", "Light")));
                     OrvexEngine_Light_set_color(light, Col{0.25f, 0.5f, 0.75f, 1.0f}, nullptr);
                     Launch(Tweening_Tween_TintTo, o, Args({{"color", C(1, 0, 0, 1)}, {"opacity", F(0.5f)}, {"duration", F(0.375f)}}));
                   },
                   "\"from\":[0.25,0.5,0.75,1],\"to\":[1,0,0,0.5],\"duration\":0.375,\"easing\":\"CircOut\""});
  // Uses the short form, whose numbers are volume 0.2, pitch 1.5 and duration 0.3. The source is
  // set to volume 0.8 and pitch 1 first, because the model starts from those two values.
  cases.push_back({"audio", "audioTo", V3{0, 0, 0}, Observe::Audio,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     auto* source = reinterpret_cast<OrvexEngine_AudioSource_o*>(
                         TweenScene::Add(o, TweenScene::Class("OrvexEngine", "OrvexEngine", "AudioSource")));
                     OrvexEngine_AudioSource_set_volume(source, 0.8f, nullptr);
                     OrvexEngine_AudioSource_set_pitch(source, 1.0f, nullptr);
                     Tweening_Tween_SoundTo_Short(nullptr, o, 0.2f, 1.5f, 0.3f, nullptr);
                   },
                   "\"from\":[0.8,1],\"to\":[0.2,1.5],\"duration\":0.3,\"easing\":\"CircOut\""});
  // The ends are boxed as different types, an int32 and a double, yet the model treats both as
  // floats. A speed is given in place of a duration: the distance |1 - 5| = 4 at 8 per second
  // takes 0.5 seconds, the duration written in params.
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
  // Asks for step and end messages but not for begin, so params list just those two; a begin
  // message in the recording would not match that list.
  cases.push_back({"valuePingPong", "valueFloat", V3{0, 0, 0}, Observe::None,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_InterpolateValue, o,
                            Args({{"from", F(0)}, {"to", F(10)}, {"onstep", T("Stepped")}, {"onend", T("Ended")}, {"duration", F(0.1875f)},
                                  {"loop", T("pingPong")}, {"easing", T("expoIn")}}));
                   },
                   "\"from\":0,\"to\":10,\"duration\":0.1875,\"easing\":\"ExpoIn\",\"loop\":\"PingPong\",\"callbacks\":[\"step\",\"end\"]"});
  // From the origin, a point on the positive x axis lies at a yaw of 90 degrees, hence the target
  // [0,90,0]. The model is told SineInOut although the launch names no easing.
  cases.push_back({"look", "lookTo", V3{0, 0, 0}, Observe::Slot,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_FaceTo, o, Args({{"lookat", V(10, 0, 0)}, {"duration", F(0.25f)}}));
                   },
                   "\"to\":[0,90,0],\"duration\":0.25,\"easing\":\"SineInOut\""});
  // The object starts at the origin, which is not the first point of the path, so the way from the
  // object to (1,0,0) matters to the result as well as the path itself.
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
  // The launch names an easing but params leave it out, so the model works out the punch without
  // it. The y axis is not given and counts as 0.
  cases.push_back({"punch", "punch", V3{-1, 0, 2}, Observe::Position,
                   [](S&, OrvexEngine_GameObject_o* o) {
                     Launch(Tweening_Tween_PositionPunch, o, Args({{"x", F(-1.0f)}, {"z", F(0.5f)}, {"duration", F(0.5f)}, {"easing", T("quadIn")}}));
                   },
                   "\"amount\":[-1,0,0.5],\"duration\":0.5"});
  // A duration of zero must neither divide by zero nor leave the object at its start: the model
  // gets the same zero and decides the expected position for each frame.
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


// Reads the observed state as a flat list whose length depends on the case: three numbers for a
// position or scale, six for a slot, four for a light, two for audio and none for None. The order
// has to stay as the model expects it, since the recording carries no labels for the numbers.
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
      // The component can be gone once the tween has finished, and a non-null pointer alone does
      // not show that it is alive, so the engine's own conversion to bool is asked before the
      // slots are read. NaN fills the three missing angles, which keeps the Euler angles at
      // positions 3 to 5.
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
    // Value tweens move nothing on the object; they are checked through the messages that the
    // probe receives.
    case Observe::None:
      return {};
  }
  return {};
}

// Launches the cases, runs `frames` frames and writes the recording: the frames' times, each case's
// launch values and samples, and the receiver's messages by frame.
std::string RunCases(TweenScene& scene, const std::vector<Case>& cases, int frames) {
  // Objects, cases and samples share one index throughout, so the loops below must keep the same
  // order.
  TravikClass* probeClass = TweenScene::Class("TweenTestScripts", "Tweening.Tests", "TweenProbe");
  TravikClass* tweenClass = TweenScene::TweenClass();
  std::vector<OrvexEngine_GameObject_o*> objects;
  for (const Case& c : cases) {
    // Scale cases put the object at the origin, because their start is applied as the local scale
    // on the next line.
    OrvexEngine_GameObject_o* o = scene.Object(c.name.c_str(), c.observe == Observe::Scale ? V3{0, 0, 0} : c.start);
    if (c.observe == Observe::Scale) OrvexEngine_Transform_set_localScale(TweenScene::TransformOf(o), c.start, nullptr);
    // The probe goes on before any launch so that a message sent at once already finds its
    // receiver.
    TweenScene::Add(o, probeClass);
    objects.push_back(o);
  }
  // Read before the launches, so that the model has a real-time origin for tweens that do not
  // follow the scaled clock.
  const float launchReal = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
  for (size_t i = 0; i < cases.size(); ++i) cases[i].launch(scene, objects[i]);
  std::vector<std::vector<std::vector<double>>> samples(cases.size());
  std::string framesJson = "[";
  std::string eventsJson = "[";
  // Counts the messages already written. It begins at 0, so anything recorded during the launches
  // is reported under frame 1.
  size_t seen = 0;
  for (int f = 1; f <= frames; ++f) {
    // The clocks and samples are read after the frame has run, so each row pairs the state a frame
    // left behind with the times of that same frame.
    scene.Frame();
    const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
    const float time = OrvexEngine_Time_get_time(nullptr, nullptr);
    const float real = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
    framesJson += std::string(f > 1 ? "," : "") + "[" + Num(dt) + "," + Num(time) + "," + Num(real) + "]";
    for (size_t i = 0; i < cases.size(); ++i) samples[i].push_back(Sample(cases[i], objects[i], tweenClass));
    // Takes just the messages added since the last frame, in the order they arrived, and stamps
    // them with the frame number. A message without a value is written with null, which keeps four
    // entries in each row.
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
  // All the tweens run side by side in one scene for 72 frames, so a tween that disturbs another
  // object also shows up as a difference from the model.
  const std::string record = RunCases(scene, SceneCases(), 72);
  EXPECT_EQ("ok\n", RunModel("scene", record));
}

// At time scale 0 a real-time tween runs on the real clock and a scaled one stays at its start.
TEST(TweenScene, AtTimeScaleZeroOnlyTheRealTimeTweenAdvances) {
  TweenScene scene;
  ScriptObjectsScope scripts;
  // Set before the launches, so neither tween sees a frame of running scaled time.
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
  // RunCases names each object after its case, which is how the object is found again here. The
  // comparison is exact: the finished tween must land on the target itself and not merely close to
  // it.
  const V3 moved = ObjectPosition(OrvexEngine_GameObject_Find(nullptr, Str("realtime"), nullptr));
  EXPECT_EQ(3.0f, moved.x);
}

}  // namespace
}  // namespace tween_test
