// The drop-down list and the ready-made controls on game objects: every factory's hierarchy against a
// table written from what each control is made of, and a factory-made dropdown under a canvas opened,
// chosen from, flipped at the canvas edge, closed by its blocker and removed on real time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldSeedReader.h"
#include "TravikApi.h"
#include "vm/Class.h"

using namespace bridge_test;

namespace ui_dropdown_test {

using MGameObject = OrvexEngine_GameObject_o;
using Dropdown = OrvexEngine_UI_Dropdown_o;
using Item = OrvexEngine_UI_Dropdown_DropdownItem_o;
using Resources = OrvexEngine_UI_DefaultControls_Resources_t;
using Vector2 = OrvexEngine_Vector2_t;
using orvex_engine::ObjectList;

// Drives the managed UI controls through their native entry points in a small script world whose
// clock moves when a test calls Frame. UIFactory makes the sprites, has the control factories
// build hierarchies from them and compares those as rows of text; UIDropdown adds an event system
// and a canvas, so that a list can open. Raised choices reach the tests through this vector, which
// HeardChoice fills and the tests clear between steps. What a test makes is destroyed by hand in
// TearDown, in a set order, so a parentless root has to be registered with Keep.
std::vector<int32_t> g_Chosen;
// Has the native shape of a managed instance method: target, argument, method info. The target
// goes unused, since NativeDelegate sets none.
void HeardChoice(TravikObject*, int32_t value, const MethodInfo*) { g_Chosen.push_back(value); }

// Seconds that the time manager reads through FakeClock. SetUp puts it back to 0 before ResetTime,
// so no test starts from the time another one reached.
double g_Clock = 0.0;
double FakeClock() { return g_Clock; }

// Copies unit by unit into a char string, which suits the ASCII texts used here. A null string
// gives "(null)", so a failed comparison tells it apart from an empty one.
std::string Text(TravikString* s) {
  if (s == nullptr) return "(null)";
  return std::string(travik_string_chars(s), travik_string_chars(s) + travik_string_length(s));
}
// Prints four significant digits, so that rounding in the last float bits does not break a
// comparison of texts. Magnitudes below 1e-6 become plain 0, which also keeps a negative zero from
// printing as "-0".
std::string Num(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", static_cast<double>(std::fabs(v) < 1e-6f ? 0.0f : v));
  return buffer;
}
std::string Pair(Vector2 v) { return "(" + Num(v.x) + "," + Num(v.y) + ")"; }
std::string Colour(OrvexEngine_Color_t c) { return Num(c.r) + " " + Num(c.g) + " " + Num(c.b) + " " + Num(c.a); }

// The managed type object of a class, which the managed GetComponent and GetComponents take in
// place of the native class pointer.
System_Type_o* TypeOfClass(TravikClass* klass) { return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass))); }
TravikClass* UIClass(const char* name) { return reinterpret_cast<TravikClass*>(Class("OrvexEngine.UI", name)); }

MGameObject* GameObjectOf(TravikObject* component) {
  return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(component), nullptr);
}
OrvexEngine_Transform_o* TransformOf(MGameObject* go) { return OrvexEngine_GameObject_get_transform(go, nullptr); }
OrvexEngine_RectTransform_o* RectOf(MGameObject* go) { return reinterpret_cast<OrvexEngine_RectTransform_o*>(TransformOf(go)); }
// The cast to T is unchecked, so T has to fit klass. The default T serves where just the identity
// of the component matters, and a base class may be asked for, as the tests do with Graphic to
// reach an Image.
template <class T = TravikObject>
T* ComponentOf(MGameObject* go, TravikClass* klass) {
  return reinterpret_cast<T*>(OrvexEngine_GameObject_GetComponent(go, TypeOfClass(klass), nullptr));
}
// Asks the engine's own conversion to bool instead of testing the pointer: a managed wrapper
// outlives its native object, so after destruction the pointer is still not null but the
// conversion gives false.
bool Alive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(object), nullptr); }
std::string NameOf(void* object) { return Text(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(object), nullptr)); }
MGameObject* ChildAt(MGameObject* go, int32_t i) {
  return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(TransformOf(go), i, nullptr)), nullptr);
}
int32_t ChildCount(MGameObject* go) { return OrvexEngine_Transform_get_childCount(TransformOf(go), nullptr); }
// The descendant at the slash-separated path of names.
MGameObject* Find(MGameObject* root, const std::string& path) {
  // Goes down one name at a time: "Box/Checkmark" looks for Box among the root's children and then
  // for Checkmark among Box's. An empty path gives the root itself, the first of several children
  // with the same name wins, and a name that is not found gives null. Inactive objects are found
  // too, because the walk uses the transforms alone.
  MGameObject* at = root;
  size_t start = 0;
  while (start < path.size()) {
    const size_t end = path.find('/', start);
    const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    MGameObject* next = nullptr;
    for (int32_t i = 0; i < ChildCount(at) && next == nullptr; ++i)
      if (NameOf(ChildAt(at, i)) == name) next = ChildAt(at, i);
    if (next == nullptr) return nullptr;
    at = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return at;
}

// Makes a delegate that calls a native function. The object is allocated without running a
// constructor and just its method pointer is set, so the function must have the native signature
// of the delegate's invocation and must not count on a target or a method info.
template <class D>
D* NativeDelegate(TravikClass* delegateClass, void* function) {
  auto* d = reinterpret_cast<System_Delegate_o*>(travik_object_new(delegateClass));
  d->methodPointer = function;
  return reinterpret_cast<D*>(d);
}

// Base fixture: owns the script world, the time manager and the sprites that the factories take as
// resources, and records what is made during a test so that TearDown can destroy it.
class UIFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Chosen.clear();
    g_Clock = 0.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    // The manager must be in its context slot before the first Frame, because scripts that run in
    // a frame find their time through that slot.
    SetManagerInContext(kManagerSlotTimeManager, &time);
    // The delta needs a few frames after a reset to settle at the frame length. A test that needs
    // another length, such as 0.05 s, runs one frame of that length before the step it measures.
    for (int i = 0; i < 3; ++i) Frame();
    // The names and the slots run in parallel and must keep the same order and count as the loop's
    // 7. Describe prints a sprite by its name, so "Image(knob 1 1 1 1)" in a table proves that the
    // control took the knob resource and not a neighbouring one.
    const char* names[] = {"standard", "background", "inputField", "knob", "checkmark", "dropdown", "mask"};
    OrvexEngine_Sprite_o** slots[] = {&resources.standard, &resources.background, &resources.inputField, &resources.knob,
                                      &resources.checkmark, &resources.dropdown, &resources.mask};
    for (int i = 0; i < 7; ++i) *slots[i] = MakeSprite(names[i]);
    KeepScriptsMadeSoFar();
  }
  // The scripts that exist now are the world's; components added from managed code make their own,
  // which the test removes.
  void KeepScriptsMadeSoFar() {
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDMonoScript, scripts, false);
    // Clearing first makes a second call replace the set with a fuller one. Instance IDs are kept
    // instead of pointers, so comparing with an entry later never touches a script that has gone
    // in the meantime.
    m_KeptScripts.clear();
    for (Object* script : scripts) m_KeptScripts.insert(script->GetInstanceID());
  }
  void TearDown() override {
    // The texts' generators and the input fields' event records are native and freed by their
    // finalizers, which the test process may never reach.
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    // This has to come first: the generators and events are reached through living behaviours, and
    // once the roots are destroyed further down there is no way left to find them.
    Object::FindObjectsOfType(kClassIDMonoBehaviour, behaviours, false);
    TravikClass* textClass = UIClass("Text");
    TravikClass* fieldClass = UIClass("InputField");
    for (Object* b : behaviours) {
      auto* instance = reinterpret_cast<TravikObject*>(static_cast<MonoBehaviour*>(b)->GetInstance());
      // A behaviour without a managed instance has no managed fields, so there is nothing to free.
      if (instance == nullptr) continue;
      if (travik_object_get_class(instance) == fieldClass) {
        auto* field = reinterpret_cast<OrvexEngine_UI_InputField_o*>(instance);
        if (field->m_ProcessingEvent != nullptr) OrvexEngine_Event_Cleanup(field->m_ProcessingEvent, nullptr);
        // The field lets go of the event whose native record has just been freed, so that nothing
        // reaches it through the field any more.
        field->m_ProcessingEvent = nullptr;
        continue;
      }
      // Subclasses of Text count as well, since they inherit both generator fields. Either
      // generator may be null, hence the check in the loop below.
      if (!travik_class_is_subclass_of(travik_object_get_class(instance), textClass, 0)) continue;
      auto* text = reinterpret_cast<OrvexEngine_UI_Text_o*>(instance);
      for (OrvexEngine_TextGenerator_o* generator : {text->m_TextCache, text->m_TextCacheForLayout})
        if (generator != nullptr) OrvexEngine_TextGenerator_Dispose(generator, nullptr);
    }
    // Coroutines on the attached behaviours are stopped while their objects still exist; the
    // objects themselves go a few lines further down.
    for (MonoBehaviour* b : m_Behaviours) StopAllCoroutines(*b);
    // The current event system is static state and would otherwise still name this test's object
    // when the next test starts.
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
    // A kept root may be gone by now. In the layer test both the image and the toggle are kept and
    // the toggle is then put under the image: destroying the image takes the toggle along, and
    // Alive skips it when its turn comes.
    for (MGameObject* root : m_Roots)
      if (Alive(root)) DestroyObjectImmediate(ScriptingObjectToNative<GameObject>(reinterpret_cast<ScriptingObjectPtr>(root)), true);
    // In reverse order of creation, so the canvas, made last, goes before the event system and
    // takes the dropdowns parented under it along.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    // Textures and sprites go after the objects whose images show them.
    for (Object* made : m_Made) DestroySingleObject(made);
    // Searched again at this point because factories and opened lists add components, and with
    // them scripts, during the test. The factory-made objects are destroyed already, so a script
    // that is not in the kept set has lost those users.
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDMonoScript, scripts, false);
    for (Object* script : scripts)
      if (m_KeptScripts.count(script->GetInstanceID()) == 0) DestroySingleObject(script);
    // The graphics' shared work mesh and default material live as long as the process; the tests' world
    // goes before it does, so they go with it.
    auto* statics = static_cast<OrvexEngine_UI_Graphic_StaticFields*>(Class("OrvexEngine.UI", "Graphic")->staticFields);
    // The statics may not be allocated, each of the two references may be unset, and its native
    // object may be gone already, so each stage has its own check. Clearing a reference makes the
    // next test's graphics create a new object instead of using a wrapper whose native side is
    // destroyed.
    if (statics != nullptr) {
      if (statics->s_Mesh != nullptr) {
        if (Object* mesh = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_Mesh))) DestroySingleObject(mesh);
        statics->s_Mesh = nullptr;
      }
      if (statics->s_DefaultUI != nullptr) {
        if (Object* material = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_DefaultUI)))
          DestroySingleObject(material);
        statics->s_DefaultUI = nullptr;
        // The native canvas code has to drop the default material together with the managed
        // static, or it would go on referring to the object destroyed just above.
        ForgetDefaultCanvasMaterial();
      }
    }
    // The manager is a member of this fixture and is about to be destroyed, so the context must
    // not keep its address.
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
  }
  // The order matters: the clock moves, the time manager turns the movement into a delta, and then
  // the world's scripts run with that delta. Running the world first would give the scripts the
  // delta of the frame before. Tests of the 0.15 s fade pass shorter steps than the default, which
  // would jump over the whole fade.
  void Frame(double seconds = 0.25) {
    g_Clock += seconds;
    time.Update();
    world.RunFrame(seconds);
  }

  // Makes a sprite that covers a 4 by 4 texture. Both native objects are recorded in m_Made and
  // belong to the fixture from then on; the caller gets the managed wrapper, which is what the
  // factories' resources hold. The name is set for Describe.
  OrvexEngine_Sprite_o* MakeSprite(const char* name) {
    auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1, nullptr));
    m_Made.push_back(texture);
    auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    sprite->Initialize(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(1, 1, 1, 1), false, 100.0f);
    sprite->SetName(name);
    m_Made.push_back(sprite);
    return reinterpret_cast<OrvexEngine_Sprite_o*>(GetScriptingWrapperForObject(sprite));
  }
 public:
  // One object of a made hierarchy: what it holds, in the order it was added.
  std::string Components(MGameObject* go);

 protected:
  // Returns its argument so that a factory call can be wrapped in place. It is meant for roots
  // without a parent: an object parented under the canvas is destroyed with the canvas.
  MGameObject* Keep(MGameObject* root) {
    m_Roots.push_back(root);
    return root;
  }

  // Joins the descriptions in the order in which GetComponents returns them, so a table row also
  // fixes the order of the components. RectTransform and CanvasRenderer are left out: the rect is
  // compared through its own columns. An object that holds nothing else gives an empty text, as
  // the slider's "Fill Area" does.
  std::string ComponentsOf(MGameObject* go) {
    TravikArray* all = OrvexEngine_GameObject_GetComponents(go, TypeOfClass(reinterpret_cast<TravikClass*>(Class("OrvexEngine", "Component"))), nullptr);
    std::string out;
    for (uint32_t i = 0; i < all->length; ++i) {
      TravikObject* c = static_cast<TravikObject**>(TravikArrayElements(all))[i];
      const std::string name = travik_class_get_name(travik_object_get_class(c));
      if (name == "RectTransform" || name == "CanvasRenderer") continue;
      out += (out.empty() ? "" : " ") + Describe(c, name);
    }
    return out;
  }
  // Adds the settings that the tables check for images, texts, masks and toggles; another
  // component gives just its class name, such as "Scrollbar". A setting is printed when it departs
  // from the common case: an image of type 1 gets "sliced", one without a sprite shows "-", so a
  // new white image reads "Image(- 1 1 1 1)".
  std::string Describe(TravikObject* c, const std::string& name) {
    if (name == "Image") {
      auto* image = reinterpret_cast<OrvexEngine_UI_Image_o*>(c);
      OrvexEngine_Sprite_o* sprite = OrvexEngine_UI_Image_get_sprite(image, nullptr);
      return "Image(" + (sprite != nullptr ? NameOf(sprite) : std::string("-")) + (OrvexEngine_UI_Image_get_type(image, nullptr) == 1 ? " sliced" : "") + " " +
             Colour(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(c)->m_Color) + ")";
    }
    if (name == "Text") {
      // Alignment and style are printed as their stored numbers, and "plain" appears when rich
      // text is off: the input field's text gives "Text(align 0 style 0 plain ...)", while a
      // button's label has no such word.
      auto* text = reinterpret_cast<OrvexEngine_UI_Text_o*>(c);
      return "Text(align " + std::to_string(OrvexEngine_UI_Text_get_alignment(text, nullptr)) + " style " + std::to_string(OrvexEngine_UI_Text_get_fontStyle(text, nullptr)) +
             (OrvexEngine_UI_Text_get_supportRichText(text, nullptr) ? "" : " plain") + " " + Colour(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(c)->m_Color) + ")";
    }
    if (name == "Mask") return std::string("Mask(") + (OrvexEngine_UI_Mask_get_showMaskGraphic(reinterpret_cast<OrvexEngine_UI_Mask_o*>(c), nullptr) ? "shown" : "hidden") + ")";
    if (name == "Toggle") return std::string("Toggle(") + (OrvexEngine_UI_Toggle_get_isOn(reinterpret_cast<OrvexEngine_UI_Toggle_o*>(c), nullptr) ? "on" : "off") + ")";
    return name;
  }

  // Declared before the other members, so it is built before the time manager and destroyed after
  // it. The classes that the tests look up by name come from these assemblies.
  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  TimeManager time{kMemBaseObject, CreationMode::Register};
  Resources resources{};

  // Managed roots handed to Keep. TearDown checks that each is still alive, so a test may destroy
  // or reparent one.
  std::vector<MGameObject*> m_Roots;
  // Native objects that the fixture made itself. They are destroyed without a check for life, so a
  // test must not destroy one of them on its own.
  std::vector<GameObject*> m_Objects;
  // Behaviours attached by the fixture, held just to stop their coroutines; their game objects own
  // them.
  std::vector<MonoBehaviour*> m_Behaviours;
  std::vector<Object*> m_Made;
  std::set<int32_t> m_KeptScripts;
};

// A row of a hierarchy's table: the object's path from the root, its components, and the rect values
// the control sets (an empty text is a value the control leaves to others, such as a slider's handle
// anchors that follow the value).
std::string UIFactory::Components(MGameObject* go) { return ComponentsOf(go); }

// Rect values are compared as the text that Pair prints, anchors as minimum and maximum joined by
// a dash: "(0,0)-(1,1)" is a rect stretched over its parent. An empty components text is not
// skipped like an empty rect value; it demands an object with nothing besides its rect and
// renderer.
struct Row {
  std::string path, components, anchors, pivot, position, size;
};

// Checks the size of the whole tree first and then the listed rows, so an unexpected object fails
// the test even though no row names it. The scroll view lists 5 rows but expects 9 objects,
// because the sliding area and handle inside each of its two scrollbars are counted and not
// tabled.
void ExpectRows(UIFactory& f, MGameObject* root, const std::vector<Row>& rows, size_t objectCount) {
  size_t seen = 0;
  std::function<void(MGameObject*)> count = [&](MGameObject* go) {
    ++seen;
    for (int32_t i = 0; i < ChildCount(go); ++i) count(ChildAt(go, i));
  };
  count(root);
  EXPECT_EQ(objectCount, seen) << "objects in the hierarchy";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.empty() ? "(root)" : row.path);
    MGameObject* go = row.path.empty() ? root : Find(root, row.path);
    // A fatal failure leaves just this function: the remaining rows of this control are skipped,
    // and the caller goes on with the next control.
    ASSERT_NE(nullptr, go);
    EXPECT_EQ(row.components, f.Components(go));
    OrvexEngine_RectTransform_o* rect = RectOf(go);
    if (!row.anchors.empty()) {
      EXPECT_EQ(row.anchors, Pair(OrvexEngine_RectTransform_get_anchorMin(rect, nullptr)) + "-" + Pair(OrvexEngine_RectTransform_get_anchorMax(rect, nullptr)));
    }
    if (!row.pivot.empty()) { EXPECT_EQ(row.pivot, Pair(OrvexEngine_RectTransform_get_pivot(rect, nullptr))); }
    if (!row.position.empty()) { EXPECT_EQ(row.position, Pair(OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr))); }
    if (!row.size.empty()) { EXPECT_EQ(row.size, Pair(OrvexEngine_RectTransform_get_sizeDelta(rect, nullptr))); }
  }
}

// Colours in the form that Colour prints, rounded to four significant digits. They have to be
// spelled exactly as Num would print them, because the comparison is between texts.
const char* const kWhite = "1 1 1 1";
const char* const kTextColour = "0.1961 0.1961 0.1961 1";

// Each factory's hierarchy, components, settings and rects as its table gives them. Children that are
// stretched with edge offsets are checked by the anchored position and size those offsets give: edges
// (l, b) and (r, t) under pivot (0.5, 0.5) are size (r - l, t - b) at (l + size.x / 2, b + size.y / 2).
TEST_F(UIFactory, EachFactoryBuildsTheTabledHierarchy) {
  const std::string tint = std::string("standard sliced ") + kWhite;
  struct Case {
    const char* name;
    std::function<MGameObject*()> make;
    size_t objects;
    std::vector<Row> rows;
  };
  // The factory lambdas capture this copy by reference, which holds because they are called within
  // this test body.
  const Resources r = resources;
  const std::string text = std::string("Text(align 0 style 0 ") + kTextColour + ")";
  const std::string left = std::string("Text(align 3 style 0 ") + kTextColour + ")";
  // The toggle's label shows the edge rule in numbers: edges (23,1) and (-5,-2) give the size (-5
  // - 23, -2 - 1) = (-28,-3) and the position (23 - 14, 1 - 1.5) = (9,-0.5), which is the row
  // below. The dropdown's label works the same way: edges (10,6) and (-25,-7) give (-35,-13) at
  // (-7.5,-0.5).
  const std::vector<Case> cases = {
      {"panel", [&] { return OrvexEngine_UI_DefaultControls_CreatePanel(nullptr, r, nullptr); }, 1,
       {{"", "Image(background sliced 1 1 1 0.392)", "(0,0)-(1,1)", "(0.5,0.5)", "(0,0)", "(0,0)"}}},
      {"button", [&] { return OrvexEngine_UI_DefaultControls_CreateButton(nullptr, r, nullptr); }, 2,
       {{"", "Image(" + tint + ") Button", "", "", "", "(160,30)"},
        {"Label", std::string("Text(align 4 style 0 ") + kTextColour + ")", "(0,0)-(1,1)", "", "", "(0,0)"}}},
      {"text", [&] { return OrvexEngine_UI_DefaultControls_CreateText(nullptr, nullptr); }, 1, {{"", text, "", "", "", "(160,30)"}}},
      {"image", [&] { return OrvexEngine_UI_DefaultControls_CreateImage(nullptr, nullptr); }, 1, {{"", "Image(- 1 1 1 1)", "", "", "", "(100,100)"}}},
      {"raw image", [&] { return OrvexEngine_UI_DefaultControls_CreateRawImage(nullptr, nullptr); }, 1, {{"", "RawImage", "", "", "", "(100,100)"}}},
      {"slider", [&] { return OrvexEngine_UI_DefaultControls_CreateSlider(nullptr, r, nullptr); }, 6,
       {{"", "Slider", "", "", "", "(160,20)"},
        {"Track", "Image(background sliced 1 1 1 1)", "(0,0.25)-(1,0.75)", "", "", "(0,0)"},
        {"Fill Area", "", "(0,0.25)-(1,0.75)", "", "(-5,0)", "(-20,0)"},
        {"Fill Area/Fill", "Image(standard sliced 1 1 1 1)", "", "", "", "(10,0)"},
        {"Handle Area", "", "(0,0)-(1,1)", "", "", "(-20,0)"},
        {"Handle Area/Handle", "Image(knob 1 1 1 1)", "", "", "", "(20,0)"}}},
      {"scrollbar", [&] { return OrvexEngine_UI_DefaultControls_CreateScrollbar(nullptr, r, nullptr); }, 3,
       {{"", "Image(background sliced 1 1 1 1) Scrollbar", "", "", "", "(160,20)"},
        {"Sliding Area", "", "(0,0)-(1,1)", "", "", "(-20,-20)"},
        {"Sliding Area/Handle", "Image(" + tint + ")", "", "", "", "(20,20)"}}},
      {"toggle", [&] { return OrvexEngine_UI_DefaultControls_CreateToggle(nullptr, r, nullptr); }, 4,
       {{"", "Toggle(on)", "", "", "", "(160,20)"},
        {"Box", "Image(" + tint + ")", "(0,1)-(0,1)", "", "(10,-10)", "(20,20)"},
        {"Box/Checkmark", "Image(checkmark 1 1 1 1)", "(0.5,0.5)-(0.5,0.5)", "", "(0,0)", "(20,20)"},
        {"Label", text, "(0,0)-(1,1)", "(0.5,0.5)", "(9,-0.5)", "(-28,-3)"}}},
      {"input field", [&] { return OrvexEngine_UI_DefaultControls_CreateInputField(nullptr, r, nullptr); }, 3,
       {{"", "Image(inputField sliced 1 1 1 1) InputField", "", "", "", "(160,30)"},
        {"Hint", "Text(align 0 style 2 0.1961 0.1961 0.1961 0.5)", "(0,0)-(1,1)", "(0.5,0.5)", "(0,-0.5)", "(-20,-13)"},
        {"Text", "Text(align 0 style 0 plain " + std::string(kTextColour) + ")", "(0,0)-(1,1)", "(0.5,0.5)", "(0,-0.5)", "(-20,-13)"}}},
      {"dropdown", [&] { return OrvexEngine_UI_DefaultControls_CreateDropdown(nullptr, r, nullptr); }, 13,
       {{"", "Image(" + tint + ") Dropdown", "", "", "", "(160,30)"},
        {"Label", left, "(0,0)-(1,1)", "(0.5,0.5)", "(-7.5,-0.5)", "(-35,-13)"},
        {"Arrow", "Image(dropdown 1 1 1 1)", "(1,0.5)-(1,0.5)", "", "(-15,0)", "(20,20)"},
        {"Template", "Image(standard sliced 1 1 1 1) ScrollRect", "(0,0)-(1,0)", "(0.5,1)", "(0,2)", "(0,150)"},
        {"Template/Viewport", "Mask(hidden) Image(mask sliced 1 1 1 1)", "(0,0)-(1,1)", "(0,1)", "", "(-18,0)"},
        {"Template/Viewport/Content", "", "(0,1)-(1,1)", "(0.5,1)", "(0,0)", "(0,28)"},
        {"Template/Viewport/Content/Item", "Toggle(on)", "(0,0.5)-(1,0.5)", "", "", "(0,20)"},
        {"Template/Viewport/Content/Item/Item Background", "Image(- 0.9608 0.9608 0.9608 1)", "(0,0)-(1,1)", "", "", "(0,0)"},
        {"Template/Viewport/Content/Item/Item Checkmark", "Image(checkmark 1 1 1 1)", "(0,0.5)-(0,0.5)", "", "(10,0)", "(20,20)"},
        {"Template/Viewport/Content/Item/Item Label", left, "(0,0)-(1,1)", "(0.5,0.5)", "(5,-0.5)", "(-30,-3)"},
        {"Template/Scrollbar", "Image(background sliced 1 1 1 1) Scrollbar", "(1,0)-(1,1)", "(1,1)", "", "(20,0)"},
        {"Template/Scrollbar/Sliding Area", "", "(0,0)-(1,1)", "", "", "(-20,-20)"},
        {"Template/Scrollbar/Sliding Area/Handle", "Image(" + tint + ")", "", "", "", "(20,20)"}}},
      {"scroll view", [&] { return OrvexEngine_UI_DefaultControls_CreateScrollView(nullptr, r, nullptr); }, 9,
       {{"", "ScrollRect Image(background sliced 1 1 1 0.392)", "", "", "", "(200,200)"},
        {"Viewport", "Mask(hidden) Image(mask sliced 1 1 1 1)", "(0,0)-(1,1)", "(0,1)", "", "(0,0)"},
        {"Viewport/Content", "", "(0,1)-(1,1)", "(0,1)", "", "(0,300)"},
        {"Horizontal Scrollbar", "Image(background sliced 1 1 1 1) Scrollbar", "(0,0)-(1,0)", "(0,0)", "", "(0,20)"},
        {"Vertical Scrollbar", "Image(background sliced 1 1 1 1) Scrollbar", "(1,0)-(1,1)", "(1,1)", "", "(20,0)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each root is registered before it is checked, so the objects of a failing case are destroyed
    // like the others.
    MGameObject* root = Keep(c.make());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, OrvexEngine_Transform_get_parent(TransformOf(root), nullptr)) << "the root is left for the caller to parent";
    ExpectRows(*this, root, c.rows, c.objects);
  }
}

// The links between the parts of each control, and what the dropdown shows when made: its first option,
// with the template inactive.
TEST_F(UIFactory, TheControlsPartsAreLinked) {
  // Asks for the base class, so one lambda serves images and texts, and the result has the type of
  // the links it is compared with.
  auto graphicOf = [](MGameObject* go) { return ComponentOf<OrvexEngine_UI_Graphic_o>(go, UIClass("Graphic")); };
  {
    MGameObject* root = Keep(OrvexEngine_UI_DefaultControls_CreateSlider(nullptr, resources, nullptr));
    auto* slider = ComponentOf<OrvexEngine_UI_Slider_o>(root, UIClass("Slider"));
    // Links are compared as pointers to managed objects, which works because a native object keeps
    // handing out the same wrapper.
    EXPECT_EQ(RectOf(Find(root, "Fill Area/Fill")), slider->m_FillRect);
    EXPECT_EQ(RectOf(Find(root, "Handle Area/Handle")), slider->m_HandleRect);
    EXPECT_EQ(graphicOf(Find(root, "Handle Area/Handle")), reinterpret_cast<OrvexEngine_UI_Selectable_o*>(slider)->m_TargetGraphic);
    EXPECT_EQ(0, slider->m_Direction);
  }
  {
    MGameObject* root = Keep(OrvexEngine_UI_DefaultControls_CreateToggle(nullptr, resources, nullptr));
    auto* toggle = ComponentOf<OrvexEngine_UI_Toggle_o>(root, UIClass("Toggle"));
    EXPECT_EQ(graphicOf(Find(root, "Box/Checkmark")), toggle->graphic);
    EXPECT_EQ(graphicOf(Find(root, "Box")), reinterpret_cast<OrvexEngine_UI_Selectable_o*>(toggle)->m_TargetGraphic);
    EXPECT_EQ("Toggle", Text(OrvexEngine_UI_Text_get_text(ComponentOf<OrvexEngine_UI_Text_o>(Find(root, "Label"), UIClass("Text")), nullptr)));
  }
  {
    MGameObject* root = Keep(OrvexEngine_UI_DefaultControls_CreateButton(nullptr, resources, nullptr));
    EXPECT_EQ(NameOf(root), Text(OrvexEngine_UI_Text_get_text(ComponentOf<OrvexEngine_UI_Text_o>(ChildAt(root, 0), UIClass("Text")), nullptr)))
        << "the label shows the button's name";
  }
  {
    MGameObject* root = Keep(OrvexEngine_UI_DefaultControls_CreateInputField(nullptr, resources, nullptr));
    auto* field = ComponentOf<OrvexEngine_UI_InputField_o>(root, UIClass("InputField"));
    EXPECT_EQ(ComponentOf<OrvexEngine_UI_Text_o>(Find(root, "Text"), UIClass("Text")), field->m_TextComponent);
    EXPECT_EQ(graphicOf(Find(root, "Hint")), field->m_Placeholder);
    EXPECT_EQ("Hint", NameOf(ChildAt(root, 0))) << "the hint is drawn first";
  }
  {
    MGameObject* root = Keep(OrvexEngine_UI_DefaultControls_CreateScrollView(nullptr, resources, nullptr));
    auto* view = ComponentOf<OrvexEngine_UI_ScrollRect_o>(root, UIClass("ScrollRect"));
    EXPECT_EQ(RectOf(Find(root, "Viewport/Content")), view->m_Content);
    EXPECT_EQ(RectOf(Find(root, "Viewport")), view->m_Viewport);
    EXPECT_EQ(ComponentOf(Find(root, "Horizontal Scrollbar"), UIClass("Scrollbar")), reinterpret_cast<TravikObject*>(view->m_HorizontalScrollbar));
    EXPECT_EQ(ComponentOf(Find(root, "Vertical Scrollbar"), UIClass("Scrollbar")), reinterpret_cast<TravikObject*>(view->m_VerticalScrollbar));
    EXPECT_EQ(2, view->m_HorizontalScrollbarVisibility);
    EXPECT_EQ(2, view->m_VerticalScrollbarVisibility);
    EXPECT_EQ(-3.0f, view->m_HorizontalScrollbarSpacing);
    EXPECT_EQ(-3.0f, view->m_VerticalScrollbarSpacing);
    EXPECT_EQ(2, ComponentOf<OrvexEngine_UI_Scrollbar_o>(Find(root, "Vertical Scrollbar"), UIClass("Scrollbar"))->m_Direction);
  }
  {
    MGameObject* root = Keep(OrvexEngine_UI_DefaultControls_CreateDropdown(nullptr, resources, nullptr));
    auto* dropdown = ComponentOf<Dropdown>(root, UIClass("Dropdown"));
    // The template is inactive, but Find still reaches it and the parts below it.
    MGameObject* templateObject = Find(root, "Template");
    EXPECT_EQ(RectOf(templateObject), dropdown->m_Template);
    EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(templateObject, nullptr));
    EXPECT_EQ(graphicOf(root), reinterpret_cast<OrvexEngine_UI_Selectable_o*>(dropdown)->m_TargetGraphic);
    auto* item = ComponentOf<OrvexEngine_UI_Toggle_o>(Find(templateObject, "Viewport/Content/Item"), UIClass("Toggle"));
    EXPECT_EQ(graphicOf(Find(templateObject, "Viewport/Content/Item/Item Background")), reinterpret_cast<OrvexEngine_UI_Selectable_o*>(item)->m_TargetGraphic);
    EXPECT_EQ(graphicOf(Find(templateObject, "Viewport/Content/Item/Item Checkmark")), item->graphic);
    auto* view = ComponentOf<OrvexEngine_UI_ScrollRect_o>(templateObject, UIClass("ScrollRect"));
    EXPECT_EQ(RectOf(Find(templateObject, "Viewport/Content")), view->m_Content);
    EXPECT_EQ(RectOf(Find(templateObject, "Viewport")), view->m_Viewport);
    EXPECT_FALSE(view->m_Horizontal);
    EXPECT_EQ(2, view->m_MovementType);
    EXPECT_EQ(ComponentOf(Find(templateObject, "Scrollbar"), UIClass("Scrollbar")), reinterpret_cast<TravikObject*>(view->m_VerticalScrollbar));
    EXPECT_EQ(2, view->m_VerticalScrollbarVisibility);
    EXPECT_EQ(-3.0f, view->m_VerticalScrollbarSpacing);
    auto* caption = ComponentOf<OrvexEngine_UI_Text_o>(Find(root, "Label"), UIClass("Text"));
    auto* itemLabel = ComponentOf<OrvexEngine_UI_Text_o>(Find(templateObject, "Viewport/Content/Item/Item Label"), UIClass("Text"));
    EXPECT_EQ(caption, dropdown->m_CaptionText);
    EXPECT_EQ(itemLabel, dropdown->m_ItemText);
    // The dropdown's options field holds an object that in turn holds the list, hence the doubled
    // name.
    ObjectList* options = orvex_engine::AsObjectList(dropdown->m_Options->m_Options);
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(3, orvex_engine::Count(options));
    // The expected text is read from the option itself, so this checks the link from the options
    // to both labels and does not depend on the wording.
    const std::string first = Text(reinterpret_cast<OrvexEngine_UI_Dropdown_OptionData_o*>(orvex_engine::At(options, 0))->m_Text);
    EXPECT_EQ(first, Text(OrvexEngine_UI_Text_get_text(caption, nullptr)));
    EXPECT_EQ(first, Text(OrvexEngine_UI_Text_get_text(itemLabel, nullptr)));
    EXPECT_EQ(0, dropdown->m_Value);
  }
}

// Parenting gives a child and all below it the parent's layer; without a parent the child stays where
// it is, unparented, on its own layer.
TEST_F(UIFactory, SetParentAndAlignTakesTheParentsLayerOrLeavesTheChildAlone) {
  MGameObject* parent = Keep(OrvexEngine_UI_DefaultControls_CreateImage(nullptr, nullptr));
  MGameObject* child = Keep(OrvexEngine_UI_DefaultControls_CreateToggle(nullptr, resources, nullptr));
  OrvexEngine_GameObject_set_layer(parent, 5, nullptr);
  // Setting the layer reaches this one object and not its children, so the toggle's root is on 3
  // while its checkmark is still on 0. Two different layers below make it visible if the call with
  // a null parent changed either of them.
  OrvexEngine_GameObject_set_layer(child, 3, nullptr);
  OrvexEngine_UI_DefaultControls_SetParentAndAlign(nullptr, child, nullptr, nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_Transform_get_parent(TransformOf(child), nullptr));
  EXPECT_EQ(3, OrvexEngine_GameObject_get_layer(child, nullptr));
  EXPECT_EQ(0, OrvexEngine_GameObject_get_layer(Find(child, "Box/Checkmark"), nullptr));
  OrvexEngine_UI_DefaultControls_SetParentAndAlign(nullptr, child, parent, nullptr);
  EXPECT_EQ(TransformOf(parent), OrvexEngine_Transform_get_parent(TransformOf(child), nullptr));
  // The empty path stands for the toggle itself. The four paths are the toggle's whole hierarchy,
  // so no object may be left on 3 or 0.
  for (const char* path : {"", "Box", "Box/Checkmark", "Label"})
    EXPECT_EQ(5, OrvexEngine_GameObject_get_layer(*path ? Find(child, path) : child, nullptr)) << path;
}

// A factory-made dropdown under an 800 by 600 canvas, with a listener on its value-changed event and an
// event system.
class UIDropdown : public UIFactory {
 protected:
  void SetUp() override {
    UIFactory::SetUp();
    // Canvases nest, and so sort on their own, only under the canvas manager.
    m_OwnsCanvasManager = GetCanvasManagerPtr() == nullptr;
    // The canvas manager outlives a single test and may exist already. It is created just when
    // there is none, and the flag remembers that, so TearDown cleans up what this fixture started
    // and leaves another owner's manager alone.
    if (m_OwnsCanvasManager) {
      Canvas::InitializeClass();
      GameObject::InitializeMessageHandlers();
    }
    // The component names form an open argument list that ends with the null pointer.
    GameObject* system = CreateGameObjectWithHideFlags("event system", false, 0, "Transform", nullptr);
    m_Objects.push_back(system);
    m_Behaviours.push_back(&world.Attach(*system, world.Script("OrvexEngine.EventSystems", "EventSystem")));
    // Activated after the event system is attached, so the behaviour comes alive together with its
    // object and can become the current event system, which the opening test reads.
    system->Activate();
    canvas = CreateGameObjectWithHideFlags("canvas", false, 0, "RectTransform", "Canvas", nullptr);
    // The position test counts on this height: with 600 units around the centre, the lower edge
    // lies at -300.
    static_cast<RectTransform*>(canvas->GetTransform())->SetSizeDelta(Vector2f(800, 600));
    m_Objects.push_back(canvas);
    canvas->Activate();
    // Taken again because the event system brought in a script after the base set-up had made its
    // list. Without this, TearDown would destroy that script as if the test had added it.
    KeepScriptsMadeSoFar();
  }
  // Puts a new dropdown under the canvas at the anchored height y and connects HeardChoice to its
  // event. It is not handed to Keep, because it is destroyed with the canvas. A test may call this
  // several times; the listeners then share g_Chosen.
  Dropdown* MakeDropdown(float y = 0.0f) {
    MGameObject* root = OrvexEngine_UI_DefaultControls_CreateDropdown(nullptr, resources, nullptr);
    auto* canvasObject = reinterpret_cast<MGameObject*>(GetScriptingWrapperForObject(canvas));
    OrvexEngine_Transform_SetParent(TransformOf(root), TransformOf(canvasObject), false, nullptr);
    OrvexEngine_RectTransform_set_anchoredPosition(RectOf(root), Vector2{0.0f, y}, nullptr);
    auto* dropdown = ComponentOf<Dropdown>(root, UIClass("Dropdown"));
    // The action class is an open generic, from which no object can be made. It is closed over
    // Int32 first, matching the argument type of HeardChoice and of the event.
    const TravikType* intType = travik_class_get_type(reinterpret_cast<TravikClass*>(Class("System", "Int32")));
    TravikClass* actionClass = travik::vm::Class::GetGenericInstance(reinterpret_cast<TravikClass*>(Class("OrvexEngine.Events", "OrvexAction`1")), &intType, 1);
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Int32(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Int32_o*>(dropdown->m_OnValueChanged),
        NativeDelegate<OrvexEngine_Events_OrvexAction_1_System_Int32_o>(actionClass, reinterpret_cast<void*>(&HeardChoice)), nullptr);
    return dropdown;
  }
  // The engine's deferred destruction runs on the delayed-call clock, which the test frames advance.
  bool DestroyedWithin(MGameObject* go, int frames) {
    // Stops at the first frame that finds the object gone. With 10 frames it waits at most 0.5 s
    // of test time.
    for (int i = 0; i < frames && Alive(go); ++i) Frame(0.05);
    return !Alive(go);
  }
  static std::string Caption(Dropdown* d) { return Text(OrvexEngine_UI_Text_get_text(d->m_CaptionText, nullptr)); }
  // Copies the dropdown's own record of its open items, in the order of the options. It is empty
  // once the list has been removed, so index it just while a list is open.
  static std::vector<Item*> Items(Dropdown* d) {
    std::vector<Item*> out;
    ObjectList* items = orvex_engine::AsObjectList(d->m_Items);
    for (int32_t i = 0; i < orvex_engine::Count(items); ++i) out.push_back(reinterpret_cast<Item*>(orvex_engine::At(items, i)));
    return out;
  }
  // Neither an event system nor a button is set: the button a new event starts with is the one
  // that the controls accept as a click.
  OrvexEngine_EventSystems_PointerEventData_o* LeftClick() {
    auto* p = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
    OrvexEngine_EventSystems_PointerEventData_ctor(p, nullptr, nullptr);
    return p;
  }
  // Reads the group on the opened list, so it needs a list that exists; after the fade-out has
  // removed the list there is nothing to ask.
  static float ListAlpha(Dropdown* d) {
    return OrvexEngine_CanvasGroup_get_alpha(ComponentOf<OrvexEngine_CanvasGroup_o>(d->m_Dropdown, reinterpret_cast<TravikClass*>(Class("OrvexEngine", "CanvasGroup"))), nullptr);
  }
  static OrvexEngine_Canvas_o* CanvasOf(MGameObject* go) { return ComponentOf<OrvexEngine_Canvas_o>(go, reinterpret_cast<TravikClass*>(Class("OrvexEngine", "Canvas"))); }

  void TearDown() override {
    // The base class destroys the canvas object first. The canvas class is cleaned up after that,
    // when none of this test's canvases is left to use it.
    UIFactory::TearDown();
    if (m_OwnsCanvasManager) Canvas::CleanupClass();
  }

  GameObject* canvas = nullptr;
  bool m_OwnsCanvasManager = false;
};

// Setting the value clamps it to the options, refreshes the caption and raises the event; the current
// value raises nothing, and with no options nothing changes, the caption showing an empty text and the
// caption image switched off.
TEST_F(UIDropdown, TheValueIsClampedShownAndRaised) {
  Dropdown* d = MakeDropdown();
  EXPECT_EQ("First choice", Caption(d));
  struct Step {
    int32_t set, stored;
    std::vector<int32_t> raised;
    const char* caption;
  };
  // With three options the valid values are 0 to 2. Setting 7 stores and raises 2; setting 2 next
  // changes nothing and raises nothing; -4 is clamped to 0, and 1 is taken as it is. The steps
  // build on each other, so their order matters, and the last one leaves the value at 1 for the
  // checks below.
  for (const Step& s : std::vector<Step>{{7, 2, {2}, "Third choice"}, {2, 2, {}, "Third choice"}, {-4, 0, {0}, "First choice"}, {1, 1, {1}, "Second choice"}}) {
    g_Chosen.clear();
    OrvexEngine_UI_Dropdown_set_value(d, s.set, nullptr);
    EXPECT_EQ(s.stored, d->m_Value) << s.set;
    EXPECT_EQ(s.raised, g_Chosen) << s.set;
    EXPECT_EQ(s.caption, Caption(d)) << s.set;
  }
  // A caption image shows the option's sprite and is on exactly when there is one.
  MGameObject* imageObject = OrvexEngine_UI_DefaultControls_CreateImage(nullptr, nullptr);
  // Parented under the dropdown, the image is destroyed along with it and needs no Keep.
  OrvexEngine_Transform_SetParent(TransformOf(imageObject), TransformOf(GameObjectOf(reinterpret_cast<TravikObject*>(d))), false, nullptr);
  auto* image = ComponentOf<OrvexEngine_UI_Image_o>(imageObject, UIClass("Image"));
  auto* imageBehaviour = reinterpret_cast<OrvexEngine_Behaviour_o*>(image);
  // Assigning the image refreshes it at once, so its state can be checked without running a frame.
  OrvexEngine_UI_Dropdown_set_captionImage(d, image, nullptr);
  EXPECT_FALSE(OrvexEngine_Behaviour_get_enabled(imageBehaviour, nullptr)) << "the second option has no image";

  g_Chosen.clear();
  OrvexEngine_UI_Dropdown_ClearOptions(d, nullptr);
  EXPECT_EQ("", Caption(d));
  // The 1 expected below is left over from the last step of the table: clearing the options did
  // not reset it, and with no options the setter returns before it stores or raises anything.
  OrvexEngine_UI_Dropdown_set_value(d, 2, nullptr);
  EXPECT_EQ(1, d->m_Value) << "no options: nothing stored";
  EXPECT_TRUE(g_Chosen.empty());
  EXPECT_FALSE(OrvexEngine_Behaviour_get_enabled(imageBehaviour, nullptr));

  // The list class is taken from the declared type of the field that will receive the options, and
  // the element class from the list, so neither generic instance has to be spelled out here.
  TravikClass* listClass = travik_class_from_type(travik_field_get_type(travik_class_get_field_from_name(d->m_Options->klass, "m_Options")));
  ObjectList* added = orvex_engine::NewList(listClass);
  TravikClass* optionClass = orvex_engine::ElementClass(added);
  auto* pictured = reinterpret_cast<OrvexEngine_UI_Dropdown_OptionData_o*>(travik_object_new(optionClass));
  // Allocation does not run a constructor, so each option is constructed explicitly, one with a
  // text and a sprite and the other with a text alone.
  OrvexEngine_UI_Dropdown_OptionData_ctor_Both(pictured, reinterpret_cast<TravikString*>(travik_string_new("pictured")), resources.knob, nullptr);
  auto* plain = reinterpret_cast<OrvexEngine_UI_Dropdown_OptionData_o*>(travik_object_new(optionClass));
  OrvexEngine_UI_Dropdown_OptionData_ctor_Text(plain, reinterpret_cast<TravikString*>(travik_string_new("plain")), nullptr);
  orvex_engine::Add(added, reinterpret_cast<TravikObject*>(pictured));
  orvex_engine::Add(added, reinterpret_cast<TravikObject*>(plain));
  // The pictured option gets index 0 and the plain one index 1. The stored 1 therefore shows
  // "plain" with the image off, and setting 0 afterwards shows the knob and raises the single 0
  // expected at the end.
  OrvexEngine_UI_Dropdown_AddOptions(d, reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UI_Dropdown_OptionData_o*>(added), nullptr);
  EXPECT_EQ("plain", Caption(d)) << "the stored value shows once there are options again";
  EXPECT_FALSE(OrvexEngine_Behaviour_get_enabled(imageBehaviour, nullptr));
  OrvexEngine_UI_Dropdown_set_value(d, 0, nullptr);
  EXPECT_EQ("pictured", Caption(d));
  EXPECT_TRUE(OrvexEngine_Behaviour_get_enabled(imageBehaviour, nullptr));
  EXPECT_EQ(resources.knob, OrvexEngine_UI_Image_get_sprite(image, nullptr));
  EXPECT_EQ(std::vector<int32_t>{0}, g_Chosen);
}

// Opening clones the template into a list under the dropdown, one item per option with the first on
// top, over a blocker one below the list's sorting; the template itself gets the list's canvas, raycaster
// and group and stays inactive. The list fades in over 0.15 s of unscaled time.
TEST_F(UIDropdown, OpeningBuildsTheListOverABlocker) {
  Dropdown* d = MakeDropdown();
  // A value other than the default shows that the list marks and selects the current choice, not
  // merely its first item.
  OrvexEngine_UI_Dropdown_set_value(d, 1, nullptr);
  MGameObject* root = GameObjectOf(reinterpret_cast<TravikObject*>(d));
  MGameObject* templateObject = GameObjectOf(reinterpret_cast<TravikObject*>(d->m_Template));
  time.SetTimeScale(0.0f);
  // The fade takes its first step while the list opens, with the delta of the last frame. Without
  // this short frame that delta would still be 0.25 s, longer than the whole 0.15 s fade, and the
  // list would be opaque at once.
  Frame(0.05);
  OrvexEngine_UI_Dropdown_OnPointerClick(d, LeftClick(), nullptr);
  ASSERT_TRUE(Alive(d->m_Dropdown));
  EXPECT_NEAR(1.0f / 3.0f, ListAlpha(d), 1e-4f) << "the list fades in from 0";
  EXPECT_TRUE(d->m_ValidTemplate);
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(templateObject, nullptr));
  // The factory gives the template no canvas, raycaster or group, as the hierarchy table shows, so
  // finding them here proves that the opening added them.
  OrvexEngine_Canvas_o* templateCanvas = CanvasOf(templateObject);
  ASSERT_TRUE(Alive(templateCanvas));
  EXPECT_TRUE(OrvexEngine_Canvas_get_overrideSorting(templateCanvas, nullptr));
  EXPECT_EQ(30000, OrvexEngine_Canvas_get_sortingOrder(templateCanvas, nullptr));
  EXPECT_TRUE(Alive(ComponentOf(templateObject, reinterpret_cast<TravikClass*>(Class("OrvexEngine.EventSystems", "GraphicRaycaster")))));
  EXPECT_TRUE(Alive(ComponentOf(templateObject, reinterpret_cast<TravikClass*>(Class("OrvexEngine", "CanvasGroup")))));

  MGameObject* list = d->m_Dropdown;
  EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(list, nullptr));
  EXPECT_EQ(TransformOf(root), OrvexEngine_Transform_get_parent(TransformOf(list), nullptr));
  EXPECT_EQ(30000, OrvexEngine_Canvas_get_sortingOrder(CanvasOf(list), nullptr));
  // The factory's item is 20 high, centred in a 28-high content hanging from the top: the items sit 4
  // inside the content's edges, so the content grows to 3 * 20 + 8, and the 150-high list shrinks to it.
  const std::vector<Item*> items = Items(d);
  ASSERT_EQ(3u, items.size());
  const char* names[] = {"Option 0: First choice", "Option 1: Second choice", "Option 2: Third choice"};
  // The items hang from the content's lower edge and are placed by their centres: the last one
  // sits at 4 + 10 = 14, and each one above it is 20 higher, which gives 34 and 54.
  const float heights[] = {54, 34, 14};
  for (size_t k = 0; k < items.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(names[k], NameOf(GameObjectOf(reinterpret_cast<TravikObject*>(items[k]))));
    EXPECT_EQ(k == 1, OrvexEngine_UI_Toggle_get_isOn(items[k]->m_Toggle, nullptr));
    // Skips the 10 characters of "Option 0: ", which leaves the option's own text.
    EXPECT_EQ(names[k] + 10, Text(OrvexEngine_UI_Text_get_text(items[k]->m_Text, nullptr)));
    EXPECT_EQ("(0,0)-(1,0)", Pair(OrvexEngine_RectTransform_get_anchorMin(items[k]->m_RectTransform, nullptr)) + "-" +
                                 Pair(OrvexEngine_RectTransform_get_anchorMax(items[k]->m_RectTransform, nullptr)));
    EXPECT_EQ("(0," + Num(heights[k]) + ")", Pair(OrvexEngine_RectTransform_get_anchoredPosition(items[k]->m_RectTransform, nullptr)));
    EXPECT_EQ("(0,20)", Pair(OrvexEngine_RectTransform_get_sizeDelta(items[k]->m_RectTransform, nullptr)));
    const OrvexEngine_UI_Navigation_t nav = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(items[k]->m_Toggle)->m_Navigation;
    EXPECT_EQ(4, nav.m_Mode);
    // Neighbours are linked in both directions, up doubling as left and down as right. The first
    // item has nothing above it and the last nothing below, so the selection does not wrap around.
    auto* up = k > 0 ? reinterpret_cast<OrvexEngine_UI_Selectable_o*>(items[k - 1]->m_Toggle) : nullptr;
    auto* down = k + 1 < items.size() ? reinterpret_cast<OrvexEngine_UI_Selectable_o*>(items[k + 1]->m_Toggle) : nullptr;
    EXPECT_EQ(up, nav.m_SelectOnUp);
    EXPECT_EQ(up, nav.m_SelectOnLeft);
    EXPECT_EQ(down, nav.m_SelectOnDown);
    EXPECT_EQ(down, nav.m_SelectOnRight);
  }
  MGameObject* content = GameObjectOf(reinterpret_cast<TravikObject*>(OrvexEngine_Transform_get_parent(reinterpret_cast<OrvexEngine_Transform_o*>(items[0]->m_RectTransform), nullptr)));
  EXPECT_EQ("(0,68)", Pair(OrvexEngine_RectTransform_get_sizeDelta(RectOf(content), nullptr)));
  EXPECT_EQ("(0,68)", Pair(OrvexEngine_RectTransform_get_sizeDelta(RectOf(list), nullptr)));
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(ChildAt(content, 0), nullptr)) << "the item template stays first and inactive";
  EXPECT_EQ(GameObjectOf(reinterpret_cast<TravikObject*>(items[1])),
            OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), nullptr))
      << "the chosen item is selected";

  MGameObject* blocker = d->m_Blocker;
  ASSERT_TRUE(Alive(blocker));
  // The blocker hangs under the canvas and not under the dropdown. Stretched over the whole canvas
  // with a fully transparent image, it receives the clicks that miss the list.
  EXPECT_EQ(TransformOf(reinterpret_cast<MGameObject*>(GetScriptingWrapperForObject(canvas))), OrvexEngine_Transform_get_parent(TransformOf(blocker), nullptr));
  // The comparison starts at the image, since the canvas and raycaster listed before it have their
  // own checks below.
  EXPECT_EQ("Image(- 0 0 0 0) Button", Components(blocker).substr(Components(blocker).find("Image")));
  EXPECT_EQ("(0,0)-(1,1)", Pair(OrvexEngine_RectTransform_get_anchorMin(RectOf(blocker), nullptr)) + "-" + Pair(OrvexEngine_RectTransform_get_anchorMax(RectOf(blocker), nullptr)));
  EXPECT_EQ("(0,0)", Pair(OrvexEngine_RectTransform_get_sizeDelta(RectOf(blocker), nullptr)));
  OrvexEngine_Canvas_o* blockerCanvas = CanvasOf(blocker);
  EXPECT_TRUE(OrvexEngine_Canvas_get_overrideSorting(blockerCanvas, nullptr));
  EXPECT_EQ(29999, OrvexEngine_Canvas_get_sortingOrder(blockerCanvas, nullptr));
  // Sorting orders compare within one sorting layer, so 29999 against 30000 puts the blocker
  // behind the list just when both are on the same layer.
  EXPECT_EQ(OrvexEngine_Canvas_get_sortingLayerID(CanvasOf(list), nullptr), OrvexEngine_Canvas_get_sortingLayerID(blockerCanvas, nullptr));
  EXPECT_TRUE(Alive(ComponentOf(blocker, reinterpret_cast<TravikClass*>(Class("OrvexEngine.EventSystems", "GraphicRaycaster")))));

  // The fade runs on unscaled time while the game is paused: its first step, at the opening, adds the
  // frame before's 0.05 s, a third of the way, and each frame after adds another.
  for (float third : {2.0f, 3.0f}) {
    Frame(0.05);
    EXPECT_NEAR(third / 3.0f, ListAlpha(d), 1e-4f) << third;
  }
  // The third step was compared with a tolerance. One more frame lets the tween apply its end
  // value, which is exactly 1, so this check can be exact.
  Frame(0.05);
  EXPECT_EQ(1.0f, ListAlpha(d));
  time.SetTimeScale(1.0f);
}

// Choosing another item stores and raises its index and closes the list: the blocker goes at once, the
// list fades out and goes after 0.15 s of real time, and opening during the fade-out does nothing. Choosing
// the item already chosen closes the list without an event.
TEST_F(UIDropdown, ChoosingAnItemClosesTheListOnRealTime) {
  Dropdown* d = MakeDropdown();
  // With the game's time stopped, a delay counted in scaled time would never run out, so the
  // removal of the list below proves that it runs on real time.
  time.SetTimeScale(0.0f);
  OrvexEngine_UI_Dropdown_Show(d, nullptr);
  Frame(0.05);
  MGameObject* list = d->m_Dropdown;
  ASSERT_TRUE(Alive(list));
  OrvexEngine_UI_Toggle_OnPointerClick(Items(d)[2]->m_Toggle, LeftClick(), nullptr);
  // No frame runs between the click and these checks, so the value, the event, the caption and the
  // removal of the blocker all happen within the click itself.
  EXPECT_EQ(2, d->m_Value);
  EXPECT_EQ(std::vector<int32_t>{2}, g_Chosen);
  EXPECT_EQ("Third choice", Caption(d));
  EXPECT_EQ(nullptr, d->m_Blocker);
  EXPECT_EQ(list, d->m_Dropdown) << "still fading out";
  OrvexEngine_UI_Dropdown_Show(d, nullptr);
  EXPECT_EQ(list, d->m_Dropdown) << "no second list while the first is closing";
  EXPECT_EQ(nullptr, d->m_Blocker);
  // The two steps of 0.1 s lie on either side of the 0.15 s delay: the list is still there after
  // the first and gone after the second.
  Frame(0.1);
  EXPECT_EQ(list, d->m_Dropdown) << "0.1 s of real time";
  Frame(0.1);
  EXPECT_EQ(nullptr, d->m_Dropdown) << "0.2 s of real time";
  EXPECT_TRUE(Items(d).empty());
  // The dropdown has already dropped its reference, so the object is followed through the pointer
  // taken when the list opened. Dropping the reference and destroying the object are separate
  // moments.
  EXPECT_TRUE(DestroyedWithin(list, 10)) << "the deferred destruction ran";

  g_Chosen.clear();
  OrvexEngine_UI_Dropdown_Show(d, nullptr);
  ASSERT_TRUE(Alive(d->m_Dropdown));
  EXPECT_NE(list, d->m_Dropdown);
  // The value is still 2, so this toggle is on when the new list opens, and the click cannot
  // change the choice.
  OrvexEngine_UI_Toggle_OnPointerClick(Items(d)[2]->m_Toggle, LeftClick(), nullptr);
  EXPECT_EQ(2, d->m_Value);
  EXPECT_TRUE(g_Chosen.empty()) << "the chosen item again";
  EXPECT_EQ(nullptr, d->m_Blocker);
  // 0.4 s in all, well past the 0.15 s that the closing list needs.
  for (int i = 0; i < 4; ++i) Frame(0.1);
  EXPECT_EQ(nullptr, d->m_Dropdown);
  time.SetTimeScale(1.0f);
}

// The blocker's click, the dropdown's cancel and an item's cancel each close an open list; a second close
// while it fades out removes it once.
TEST_F(UIDropdown, TheBlockerAndCancelCloseTheList) {
  Dropdown* d = MakeDropdown();
  // One dropdown serves all three ways, so each round also shows that a list closed by the way
  // before can be opened again.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    OrvexEngine_UI_Dropdown_Show(d, nullptr);
    ASSERT_TRUE(Alive(d->m_Blocker));
    // Kept aside because the dropdown's own reference is null right after closing, while the
    // object itself goes later.
    MGameObject* blocker = d->m_Blocker;
    if (way == 0)
      OrvexEngine_UI_Button_OnPointerClick(ComponentOf<OrvexEngine_UI_Button_o>(blocker, UIClass("Button")), LeftClick(), nullptr);
    else if (way == 1)
      OrvexEngine_UI_Dropdown_OnCancel(d, nullptr, nullptr);
    else
      OrvexEngine_UI_Dropdown_DropdownItem_OnCancel(Items(d)[0], nullptr, nullptr);
    EXPECT_EQ(nullptr, d->m_Blocker);
    // The list is already closing here. The frames below run long enough for a second removal to
    // come due as well, if this call had started one.
    OrvexEngine_UI_Dropdown_Hide(d, nullptr);
    EXPECT_TRUE(DestroyedWithin(blocker, 10));
    for (int i = 0; i < 3; ++i) Frame(0.1);
    EXPECT_EQ(nullptr, d->m_Dropdown);
    // Closing without a choice leaves the value alone, so nothing may have been raised in any
    // round.
    EXPECT_TRUE(g_Chosen.empty());
  }
}

// A list that would reach past the canvas's lower edge is flipped vertically and opens above the
// dropdown; one with room below keeps hanging from it.
TEST_F(UIDropdown, AListBelowTheCanvasOpensUpward) {
  struct Case {
    float y;
    bool flipped;
  };
  // The dropdown is 30 high and the opened list 68, overlapping it by 2. At height 0 the list
  // reaches down to -15 + 2 - 68 = -81, well inside the canvas. At -270 it would reach -285 + 2 -
  // 68 = -351, past the canvas's lower edge at -300, so it has to flip.
  for (const Case& c : std::vector<Case>{{0.0f, false}, {-270.0f, true}}) {
    SCOPED_TRACE(c.y);
    Dropdown* d = MakeDropdown(c.y);
    OrvexEngine_UI_Dropdown_Show(d, nullptr);
    ASSERT_TRUE(Alive(d->m_Dropdown));
    OrvexEngine_RectTransform_o* listRect = RectOf(d->m_Dropdown);
    // Flipping mirrors the vertical values: the pivot goes from 1 to 0, the anchors from the
    // dropdown's lower edge to its upper one, and the offset from 2 to -2. The list thus overlaps
    // the dropdown by 2 in both directions.
    EXPECT_EQ(c.flipped ? "(0.5,0)" : "(0.5,1)", Pair(OrvexEngine_RectTransform_get_pivot(listRect, nullptr)));
    EXPECT_EQ(c.flipped ? "(0,1)-(1,1)" : "(0,0)-(1,0)",
              Pair(OrvexEngine_RectTransform_get_anchorMin(listRect, nullptr)) + "-" + Pair(OrvexEngine_RectTransform_get_anchorMax(listRect, nullptr)));
    EXPECT_EQ(c.flipped ? "(0,-2)" : "(0,2)", Pair(OrvexEngine_RectTransform_get_anchoredPosition(listRect, nullptr)));
    // Closes this round's list, so that its blocker is gone before the next dropdown opens its
    // own.
    OrvexEngine_UI_Dropdown_Hide(d, nullptr);
  }
}

// A template that cannot make a list logs why, naming it, and the dropdown does not open; without a
// canvas above it a valid dropdown does not open either.
TEST_F(UIDropdown, ABadTemplateOrNoCanvasKeepsTheListClosed) {
  struct Case {
    const char* name;
    std::function<void(Dropdown*)> spoil;
    const char* message;
  };
  // Each case breaks one link of an otherwise complete dropdown and names a part of the message
  // that this break must log.
  const std::vector<Case> cases = {
      {"no template", [](Dropdown* d) { d->m_Template = nullptr; }, "has no template"},
      {"no item toggle",
       [](Dropdown* d) {
         // The item's text is a direct child of the item, so its parent is the object that carries
         // the toggle. The toggle is destroyed immediately, because the dropdown looks for it in
         // the same frame.
         MGameObject* item = GameObjectOf(reinterpret_cast<TravikObject*>(d->m_ItemText));
         OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(
             ComponentOf(GameObjectOf(reinterpret_cast<TravikObject*>(OrvexEngine_Transform_get_parent(TransformOf(item), nullptr))), UIClass("Toggle"))), nullptr);
       },
       "holds no toggle"},
      {"item text outside the item",
       [](Dropdown* d) { d->m_ItemText = d->m_CaptionText; },
       "item text is neither"},
      {"item image outside the item",
       [](Dropdown* d) {
         // The dropdown's own background is a real image, but it lies outside the template's item,
         // where the list could not copy it per option.
         d->m_ItemImage = ComponentOf<OrvexEngine_UI_Image_o>(GameObjectOf(reinterpret_cast<TravikObject*>(d)), UIClass("Image"));
       },
       "item image is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dropdown for each case, so one broken link cannot hide or cause the failure of the
    // next.
    Dropdown* d = MakeDropdown();
    c.spoil(d);
    LogCapture log;
    OrvexEngine_UI_Dropdown_Show(d, nullptr);
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_FALSE(d->m_ValidTemplate);
    EXPECT_EQ(nullptr, d->m_Dropdown);
    EXPECT_EQ(nullptr, d->m_Blocker);
    // The first case has taken the template away, so there is nothing to ask. In the others a
    // refused template must still end up inactive, or it would stay visible on the canvas.
    if (d->m_Template != nullptr) {
      EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(GameObjectOf(reinterpret_cast<TravikObject*>(d->m_Template)), nullptr));
    }
  }
  // Left without a parent, so no canvas is found above it and none destroys it at the end; hence
  // Keep.
  MGameObject* loose = Keep(OrvexEngine_UI_DefaultControls_CreateDropdown(nullptr, resources, nullptr));
  auto* d = ComponentOf<Dropdown>(loose, UIClass("Dropdown"));
  OrvexEngine_UI_Dropdown_Show(d, nullptr);
  // The flag is set although no list opens: the template is checked and prepared before the lack
  // of a canvas stops the opening.
  EXPECT_TRUE(d->m_ValidTemplate) << "the template is fine";
  EXPECT_EQ(nullptr, d->m_Dropdown) << "but there is no canvas";
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(GameObjectOf(reinterpret_cast<TravikObject*>(d->m_Template)), nullptr));
}

// The dropdown's stored fields as an independent Python writer stores them (the script-field fuzz
// target's seeds): read by the streamed and byte-swapped readers and by the matching reader under the
// class's own layout, a stored one and the selectable's former names. A new dropdown holds other values,
// so a field the reader missed shows.
TEST_F(UIFactory, StoredDropdownFieldsReadUnderTheirNamesAndFormerNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // The -B switch keeps Python from writing bytecode files next to the script in the source tree.
  const std::string command =
      std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/dropdown_field_writer.py '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  TravikClass* klass = UIClass("Dropdown");
  // Each name is the ending of a seed file. All five are held to the same expected values, so the
  // ways of storing and reading the fields have to agree with each other.
  for (const char* reader : {"streamed", "swapped", "matching", "stored", "former"}) {
    SCOPED_TRACE(reader);
    // The callback runs the managed constructor on the instance, so it starts out with the
    // defaults that the stored values then have to replace.
    ScriptingObjectPtr instance = script_field_seeds::ReadSeed(folder.Path() + "/script_fields/ui-dropdown-python-" + reader, klass,
                                                               [](ScriptingObjectPtr o) { OrvexEngine_UI_Dropdown_ctor(reinterpret_cast<Dropdown*>(o), nullptr); });
    auto* d = reinterpret_cast<Dropdown*>(instance);
    ASSERT_NE(nullptr, d);
    // The selectable is the dropdown's base class, so the same object can be viewed as one to
    // reach the inherited fields.
    auto* s = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(d);
    EXPECT_EQ(4, s->m_Navigation.m_Mode) << "the selectable's fields come first";
    EXPECT_EQ(3, s->m_Transition);
    EXPECT_EQ(0.375f, s->m_Colors.m_FadeDuration);
    EXPECT_EQ("Push", Text(s->m_AnimationTriggers->m_PressedTrigger));
    EXPECT_FALSE(s->m_Interactable);
    EXPECT_EQ(nullptr, d->m_Template);
    EXPECT_EQ(2, d->m_Value);
    ASSERT_NE(nullptr, d->m_Options);
    ObjectList* options = orvex_engine::AsObjectList(d->m_Options->m_Options);
    ASSERT_NE(nullptr, options);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < orvex_engine::Count(options); ++i) {
      auto* option = reinterpret_cast<OrvexEngine_UI_Dropdown_OptionData_o*>(orvex_engine::At(options, i));
      ASSERT_NE(nullptr, option);
      texts.push_back(Text(option->m_Text));
      EXPECT_EQ(nullptr, option->m_Image);
    }
    // The middle text must come back as an empty string: a null one would print as "(null)" and
    // fail. It also shows that an empty entry does not shift the one after it.
    EXPECT_EQ((std::vector<std::string>{"Red", "", "Blue"}), texts);
    EXPECT_NE(nullptr, d->m_OnValueChanged);
  }
}

}  // namespace ui_dropdown_test
