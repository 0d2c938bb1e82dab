// The UI's graphics on a canvas of game objects: the behaviour base's liveness tests, the vertex
// builder's mesh, the canvas update registry's stages and refusals, the graphic's marks and base quad,
// the stencil depths under nested masks, the stencil material cache's pass-throughs and rect-mask clipping.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <functional>
#include <fstream>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldSeedReader.h"
#include "TravikApi.h"
#include "UIGraphicScriptState.h"
#include "vm/Class.h"
#include "vm/String.h"

using namespace bridge_test;

namespace ui_graphic_test {

using Element = Bridge_UI_RecordingElement_o;
using Helper = OrvexEngine_UI_VertexHelper_o;

template <class T>
T* Managed(Object& object) {
  return reinterpret_cast<T*>(GetScriptingWrapperForObject(&object));
}

TravikClass* GenericOf(TravikClass* definition, TravikClass* argument) {
  const TravikType* type = travik_class_get_type(argument);
  return travik::vm::Class::GetGenericInstance(definition, &type, 1);
}

std::string RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    return ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
  }
  return "";
}

class UIGraphics : public ::testing::Test {
 protected:
  void SetUp() override { g_ElementCalls.clear(); }
  void TearDown() override {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    // The cache's copies go at once: the tests' world destroys nothing later.
    TravikClass* stencilClass = Class("OrvexEngine.UI", "StencilMaterial");
    if (auto* cache = static_cast<OrvexEngine_UI_StencilMaterial_StaticFields*>(stencilClass->staticFields); cache != nullptr && cache->m_List != nullptr) {
      auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(cache->m_List);
      for (int32_t i = 0; i < list->_size; ++i) {
        auto* entry = static_cast<OrvexEngine_UI_StencilMaterial_MatEntry_o**>(TravikArrayElements(list->_items))[i];
        if (Object* copy = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(entry->customMat))) DestroySingleObject(copy);
      }
      list->_size = 0;
    }
    for (Object* made : m_Made) DestroySingleObject(made);
    // The graphics' shared work mesh and default material live as long as the process; the tests' world
    // goes before it does, so they go with it.
    auto* statics = static_cast<OrvexEngine_UI_Graphic_StaticFields*>(Class("OrvexEngine.UI", "Graphic")->staticFields);
    if (statics == nullptr) return;
    if (statics->s_Mesh != nullptr) {
      if (Object* mesh = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_Mesh))) DestroySingleObject(mesh);
      statics->s_Mesh = nullptr;
    }
    if (statics->s_DefaultUI != nullptr) {
      if (Object* material = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_DefaultUI)))
        DestroySingleObject(material);
      statics->s_DefaultUI = nullptr;
      ForgetDefaultCanvasMaterial();
    }
  }

  // An inactive game object with a rect transform and the given engine components, under parent.
  GameObject& Make(const char* name, GameObject* parent = nullptr, const char* first = nullptr, const char* second = nullptr) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", first, second, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    m_Objects.push_back(g);
    return *g;
  }
  GameObject& MakeCanvas(const char* name) { return Make(name, nullptr, "Canvas"); }
  // Every object made, children before their parents, so that the whole hierarchy wakes at once.
  void ActivateAll() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
  }
  // A bare graphic (with its canvas renderer) on a new object under parent.
  MonoBehaviour& MakeGraphic(const char* name, GameObject& parent, float width = 100.0f, float height = 50.0f) {
    GameObject& g = Make(name, &parent, "CanvasRenderer");
    static_cast<RectTransform*>(g.GetTransform())->SetSizeDelta(Vector2f(width, height));
    return world.Attach(g, world.Script("Bridge.UI", "BareGraphic"));
  }
  MonoBehaviour& AddScript(GameObject& g, const char* space, const char* name) { return world.Attach(g, world.Script(space, name)); }

  Element* NewElement(int id, GameObject* object, bool destroyed = false) {
    auto* e = reinterpret_cast<Element*>(travik_object_new(Class("Bridge.UI", "RecordingElement")));
    Bridge_UI_RecordingElement_ctor(e, nullptr);
    e->m_Id = id;
    e->m_Destroyed = destroyed;
    if (object != nullptr) e->m_Transform = Managed<OrvexEngine_Transform_o>(*object->GetTransform());
    return e;
  }
  // The canvases' update; the registry, which the first graphic makes, is made here for scenes without one.
  static void Update() {
    OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }
  // A delegate of the class over a static method of the tests' sinks.
  template <class D>
  static D* SinkDelegate(TravikClass* delegateClass, const char* method) {
    const MethodInfo* m = Method("Bridge.UI", "Sinks", method, 1);
    auto* d = reinterpret_cast<D*>(travik_object_new(delegateClass));
    d->methodPointer = reinterpret_cast<void*>(m->methodPointer);
    d->invokeEntry = reinterpret_cast<void*>(m->invoker);
    d->method_ = const_cast<void*>(static_cast<const void*>(m));
    return d;
  }
  static TravikClass* ActionOf(const char* space, const char* name) {
    return GenericOf(Class("OrvexEngine.Events", "OrvexAction`1"), Class(space, name));
  }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  std::vector<GameObject*> m_Objects;
  std::vector<Object*> m_Made;
};

TEST_F(UIGraphics, TheBehaviourBaseAnswersActiveAndDestroyed) {
  GameObject& g = Make("plain");
  MonoBehaviour& behaviour = AddScript(g, "Bridge.UI", "PlainBehaviour");
  auto* managed = reinterpret_cast<OrvexEngine_EventSystems_UIBehaviour_o*>(behaviour.GetInstance());
  EXPECT_FALSE(OrvexEngine_EventSystems_UIBehaviour_IsActive(managed, nullptr));
  g.Activate();
  EXPECT_TRUE(OrvexEngine_EventSystems_UIBehaviour_IsActive(managed, nullptr));
  EXPECT_FALSE(OrvexEngine_EventSystems_UIBehaviour_IsDestroyed(managed, nullptr));
  DestroyObjectImmediate(&behaviour, true);
  EXPECT_TRUE(OrvexEngine_EventSystems_UIBehaviour_IsDestroyed(managed, nullptr));
}

class VertexBuilder : public UIGraphics {
 protected:
  Helper* NewHelper() {
    auto* h = reinterpret_cast<Helper*>(travik_object_new(Class("OrvexEngine.UI", "VertexHelper")));
    OrvexEngine_UI_VertexHelper_ctor(h, nullptr);
    return h;
  }
  OrvexEngine_Mesh_o* NewMesh() {
    auto* m = reinterpret_cast<OrvexEngine_Mesh_o*>(travik_object_new(Class("OrvexEngine", "Mesh")));
    OrvexEngine_Mesh_ctor(m, nullptr);
    m_Made.push_back(ScriptingObjectToNative<Object>(reinterpret_cast<ScriptingObjectPtr>(m)));
    return m;
  }
  static OrvexEngine_UIVertex_t Vertex(float x, float y) {
    OrvexEngine_UIVertex_t v{};
    v.position = {x, y, 0.0f};
    v.color = {255, 255, 255, 255};
    return v;
  }
  static std::vector<int32_t> Indices(Helper* h) {
    const auto* items = static_cast<const int32_t*>(TravikArrayElements(h->m_Indices->_items));
    return std::vector<int32_t>(items, items + h->m_Indices->_size);
  }
  static int32_t Length(TravikArray* array) { return array == nullptr ? 0 : static_cast<int32_t>(array->length); }
};

TEST_F(VertexBuilder, AQuadAfterFourVerticesIndexesFromFour) {
  Helper* h = NewHelper();
  TravikArray* quad = travik_array_new(Class("OrvexEngine", "UIVertex"), 4);
  auto* v = static_cast<OrvexEngine_UIVertex_t*>(TravikArrayElements(quad));
  for (int i = 0; i < 4; ++i) v[i] = Vertex(static_cast<float>(i), 0.0f);
  OrvexEngine_UI_VertexHelper_AddUIVertexQuad(h, quad, nullptr);
  OrvexEngine_UI_VertexHelper_AddUIVertexQuad(h, quad, nullptr);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), Indices(h));
  EXPECT_EQ(8, OrvexEngine_UI_VertexHelper_get_currentVertCount(h, nullptr));
  // The short form fills the second texture channel, the normal and the tangent with their defaults.
  OrvexEngine_UI_VertexHelper_AddVert_Short(h, {1, 2, 3}, {1, 2, 3, 4}, {5, 6}, nullptr);
  OrvexEngine_UIVertex_t read{};
  OrvexEngine_UI_VertexHelper_PopulateUIVertex(h, &read, 8, nullptr);
  EXPECT_EQ(-1.0f, read.normal.z);
  EXPECT_EQ(1.0f, read.tangent.x);
  EXPECT_EQ(-1.0f, read.tangent.w);
  EXPECT_EQ(0.0f, read.uv1.x);
  EXPECT_EQ(4, read.color.a);
  EXPECT_EQ("System.ArgumentOutOfRangeException",
            RaisedBy([&] { OrvexEngine_UI_VertexHelper_PopulateUIVertex(h, &read, 9, nullptr); }));
}

// The limit is 65000 vertices: one fewer fills the mesh, that many leave it empty with an argument error.
TEST_F(VertexBuilder, FillMeshTakesAtMost64999Vertices) {
  struct Case {
    int32_t vertices;
    const char* raised;
    int32_t meshVertices;
  };
  for (const Case& c : {Case{64999, "", 64999}, Case{65000, "System.ArgumentException", 0}}) {
    SCOPED_TRACE(c.vertices);
    Helper* h = NewHelper();
    for (int32_t i = 0; i < c.vertices; ++i) OrvexEngine_UI_VertexHelper_AddVert_Vertex(h, Vertex(static_cast<float>(i % 100), 0.0f), nullptr);
    OrvexEngine_UI_VertexHelper_AddTriangle(h, 0, 1, 2, nullptr);
    OrvexEngine_Mesh_o* mesh = NewMesh();
    EXPECT_EQ(c.raised, RaisedBy([&] { OrvexEngine_UI_VertexHelper_FillMesh(h, mesh, nullptr); }));
    EXPECT_EQ(c.meshVertices, Length(OrvexEngine_Mesh_get_vertices(mesh, nullptr)));
  }
}

TEST_F(VertexBuilder, TriangleStreamsGoInAndComeOutWithSharedVerticesRepeated) {
  TravikClass* listClass = GenericOf(Class("System.Collections.Generic", "List`1"), Class("OrvexEngine", "UIVertex"));
  auto* stream = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UIVertex_o*>(travik_object_new(listClass));
  stream->_items = travik_array_new(Class("OrvexEngine", "UIVertex"), 8);
  for (int i = 0; i < 6; ++i) static_cast<OrvexEngine_UIVertex_t*>(TravikArrayElements(stream->_items))[i] = Vertex(static_cast<float>(i), 1.0f);
  stream->_size = 6;
  Helper* h = NewHelper();
  OrvexEngine_UI_VertexHelper_AddUIVertexTriangleStream(h, stream, nullptr);
  EXPECT_EQ(6, OrvexEngine_UI_VertexHelper_get_currentVertCount(h, nullptr));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5}), Indices(h));

  Helper* q = NewHelper();
  for (int i = 0; i < 4; ++i) OrvexEngine_UI_VertexHelper_AddVert_Vertex(q, Vertex(static_cast<float>(i), 2.0f), nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(q, 0, 1, 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(q, 2, 3, 0, nullptr);
  OrvexEngine_UI_VertexHelper_GetUIVertexStream(q, stream, nullptr);
  ASSERT_EQ(6, stream->_size);
  const auto* out = static_cast<const OrvexEngine_UIVertex_t*>(TravikArrayElements(stream->_items));
  std::vector<float> xs;
  for (int i = 0; i < 6; ++i) xs.push_back(out[i].position.x);
  EXPECT_EQ((std::vector<float>{0, 1, 2, 2, 3, 0}), xs);
}

class UpdateRegistry : public UIGraphics {
 protected:
  static void Layout(Element* e) { OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForLayoutRebuild(nullptr, reinterpret_cast<TravikObject*>(e), nullptr); }
  static void Graphic(Element* e) { OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForGraphicRebuild(nullptr, reinterpret_cast<TravikObject*>(e), nullptr); }
};

// Stage-major, parents first in the layout queue, each element once a stage however often it was
// queued, the rect masks' clipping between, and the completion notices after each queue.
TEST_F(UpdateRegistry, StagesRunStageMajorWithParentsFirst) {
  GameObject& root = Make("root");
  GameObject& child = Make("child", &root);
  GameObject& grandchild = Make("grandchild", &child);
  Element* deep = NewElement(3, &grandchild);
  Element* top = NewElement(1, &root);
  Element* painted = NewElement(7, &child);
  Layout(deep);
  Layout(top);
  Layout(deep);
  EXPECT_FALSE(OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForLayoutRebuild(nullptr, reinterpret_cast<TravikObject*>(top), nullptr));
  Graphic(painted);
  Graphic(painted);
  Update();
  EXPECT_EQ((std::vector<std::string>{"1 rebuild 0", "3 rebuild 0", "1 rebuild 1", "3 rebuild 1", "1 rebuild 2", "3 rebuild 2", "1 layout done",
                                      "3 layout done", "7 rebuild 3", "7 rebuild 4", "7 graphic done"}),
            g_ElementCalls);
  // The queues are empty after the pass.
  g_ElementCalls.clear();
  Update();
  EXPECT_TRUE(g_ElementCalls.empty());
}

TEST_F(UpdateRegistry, ErrorsAreLoggedAndRefusalsLeaveTheQueuesAsTheyWere) {
  Element* thrower = NewElement(1, &Make("thrower"));
  thrower->m_Throw = true;
  Element* after = NewElement(2, &Make("after"));
  Element* requeuer = NewElement(3, &Make("requeuer"));
  requeuer->m_RequeueInRebuild = true;
  Element* destroyed = NewElement(4, nullptr, true);
  Graphic(thrower);
  Graphic(after);
  Graphic(requeuer);
  Graphic(destroyed);
  LogCapture log;
  Update();
  // The destroyed element is dropped first with its notice; a throwing rebuild does not stop the stage;
  // queueing for graphics during the graphic stages is refused with an error.
  EXPECT_EQ((std::vector<std::string>{"4 graphic done", "1 rebuild 3", "2 rebuild 3", "3 rebuild 3", "3 refused", "1 rebuild 4", "2 rebuild 4",
                                      "3 rebuild 4", "3 refused", "1 graphic done", "2 graphic done", "3 graphic done"}),
            g_ElementCalls);
  EXPECT_NE(std::string::npos, log.All().find("a rebuild went wrong")) << log.All();
  EXPECT_NE(std::string::npos, log.All().find("inside a graphic rebuild loop")) << log.All();

  // Unqueuing an element that was never queued still sends both notices.
  g_ElementCalls.clear();
  OrvexEngine_UI_CanvasUpdateRegistry_UnRegisterCanvasElementForRebuild(nullptr, reinterpret_cast<TravikObject*>(after), nullptr);
  EXPECT_EQ((std::vector<std::string>{"2 layout done", "2 graphic done"}), g_ElementCalls);
}

class Graphics : public UIGraphics {
 protected:
  using Bare = OrvexEngine_UI_Graphic_o;
  static Bare* AsGraphic(MonoBehaviour& b) { return reinterpret_cast<Bare*>(b.GetInstance()); }
};

// The base quad of a centred 100 x 50 rectangle, and setters that mark only on a change.
TEST_F(Graphics, TheBaseQuadAndTheMarks) {
  GameObject& canvas = MakeCanvas("canvas");
  MonoBehaviour& behaviour = MakeGraphic("graphic", canvas);
  ActivateAll();
  Bare* graphic = AsGraphic(behaviour);
  Update();
  EXPECT_FALSE(graphic->m_VertsDirty);
  EXPECT_FALSE(graphic->m_MaterialDirty);

  auto* helper = reinterpret_cast<Helper*>(travik_object_new(Class("OrvexEngine.UI", "VertexHelper")));
  OrvexEngine_UI_VertexHelper_ctor(helper, nullptr);
  OrvexEngine_UI_Graphic_OnPopulateMesh(graphic, helper, nullptr);
  const float expected[4][4] = {{-50, -25, 0, 0}, {-50, 25, 0, 1}, {50, 25, 1, 1}, {50, -25, 1, 0}};
  ASSERT_EQ(4, OrvexEngine_UI_VertexHelper_get_currentVertCount(helper, nullptr));
  for (int i = 0; i < 4; ++i) {
    OrvexEngine_UIVertex_t v{};
    OrvexEngine_UI_VertexHelper_PopulateUIVertex(helper, &v, i, nullptr);
    EXPECT_EQ(expected[i][0], v.position.x) << i;
    EXPECT_EQ(expected[i][1], v.position.y) << i;
    EXPECT_EQ(expected[i][2], v.uv0.x) << i;
    EXPECT_EQ(expected[i][3], v.uv0.y) << i;
  }
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 3, 0}),
            std::vector<int32_t>(static_cast<int32_t*>(TravikArrayElements(helper->m_Indices->_items)),
                                 static_cast<int32_t*>(TravikArrayElements(helper->m_Indices->_items)) + 6));

  struct Case {
    const char* name;
    OrvexEngine_Color_t color;
    bool verts;
  };
  for (const Case& c : {Case{"same colour", {1, 1, 1, 1}, false}, Case{"one channel", {1, 1, 0.5f, 1}, true}}) {
    SCOPED_TRACE(c.name);
    OrvexEngine_UI_Graphic_set_color(graphic, c.color, nullptr);
    EXPECT_EQ(c.verts, graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    Update();
  }
  // No material assigned: the default UI material; assigning it again marks nothing.
  OrvexEngine_Material_o* material = OrvexEngine_UI_Graphic_get_material(graphic, nullptr);
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(std::string("Default UI Material"), std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(material), nullptr))).c_str()));
  OrvexEngine_UI_Graphic_set_material(graphic, nullptr, nullptr);
  EXPECT_FALSE(graphic->m_MaterialDirty);
  OrvexEngine_UI_Graphic_set_material(graphic, material, nullptr);
  EXPECT_TRUE(graphic->m_MaterialDirty);
}

// The raycast filters above a graphic decide its hits: a group that blocks nothing refuses them, unless
// a canvas that overrides sorting ends the walk below it or a group below it ignores its parents.
TEST_F(Graphics, TheRaycastFilterWalkStopsAtACanvasThatOverridesSorting) {
  GameObject& root = MakeCanvas("root");
  GameObject& outer = Make("outer group", &root, "CanvasGroup");
  GameObject& nested = Make("nested canvas", &outer, "Canvas");
  GameObject& inner = Make("inner group", &nested, "CanvasGroup");
  MonoBehaviour& behaviour = MakeGraphic("graphic", inner);
  ActivateAll();
  outer.QueryComponent<CanvasGroup>()->SetBlocksRaycasts(false);
  auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(behaviour.GetInstance());
  struct Case {
    const char* name;
    bool overrideSorting, ignoreParents, enabled, hit;
  };
  for (const Case& c : {Case{"blocked by the outer group", false, false, true, false}, Case{"walk ends at the nested canvas", true, false, true, true},
                        Case{"the inner group ignores its parents", false, true, true, true}, Case{"a disabled graphic", true, false, false, false}}) {
    SCOPED_TRACE(c.name);
    // Stored straight: the question here is only what the managed walk reads.
    nested.QueryComponent<Canvas>()->m_OverrideSorting = c.overrideSorting;
    inner.QueryComponent<CanvasGroup>()->m_IgnoreParentGroups = c.ignoreParents;
    behaviour.SetEnabled(c.enabled);
    EXPECT_EQ(c.hit, OrvexEngine_UI_Graphic_Raycast(graphic, {0, 0}, nullptr, nullptr));
  }
}

// Every graphic refills the one hidden work mesh, and each renderer keeps what the mesh held when it was
// handed over.
TEST_F(Graphics, GraphicsShareTheWorkMeshAndRenderersKeepTheirOwnData) {
  GameObject& canvas = MakeCanvas("canvas");
  MonoBehaviour& wide = MakeGraphic("wide", canvas, 100, 50);
  MonoBehaviour& small = MakeGraphic("small", canvas, 20, 10);
  ActivateAll();
  Update();
  auto renderer = [](MonoBehaviour& b) {
    return static_cast<CanvasRenderer*>(b.GetGameObjectPtr()->QueryComponentByExactClassID(kClassIDCanvasRenderer));
  };
  struct Case {
    MonoBehaviour* graphic;
    float halfWidth, halfHeight;
  };
  for (const Case& c : {Case{&wide, 50, 25}, Case{&small, 10, 5}}) {
    const CanvasRenderer* r = renderer(*c.graphic);
    EXPECT_EQ(-c.halfWidth, r->GetLocalBoundsMin().x);
    EXPECT_EQ(-c.halfHeight, r->GetLocalBoundsMin().y);
    EXPECT_EQ(c.halfWidth, r->GetLocalBoundsMax().x);
    EXPECT_EQ(c.halfHeight, r->GetLocalBoundsMax().y);
    ASSERT_NE(nullptr, r->GetMeshData());
  }
  EXPECT_NE(renderer(wide)->GetMeshData(), renderer(small)->GetMeshData());
  auto* mesh = OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr);
  EXPECT_EQ(61, OrvexEngine_Object_get_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(mesh), nullptr));
}

// The stencil depth of a graphic is the number of active masks with active graphics above it, up to a
// canvas that overrides sorting.
TEST_F(Graphics, StencilDepthCountsTheActiveMasksAbove) {
  GameObject& canvas = MakeCanvas("canvas");
  GameObject* parent = &canvas;
  std::vector<GameObject*> levels;
  std::vector<MonoBehaviour*> masks;
  for (int i = 0; i < 9; ++i) {
    MonoBehaviour& g = MakeGraphic(("mask" + std::to_string(i)).c_str(), *parent);
    masks.push_back(&AddScript(*g.GetGameObjectPtr(), "OrvexEngine.UI", "Mask"));
    levels.push_back(g.GetGameObjectPtr());
    parent = g.GetGameObjectPtr();
  }
  ActivateAll();
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    auto* t = Managed<OrvexEngine_Transform_o>(*levels[i]->GetTransform());
    EXPECT_EQ(i, OrvexEngine_UI_MaskUtilities_GetStencilDepth(nullptr, t, nullptr, nullptr));
  }
  // Stopping after the third mask's object counts only up to there.
  auto* last = Managed<OrvexEngine_Transform_o>(*levels[8]->GetTransform());
  EXPECT_EQ(6, OrvexEngine_UI_MaskUtilities_GetStencilDepth(nullptr, last, Managed<OrvexEngine_Transform_o>(*levels[2]->GetTransform()), nullptr));
  // A disabled mask no longer counts.
  masks[3]->SetEnabled(false);
  EXPECT_EQ(7, OrvexEngine_UI_MaskUtilities_GetStencilDepth(nullptr, last, nullptr, nullptr));
}

TEST_F(Graphics, StencilCopiesPassTheBaseThroughWhenTheyNeedNone) {
  GameObject& canvas = MakeCanvas("canvas");
  MonoBehaviour& behaviour = MakeGraphic("graphic", canvas);
  ActivateAll();
  OrvexEngine_Material_o* base = OrvexEngine_UI_Graphic_get_material(AsGraphic(behaviour), nullptr);
  EXPECT_EQ(base, OrvexEngine_UI_StencilMaterial_Add(nullptr, base, 0, 0, 8, 15, 255, 255, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_UI_StencilMaterial_Add(nullptr, nullptr, 1, 2, 8, 15, 255, 255, nullptr));
  // A base without the stencil properties is drawn unmasked, with a warning.
  LogCapture log;
  EXPECT_EQ(base, OrvexEngine_UI_StencilMaterial_Add(nullptr, base, 1, 2, 8, 15, 255, 255, nullptr));
  EXPECT_NE(std::string::npos, log.All().find("no stencil property")) << log.All();
}

TEST_F(Graphics, NestedRectMasksIntersectAndDisjointOnesClipNothing) {
  const OrvexEngine_Rect_t a{0, 0, 100, 100}, b{50, 50, 100, 100}, apart{200, 200, 10, 10};
  struct Case {
    OrvexEngine_Rect_t first, second, expected;
  };
  for (const Case& c : {Case{a, b, {50, 50, 50, 50}}, Case{a, apart, {0, 0, 0, 0}}, Case{a, {100, 0, 10, 10}, {100, 0, 0, 10}}}) {
    const OrvexEngine_Rect_t r = OrvexEngine_UI_Clipping_RectIntersect(nullptr, c.first, c.second, nullptr);
    EXPECT_EQ(c.expected.m_XMin, r.m_XMin);
    EXPECT_EQ(c.expected.m_YMin, r.m_YMin);
    EXPECT_EQ(c.expected.m_Width, r.m_Width);
    EXPECT_EQ(c.expected.m_Height, r.m_Height);
  }
}


// Two nested rect masks meet in their intersection, which reaches the graphic's renderer; moving the
// graphic out of it culls it, and back un-culls it, the cull event firing once each way.
TEST_F(Graphics, RectMasksClipToTheirIntersectionAndCullWhatLeavesIt) {
  g_CullChanges.clear();
  GameObject& canvas = MakeCanvas("canvas");
  GameObject& outer = Make("outer", &canvas);
  static_cast<RectTransform*>(outer.GetTransform())->SetSizeDelta(Vector2f(100, 100));
  static_cast<RectTransform*>(outer.GetTransform())->SetAnchoredPosition(Vector2f(50, 50));
  MonoBehaviour& outerMask = AddScript(outer, "OrvexEngine.UI", "RectMask2D");
  GameObject& inner = Make("inner", &outer);
  static_cast<RectTransform*>(inner.GetTransform())->SetSizeDelta(Vector2f(100, 100));
  static_cast<RectTransform*>(inner.GetTransform())->SetAnchoredPosition(Vector2f(50, 50));
  MonoBehaviour& innerMask = AddScript(inner, "OrvexEngine.UI", "RectMask2D");
  MonoBehaviour& behaviour = MakeGraphic("graphic", inner, 10, 10);
  ActivateAll();
  auto* graphic = reinterpret_cast<OrvexEngine_UI_MaskableGraphic_o*>(behaviour.GetInstance());
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Boolean(
      graphic->m_OnCullStateChanged, SinkDelegate<OrvexEngine_Events_OrvexAction_1_System_Boolean_o>(ActionOf("System", "Boolean"), "OnCull"),
      nullptr);
  Update();
  auto* mask = reinterpret_cast<OrvexEngine_UI_RectMask2D_o*>(innerMask.GetInstance());
  EXPECT_EQ(reinterpret_cast<OrvexEngine_UI_RectMask2D_o*>(innerMask.GetInstance()), graphic->m_ParentMask);
  EXPECT_TRUE(mask->m_LastValidClipRect);
  EXPECT_EQ(50.0f, mask->m_LastClipRectCanvasSpace.m_XMin);
  EXPECT_EQ(50.0f, mask->m_LastClipRectCanvasSpace.m_YMin);
  EXPECT_EQ(50.0f, mask->m_LastClipRectCanvasSpace.m_Width);
  EXPECT_EQ(50.0f, mask->m_LastClipRectCanvasSpace.m_Height);
  auto* renderer = static_cast<CanvasRenderer*>(behaviour.GetGameObjectPtr()->QueryComponentByExactClassID(kClassIDCanvasRenderer));
  ASSERT_NE(nullptr, renderer);
  EXPECT_FALSE(renderer->GetCull());

  struct Step {
    Vector2f position;
    bool culled;
    std::vector<bool> events;
  };
  // The graphic is centred in the inner mask (canvas (100, 100)); 100 to the right lies outside.
  for (const Step& step : {Step{{100, 0}, true, {true}}, Step{{120, 0}, true, {}}, Step{{0, 0}, false, {false}}}) {
    g_CullChanges.clear();
    static_cast<RectTransform*>(behaviour.GetGameObjectPtr()->GetTransform())->SetAnchoredPosition(step.position);
    Update();
    EXPECT_EQ(step.culled, renderer->GetCull());
    EXPECT_EQ(step.events, g_CullChanges);
  }

  // Masks that do not overlap clip nothing: the targets stop clipping and are culled.
  static_cast<RectTransform*>(inner.GetTransform())->SetAnchoredPosition(Vector2f(500, 500));
  g_CullChanges.clear();
  Update();
  EXPECT_FALSE(mask->m_LastValidClipRect);
  EXPECT_TRUE(renderer->GetCull());
  EXPECT_EQ((std::vector<bool>{true}), g_CullChanges);

  // Disabling the inner mask hands the graphic to the outer one.
  innerMask.SetEnabled(false);
  EXPECT_EQ(reinterpret_cast<OrvexEngine_UI_RectMask2D_o*>(outerMask.GetInstance()), graphic->m_ParentMask);
}

// Random nested rect masks: the innermost one's clip rectangle is what numpy finds all of them share.
TEST_F(Graphics, RandomNestedRectMasksClipToWhatNumpyFindsTheyShare) {
  constexpr int kCases = 12;
  constexpr int kDepth = 3;
  std::mt19937 random(115);
  std::uniform_int_distribution<int> position(0, 150), extent(5, 60);
  std::vector<std::vector<std::array<int, 4>>> cases;
  std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/clip_rects.py " + std::to_string(kDepth);
  for (int c = 0; c < kCases; ++c) {
    std::vector<std::array<int, 4>> masks;
    for (int d = 0; d < kDepth; ++d) {
      // Even sizes and whole centres keep every corner exact in floats.
      const std::array<int, 4> r{position(random), position(random), 2 * extent(random), 2 * extent(random)};
      masks.push_back(r);
      for (int v : r) line += " " + std::to_string(v);
    }
    cases.push_back(masks);
  }
  std::vector<std::vector<float>> expected;
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(nullptr, pipe) << line;
  char text[256];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::istringstream fields(text);
    std::vector<float> row;
    for (float v; fields >> v;) row.push_back(v);
    expected.push_back(row);
  }
  ASSERT_EQ(0, pclose(pipe)) << line;
  ASSERT_EQ(static_cast<size_t>(kCases), expected.size());
  // The cases hold both masks that share a rectangle and masks that share none.
  int shared = 0;
  for (const std::vector<float>& row : expected) shared += row.at(0) > 0.0f ? 1 : 0;
  ASSERT_GT(shared, 0);
  ASSERT_LT(shared, kCases);

  GameObject& canvas = MakeCanvas("canvas");
  std::vector<MonoBehaviour*> innermost;
  for (const auto& masks : cases) {
    GameObject* parent = &canvas;
    float parentX = 0.0f, parentY = 0.0f;
    MonoBehaviour* last = nullptr;
    for (const auto& r : masks) {
      GameObject& g = Make("mask", parent);
      const float cx = r[0] + r[2] / 2.0f, cy = r[1] + r[3] / 2.0f;
      static_cast<RectTransform*>(g.GetTransform())->SetSizeDelta(Vector2f(static_cast<float>(r[2]), static_cast<float>(r[3])));
      static_cast<RectTransform*>(g.GetTransform())->SetAnchoredPosition(Vector2f(cx - parentX, cy - parentY));
      last = &AddScript(g, "OrvexEngine.UI", "RectMask2D");
      parent = &g;
      parentX = cx;
      parentY = cy;
    }
    innermost.push_back(last);
  }
  ActivateAll();
  Update();
  for (int c = 0; c < kCases; ++c) {
    SCOPED_TRACE(c);
    auto* mask = reinterpret_cast<OrvexEngine_UI_RectMask2D_o*>(innermost[c]->GetInstance());
    bool valid = false;
    const OrvexEngine_Rect_t clip = OrvexEngine_UI_Clipping_FindCullAndClipWorldRect(nullptr, mask->m_Clippers, &valid, nullptr);
    EXPECT_EQ(kDepth, mask->m_Clippers->_size);
    EXPECT_EQ(expected[c], (std::vector<float>{valid ? 1.0f : 0.0f, clip.m_XMin, clip.m_YMin, clip.m_Width, clip.m_Height}));
  }
}

class Tweens : public Graphics {
 protected:
  static double Clock() { return s_Clock; }
  void SetUp() override {
    Graphics::SetUp();
    g_TweenColors.clear();
    g_TweenFloats.clear();
    s_Clock = 0.0;
    time.SetClock(&Clock);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    for (int i = 0; i < 3; ++i) Frame();
  }
  void TearDown() override {
    for (MonoBehaviour* b : m_Runners) StopAllCoroutines(*b);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    Graphics::TearDown();
  }
  void Frame() {
    s_Clock += 0.25;
    time.Update();
    world.RunFrame(0.25);
  }
  OrvexEngine_MonoBehaviour_o* Container(GameObject& g) {
    MonoBehaviour& b = AddScript(g, "Bridge.UI", "PlainBehaviour");
    m_Runners.push_back(&b);
    return reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(b.GetInstance());
  }
  template <class Runner>
  Runner* NewRunner(const char* record, OrvexEngine_MonoBehaviour_o* container) {
    auto* r = reinterpret_cast<Runner*>(travik_object_new(GenericOf(Class("OrvexEngine.UI", "TweenRunner`1"), Class("OrvexEngine.UI", record))));
    r->m_CoroutineContainer = container;
    return r;
  }

  TimeManager time{kMemBaseObject, CreationMode::Register};
  std::vector<MonoBehaviour*> m_Runners;
  static inline double s_Clock = 0.0;
};

// The alpha mode keeps the start's colour; a float tween ends exactly at its target; on an inactive
// object the end value comes at once; an unscaled tween runs at time scale 0, a scaled one does not.
TEST_F(Tweens, ColourAndFloatTweensStepByFrame) {
  GameObject& g = Make("tweener");
  g.Activate();
  OrvexEngine_MonoBehaviour_o* container = Container(g);
  auto* colours = NewRunner<OrvexEngine_UI_TweenRunner_1_OrvexEngine_UI_ColorTween_o>("ColorTween", container);
  OrvexEngine_UI_ColorTween_t colour{};
  colour.m_StartColor = {1, 0, 0, 0};
  colour.m_TargetColor = {0, 1, 0, 1};
  colour.m_TweenMode = 2;
  colour.m_Duration = 1.0f;
  OrvexEngine_UI_ColorTween_AddOnChangedCallback(
      &colour, SinkDelegate<OrvexEngine_Events_OrvexAction_1_OrvexEngine_Color_o>(ActionOf("OrvexEngine", "Color"), "OnColor"), nullptr);
  OrvexEngine_UI_TweenRunner_1_StartTween_OrvexEngine_UI_ColorTween(colours, colour, nullptr);
  for (int i = 0; i < 4; ++i) Frame();
  std::vector<float> alphas;
  for (const OrvexEngine_Color_t& c : g_TweenColors) {
    EXPECT_EQ(1.0f, c.r);
    EXPECT_EQ(0.0f, c.g);
    EXPECT_EQ(0.0f, c.b);
    alphas.push_back(c.a);
  }
  EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}), alphas);

  auto* floats = NewRunner<OrvexEngine_UI_TweenRunner_1_OrvexEngine_UI_FloatTween_o>("FloatTween", container);
  OrvexEngine_UI_FloatTween_t value{};
  value.m_StartValue = 0.0f;
  value.m_TargetValue = 10.0f;
  value.m_Duration = 1.0f;
  OrvexEngine_UI_FloatTween_AddOnChangedCallback(
      &value, SinkDelegate<OrvexEngine_Events_OrvexAction_1_System_Single_o>(ActionOf("System", "Single"), "OnFloat"), nullptr);
  struct Case {
    const char* name;
    float timeScale;
    bool ignoreTimeScale;
    std::vector<float> sent;
  };
  for (const Case& c : {Case{"scaled", 1.0f, false, {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}}, Case{"paused", 0.0f, false, {0, 0, 0, 0, 0}},
                        Case{"unscaled while paused", 0.0f, true, {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}}}) {
    SCOPED_TRACE(c.name);
    time.SetTimeScale(c.timeScale);
    Frame();
    g_TweenFloats.clear();
    value.m_IgnoreTimeScale = c.ignoreTimeScale;
    OrvexEngine_UI_TweenRunner_1_StartTween_OrvexEngine_UI_FloatTween(floats, value, nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(c.sent, g_TweenFloats);
  }
  time.SetTimeScale(1.0f);

  g_TweenFloats.clear();
  g.SetActive(false);
  OrvexEngine_UI_TweenRunner_1_StartTween_OrvexEngine_UI_FloatTween(floats, value, nullptr);
  EXPECT_EQ((std::vector<float>{10.0f}), g_TweenFloats);
}

// Random float tweens, scaled and unscaled, under random time scales: every value sent, frame by frame,
// is the one numpy's float32 arithmetic gives.
TEST_F(Tweens, RandomFloatTweensSendWhatNumpyWorksOut) {
  constexpr int kTweens = 8;
  constexpr int kFrames = 12;
  GameObject& g = Make("tweener");
  g.Activate();
  OrvexEngine_MonoBehaviour_o* container = Container(g);
  auto* runner = NewRunner<OrvexEngine_UI_TweenRunner_1_OrvexEngine_UI_FloatTween_o>("FloatTween", container);
  std::mt19937 random(1150);
  std::uniform_int_distribution<int> value(-400, 400), tenths(1, 20), scaleIndex(0, 3), coin(0, 1);
  const float scales[] = {0.0f, 0.5f, 1.0f, 2.0f};
  struct Tween {
    float start, target, duration, scale;
    bool unscaled;
  };
  std::vector<Tween> tweens;
  std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/tween_steps.py 0.25 " +
                     std::to_string(kFrames);
  char number[64];
  for (int i = 0; i < kTweens; ++i) {
    const Tween t{value(random) / 4.0f, value(random) / 4.0f, tenths(random) / 10.0f, scales[scaleIndex(random)], coin(random) == 1};
    tweens.push_back(t);
    for (float v : {t.start, t.target, t.duration, t.scale, t.unscaled ? 1.0f : 0.0f}) {
      std::snprintf(number, sizeof(number), " %.9g", static_cast<double>(v));
      line += number;
    }
  }
  std::vector<std::vector<float>> expected;
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(nullptr, pipe) << line;
  char text[4096];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::istringstream fields(text);
    std::vector<float> row;
    for (double v; fields >> v;) row.push_back(static_cast<float>(v));
    expected.push_back(row);
  }
  ASSERT_EQ(0, pclose(pipe)) << line;
  ASSERT_EQ(static_cast<size_t>(kTweens), expected.size());

  OrvexEngine_UI_FloatTween_t record{};
  OrvexEngine_UI_FloatTween_AddOnChangedCallback(
      &record, SinkDelegate<OrvexEngine_Events_OrvexAction_1_System_Single_o>(ActionOf("System", "Single"), "OnFloat"), nullptr);
  for (int i = 0; i < kTweens; ++i) {
    SCOPED_TRACE(i);
    time.SetTimeScale(tweens[i].scale);
    Frame();
    g_TweenFloats.clear();
    record.m_StartValue = tweens[i].start;
    record.m_TargetValue = tweens[i].target;
    record.m_Duration = tweens[i].duration;
    record.m_IgnoreTimeScale = tweens[i].unscaled;
    OrvexEngine_UI_TweenRunner_1_StartTween_OrvexEngine_UI_FloatTween(runner, record, nullptr);
    for (int f = 0; f < kFrames; ++f) Frame();
    EXPECT_EQ(expected[i], g_TweenFloats);
  }
  time.SetTimeScale(1.0f);
}

// A cross-fade moves the canvas renderer's colour only; at the target already it does nothing.
TEST_F(Tweens, CrossFadesMoveTheRenderersColour) {
  GameObject& canvas = MakeCanvas("canvas");
  MonoBehaviour& behaviour = MakeGraphic("graphic", canvas);
  ActivateAll();
  auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(behaviour.GetInstance());
  m_Runners.push_back(&behaviour);
  OrvexEngine_CanvasRenderer_o* renderer = OrvexEngine_UI_Graphic_get_canvasRenderer(graphic, nullptr);
  OrvexEngine_UI_Graphic_CrossFadeAlpha(graphic, 0.0f, 0.5f, true, nullptr);
  Frame();
  Frame();
  const OrvexEngine_Color_t faded = OrvexEngine_CanvasRenderer_GetColor(renderer, nullptr);
  EXPECT_EQ(1.0f, faded.r);
  EXPECT_EQ(0.0f, faded.a);
  EXPECT_EQ(1.0f, graphic->m_Color.a);
  OrvexEngine_UI_Graphic_CrossFadeColor(graphic, {0.5f, 0.5f, 0.5f, 0.0f}, 0.5f, true, false, false, nullptr);
  Frame();
  EXPECT_EQ(1.0f, OrvexEngine_CanvasRenderer_GetColor(renderer, nullptr).r);
}


// The peer's table: one line per mask depth.
std::vector<std::vector<int>> PeerStencilTable() {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/stencil_table.py";
  std::vector<std::vector<int>> rows;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    return rows;
  }
  char text[512];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::istringstream fields(text);
    std::vector<int> row;
    for (int value; fields >> value;) row.push_back(value);
    rows.push_back(row);
  }
  EXPECT_EQ(0, pclose(pipe)) << line;
  return rows;
}

// Eight nested masks, each with a plain graphic right below it, over a base material that carries the
// stencil properties: the copies they draw with hold the peer's states; hiding a mask graphic writes no
// colour; equal settings share one counted copy.
TEST_F(Graphics, NestedMasksDrawWithTheStencilStatesOfTheirDepth) {
  const char* const names[] = {"_StencilRef", "_StencilPass", "_StencilTest", "_ColorWrite", "_StencilReadBits", "_StencilWriteBits"};
  OrvexEngine_Material_o* defaultMaterial = OrvexEngine_UI_Graphic_get_defaultGraphicMaterial(nullptr, nullptr);
  Material* native = Material::CreateMaterialCopy(*ScriptingObjectToNative<Material>(reinterpret_cast<ScriptingObjectPtr>(defaultMaterial)), 0);
  m_Made.push_back(native);
  for (const char* name : names) native->SetFloat(OrvexEngine_Shader_PropertyToID(nullptr, travik::vm::String::New(name), nullptr), 0.0f);
  auto* base = Managed<OrvexEngine_Material_o>(*native);

  GameObject& canvas = MakeCanvas("canvas");
  GameObject* parent = &canvas;
  std::vector<MonoBehaviour*> maskGraphics, masks, children;
  for (int i = 0; i < 8; ++i) {
    MonoBehaviour& g = MakeGraphic(("mask" + std::to_string(i)).c_str(), *parent);
    reinterpret_cast<OrvexEngine_UI_Graphic_o*>(g.GetInstance())->m_Material = base;
    maskGraphics.push_back(&g);
    masks.push_back(&AddScript(*g.GetGameObjectPtr(), "OrvexEngine.UI", "Mask"));
    MonoBehaviour& child = MakeGraphic(("child" + std::to_string(i)).c_str(), *g.GetGameObjectPtr());
    reinterpret_cast<OrvexEngine_UI_Graphic_o*>(child.GetInstance())->m_Material = base;
    children.push_back(&child);
    parent = g.GetGameObjectPtr();
  }
  ActivateAll();
  Update();

  auto values = [&](OrvexEngine_Material_o* m) {
    std::vector<int> v;
    Material* mat = ScriptingObjectToNativeOrNull<Material>(reinterpret_cast<ScriptingObjectPtr>(m));
    for (const char* name : names)
      v.push_back(mat == nullptr ? -1 : static_cast<int>(mat->GetFloat(OrvexEngine_Shader_PropertyToID(nullptr, travik::vm::String::New(name), nullptr))));
    return v;
  };
  const std::vector<std::vector<int>> table = PeerStencilTable();
  ASSERT_EQ(8u, table.size());
  for (int d = 0; d < 8; ++d) {
    SCOPED_TRACE(d);
    auto* mask = reinterpret_cast<OrvexEngine_UI_Mask_o*>(masks[d]->GetInstance());
    auto* child = reinterpret_cast<OrvexEngine_UI_MaskableGraphic_o*>(children[d]->GetInstance());
    std::vector<int> got = {d};
    for (OrvexEngine_Material_o* m : {mask->m_MaskMaterial, mask->m_UnmaskMaterial, child->m_MaskMaterial}) {
      const std::vector<int> v = values(m);
      got.insert(got.end(), v.begin(), v.end());
    }
    EXPECT_EQ(table[d], got);
    EXPECT_EQ(mask->m_MaskMaterial,
              OrvexEngine_UI_Graphic_get_materialForRendering(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(maskGraphics[d]->GetInstance()), nullptr));
    EXPECT_EQ(61, OrvexEngine_Object_get_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(mask->m_MaskMaterial), nullptr));
  }
  auto* first = reinterpret_cast<OrvexEngine_UI_Mask_o*>(masks[0]->GetInstance());
  OrvexEngine_UI_Mask_set_showMaskGraphic(first, false, nullptr);
  Update();
  EXPECT_EQ(0, values(first->m_MaskMaterial)[3]);
  EXPECT_EQ(1, values(first->m_MaskMaterial)[0]);

  // The child at depth 1 holds the copy for (3, keep, equal, 15, 3, 0): asking for it again shares it,
  // and handing back the extra holds leaves it to the child.
  auto* second = reinterpret_cast<OrvexEngine_UI_MaskableGraphic_o*>(children[1]->GetInstance());
  OrvexEngine_Material_o* shared = OrvexEngine_UI_StencilMaterial_Add(nullptr, base, 3, 0, 3, 15, 3, 0, nullptr);
  EXPECT_EQ(second->m_MaskMaterial, shared);
  OrvexEngine_UI_StencilMaterial_Remove(nullptr, shared, nullptr);
  EXPECT_EQ(shared, OrvexEngine_UI_StencilMaterial_Add(nullptr, base, 3, 0, 3, 15, 3, 0, nullptr));
  OrvexEngine_UI_StencilMaterial_Remove(nullptr, shared, nullptr);
}

// Nine nested masks: the ninth is past what the stencil holds, logs that and draws its base, while the
// eight below it ask the cache for copies (which a base without the stencil properties refuses, with a
// warning, leaving it unmasked).
TEST_F(Graphics, ANinthNestedMaskLogsAndDrawsItsBase) {
  GameObject& canvas = MakeCanvas("canvas");
  GameObject* parent = &canvas;
  std::vector<MonoBehaviour*> maskGraphics, masks;
  for (int i = 0; i < 9; ++i) {
    MonoBehaviour& g = MakeGraphic(("mask" + std::to_string(i)).c_str(), *parent);
    maskGraphics.push_back(&g);
    masks.push_back(&AddScript(*g.GetGameObjectPtr(), "OrvexEngine.UI", "Mask"));
    parent = g.GetGameObjectPtr();
  }
  ActivateAll();
  LogCapture log;
  Update();
  const std::string all = log.All();
  size_t deep = 0;
  for (size_t at = all.find("at most eight deep"); at != std::string::npos; at = all.find("at most eight deep", at + 1)) ++deep;
  EXPECT_EQ(1u, deep) << all;
  EXPECT_NE(std::string::npos, all.find("no stencil property")) << all;
  auto* ninth = reinterpret_cast<OrvexEngine_UI_Mask_o*>(masks[8]->GetInstance());
  auto* ninthGraphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(maskGraphics[8]->GetInstance());
  EXPECT_EQ(nullptr, ninth->m_MaskMaterial);
  EXPECT_EQ(OrvexEngine_UI_Graphic_get_material(ninthGraphic, nullptr), OrvexEngine_UI_Graphic_get_materialForRendering(ninthGraphic, nullptr));
}


// The stored fields of a graphic and a mask as an independent Python writer stores them
// (ui_field_writer.py, the script-field fuzz target's seeds): read by the streamed and the byte-swapped
// reader, by the matching reader under the classes' own layout and under the fields' former names
// ("m_Mat", "m_ShowGraphic"). Each object starts out holding other values, so a field the reader missed
// shows.
TEST_F(Graphics, StoredGraphicAndMaskFieldsFromAnIndependentWriterReadUnderTheirNamesAndFormerNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir +
                              "/Mono/ui_field_writer.py '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  GameObject& canvas = MakeCanvas("canvas");
  MonoBehaviour& behaviour = MakeGraphic("graphic", canvas);
  ActivateAll();
  OrvexEngine_Material_o* held = OrvexEngine_UI_Graphic_get_material(AsGraphic(behaviour), nullptr);
  ASSERT_NE(held, nullptr);
  const auto readSeed = [&](const std::string& name, TravikClass* klass, const std::function<void(ScriptingObjectPtr)>& prepare) {
    return script_field_seeds::ReadSeed(folder.Path() + "/script_fields/" + name, klass, prepare);
  };
  TravikClass* graphicClass = Class("Bridge.UI", "BareGraphic");
  for (const char* name : {"ui-graphic-python-streamed", "ui-graphic-python-swapped", "ui-graphic-python-matching",
                           "ui-graphic-python-stored", "ui-graphic-python-former"}) {
    SCOPED_TRACE(name);
    auto* g = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(readSeed(name, graphicClass, [&](ScriptingObjectPtr o) {
      auto* fresh = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(o);
      fresh->m_Material = held;
      fresh->m_Color = {1, 1, 1, 1};
      fresh->m_RaycastTarget = true;
    }));
    EXPECT_EQ(nullptr, g->m_Material);
    EXPECT_EQ(0.25f, g->m_Color.r);
    EXPECT_EQ(0.5f, g->m_Color.g);
    EXPECT_EQ(0.75f, g->m_Color.b);
    EXPECT_EQ(0.125f, g->m_Color.a);
    EXPECT_FALSE(g->m_RaycastTarget);
    auto* maskable = reinterpret_cast<OrvexEngine_UI_MaskableGraphic_o*>(g);
    EXPECT_NE(nullptr, maskable->m_OnCullStateChanged);
  }
  TravikClass* maskClass = Class("OrvexEngine.UI", "Mask");
  for (const char* name : {"ui-mask-python-streamed", "ui-mask-python-swapped", "ui-mask-python-former",
                           "ui-mask-python-former-swapped"}) {
    SCOPED_TRACE(name);
    auto* mask = reinterpret_cast<OrvexEngine_UI_Mask_o*>(
        readSeed(name, maskClass, [](ScriptingObjectPtr o) { reinterpret_cast<OrvexEngine_UI_Mask_o*>(o)->m_ShowMaskGraphic = false; }));
    EXPECT_TRUE(mask->m_ShowMaskGraphic);
  }
  // A rect mask stores nothing: its seeds read no byte and leave it as it was.
  for (const char* name : {"ui-rectmask-python-streamed", "ui-rectmask-python-matching"})
    readSeed(name, Class("OrvexEngine.UI", "RectMask2D"), [](ScriptingObjectPtr) {});
}

class Screen800x600 : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

// The graphic raycaster on a world canvas without a camera, on a screen of 800 x 600 (the pointer's
// viewport is then its screen point over the screen size), its graphics about the canvas's origin at
// the screen's corner: one of 800 x 600, two overlapping ones of 100 x 50; hits come greatest
// depth first with their indices, the viewport's corner counts as inside, and graphics not drawn yet,
// not raycast targets or facing away are passed over.
TEST_F(UIGraphics, TheGraphicRaycasterListsDrawnTargetsUnderThePointerFrontToBack) {
  ASSERT_EQ(GetScreenManagerPtr(), nullptr);
  SetScreenManager(new Screen800x600());
  GameObject& canvasObject = MakeCanvas("canvas");
  auto* raycaster = reinterpret_cast<OrvexEngine_EventSystems_GraphicRaycaster_o*>(
      AddScript(canvasObject, "OrvexEngine.EventSystems", "GraphicRaycaster").GetInstance());
  MakeGraphic("backdrop", canvasObject, 800.0f, 600.0f);
  auto* low = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(MakeGraphic("low", canvasObject).GetInstance());
  auto* high = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(MakeGraphic("high", canvasObject).GetInstance());
  // The canvas wakes first, so that each graphic finds it active as it registers.
  canvasObject.Activate();
  ActivateAll();
  auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
  OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
  const MethodInfo* raycast = Method("OrvexEngine.EventSystems", "GraphicRaycaster", "Raycast", 2);
  auto* results = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o*>(
      ScriptingObjectNew(travik_class_from_type(travik_method_get_param(raycast, 1))));
  auto hits = [&](float x, float y) {
    results->_size = 0;
    pointer->m_Position = {x, y};
    OrvexEngine_EventSystems_GraphicRaycaster_Raycast(raycaster, pointer, results, nullptr);
    std::vector<std::string> out;
    for (int32_t i = 0; i < results->_size; ++i) {
      const auto& r = static_cast<OrvexEngine_EventSystems_RaycastResult_t*>(TravikArrayElements(results->_items))[i];
      EXPECT_EQ(static_cast<float>(i), r.index);
      EXPECT_EQ(reinterpret_cast<void*>(raycaster), r.module);
      out.push_back(std::string(ScriptingObjectToNative<GameObject>(reinterpret_cast<ScriptingObjectPtr>(r.m_GameObject))->GetName()) + " " +
                    std::to_string(r.depth));
    }
    return out;
  };
  using Names = std::vector<std::string>;
  // Before the canvas drew them the graphics have no depth and are never hit.
  EXPECT_EQ(-1, OrvexEngine_UI_Graphic_get_depth(low, nullptr));
  EXPECT_TRUE(hits(0.0f, 0.0f).empty());
  canvasObject.QueryComponent<Canvas>()->UpdateBatches(true);
  const int32_t lowDepth = OrvexEngine_UI_Graphic_get_depth(low, nullptr), highDepth = OrvexEngine_UI_Graphic_get_depth(high, nullptr);
  ASSERT_LT(lowDepth, highDepth);
  const std::string l = " " + std::to_string(lowDepth), h = " " + std::to_string(highDepth);
  EXPECT_EQ(Names({"high" + h, "low" + l, "backdrop 0"}), hits(0.0f, 0.0f));
  EXPECT_EQ(Names({"backdrop 0"}), hits(300.0f, 200.0f));
  EXPECT_TRUE(hits(-1.0f, 10.0f).empty());
  EXPECT_TRUE(hits(801.0f, 10.0f).empty());
  OrvexEngine_UI_Graphic_set_raycastTarget(high, false, nullptr);
  EXPECT_EQ(Names({"low" + l, "backdrop 0"}), hits(10.0f, 10.0f));
  // Turned half round about y it faces away: skipped unless reversed graphics count.
  GameObject* lowObject = ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(low))->GetGameObjectPtr();
  lowObject->GetTransform()->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(Names({"backdrop 0"}), hits(10.0f, 10.0f));
  OrvexEngine_EventSystems_GraphicRaycaster_set_ignoreReversedGraphics(raycaster, false, nullptr);
  EXPECT_EQ(Names({"low" + l, "backdrop 0"}), hits(10.0f, 10.0f));
  // A world canvas leaves the ordering to the cameras, and without a main camera it has none.
  EXPECT_EQ(-2147483648, OrvexEngine_EventSystems_GraphicRaycaster_get_sortOrderPriority(raycaster, nullptr));
  EXPECT_EQ(-2147483648, OrvexEngine_EventSystems_GraphicRaycaster_get_renderOrderPriority(raycaster, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_GraphicRaycaster_get_eventCamera(raycaster, nullptr));
  SetScreenManager(nullptr);
}

}  // namespace ui_graphic_test
