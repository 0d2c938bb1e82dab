// The UI's canvas scaler and mesh effects on game objects: the scaler's factors in every mode against a
// numpy model of them, its clamps and its change-detecting writes; the shadow, outline and
// position-as-uv1 vertices against a numpy model, their setters' clamps and marks, and the effects
// running inside a graphic's rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Player/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"

using namespace bridge_test;

namespace ui_text_test {

using Helper = OrvexEngine_UI_VertexHelper_o;
using Vertex = OrvexEngine_UIVertex_t;
using VertexList = System_Collections_Generic_List_1_OrvexEngine_UIVertex_o;

// A screen of a size and dots per inch the test sets.
class TestScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  float GetDPI() const override { return dpi; }
  int32_t width = 800, height = 600;
  float dpi = 0.0f;
};

// The lines a Python model prints for the given input, each split into numbers.
std::vector<std::vector<double>> RunModel(const char* script, const std::string& input) {
  std::vector<std::vector<double>> rows;
  char inputPath[] = "/tmp/orvex_uitext_model_XXXXXX";
  const int fd = mkstemp(inputPath);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file for the model's input";
    return rows;
  }
  std::FILE* file = fdopen(fd, "w");
  std::fputs(input.c_str(), file);
  std::fclose(file);
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/" + script + " < " + inputPath;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    std::remove(inputPath);
    return rows;
  }
  std::string text;
  char buffer[65536];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    text += buffer;
    if (text.empty() || text.back() != '\n') continue;
    std::istringstream fields(text);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
    text.clear();
  }
  EXPECT_EQ(0, pclose(pipe)) << line;
  std::remove(inputPath);
  return rows;
}

class UIEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    m_Screen = new TestScreen();
    SetScreenManager(m_Screen);
  }
  void TearDown() override {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    auto* statics = static_cast<OrvexEngine_UI_Graphic_StaticFields*>(Class("OrvexEngine.UI", "Graphic")->staticFields);
    if (statics != nullptr) {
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
    SetScreenManager(nullptr);
  }

  GameObject& Make(const char* name, GameObject* parent = nullptr, const char* first = nullptr, const char* second = nullptr) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", first, second, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    m_Objects.push_back(g);
    return *g;
  }
  // An overlay canvas at the top of its hierarchy.
  GameObject& MakeCanvas(const char* name, GameObject* parent = nullptr) {
    GameObject& g = Make(name, parent, "Canvas");
    g.QueryComponent<Canvas>()->m_RenderMode = 0;
    return g;
  }
  void ActivateAll() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
  }
  template <class T>
  T* Add(GameObject& g, const char* space, const char* name, MonoBehaviour** behaviour = nullptr) {
    MonoBehaviour& b = world.Attach(g, world.Script(space, name));
    if (behaviour != nullptr) *behaviour = &b;
    return reinterpret_cast<T*>(b.GetInstance());
  }
  // A bare graphic (the base quad) of 100 x 50 under parent.
  OrvexEngine_UI_Graphic_o* MakeGraphic(const char* name, GameObject& parent, GameObject** made = nullptr) {
    GameObject& g = Make(name, &parent, "CanvasRenderer");
    static_cast<RectTransform*>(g.GetTransform())->SetSizeDelta(Vector2f(100.0f, 50.0f));
    if (made != nullptr) *made = &g;
    return Add<OrvexEngine_UI_Graphic_o>(g, "Bridge.UI", "BareGraphic");
  }
  static void Update() {
    OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }

  static Helper* NewHelper() {
    auto* h = reinterpret_cast<Helper*>(travik_object_new(Class("OrvexEngine.UI", "VertexHelper")));
    OrvexEngine_UI_VertexHelper_ctor(h, nullptr);
    return h;
  }
  // One vertex per index, as the effects see the builder.
  static std::vector<Vertex> Stream(Helper* h) {
    std::vector<Vertex> out;
    const auto* indices = static_cast<const int32_t*>(TravikArrayElements(h->m_Indices->_items));
    for (int32_t i = 0; i < h->m_Indices->_size; ++i) {
      Vertex v{};
      OrvexEngine_UI_VertexHelper_PopulateUIVertex(h, &v, indices[i], nullptr);
      out.push_back(v);
    }
    return out;
  }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  std::vector<GameObject*> m_Objects;
  TestScreen* m_Screen = nullptr;
};

}  // namespace ui_text_test

namespace ui_text_test {

struct EffectCase {
  const char* name;
  const char* effect;  // the class, and the model's name for it
  OrvexEngine_Color_t color;
  OrvexEngine_Vector2_t distance;
  bool useAlpha;
};

// A quad of non-integer corners whose alphas differ (0 and 255 among them) and whose uv1 are set.
void FillQuad(Helper* h) {
  const float corners[4][2] = {{-10.25f, -5.5f}, {-10.25f, 7.75f}, {30.5f, 7.75f}, {30.5f, -5.5f}};
  const uint8_t alphas[4] = {255, 128, 0, 200};
  for (int i = 0; i < 4; ++i)
    OrvexEngine_UI_VertexHelper_AddVert(h, {corners[i][0], corners[i][1], 0.5f}, {static_cast<uint8_t>(40 * i), 200, 17, alphas[i]},
                                        {0.25f * i, 1.0f}, {7.0f, -3.0f}, {0, 0, -1}, {1, 0, 0, -1}, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(h, 0, 1, 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(h, 2, 3, 0, nullptr);
}

std::string VerticesJson(const std::vector<Vertex>& verts) {
  std::ostringstream o;
  o.precision(9);
  o << "[";
  for (size_t i = 0; i < verts.size(); ++i) {
    const Vertex& v = verts[i];
    o << (i ? ", " : "") << "[" << v.position.x << ", " << v.position.y << ", " << v.position.z << ", " << int(v.color.r) << ", "
      << int(v.color.g) << ", " << int(v.color.b) << ", " << int(v.color.a) << ", " << v.uv1.x << ", " << v.uv1.y << "]";
  }
  return o.str() + "]";
}

std::vector<double> Flatten(const std::vector<Vertex>& verts) {
  std::vector<double> out;
  for (const Vertex& v : verts)
    out.insert(out.end(), {v.position.x, v.position.y, v.position.z, double(v.color.r), double(v.color.g), double(v.color.b),
                           double(v.color.a), v.uv1.x, v.uv1.y});
  return out;
}

// Every vertex of every effect's output (positions, colours, uv1) as the numpy model computes it from
// the same input stream; the untouched attributes (uv0, normals) come through unchanged.
TEST_F(UIEffects, EffectsRewriteTheStreamAsTheModelDoes) {
  const EffectCase cases[] = {
      {"shadow with its defaults", "Shadow", {0, 0, 0, 0.5f}, {1, -1}, true},
      {"shadow of a colour, its own alpha", "Shadow", {1, 0.5f, 0.25f, 0.5f}, {3.5f, -2.25f}, false},
      {"shadow of an out-of-range colour", "Shadow", {1.5f, -0.5f, 0.6f, 1.0f}, {0, 0}, true},
      {"outline with its defaults", "Outline", {0, 0, 0, 0.5f}, {1, -1}, true},
      {"outline of a colour", "Outline", {1, 0, 0, 0.75f}, {2, 0.5f}, true},
      {"outline of its own alpha", "Outline", {0.1f, 0.2f, 0.3f, 0.4f}, {-4, 6}, false},
      {"position as uv1", "PositionAsUV1", {0, 0, 0, 0}, {0, 0}, true},
  };
  GameObject& canvas = MakeCanvas("canvas");
  std::vector<OrvexEngine_UI_BaseMeshEffect_o*> effects;
  for (const EffectCase& c : cases) {
    GameObject* g = nullptr;
    MakeGraphic(c.name, canvas, &g);
    auto* effect = Add<OrvexEngine_UI_BaseMeshEffect_o>(*g, "OrvexEngine.UI", c.effect);
    if (std::string(c.effect) != "PositionAsUV1") {
      auto* shadow = reinterpret_cast<OrvexEngine_UI_Shadow_o*>(effect);
      shadow->m_EffectColor = c.color;
      shadow->m_EffectDistance = c.distance;
      shadow->m_UseGraphicAlpha = c.useAlpha;
    }
    effects.push_back(effect);
  }
  ActivateAll();

  std::string input;
  std::vector<std::vector<Vertex>> ours;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const EffectCase& c = cases[k];
    Helper* h = NewHelper();
    FillQuad(h);
    const std::vector<Vertex> source = Stream(h);
    const std::string effect = c.effect;
    if (effect == "Shadow")
      OrvexEngine_UI_Shadow_ModifyMesh(reinterpret_cast<OrvexEngine_UI_Shadow_o*>(effects[k]), h, nullptr);
    else if (effect == "Outline")
      OrvexEngine_UI_Outline_ModifyMesh(reinterpret_cast<OrvexEngine_UI_Outline_o*>(effects[k]), h, nullptr);
    else
      OrvexEngine_UI_PositionAsUV1_ModifyMesh(reinterpret_cast<OrvexEngine_UI_PositionAsUV1_o*>(effects[k]), h, nullptr);
    ours.push_back(Stream(h));
    for (const Vertex& v : ours.back()) {
      EXPECT_EQ(v.normal.z, -1.0f) << c.name;
      EXPECT_EQ(v.tangent.w, -1.0f) << c.name;
    }
    std::ostringstream o;
    o.precision(9);
    o << "{\"effect\": \"" << (effect == "Shadow" ? "shadow" : effect == "Outline" ? "outline" : "uv1") << "\", \"color\": [" << c.color.r
      << ", " << c.color.g << ", " << c.color.b << ", " << c.color.a << "], \"distance\": [" << c.distance.x << ", " << c.distance.y
      << "], \"useAlpha\": " << (c.useAlpha ? "true" : "false") << ", \"vertices\": " << VerticesJson(source) << "}\n";
    input += o.str();
    OrvexEngine_UI_VertexHelper_Dispose(h, nullptr);
  }
  const auto model = RunModel("mesh_effects_model.py", input);
  ASSERT_EQ(model.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::vector<double> flat = Flatten(ours[k]);
    ASSERT_EQ(flat.size(), model[k].size()) << cases[k].name;
    for (size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(flat[i], model[k][i]) << cases[k].name << " number " << i;
  }
  // The two counts every reader of the mesh sees: a quad's six indexed vertices become 12 and 30.
  EXPECT_EQ(ours[0].size(), 12u);
  EXPECT_EQ(ours[3].size(), 30u);
}

// Inside a graphic's rebuild the shadow doubles the quad's mesh; disabling it rebuilds the graphic
// without it. The mesh form runs the same effect through a builder of its own.
TEST_F(UIEffects, AnEnabledShadowDoublesItsGraphicsMeshAndItsDisablingRebuilds) {
  GameObject& canvas = MakeCanvas("canvas");
  GameObject* g = nullptr;
  auto* graphic = MakeGraphic("shadowed", canvas, &g);
  MonoBehaviour* behaviour = nullptr;
  Add<OrvexEngine_UI_Shadow_o>(*g, "OrvexEngine.UI", "Shadow", &behaviour);
  ActivateAll();
  Update();
  auto vertexCount = [] {
    TravikArray* vertices = OrvexEngine_Mesh_get_vertices(OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr), nullptr);
    return vertices == nullptr ? 0 : static_cast<int>(vertices->length);
  };
  EXPECT_EQ(vertexCount(), 12);
  EXPECT_FALSE(graphic->m_VertsDirty);
  behaviour->SetEnabled(false);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  EXPECT_EQ(vertexCount(), 4);
  behaviour->SetEnabled(true);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  EXPECT_EQ(vertexCount(), 12);

  // The mesh form: the quad's four vertices in, the shadowed triangle list out.
  Helper* h = NewHelper();
  FillQuad(h);
  OrvexEngine_Mesh_o* mesh = OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr);
  OrvexEngine_UI_VertexHelper_FillMesh(h, mesh, nullptr);
  OrvexEngine_UI_VertexHelper_Dispose(h, nullptr);
  OrvexEngine_UI_BaseMeshEffect_ModifyMesh_Mesh(reinterpret_cast<OrvexEngine_UI_BaseMeshEffect_o*>(behaviour->GetInstance()), mesh, nullptr);
  EXPECT_EQ(vertexCount(), 12);
}

// The distance clamps to +-600 and a change below the vector tolerance marks nothing; the colour and
// the alpha flag store and mark without comparing.
TEST_F(UIEffects, TheShadowsSettersClampAndMarkTheirGraphic) {
  GameObject& canvas = MakeCanvas("canvas");
  GameObject* g = nullptr;
  auto* graphic = MakeGraphic("shadowed", canvas, &g);
  auto* shadow = Add<OrvexEngine_UI_Shadow_o>(*g, "OrvexEngine.UI", "Shadow");
  ActivateAll();
  Update();
  ASSERT_FALSE(graphic->m_VertsDirty);
  EXPECT_EQ(shadow->m_EffectColor.a, 0.5f);
  EXPECT_EQ(shadow->m_EffectDistance.x, 1.0f);
  EXPECT_EQ(shadow->m_EffectDistance.y, -1.0f);
  EXPECT_TRUE(shadow->m_UseGraphicAlpha);

  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {1000, -1000}, nullptr);
  EXPECT_EQ(shadow->m_EffectDistance.x, 600.0f);
  EXPECT_EQ(shadow->m_EffectDistance.y, -600.0f);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {600.0f, -600.0f + 5e-6f}, nullptr);
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {5000.0f, -600.0f}, nullptr);
  EXPECT_FALSE(graphic->m_VertsDirty);
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {2, 3}, nullptr);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  OrvexEngine_UI_Shadow_set_effectColor(shadow, shadow->m_EffectColor, nullptr);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  OrvexEngine_UI_Shadow_set_useGraphicAlpha(shadow, true, nullptr);
  EXPECT_TRUE(graphic->m_VertsDirty);
}

// --- Canvas scaler ---

struct ScalerCase {
  const char* name;
  int32_t mode;
  int32_t screenWidth, screenHeight;
  float dpi;
  float referenceWidth = 800, referenceHeight = 600;
  int32_t matchMode = 0;
  float match = 0;
  int32_t unit = 3;
  float scaleFactor = 1, referencePixelsPerUnit = 100, fallbackDpi = 96, spriteDpi = 96, dynamicPixelsPerUnit = 1;
  bool world = false;
};

// Every mode's two values, as the canvas receives them, against the model; the values the issue names
// stand in the table too (1600 x 600 against 800 x 600: 2, 1, 2^0.5, 1, 2; 326 dpi in points: 326 / 72
// and 75; 0 dpi: the fallback).
TEST_F(UIEffects, TheScalerWritesEachModesFactorsAsTheModelComputes) {
  const ScalerCase cases[] = {
      {"constant pixel size", 0, 1024, 768, 0, 800, 600, 0, 0, 3, 1.5f, 50},
      {"4:3 screen twice the reference, match 0.3", 1, 1600, 1200, 0, 800, 600, 0, 0.3f},
      {"4:3 screen twice the reference, expand", 1, 1600, 1200, 0, 800, 600, 1},
      {"4:3 screen twice the reference, shrink", 1, 1600, 1200, 0, 800, 600, 2},
      {"wide screen, match width", 1, 1600, 600, 0, 800, 600, 0, 0},
      {"wide screen, match height", 1, 1600, 600, 0, 800, 600, 0, 1},
      {"wide screen, match half way", 1, 1600, 600, 0, 800, 600, 0, 0.5f},
      {"wide screen, match past 1 clamps", 1, 1600, 600, 0, 800, 600, 0, 1.7f},
      {"wide screen, expand", 1, 1600, 600, 0, 800, 600, 1},
      {"wide screen, shrink", 1, 1600, 600, 0, 800, 600, 2},
      {"odd sizes, match 0.25", 1, 1334, 750, 0, 1136, 640, 0, 0.25f},
      {"points at 326 dpi", 2, 0, 0, 326},
      {"no dpi reported", 2, 0, 0, 0},
      {"centimetres at 160 dpi", 2, 0, 0, 160, 800, 600, 0, 0, 0, 1, 100, 96, 72},
      {"millimetres", 2, 0, 0, 160, 800, 600, 0, 0, 1, 1, 100, 96, 72},
      {"inches", 2, 0, 0, 160, 800, 600, 0, 0, 2, 1, 100, 96, 72},
      {"picas, another fallback", 2, 0, 0, 0, 800, 600, 0, 0, 4, 1, 100, 132, 72},
      {"an unknown unit counts one per inch", 2, 0, 0, 160, 800, 600, 0, 0, 9, 1, 100, 96, 72},
      {"world space", 1, 1600, 600, 0, 800, 600, 0, 0, 3, 1, 64, 96, 96, 3, true},
  };
  GameObject& canvasObject = MakeCanvas("canvas");
  auto* scaler = Add<OrvexEngine_UI_CanvasScaler_o>(canvasObject, "OrvexEngine.UI", "CanvasScaler");
  ActivateAll();
  Canvas& canvas = *canvasObject.QueryComponent<Canvas>();
  std::string input;
  std::vector<std::pair<float, float>> written;
  for (const ScalerCase& c : cases) {
    m_Screen->width = c.screenWidth;
    m_Screen->height = c.screenHeight;
    m_Screen->dpi = c.dpi;
    canvas.m_RenderMode = c.world ? 2 : 0;
    scaler->m_UiScaleMode = c.mode;
    scaler->m_ReferenceResolution = {c.referenceWidth, c.referenceHeight};
    scaler->m_ScreenMatchMode = c.matchMode;
    scaler->m_MatchWidthOrHeight = c.match;
    scaler->m_PhysicalUnit = c.unit;
    scaler->m_ScaleFactor = c.scaleFactor;
    scaler->m_ReferencePixelsPerUnit = c.referencePixelsPerUnit;
    scaler->m_FallbackScreenDPI = c.fallbackDpi;
    scaler->m_DefaultSpriteDPI = c.spriteDpi;
    scaler->m_DynamicPixelsPerUnit = c.dynamicPixelsPerUnit;
    OrvexEngine_UI_CanvasScaler_Update(scaler, nullptr);
    written.emplace_back(canvas.GetScaleFactor(), canvas.GetReferencePixelsPerUnit());
    EXPECT_EQ(scaler->m_PrevScaleFactor, canvas.GetScaleFactor()) << c.name;
    std::ostringstream o;
    o.precision(9);
    o << c.mode << " " << c.screenWidth << " " << c.screenHeight << " " << c.dpi << " " << c.referenceWidth << " " << c.referenceHeight << " "
      << c.matchMode << " " << c.match << " " << c.unit << " " << c.scaleFactor << " " << c.referencePixelsPerUnit << " " << c.fallbackDpi << " "
      << c.spriteDpi << " " << c.dynamicPixelsPerUnit << " " << (c.world ? 1 : 0) << "\n";
    input += o.str();
  }
  const auto model = RunModel("canvas_scaler_model.py", input);
  ASSERT_EQ(model.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    ASSERT_EQ(model[k].size(), 2u) << cases[k].name;
    EXPECT_FLOAT_EQ(written[k].first, static_cast<float>(model[k][0])) << cases[k].name;
    EXPECT_FLOAT_EQ(written[k].second, static_cast<float>(model[k][1])) << cases[k].name;
  }
  EXPECT_FLOAT_EQ(written[6].first, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(written[11].first, 326.0f / 72.0f);
  EXPECT_FLOAT_EQ(written[11].second, 75.0f);
  EXPECT_FLOAT_EQ(written[12].first, 96.0f / 72.0f);
}

// The scale factor stores at least 0.01; a reference component within 0.00001 of 0 becomes 0.00001 of
// its sign (0 counting as positive); nothing else is changed.
TEST_F(UIEffects, TheScalersSettersKeepItsDivisorsAwayFromZero) {
  GameObject& canvasObject = MakeCanvas("canvas");
  auto* scaler = Add<OrvexEngine_UI_CanvasScaler_o>(canvasObject, "OrvexEngine.UI", "CanvasScaler");
  const std::pair<float, float> factors[] = {{0, 0.01f}, {-5, 0.01f}, {0.005f, 0.01f}, {0.02f, 0.02f}, {3, 3}};
  for (const auto& [given, stored] : factors) {
    OrvexEngine_UI_CanvasScaler_set_scaleFactor(scaler, given, nullptr);
    EXPECT_EQ(scaler->m_ScaleFactor, stored) << given;
  }
  struct { OrvexEngine_Vector2_t given, stored; } resolutions[] = {
      {{0, 600}, {0.00001f, 600}},
      {{-0.000005f, 0.000005f}, {-0.00001f, 0.00001f}},
      {{-3, -0.0f}, {-3, 0.00001f}},
      {{0.00001f, -0.00001f}, {0.00001f, -0.00001f}},
      {{1024, 768}, {1024, 768}},
  };
  for (const auto& r : resolutions) {
    OrvexEngine_UI_CanvasScaler_set_referenceResolution(scaler, r.given, nullptr);
    EXPECT_EQ(scaler->m_ReferenceResolution.x, r.stored.x) << r.given.x << " " << r.given.y;
    EXPECT_EQ(scaler->m_ReferenceResolution.y, r.stored.y) << r.given.x << " " << r.given.y;
  }
}

// Enabling writes at once; a value equal to the last written one is not written again (the canvas
// keeps what another writer gave it); disabling writes 1 and 100.
TEST_F(UIEffects, TheScalerWritesItsCanvasOnlyWhenAValueChanges) {
  GameObject& canvasObject = MakeCanvas("canvas");
  MonoBehaviour* behaviour = nullptr;
  auto* scaler = Add<OrvexEngine_UI_CanvasScaler_o>(canvasObject, "OrvexEngine.UI", "CanvasScaler", &behaviour);
  scaler->m_ScaleFactor = 2;
  scaler->m_ReferencePixelsPerUnit = 50;
  ActivateAll();
  Canvas& canvas = *canvasObject.QueryComponent<Canvas>();
  EXPECT_EQ(canvas.GetScaleFactor(), 2.0f);
  EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 50.0f);

  canvas.SetScaleFactor(5);
  OrvexEngine_UI_CanvasScaler_Update(scaler, nullptr);
  EXPECT_EQ(canvas.GetScaleFactor(), 5.0f);
  scaler->m_ScaleFactor = 3;
  OrvexEngine_UI_CanvasScaler_Update(scaler, nullptr);
  EXPECT_EQ(canvas.GetScaleFactor(), 3.0f);

  behaviour->SetEnabled(false);
  EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);
  EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 100.0f);
}

}  // namespace ui_text_test
