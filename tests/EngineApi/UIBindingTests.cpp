// The canvas module's natives through the engine assembly's wrappers, as compiled scripts call them: the
// canvas's sorting and modes, groups, renderers, the UI's vertex streams (which refuse null lists, lists
// of another element type and indices outside a stream) and RectTransformUtility's snapping.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "vm/Object.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"

using namespace engine_api_test;

namespace {

// Mirrors the memory of a managed list, since the tests cast list objects to it and read its
// fields directly. The order and width of the fields are therefore fixed: changing them would make
// every size and version check read the wrong bytes.
struct List {
  TravikObject header;
  TravikArray* items;
  int32_t size;
  int32_t version;
};

class UIBindingTest : public ::testing::Test {
 protected:
  // Destroys in the reverse of creation, so a rectangle parented to an object made earlier goes
  // before its parent. A test that destroys a recorded object itself must also take it out of the
  // vector, or it would be destroyed twice. gtest runs this before the fixture's members are
  // destroyed, so m_Scripting still exists here.
  void TearDown() override {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  }
  // The two class names go to a variable argument list that ends at the first null, so a null
  // component gives an object with its transform alone. The object is recorded for TearDown, and
  // callers must not destroy it without removing that record.
  GameObject& Make(const char* name, const char* transform, const char* component) {
    GameObject* g = CreateGameObjectWithHideFlags(name, true, 0, transform, component, nullptr);
    m_Objects.push_back(g);
    return *g;
  }
  // The cast is unchecked: T has to be the generated struct of the object's own managed class.
  template <class T>
  T* Wrapper(Object* object) {
    return reinterpret_cast<T*>(GetScriptingWrapperForObject(object));
  }

  // The list classes of the engine assembly's declarations.
  TravikClass* ParamList(const char* className, const char* method, int parameters, int index) {
    // A constructed generic class is taken from the signature of a method that accepts it instead
    // of being looked up by name. The parameter count picks the overload and the index picks the
    // parameter within it.
    return ScriptingClassFromType(
        ScriptingMethodGetParamType(ScriptingClassFindMethod(Class("OrvexEngine", className), method, parameters), index));
  }
  // Fills the list's fields by hand, without going through its managed methods. The count must not
  // exceed the capacity, and the data must be packed exactly as the managed element type, because
  // it is copied as raw bytes.
  List* NewList(TravikClass* listClass, TravikClass* elementClass, const void* data, int count, int capacity) {
    auto* list = reinterpret_cast<List*>(ScriptingObjectNew(listClass));
    list->items = ScriptingArrayNew(elementClass, 0, capacity);
    // The element size comes from the array's own class, so one untyped copy serves vectors,
    // colours, integers and whole vertices.
    const uint32_t elementSize =
        ScriptingClassArrayElementSize(ScriptingObjectGetClass(reinterpret_cast<TravikObject*>(list->items)));
    // An empty list skips the copy: the source pointer of an empty vector may be null, and an
    // array of capacity 0 has no element 0 to take the address of.
    if (count > 0) std::memcpy(ScriptingArrayElementAddress(list->items, 0, 1), data, static_cast<size_t>(count) * elementSize);
    list->size = count;
    // An arbitrary non-zero start, so the tests can tell an untouched list (7) from one filled
    // once (8) or twice (9).
    list->version = 7;
    return list;
  }
  // A capacity below zero means just enough room for the values. Passing 0 or a larger number lets
  // a test choose whether the engine has to replace the array or can fill the one it finds. Int32
  // is looked up in System and the other element types in OrvexEngine.
  template <class T>
  List* Vectors(const char* element, TravikClass* listClass, const std::vector<T>& values, int capacity = -1) {
    return NewList(listClass, Class(std::strcmp(element, "Int32") == 0 ? "System" : "OrvexEngine", element), values.data(), static_cast<int>(values.size()),
                   capacity < 0 ? static_cast<int>(values.size()) : capacity);
  }
  TravikClass* Vector3List() { return ParamList("Mesh", "SetVertices", 1, 0); }
  TravikClass* Vector4List() { return ParamList("Mesh", "SetTangents", 1, 0); }
  TravikClass* Color32List() { return ParamList("Mesh", "SetColors", 1, 0); }
  // The list is the second parameter of SetUVs, hence index 1 where the other helpers use 0.
  TravikClass* Vector2List() { return ParamList("Mesh", "SetUVs", 2, 1); }
  TravikClass* IntList() { return ParamList("Mesh", "SetTriangles", 2, 0); }
  // The vertex list's class is read from the type of a field that holds such a list, not from a
  // method parameter.
  TravikClass* VertexList() {
    return ScriptingClassFromType(
        ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", "TextGenerator"), "m_Verts")));
  }
  // Points into the list's present array. Filling a list may give it another array, so fetch the
  // pointer again after each engine call instead of keeping it.
  template <class T>
  static const T* Items(const List* list) {
    return static_cast<const T*>(ScriptingArrayElementAddress(list->items, 0, sizeof(T)));
  }
  static TravikObject* O(List* list) { return reinterpret_cast<TravikObject*>(list); }

  // The scripting runtime lives for one test: gtest builds a new fixture for each, so wrappers and
  // lists must not be carried from one test to the next.
  ScopedScriptingManager m_Scripting;
  std::vector<GameObject*> m_Objects;
};

TEST_F(UIBindingTest, TheCanvasSortingOrderIsCutToSixteenBits) {
  Canvas& canvas = *Make("canvas", "RectTransform", "Canvas").QueryComponent<Canvas>();
  auto* wrapper = Wrapper<OrvexEngine_Canvas_o>(&canvas);
  struct Case {
    int32_t set;
    int32_t stored;
  };
  // The stored value is the low sixteen bits read as a signed number: 70000 - 65536 = 4464, 32768
  // wraps to -32768, and 65548 leaves 12. The getter has to return the cut value, not the one the
  // script passed.
  for (const Case& c : {Case{70000, 4464}, Case{-3, -3}, Case{32768, -32768}, Case{65536 + 12, 12}}) {
    OrvexEngine_Canvas_set_sortingOrder(wrapper, c.set, nullptr);
    EXPECT_EQ(canvas.m_SortingOrder, c.stored) << c.set;
    EXPECT_EQ(OrvexEngine_Canvas_get_sortingOrder(wrapper, nullptr), c.stored) << c.set;
  }
  EXPECT_TRUE(OrvexEngine_Canvas_get_isRootCanvas(wrapper, nullptr));
  // The managed result is turned back into its native pointer, so the check is on the canvas's
  // identity. With no canvas above it, it is its own root.
  EXPECT_EQ(reinterpret_cast<Object*>(ScriptingObjectGetCachedPtr(
                reinterpret_cast<TravikObject*>(OrvexEngine_Canvas_get_rootCanvas(wrapper, nullptr)))),
            &canvas);
  OrvexEngine_Canvas_set_referencePixelsPerUnit(wrapper, 50, nullptr);
  EXPECT_EQ(OrvexEngine_Canvas_get_referencePixelsPerUnit(wrapper, nullptr), 50);
}

TEST_F(UIBindingTest, ACameraCanvasWhoseCameraIsGoneReadsAsAnOverlay) {
  Canvas& canvas = *Make("canvas", "RectTransform", "Canvas").QueryComponent<Canvas>();
  // Made without Make, because the test destroys this object itself and TearDown must not see it
  // again.
  GameObject* eye = CreateGameObjectWithHideFlags("eye", true, 0, "Transform", "Camera", nullptr);
  auto* camera = eye->QueryComponent<Camera>();
  canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
  // The canvas holds the camera by instance ID and not by pointer, so after the camera's
  // destruction the ID finds no object, where a raw pointer would dangle.
  canvas.m_Camera.SetInstanceID(camera->GetInstanceID());
  auto* wrapper = Wrapper<OrvexEngine_Canvas_o>(&canvas);
  EXPECT_EQ(OrvexEngine_Canvas_get_renderMode(wrapper, nullptr), Canvas::kScreenSpaceCamera);
  EXPECT_EQ(reinterpret_cast<TravikObject*>(OrvexEngine_Canvas_get_worldCamera(wrapper, nullptr)),
            GetScriptingWrapperForObject(camera));
  DestroyObjectImmediate(eye, true);
  // The test does not write the mode again after line-up with the camera, so the overlay answer
  // comes from the getter finding no camera.
  EXPECT_EQ(OrvexEngine_Canvas_get_renderMode(wrapper, nullptr), Canvas::kScreenSpaceOverlay);
  EXPECT_EQ(OrvexEngine_Canvas_get_worldCamera(wrapper, nullptr), nullptr);
  // A destroyed canvas raises the null reference of a destroyed object.
  DestroyObjectImmediate(m_Objects.back(), true);
  // Drops the record of the canvas just destroyed, so that TearDown does not destroy it a second
  // time.
  m_Objects.pop_back();
  // The managed wrapper outlives its native object, so the call still has a valid receiver and
  // must fail on the missing native side. The next check covers the other case, a receiver that is
  // itself null.
  EXPECT_EQ(Raised([&] { OrvexEngine_Canvas_get_renderMode(wrapper, nullptr); }), "System.NullReferenceException");
  EXPECT_EQ(Raised([&] { OrvexEngine_Canvas_set_sortingOrder(nullptr, 1, nullptr); }), "System.NullReferenceException");
}

TEST_F(UIBindingTest, GroupsAndRenderersStoreWhatScriptsSet) {
  GameObject& g = Make("graphic", "RectTransform", "CanvasRenderer");
  auto* group = static_cast<CanvasGroup*>(AddComponent(g, kClassIDCanvasGroup, nullptr, nullptr));
  ASSERT_NE(group, nullptr);
  auto* groupWrapper = Wrapper<OrvexEngine_CanvasGroup_o>(group);
  // Alpha is limited on its way in: 1.5 reads back as 1.
  OrvexEngine_CanvasGroup_set_alpha(groupWrapper, 1.5f, nullptr);
  EXPECT_EQ(OrvexEngine_CanvasGroup_get_alpha(groupWrapper, nullptr), 1.0f);
  OrvexEngine_CanvasGroup_set_blocksRaycasts(groupWrapper, false, nullptr);
  EXPECT_FALSE(OrvexEngine_CanvasGroup_get_blocksRaycasts(groupWrapper, nullptr));
  // Nothing has set this flag, so this checks the value a newly added group starts with.
  EXPECT_FALSE(OrvexEngine_CanvasGroup_get_ignoreParentGroups(groupWrapper, nullptr));

  auto* renderer = g.QueryComponent<CanvasRenderer>();
  auto* wrapper = Wrapper<OrvexEngine_CanvasRenderer_o>(renderer);
  OrvexEngine_CanvasRenderer_SetColor(wrapper, OrvexEngine_Color_t{0.25f, 0.5f, 0.75f, 1}, nullptr);
  const OrvexEngine_Color_t color = OrvexEngine_CanvasRenderer_GetColor(wrapper, nullptr);
  EXPECT_EQ(Floats({color.r, color.g, color.b, color.a}), Floats({0.25f, 0.5f, 0.75f, 1}));
  OrvexEngine_CanvasRenderer_set_materialCount(wrapper, 2, nullptr);
  EXPECT_EQ(OrvexEngine_CanvasRenderer_get_materialCount(wrapper, nullptr), 2);
  OrvexEngine_CanvasRenderer_set_cull(wrapper, true, nullptr);
  EXPECT_TRUE(OrvexEngine_CanvasRenderer_get_cull(wrapper, nullptr));
  EXPECT_EQ(OrvexEngine_CanvasRenderer_get_absoluteDepth(wrapper, nullptr), -1) << "under no canvas";
  // hasMoved is answered from the renderer's dirty bits. They are cleared first because creating
  // and configuring the renderer may already have set some; one bit set afterwards is then enough
  // to turn the answer true.
  renderer->ClearDirtyBits();
  EXPECT_FALSE(OrvexEngine_CanvasRenderer_get_hasMoved(wrapper, nullptr));
  renderer->MarkDirty(CanvasRenderer::kDirtyWhileInactive);
  EXPECT_TRUE(OrvexEngine_CanvasRenderer_get_hasMoved(wrapper, nullptr));
}

TEST_F(UIBindingTest, PixelAdjustRectSnapsAQuarterPixelRectangle) {
  Canvas& canvas = *Make("canvas", "RectTransform", "Canvas").QueryComponent<Canvas>();
  canvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
  RectTransform& canvasRect = *AsRectTransform(canvas.GetGameObject().GetTransform());
  RectTransform& r = *AsRectTransform(Make("r", "RectTransform", nullptr).GetTransform());
  r.SetParent(&canvasRect, false);
  // Equal anchors leave nothing to stretch, so the rectangle's size is the size delta itself,
  // whatever the size of the canvas.
  r.SetAnchorMin(Vector2f(0.5f, 0.5f));
  r.SetAnchorMax(Vector2f(0.5f, 0.5f));
  r.SetSizeDelta(Vector2f(100.5f, 50.25f));
  // The pivot is chosen to place the corner: the minimum is -pivot * size, which gives x = 10.25
  // and y = 20.75. With the size of 100.5 by 50.25 the far edges lie at 110.75 and 71.
  r.SetPivot(Vector2f(-10.25f / 100.5f, -20.75f / 50.25f));
  r.SetAnchoredPosition(Vector2f(0, 0));
  auto* rect = Wrapper<OrvexEngine_RectTransform_o>(&r);
  auto* canvasWrapper = Wrapper<OrvexEngine_Canvas_o>(&canvas);
  const OrvexEngine_Rect_t snapped = OrvexEngine_RectTransformUtility_PixelAdjustRect(nullptr, rect, canvasWrapper, nullptr);
  // Worked by edges: 10.25 goes to 10 and 110.75 to 111, a width of 101; 20.75 goes to 21 and 71
  // stays, a height of 50.
  EXPECT_EQ(Floats({snapped.m_XMin, snapped.m_YMin, snapped.m_Width, snapped.m_Height}), Floats({10, 21, 101, 50}));
  const OrvexEngine_Vector2_t point = OrvexEngine_RectTransformUtility_PixelAdjustPoint(
      nullptr, OrvexEngine_Vector2_t{3.4f, -7.6f}, reinterpret_cast<OrvexEngine_Transform_o*>(rect), canvasWrapper, nullptr);
  // Rounding is to the nearest whole pixel on both sides of zero: 3.4 becomes 3 and -7.6 becomes
  // -8, so neither truncation nor rounding down would pass.
  EXPECT_EQ(Floats({point.x, point.y}), Floats({3, -8}));
  // World space: unchanged; no rectangle: zero.
  canvas.m_RenderMode = Canvas::kWorldSpace;
  const OrvexEngine_Rect_t same = OrvexEngine_RectTransformUtility_PixelAdjustRect(nullptr, rect, canvasWrapper, nullptr);
  EXPECT_EQ(Floats({same.m_XMin, same.m_Width}), Floats({r.GetRect().x, r.GetRect().width}));
  const OrvexEngine_Rect_t none = OrvexEngine_RectTransformUtility_PixelAdjustRect(nullptr, nullptr, canvasWrapper, nullptr);
  EXPECT_EQ(Floats({none.m_XMin, none.m_YMin, none.m_Width, none.m_Height}), Floats({0, 0, 0, 0}));
  // The point is the centre of the unsnapped rectangle: (10.25 + 110.75) / 2 = 60.5 and (20.75 +
  // 71) / 2 = 45.875. No camera is given, so the screen point is used as it stands.
  EXPECT_TRUE(OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(
      nullptr, rect, OrvexEngine_Vector2_t{60.5f, 45.875f}, nullptr, nullptr));
  // A null rectangle contains no point and raises nothing.
  EXPECT_FALSE(OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(
      nullptr, nullptr, OrvexEngine_Vector2_t{0, 0}, nullptr, nullptr));
}

TEST_F(UIBindingTest, TheDefaultCanvasMaterialIsUIDefaultOrTheDefaultShadersAndIsKept) {
  // The material is kept between calls, so one left by an earlier test would be returned here
  // without any shader lookup.
  ForgetDefaultCanvasMaterial();
  // The mapper in the slot is saved and an empty one put in its place, so the first lookup finds
  // no shader, whatever the surrounding context had registered.
  Object* savedMapper = ManagerPtrByIndex(kManagerSlotScriptMapper);
  auto* mapper = static_cast<ScriptMapper*>(ProduceObject(kClassIDScriptMapper, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotScriptMapper, mapper);
  auto material = [] {
    return static_cast<Material*>(ScriptingObjectGetCachedPtr(OrvexEngine_Canvas_GetDefaultCanvasMaterial(nullptr, nullptr)));
  };
  // No shader of that name: the default one.
  Material* fallback = material();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->GetShader(), Shader::GetErrorShader());
  EXPECT_EQ(material(), fallback) << "made once";
  // The kept material is destroyed but not forgotten. The next call must notice that it is gone
  // and make another, this time finding the shader registered below.
  DestroySingleObject(fallback);

  auto* shader = static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register));
  shader->Reset();
  // The shader is registered under the same name its script declares, which is the name the
  // material lookup asks for.
  shader->SetScript(EngineString("Shader \"UI/Default\" { SubShader { Pass { } } }"));
  mapper->AddShader(shader, EngineString("UI/Default"));
  Material* made = material();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetShader(), shader);
  EXPECT_STREQ(made->GetName(), "Default UI Material");
  EXPECT_EQ(made->GetHideFlags(), 61);
  EXPECT_EQ(material(), made);

  // The saved mapper goes back before the temporary one is destroyed, so the slot never refers to
  // a destroyed manager. The material is then destroyed before the shader it uses.
  SetManagerInContext(kManagerSlotScriptMapper, savedMapper);
  DestroySingleObject(made);
  DestroySingleObject(shader);
  DestroySingleObject(mapper);
  // The material just destroyed was the kept one, so the record is cleared for the tests that
  // follow.
  ForgetDefaultCanvasMaterial();
}

// Shared by the three listeners below, which are plain function pointers and cannot capture
// anything. Each adds its own number, so the vector shows both who was called and in what order.
std::vector<int> gHeard;
void HearFirst(TravikObject*, const MethodInfo*) { gHeard.push_back(1); }
void HearSecond(TravikObject*, const MethodInfo*) { gHeard.push_back(2); }
// Belongs to the subscriber that is only ever removed, so a 3 in the vector means it was called by
// mistake.
void HearNever(TravikObject*, const MethodInfo*) { gHeard.push_back(3); }

TEST_F(UIBindingTest, TheEngineTellsWillRenderSubscribersInTheirOrder) {
  // The delegate's class is taken from the static field that holds the subscribers, so the objects
  // made from it have the type the event expects.
  TravikClass* callbackClass = ScriptingClassFromType(
      ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", "Canvas"), "s_WillRenderCanvases")));
  ASSERT_NE(callbackClass, nullptr);
  // Makes a delegate with only its method pointer filled in, so calling it lands directly in the
  // native function. That function needs the signature of a compiled method: the receiver first,
  // the method info last.
  auto callback = [&](void (*hear)(TravikObject*, const MethodInfo*)) {
    auto* made = reinterpret_cast<OrvexEngine_Canvas_WillRenderCanvases_o*>(travik::vm::Object::New(callbackClass));
    made->methodPointer = reinterpret_cast<void*>(hear);
    return made;
  };
  auto* first = callback(&HearFirst);
  auto* second = callback(&HearSecond);
  gHeard.clear();
  // Subscribers are reached by two routes, the engine's hook and a script's forced update. Both
  // are tried while the list is empty, and the test alternates between them afterwards.
  WillRenderCanvasesHook();
  OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  EXPECT_TRUE(gHeard.empty()) << "no subscriber, nothing to call";
  OrvexEngine_Canvas_add_willRenderCanvases(nullptr, first, nullptr);
  OrvexEngine_Canvas_add_willRenderCanvases(nullptr, second, nullptr);
  // Removing one never added changes nothing.
  OrvexEngine_Canvas_remove_willRenderCanvases(nullptr, callback(&HearNever), nullptr);
  WillRenderCanvasesHook();
  EXPECT_EQ(gHeard, std::vector<int>({1, 2}));
  OrvexEngine_Canvas_remove_willRenderCanvases(nullptr, first, nullptr);
  OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  // Only the second listener is left, so the forced update adds a single 2 to the 1 and 2 already
  // heard.
  EXPECT_EQ(gHeard, std::vector<int>({1, 2, 2}));
  OrvexEngine_Canvas_remove_willRenderCanvases(nullptr, second, nullptr);
  WillRenderCanvasesHook();
  // With the last subscriber removed the hook adds nothing, and the count stays at three.
  EXPECT_EQ(gHeard.size(), 3u);
}

TEST_F(UIBindingTest, AGroupFiltersRaycastsAndATexturedMaterialTakesSlotZero) {
  GameObject& g = Make("graphic", "RectTransform", "CanvasRenderer");
  auto* group = static_cast<CanvasGroup*>(AddComponent(g, kClassIDCanvasGroup, nullptr, nullptr));
  auto* groupWrapper = Wrapper<OrvexEngine_CanvasGroup_o>(group);
  // The group is the only one on the object, so the answer follows its own flag, whatever the
  // point.
  for (bool blocks : {true, false}) {
    group->SetBlocksRaycasts(blocks);
    EXPECT_EQ(OrvexEngine_CanvasGroup_IsRaycastLocationValid(groupWrapper, OrvexEngine_Vector2_t{1, 2}, nullptr, nullptr),
              blocks);
  }
  auto* renderer = g.QueryComponent<CanvasRenderer>();
  auto* wrapper = Wrapper<OrvexEngine_CanvasRenderer_o>(renderer);
  // Setting a material makes room for slot zero without shrinking: a count of 0 becomes 1, and 3
  // stays 3. The material passed is null, so the slot reads 0.
  for (int32_t count : {0, 3}) {
    renderer->SetMaterialCount(count);
    OrvexEngine_CanvasRenderer_SetMaterial_Texture(wrapper, nullptr, nullptr, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), std::max(1, count));
    EXPECT_EQ(renderer->GetMaterial(0), 0);
  }
}

// Derives the fields from k so that a swapped stream or a wrong index shows in the values.
// Vertex(2) has position (2, 2.5, -2), normal (0, 1, 2), red 20, uv0 (0.2, 0.8), uv1 (4, 3) and
// tangent (1, 2, 0, -1). Keep k from 0 to 25, since red is 10 * k in one byte.
UIVertex Vertex(float k) {
  UIVertex v;
  v.position[0] = k, v.position[1] = k + 0.5f, v.position[2] = -k;
  v.normal[0] = 0, v.normal[1] = 1, v.normal[2] = k;
  v.color = ColorRGBA32(static_cast<uint8_t>(10 * k), 20, 30, 40);
  v.uv0[0] = k / 10, v.uv0[1] = 1 - k / 10;
  v.uv1[0] = k * 2, v.uv1[1] = 3;
  v.tangent[0] = 1, v.tangent[1] = k, v.tangent[2] = 0, v.tangent[3] = -1;
  return v;
}

TEST_F(UIBindingTest, VertexStreamsSplitAndJoinAsTheListsSay) {
  const std::vector<UIVertex> quad = {Vertex(0), Vertex(1), Vertex(2), Vertex(3)};
  List* vertices = Vectors("UIVertex", VertexList(), quad);
  // No room at all, so filling this list has to give it a new array; the normals start with room
  // for ten and must be filled in place.
  List* positions = Vectors<Vector3f>("Vector3", Vector3List(), {}, 0);
  List* normals = Vectors<Vector3f>("Vector3", Vector3List(), {}, 10);
  TravikArray* roomy = normals->items;
  List* colors = Vectors<ColorRGBA32>("Color32", Color32List(), {});
  List* uv0s = Vectors<Vector2f>("Vector2", Vector2List(), {});
  List* uv1s = Vectors<Vector2f>("Vector2", Vector2List(), {});
  List* tangents = Vectors<Vector4f>("Vector4", Vector4List(), {});
  // The normals and tangents come after both uv lists here, unlike their place in the vertex. The
  // two uv lists share a class, so swapping them would pass the type checks and show only in the
  // values.
  OrvexEngine_CanvasRenderer_SplitUIVertexStreamsInternal(nullptr, O(vertices), O(positions), O(colors), O(uv0s),
                                                          O(uv1s), O(normals), O(tangents), nullptr);
  // A fill raises the version once for the whole list, 7 to 8, and not once for each of the four
  // elements.
  for (List* l : {positions, normals, colors, uv0s, uv1s, tangents}) {
    EXPECT_EQ(l->size, 4);
    EXPECT_EQ(l->version, 8);
  }
  EXPECT_EQ(normals->items, roomy) << "a list with room keeps its array";
  EXPECT_EQ(Items<Vector3f>(positions)[2], Vector3f(2, 2.5f, -2));
  EXPECT_EQ(Items<Vector3f>(normals)[3], Vector3f(0, 1, 3));
  EXPECT_EQ(Items<ColorRGBA32>(colors)[1], ColorRGBA32(10, 20, 30, 40));
  EXPECT_EQ(Items<Vector2f>(uv0s)[1], Vector2f(0.1f, 0.9f));
  EXPECT_EQ(Items<Vector2f>(uv1s)[3], Vector2f(6, 3));
  EXPECT_EQ(Items<Vector4f>(tangents)[2], Vector4f(1, 2, 0, -1));

  // The public split fills the index list as well.
  List* indices = Vectors<int32_t>("Int32", IntList(), {9, 9});
  OrvexEngine_CanvasRenderer_SplitUIVertexStreams(
      nullptr, reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UIVertex_o*>(vertices),
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Vector3_o*>(positions),
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Color32_o*>(colors),
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Vector2_o*>(uv0s),
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Vector2_o*>(uv1s),
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Vector3_o*>(normals),
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Vector4_o*>(tangents),
      reinterpret_cast<System_Collections_Generic_List_1_System_Int32_o*>(indices), nullptr);
  // The index list is simply 0 to n - 1, one index per vertex: four vertices give 0, 1, 2, 3.
  EXPECT_EQ(std::vector<int32_t>(Items<int32_t>(indices), Items<int32_t>(indices) + indices->size),
            std::vector<int32_t>({0, 1, 2, 3}));
  EXPECT_EQ(indices->version, 8);
  EXPECT_EQ(positions->version, 9) << "split twice";

  // Two triangles over four corners: one vertex per index, shared corners copied.
  List* triangles = Vectors<int32_t>("Int32", IntList(), {0, 1, 2, 2, 3, 0});
  List* joined = Vectors<UIVertex>("UIVertex", VertexList(), {});
  OrvexEngine_CanvasRenderer_CreateUIVertexStreamInternal(nullptr, O(joined), O(positions), O(colors), O(uv0s), O(uv1s),
                                                          O(normals), O(tangents), O(triangles), nullptr);
  ASSERT_EQ(joined->size, 6);
  const int order[] = {0, 1, 2, 2, 3, 0};
  // A byte comparison is enough because split and join only copy values. It covers each field of
  // the vertex at once, including the ones not checked singly above.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(std::memcmp(&Items<UIVertex>(joined)[k], &quad[order[k]], sizeof(UIVertex)), 0) << k;
}

TEST_F(UIBindingTest, VertexStreamsRefuseNullListsOtherElementTypesAndStrayIndices) {
  List* vertices = Vectors<UIVertex>("UIVertex", VertexList(), {Vertex(0), Vertex(1)});
  // These helpers build a new list on each call, so no case sees a list that an earlier call may
  // have touched.
  auto positions = [&] { return Vectors<Vector3f>("Vector3", Vector3List(), {Vector3f(1, 2, 3), Vector3f(4, 5, 6)}); };
  auto colors = [&] { return Vectors<ColorRGBA32>("Color32", Color32List(), {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)}); };
  auto uvs = [&] { return Vectors<Vector2f>("Vector2", Vector2List(), {Vector2f(1, 2), Vector2f(3, 4)}); };
  auto tangents = [&] { return Vectors<Vector4f>("Vector4", Vector4List(), {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)}); };
  // Each argument in turn null, then of another element type.
  for (int missing = 0; missing < 8; ++missing) {
    SCOPED_TRACE(missing);
    // In the order of the native call: output, positions, colours, uv0, uv1, normals, tangents,
    // indices. The number in missing is therefore the position of the argument being replaced.
    List* streams[8] = {Vectors<UIVertex>("UIVertex", VertexList(), {}), positions(), colors(), uvs(), uvs(),
                        positions(), tangents(), Vectors<int32_t>("Int32", IntList(), {0, 1})};
    for (bool wrongType : {false, true}) {
      List* args[8];
      // Works on a copy, so the second round starts again from eight valid lists and has one bad
      // argument, not two.
      std::copy(std::begin(streams), std::end(streams), args);
      // A Vector2 list where every argument but the uv ones wants another type; a Vector3 list there.
      args[missing] = !wrongType ? nullptr : (missing == 3 || missing == 4) ? positions() : uvs();
      const std::string raised = Raised([&] {
        OrvexEngine_CanvasRenderer_CreateUIVertexStreamInternal(nullptr, O(args[0]), O(args[1]), O(args[2]), O(args[3]),
                                                                O(args[4]), O(args[5]), O(args[6]), O(args[7]), nullptr);
      });
      // A reverse search limited to position 0 tests for a prefix: the message must begin with
      // this text, and what follows it names the list at fault.
      EXPECT_EQ(raised.rfind("System.ArgumentException: The ", 0), 0u) << raised;
      EXPECT_NE(raised.find(wrongType ? "has to be a System.Collections.Generic.List of" : "cannot be null"),
                std::string::npos)
          << raised;
      // The output comes first in the argument list, yet even an error in the last argument must
      // leave it empty, so the arguments are checked before anything is written.
      EXPECT_EQ(streams[0]->size, 0) << "nothing written";
    }
  }
  // The split takes seven lists, with the vertices as its source in front and no index list.
  for (int missing = 0; missing < 7; ++missing) {
    List* args[7] = {vertices, positions(), colors(), uvs(), uvs(), positions(), tangents()};
    args[missing] = nullptr;
    EXPECT_NE(Raised([&] {
                OrvexEngine_CanvasRenderer_SplitUIVertexStreamsInternal(nullptr, O(args[0]), O(args[1]), O(args[2]),
                                                                        O(args[3]), O(args[4]), O(args[5]), O(args[6]),
                                                                        nullptr);
              }).find("cannot be null"),
              std::string::npos)
        << missing;
  }
  EXPECT_EQ(Raised([&] { OrvexEngine_CanvasRenderer_SplitIndiciesStreamsInternal(nullptr, O(vertices), nullptr, nullptr); }),
            "System.ArgumentException: The index list cannot be null");

  // Indices outside any stream: negative, at the end, and within all streams but a shorter colour list.
  struct Case {
    std::vector<int32_t> indices;
    bool shortColors;
  };
  // With two elements per stream, -1 and 2 fall outside. In the third case index 1 suits the other
  // streams but not the single colour. Each case opens with a valid index, so writing vertices
  // while still checking would change the output before the error.
  for (const Case& c : {Case{{0, -1}, false}, Case{{1, 2}, false}, Case{{0, 1, 1}, true}}) {
    // The output already holds one vertex, so clearing it ahead of the index check would show as a
    // size of 0.
    List* out = Vectors<UIVertex>("UIVertex", VertexList(), {Vertex(5)});
    List* shortList = c.shortColors ? Vectors<ColorRGBA32>("Color32", Color32List(), {ColorRGBA32(1, 2, 3, 4)}) : colors();
    const std::string raised = Raised([&] {
      OrvexEngine_CanvasRenderer_CreateUIVertexStreamInternal(
          nullptr, O(out), O(positions()), O(shortList), O(uvs()), O(uvs()), O(positions()), O(tangents()),
          O(Vectors<int32_t>("Int32", IntList(), c.indices)), nullptr);
    });
    EXPECT_EQ(raised.rfind("System.ArgumentOutOfRangeException: Index ", 0), 0u) << raised;
    EXPECT_EQ(out->size, 1) << "the output is left as it was";
    EXPECT_EQ(out->version, 7);
  }
}

}  // namespace

namespace {

// The screen point's ray without a camera, and where it meets rectangles of several poses; the expected
// points are worked by hand from the plane through the rectangle's position with its rotated back as
// normal (a 60-degree tilt about x meets the ray at z = 20 tan 60 and lies at 40 along the local y).
TEST_F(UIBindingTest, AScreenPointMeetsARectanglesPlaneAlongPlusZWithoutACamera) {
  const OrvexEngine_Ray_t ray =
      OrvexEngine_RectTransformUtility_ScreenPointToRay(nullptr, nullptr, OrvexEngine_Vector2_t{10, 20}, nullptr);
  // Without a camera the screen point becomes the ray's x and y, and the ray starts at z = -100.
  // Only planes beyond that depth can be hit.
  EXPECT_EQ(Floats({ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z, ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z}),
            Floats({10, 20, -100, 0, 0, 1}));
  struct Case {
    const char* name;
    Vector3f position;
    Vector3f euler;
    bool hits;
    std::vector<float> world;
    std::vector<float> local;
  };
  // On a plane tilted by 60 degrees about x, z = y * tan 60, so y = 20 gives about 34.64. The
  // distance along the rectangle's own y axis is 20 / cos 60 = 40.
  const float tilt = 20.0f * std::tan(60.0f * 3.14159265f / 180.0f);
  // The local points follow from undoing the pose: a half turn about y mirrors x to -10, and the
  // shifted rectangle gives 10 - 4 = 6 and 20 + 6 = 26. The last plane, at z = -200, lies behind
  // the ray's start at -100, so there is no hit.
  const Case cases[] = {
      {"facing the screen", {0, 0, 5}, {0, 0, 0}, true, {10, 20, 5}, {10, 20}},
      {"turned round", {0, 0, 5}, {0, 180, 0}, true, {10, 20, 5}, {-10, 20}},
      {"shifted", {4, -6, 50}, {0, 0, 0}, true, {10, 20, 50}, {6, 26}},
      {"tilted", {0, 0, 0}, {60, 0, 0}, true, {10, 20, tilt}, {10, 40}},
      {"behind the ray's origin", {0, 0, -200}, {0, 0, 0}, false, {0, 0, 0}, {0, 0}},
  };
  RectTransform& r = *AsRectTransform(Make("r", "RectTransform", nullptr).GetTransform());
  auto* rect = Wrapper<OrvexEngine_RectTransform_o>(&r);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle has no parent, so its local angles are also its rotation in the world.
    r.SetPosition(c.position);
    r.SetLocalEulerAngles(c.euler, kOrderXYZ);
    // Starts at 7 so that a miss has to overwrite the result with zeros; a function that returned
    // false and left its output alone would fail here.
    OrvexEngine_Vector3_t world{7, 7, 7};
    EXPECT_EQ(c.hits, OrvexEngine_RectTransformUtility_ScreenPointToWorldPointInRectangle(
                          nullptr, rect, OrvexEngine_Vector2_t{10, 20}, nullptr, &world, nullptr));
    EXPECT_NEAR(c.world[0], world.x, 1e-3f);
    EXPECT_NEAR(c.world[1], world.y, 1e-3f);
    EXPECT_NEAR(c.world[2], world.z, 1e-3f);
    OrvexEngine_Vector2_t local{7, 7};
    EXPECT_EQ(c.hits, OrvexEngine_RectTransformUtility_ScreenPointToLocalPointInRectangle(
                          nullptr, rect, OrvexEngine_Vector2_t{10, 20}, nullptr, &local, nullptr));
    EXPECT_NEAR(c.local[0], local.x, 1e-3f);
    EXPECT_NEAR(c.local[1], local.y, 1e-3f);
  }
  OrvexEngine_Vector3_t world{};
  // A null rectangle is an error for this call, unlike the containment test, which answers false.
  // Raised gives an empty string when nothing was thrown.
  EXPECT_NE("", Raised([&] {
              OrvexEngine_RectTransformUtility_ScreenPointToWorldPointInRectangle(nullptr, nullptr, OrvexEngine_Vector2_t{0, 0},
                                                                                  nullptr, &world, nullptr);
            }));
}

// The size check returns from this helper before the loop can read past the shorter vector. The
// tolerance matters for fractions such as 1 - 0.3; at values like 30 and 60 it is finer than a
// float's step and amounts to equality.
void ExpectNear(const std::vector<float>& expected, const std::vector<float>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "at " << i;
}

// Flipping mirrors pivot, position and anchors on the axis; keeping the positioning mirrors the pivot
// only; children always move.
TEST_F(UIBindingTest, FlippingALayoutMirrorsItOnTheAxis) {
  RectTransform& parent = *AsRectTransform(Make("parent", "RectTransform", nullptr).GetTransform());
  RectTransform& child = *AsRectTransform(Make("child", "RectTransform", nullptr).GetTransform());
  child.SetParent(&parent, false);
  // Gives both rectangles values that differ between x and y, so a flip on the wrong axis or a
  // missing swap cannot pass unnoticed.
  auto pose = [](RectTransform& r) {
    r.SetAnchorMin(Vector2f(0.2f, 0.0f));
    r.SetAnchorMax(Vector2f(0.5f, 1.0f));
    r.SetPivot(Vector2f(0.3f, 0.25f));
    r.SetAnchoredPosition(Vector2f(10, 4));
    r.SetSizeDelta(Vector2f(30, 60));
  };
  // Lists the state as x and y pairs: anchor minimum, anchor maximum, pivot, anchored position,
  // size delta. The expected vectors below use the same order.
  auto state = [](RectTransform& r) {
    return std::vector<float>({r.GetAnchorMin().x, r.GetAnchorMin().y, r.GetAnchorMax().x, r.GetAnchorMax().y, r.GetPivot().x,
                   r.GetPivot().y, r.GetAnchoredPosition().x, r.GetAnchoredPosition().y, r.GetSizeDelta().x, r.GetSizeDelta().y});
  };
  struct Case {
    const char* name;
    int axes;  // -1: both axes swapped
    bool keep;
    bool recursive;
    std::vector<float> parent;
    std::vector<float> child;
  };
  const std::vector<float> posed = {0.2f, 0, 0.5f, 1, 0.3f, 0.25f, 10, 4, 30, 60};
  // Mirrored on x, the anchors change places as well as sides: the new minimum is 1 - 0.5 = 0.5
  // and the new maximum 1 - 0.2 = 0.8. The pivot becomes 1 - 0.3 = 0.7 and the position -10, while
  // the size is unchanged.
  const std::vector<float> flippedX = {0.5f, 0, 0.8f, 1, 0.7f, 0.25f, -10, 4, 30, 60};
  // On y the anchors span 0 to 1 and mirror onto themselves, so only pivot and position change.
  // Swapping axes exchanges x and y in all five pairs; when the position is kept, only pivot and
  // size are exchanged. Keeping applies to the rectangle passed in, so a child reached by
  // recursion is still flipped or swapped in full.
  const Case cases[] = {
      {"x", 0, false, false, flippedX, posed},
      {"y", 1, false, false, {0.2f, 0, 0.5f, 1, 0.3f, 0.75f, 10, -4, 30, 60}, posed},
      {"x keeping the position", 0, true, false, {0.2f, 0, 0.5f, 1, 0.7f, 0.25f, 10, 4, 30, 60}, posed},
      {"x with the children", 0, true, true, {0.2f, 0, 0.5f, 1, 0.7f, 0.25f, 10, 4, 30, 60}, flippedX},
      {"axes swapped", -1, false, false, {0, 0.2f, 1, 0.5f, 0.25f, 0.3f, 4, 10, 60, 30}, posed},
      {"axes swapped keeping the position", -1, true, true, {0.2f, 0, 0.5f, 1, 0.25f, 0.3f, 10, 4, 60, 30},
       {0, 0.2f, 1, 0.5f, 0.25f, 0.3f, 4, 10, 60, 30}},
  };
  auto* rect = Wrapper<OrvexEngine_RectTransform_o>(&parent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes the rectangles in place, so both are posed again or the flips would add up
    // from case to case.
    pose(parent);
    pose(child);
    if (c.axes < 0)
      OrvexEngine_RectTransformUtility_FlipLayoutAxes(nullptr, rect, c.keep, c.recursive, nullptr);
    else
      OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(nullptr, rect, c.axes, c.keep, c.recursive, nullptr);
    ExpectNear(c.parent, state(parent));
    // Checked in every case: without recursion the child's own values must stay exactly as posed,
    // even though its parent has changed.
    ExpectNear(c.child, state(child));
  }
  // No rectangle: nothing, and no error.
  OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(nullptr, nullptr, 0, false, true, nullptr);
  // Recursion is requested with the null rectangle, so the null has to be caught before any
  // children are looked for.
  OrvexEngine_RectTransformUtility_FlipLayoutAxes(nullptr, nullptr, false, true, nullptr);
}

}  // namespace
