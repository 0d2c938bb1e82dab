// The UI's text, canvas scaler and mesh effects on game objects: the shadow, outline and position-as-uv1
// vertices against a numpy model, their setters' clamps and marks, and the effects inside a graphic's
// rebuild; the scaler's factors in every mode against a numpy model of them, its clamps and its
// change-detecting writes; the text's glyph quads against the Python layout model (DejaVu through
// python3-freetype), scaled to canvas units and snapped, its pixels per unit, its marks, its font
// tracker and its font settings' defaults and repair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldRecords.h"
#include "ScriptFieldSeedReader.h"
#include "Text/DynamicFontFixture.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/String.h"

using namespace bridge_test;

namespace ui_text_test {

using Helper = OrvexEngine_UI_VertexHelper_o;
using Vertex = OrvexEngine_UIVertex_t;
using VertexList = System_Collections_Generic_List_1_OrvexEngine_UIVertex_o;

// A screen of a size and dots per inch the test sets.
class TestScreen : public ScreenManager {
 public:
  // The getters read plain fields at the time of the call, so a test can resize the screen or
  // change its dots per inch between two updates and the next update sees it.
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  float GetDPI() const override { return dpi; }
  int32_t width = 800, height = 600;
  // A dpi of 0 stands for a screen that reports none. The scaler's physical mode then takes its
  // fallback value, which the case "no dpi reported" relies on.
  float dpi = 0.0f;
};

// The lines a Python model prints for the given input, each split into numbers.
std::vector<std::vector<double>> RunModel(const char* script, const std::string& input) {
  // Rows gathered so far are returned on failure too, after the failure is recorded. Callers
  // therefore assert the number of rows before they index into them.
  std::vector<std::vector<double>> rows;
  char inputPath[] = "/tmp/orvex_uitext_model_XXXXXX";
  const int fd = mkstemp(inputPath);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file for the model's input";
    return rows;
  }
  // fdopen takes over the descriptor, so the one fclose closes both. It has to come before popen:
  // it flushes the buffered text, and the model reads the file by its path through the shell.
  std::FILE* file = fdopen(fd, "w");
  std::fputs(input.c_str(), file);
  std::fclose(file);
  // The script's path is taken relative to tests/Mono. A caller can step out of that folder with a
  // leading "../", as RunModelAt does to reach the layout model.
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/" + script + " < " + inputPath;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    std::remove(inputPath);
    return rows;
  }
  std::string text;
  char buffer[65536];
  // fgets hands over at most 65535 characters at a time, so a long line, such as all the vertices
  // of one text, arrives in pieces. They are joined in text, and a row is parsed once its newline
  // has arrived.
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    text += buffer;
    if (text.empty() || text.back() != '\n') continue;
    std::istringstream fields(text);
    std::vector<double> row;
    // Extraction stops at the first thing that isn't a number. A line without numbers still adds
    // an empty row, so row k stays the answer to input line k.
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
    text.clear();
  }
  // pclose waits for the model and gives its exit status, so a script that dies after printing
  // some rows fails the test even when those rows look right.
  EXPECT_EQ(0, pclose(pipe)) << line;
  std::remove(inputPath);
  return rows;
}

// Fixture for the effects and the scaler. A test builds its objects switched off, writes their
// fields directly, then calls ActivateAll, so that enabling sees the final values. Update runs the
// rebuilds and clears the dirty marks, which gives a known state before the step under test.
class UIEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen manager is a global. A leftover from another test would be replaced unnoticed
    // here, so SetUp insists on finding none, and TearDown puts null back.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    m_Screen = new TestScreen();
    SetScreenManager(m_Screen);
  }
  void TearDown() override {
    // The walk goes backwards because Make needs a parent that already exists. Children are thus
    // destroyed before their parents, and no pointer in the list is used after a parent's
    // destruction has taken the child with it.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    // The mesh and the default material belong to the Graphic class and not to an object of the
    // test, so destroying the objects leaves them behind. The statics are null while the class has
    // not been set up, as in a test that makes no graphic.
    auto* statics = static_cast<OrvexEngine_UI_Graphic_StaticFields*>(Class("OrvexEngine.UI", "Graphic")->staticFields);
    if (statics != nullptr) {
      if (statics->s_Mesh != nullptr) {
        if (Object* mesh = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_Mesh))) DestroySingleObject(mesh);
        // The static is cleared even when the native mesh is already gone. Otherwise the next test
        // would find a wrapper without its object instead of null.
        statics->s_Mesh = nullptr;
      }
      if (statics->s_DefaultUI != nullptr) {
        if (Object* material = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_DefaultUI)))
          DestroySingleObject(material);
        statics->s_DefaultUI = nullptr;
        // The native side has its own notion of the default canvas material and must drop it
        // together with the managed static, since the object behind both has just been destroyed.
        ForgetDefaultCanvasMaterial();
      }
    }
    SetScreenManager(nullptr);
  }

  // A RectTransform comes first, then up to two more component classes by name, the list ending in
  // null. The parent is set without keeping the world position, so the local placement stays as
  // created. The object is recorded for ActivateAll and TearDown.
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
  // A parent is switched on after the children made under it, so the whole hierarchy with its
  // components is in place when its root comes on.
  void ActivateAll() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
  }
  // The cast to T is unchecked: T has to be the structure of the class named by space and name, or
  // of one of its bases. The optional behaviour receives the native component, which tests need
  // for SetEnabled and for destroying the component alone.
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
  // The registry is asked for first, so that it exists by the time the canvases update and can
  // take part in that update. Without it the queued graphics could stay dirty.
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
    // The raw item array can be longer than the list, so the loop is bounded by _size. FillQuad's
    // four vertices with the indices 0 1 2 2 3 0 give six entries, with vertices 0 and 2 appearing
    // twice.
    const auto* indices = static_cast<const int32_t*>(TravikArrayElements(h->m_Indices->_items));
    for (int32_t i = 0; i < h->m_Indices->_size; ++i) {
      Vertex v{};
      OrvexEngine_UI_VertexHelper_PopulateUIVertex(h, &v, indices[i], nullptr);
      out.push_back(v);
    }
    return out;
  }

  // As a member, the script world is built before SetUp and destroyed after TearDown, so the
  // classes that both look up exist throughout.
  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  // Kept in order of creation. ActivateAll and TearDown walk it backwards and depend on parents
  // standing before their children.
  std::vector<GameObject*> m_Objects;
  TestScreen* m_Screen = nullptr;
};

}  // namespace ui_text_test

namespace ui_text_test {

// One row of the effects table. The effect's name picks the script class to attach, the method to
// call and the name sent to the model. For PositionAsUV1 the colour, distance and flag are not
// written to the component, though they still go into the model's input.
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
  // Each corner gets values of its own: red runs 0, 40, 80, 120 and uv0.x 0, 0.25, 0.5, 0.75, so
  // swapped vertices show up. The uv1 of (7, -3) matches none of the corners, so an effect that
  // leaves uv1 alone can be told from one that writes the position there.
  for (int i = 0; i < 4; ++i)
    OrvexEngine_UI_VertexHelper_AddVert(h, {corners[i][0], corners[i][1], 0.5f}, {static_cast<uint8_t>(40 * i), 200, 17, alphas[i]},
                                        {0.25f * i, 1.0f}, {7.0f, -3.0f}, {0, 0, -1}, {1, 0, 0, -1}, nullptr);
  // The two triangles share the corners 0 and 2. That sharing is why the indexed stream has six
  // entries while the builder holds four vertices.
  OrvexEngine_UI_VertexHelper_AddTriangle(h, 0, 1, 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(h, 2, 3, 0, nullptr);
}

// Writes nine numbers per vertex: position, colour, uv1. Nine significant digits are enough to
// read a float back exactly, so the model starts from the very same values. The colour bytes are
// cast to int because a stream would print a uint8_t as a character.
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

// Uses the same nine numbers in the same order as VerticesJson, because the result is compared
// number by number with the model's row. A change to one order has to be made in the other and in
// the model.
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
    // The fields are written directly and not through the setters, so the out-of-range colour
    // reaches the effect as the table gives it.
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
    // The source is copied before the effect runs, because ModifyMesh rewrites the builder in
    // place. The model must get the stream from before the effect.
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
      // FillQuad set the normal's z and the tangent's w to -1. A vertex that an effect adds
      // without copying these attributes would show something else here.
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
    // The comparison is exact. A float widens to a double without loss, so the model has to arrive
    // at the same single-precision result, including the rounding of the colour bytes.
    for (size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(flat[i], model[k][i]) << cases[k].name << " number " << i;
  }
  // The two counts every reader of the mesh sees: a quad's six indexed vertices become 12 and 30.
  EXPECT_EQ(ours[0].size(), 12u);
  // An outline keeps the six indexed vertices and adds four displaced copies: 6 + 4 * 6 = 30. The
  // shadow adds one copy: 6 + 6 = 12. The indices 0 and 3 are positions in the table above, so new
  // rows belong after them.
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
  // Reads the worker mesh shared by all graphics, which holds whatever was built last. The count
  // means this graphic because the test has no other.
  auto vertexCount = [] {
    TravikArray* vertices = OrvexEngine_Mesh_get_vertices(OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr), nullptr);
    return vertices == nullptr ? 0 : static_cast<int>(vertices->length);
  };
  EXPECT_EQ(vertexCount(), 12);
  EXPECT_FALSE(graphic->m_VertsDirty);
  behaviour->SetEnabled(false);
  // Only the mark is expected at this point. The mesh changes with the following Update, so the
  // flag and the vertex count are checked on either side of it.
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  // Without an effect the builder's four shared corners reach the mesh as they are. With one, the
  // mesh is the unshared triangle stream, hence 4 against 12 and not 6 against 12.
  EXPECT_EQ(vertexCount(), 4);
  behaviour->SetEnabled(true);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  EXPECT_EQ(vertexCount(), 12);

  // The mesh form: the quad's four vertices in, the shadowed triangle list out.
  Helper* h = NewHelper();
  FillQuad(h);
  // The worker mesh serves as both input and output here, which lets vertexCount read the result.
  // No Update may come between, as a rebuild would overwrite it.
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
  // Building and enabling the graphic marks it as well. Unless Update has cleared the flag first,
  // the checks after the setters would prove nothing.
  ASSERT_FALSE(graphic->m_VertsDirty);
  EXPECT_EQ(shadow->m_EffectColor.a, 0.5f);
  EXPECT_EQ(shadow->m_EffectDistance.x, 1.0f);
  EXPECT_EQ(shadow->m_EffectDistance.y, -1.0f);
  EXPECT_TRUE(shadow->m_UseGraphicAlpha);

  // Both components lie outside the range, so each is held at its own end: 1000 becomes 600 and
  // -1000 becomes -600. That differs from the default (1, -1), so the graphic is marked.
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {1000, -1000}, nullptr);
  EXPECT_EQ(shadow->m_EffectDistance.x, 600.0f);
  EXPECT_EQ(shadow->m_EffectDistance.y, -600.0f);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {600.0f, -600.0f + 5e-6f}, nullptr);
  // The clamp comes before the comparison: 5000 becomes 600, which equals the stored value, so the
  // call changes nothing. Comparing first would mark the graphic for a value that ends up the
  // same.
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {5000.0f, -600.0f}, nullptr);
  EXPECT_FALSE(graphic->m_VertsDirty);
  OrvexEngine_UI_Shadow_set_effectDistance(shadow, {2, 3}, nullptr);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  // Passing the stored colour back shows that this setter doesn't compare: the mark appears
  // although nothing changed. The alpha flag below is given its current value for the same reason.
  OrvexEngine_UI_Shadow_set_effectColor(shadow, shadow->m_EffectColor, nullptr);
  EXPECT_TRUE(graphic->m_VertsDirty);
  Update();
  OrvexEngine_UI_Shadow_set_useGraphicAlpha(shadow, true, nullptr);
  EXPECT_TRUE(graphic->m_VertsDirty);
}

// --- Canvas scaler ---

struct ScalerCase {
  const char* name;
  // As the rows use it: 0 is the constant pixel size, 1 scales with the screen and 2 goes by
  // physical size.
  int32_t mode;
  int32_t screenWidth, screenHeight;
  float dpi;
  float referenceWidth = 800, referenceHeight = 600;
  // 0 blends width and height by match, 1 expands and 2 shrinks. It matters in the rows of mode 1.
  int32_t matchMode = 0;
  float match = 0;
  // 0 is centimetres, 1 millimetres, 2 inches, 3 points and 4 picas. A row with 9 covers a number
  // outside the known units.
  int32_t unit = 3;
  float scaleFactor = 1, referencePixelsPerUnit = 100, fallbackDpi = 96, spriteDpi = 96, dynamicPixelsPerUnit = 1;
  // True puts the canvas in render mode 2, where the world-space branch applies whatever the scale
  // mode of the row says.
  bool world = false;
};

// Every mode's two values, as the canvas receives them, against the model; the values the issue names
// stand in the table too (1600 x 600 against 800 x 600: 2, 1, 2^0.5, 1, 2; 326 dpi in points: 326 / 72
// and 75; 0 dpi: the fallback).
TEST_F(UIEffects, TheScalerWritesEachModesFactorsAsTheModelComputes) {
  // On a 1600 x 1200 screen both ratios to 800 x 600 are 2, so match, expand and shrink have to
  // agree. At 1600 x 600 the ratios are 2 and 1, which tells them apart: expand takes the smaller,
  // shrink the larger, and match 0.5 the geometric mean, sqrt(2 * 1), about 1.414.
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
  // All the rows run on one canvas and one scaler. Besides the factors this checks that a row's
  // values are written over those of the row before, through the scaler's record of what it wrote
  // last.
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
    // The fields are set without the setters, which keeps the clamps of scale factor and
    // resolution out of this test. They have a test of their own.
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
    // The values are read back from the canvas at once, since the next row overwrites them. They
    // are what the canvas received, not what the scaler meant to write.
    written.emplace_back(canvas.GetScaleFactor(), canvas.GetReferencePixelsPerUnit());
    EXPECT_EQ(scaler->m_PrevScaleFactor, canvas.GetScaleFactor()) << c.name;
    std::ostringstream o;
    o.precision(9);
    // Fifteen numbers in a fixed order, one line per row, with the world flag last. The model
    // reads them by position, so this order and the script have to change together.
    o << c.mode << " " << c.screenWidth << " " << c.screenHeight << " " << c.dpi << " " << c.referenceWidth << " " << c.referenceHeight << " "
      << c.matchMode << " " << c.match << " " << c.unit << " " << c.scaleFactor << " " << c.referencePixelsPerUnit << " " << c.fallbackDpi << " "
      << c.spriteDpi << " " << c.dynamicPixelsPerUnit << " " << (c.world ? 1 : 0) << "\n";
    input += o.str();
  }
  const auto model = RunModel("canvas_scaler_model.py", input);
  ASSERT_EQ(model.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    ASSERT_EQ(model[k].size(), 2u) << cases[k].name;
    // FLOAT_EQ allows four units in the last place. The factors pass through logarithms and
    // powers, where two maths libraries may round the last bits differently.
    EXPECT_FLOAT_EQ(written[k].first, static_cast<float>(model[k][0])) << cases[k].name;
    EXPECT_FLOAT_EQ(written[k].second, static_cast<float>(model[k][1])) << cases[k].name;
  }
  // These checks by hand guard against the scaler and the model sharing a mistake. The indices are
  // rows of the table: 6 is the half-way match, 11 the points at 326 dpi, 12 the screen without
  // dpi.
  EXPECT_FLOAT_EQ(written[6].first, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(written[11].first, 326.0f / 72.0f);
  // The reference pixels per unit are rescaled from the sprite's dpi to the unit: 100 * 72 / 96 =
  // 75.
  EXPECT_FLOAT_EQ(written[11].second, 75.0f);
  EXPECT_FLOAT_EQ(written[12].first, 96.0f / 72.0f);
}

// The scale factor stores at least 0.01; a reference component within 0.00001 of 0 becomes 0.00001 of
// its sign (0 counting as positive); nothing else is changed.
TEST_F(UIEffects, TheScalersSettersKeepItsDivisorsAwayFromZero) {
  GameObject& canvasObject = MakeCanvas("canvas");
  auto* scaler = Add<OrvexEngine_UI_CanvasScaler_o>(canvasObject, "OrvexEngine.UI", "CanvasScaler");
  // 0.005 lies below the limit and is raised to 0.01, while 0.02 and 3 pass through unchanged. The
  // negative factor lands on the same positive minimum instead of keeping its sign.
  const std::pair<float, float> factors[] = {{0, 0.01f}, {-5, 0.01f}, {0.005f, 0.01f}, {0.02f, 0.02f}, {3, 3}};
  for (const auto& [given, stored] : factors) {
    OrvexEngine_UI_CanvasScaler_set_scaleFactor(scaler, given, nullptr);
    EXPECT_EQ(scaler->m_ScaleFactor, stored) << given;
  }
  // x and y are treated apart: (-3, -0.0) keeps its -3 while the negative zero turns into
  // +0.00001. A value of exactly 0.00001 in size, of either sign, stays as it is, so storing a
  // result a second time changes nothing.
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
  // Both values are set before the object is switched on, so finding 2 and 50 on the canvas
  // straight after ActivateAll shows that enabling itself writes, with no update in between.
  scaler->m_ScaleFactor = 2;
  scaler->m_ReferencePixelsPerUnit = 50;
  ActivateAll();
  Canvas& canvas = *canvasObject.QueryComponent<Canvas>();
  EXPECT_EQ(canvas.GetScaleFactor(), 2.0f);
  EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 50.0f);

  // The canvas gets 5 behind the scaler's back. The scaler still computes 2, which equals its last
  // written value, so the 5 stays. Only when its own factor becomes 3 does it write again. It
  // compares with its own record, not with the canvas.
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

// --- Text ---

namespace ui_text_test {

using Text = OrvexEngine_UI_Text_o;
using Queue = OrvexEngine_UI_IndexedSet_1_System_Object_o;

// The layout model opens this file itself while the engine lays out with the fixture's font. Both
// have to be the same face, or every glyph corner would differ.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The text tests stand on a dynamic DejaVu font with its glyph texture, in a world of UI scripts on a
// screen of 800 x 600.
class UIText : public text_test::DynamicFontTest {
 protected:
  void SetUp() override {
    // The base goes first because it makes the font that MakeText hands to each text. TearDown
    // calls the base last, so that the font outlives the texts using it.
    DynamicFontTest::SetUp();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    m_Screen = new TestScreen();
    SetScreenManager(m_Screen);
  }
  void TearDown() override {
    // The generators' native records and the groups' offsets are freed by their handles' finalizers,
    // which no collection runs before the test process ends: the fixture frees them.
    for (Text* text : m_Texts)
      for (OrvexEngine_TextGenerator_o* generator : {text->m_TextCache, text->m_TextCacheForLayout})
        if (generator != nullptr) OrvexEngine_TextGenerator_Dispose(generator, nullptr);
    // These are records such as a layout group's padding, which a test lists itself. They are
    // released while the objects that point to them still exist.
    for (ScriptingObjectPtr record : m_Records) script_field_test::ReleaseRecord(record);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    // The extra fonts go after the objects, since the texts still refer to them while they are
    // being disabled and destroyed.
    for (Object* made : m_Made) DestroySingleObject(made);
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
    DynamicFontTest::TearDown();
  }

  GameObject& Make(const char* name, GameObject* parent = nullptr, const char* first = nullptr, const char* second = nullptr) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", first, second, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    m_Objects.push_back(g);
    return *g;
  }
  // The scale is only remembered here and put on the canvas by ActivateAll. There is one value per
  // fixture, so with several canvases the last one made would decide for all of them.
  GameObject& MakeCanvas(const char* name, float scale = 1.0f) {
    GameObject& g = Make(name, nullptr, "Canvas");
    g.QueryComponent<Canvas>()->m_RenderMode = 0;
    m_CanvasScale = scale;
    return g;
  }
  void ActivateAll() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
    // The scale is applied in a second pass, after everything is active. Tests read the pixels per
    // unit after this call, not before it.
    for (GameObject* g : m_Objects)
      if (Canvas* canvas = g->QueryComponent<Canvas>()) canvas->SetScaleFactor(m_CanvasScale);
  }
  template <class T>
  T* Add(GameObject& g, const char* space, const char* name, MonoBehaviour** behaviour = nullptr) {
    MonoBehaviour& b = world.Attach(g, world.Script(space, name));
    if (behaviour != nullptr) *behaviour = &b;
    return reinterpret_cast<T*>(b.GetInstance());
  }
  // A text of the given size under parent, in the fixture's font unless told otherwise.
  Text* MakeText(const char* name, GameObject* parent, float width, float height, MonoBehaviour** behaviour = nullptr, GameObject** made = nullptr) {
    GameObject& g = Make(name, parent, "CanvasRenderer");
    static_cast<RectTransform*>(g.GetTransform())->SetSizeDelta(Vector2f(width, height));
    if (made != nullptr) *made = &g;
    Text* text = Add<Text>(g, "OrvexEngine.UI", "Text", behaviour);
    // The font goes straight into the field, with no marks and no tracking at this point. The text
    // is still switched off, and enabling it later puts it on the list of the font found here.
    text->m_FontData->m_Font = ManagedFont(font);
    m_Texts.push_back(text);
    return text;
  }
  static OrvexEngine_Font_o* ManagedFont(Font* f) { return reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(f)); }
  static void SetText(Text* text, const char* value) {
    // A null value is passed on as a null string and not as an empty one, since the setter is
    // tested with both.
    OrvexEngine_UI_Text_set_text(text, value == nullptr ? nullptr : travik::vm::String::New(value), nullptr);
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
  // The builder's vertices in their order.
  static std::vector<Vertex> Vertices(Helper* h) {
    // Takes one entry per builder vertex, four for each glyph quad, unlike the effects fixture's
    // Stream, which repeats vertices by index. The layout model prints its vertices in this same
    // form.
    std::vector<Vertex> out(static_cast<size_t>(OrvexEngine_UI_VertexHelper_get_currentVertCount(h, nullptr)));
    for (size_t i = 0; i < out.size(); ++i) OrvexEngine_UI_VertexHelper_PopulateUIVertex(h, &out[i], static_cast<int32_t>(i), nullptr);
    return out;
  }
  // Generates the mesh directly and not through a canvas update, so the result is exactly what the
  // text adds, before any effect. The vertices are copied out before the builder is disposed.
  std::vector<Vertex> Populate(Text* text) {
    Helper* h = NewHelper();
    OrvexEngine_UI_Text_OnPopulateMesh(text, h, nullptr);
    std::vector<Vertex> out = Vertices(h);
    OrvexEngine_UI_VertexHelper_Dispose(h, nullptr);
    return out;
  }
  static Queue* LayoutQueue() {
    return reinterpret_cast<Queue*>(OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr)->m_LayoutRebuildQueue);
  }
  // The count of layout rebuilds waiting in the registry. An update has to empty it before it can
  // tell what a single setter queued.
  static int32_t QueuedLayouts() { return OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(LayoutQueue(), nullptr); }

  // The model's input line for a text's generation at the canvas scale.
  std::string ModelLine(Text* text, float scale, float extentsX, float extentsY, bool overflowBoth = false, bool overflowVertical = false) {
    // The two flags select the layout that a preferred size needs. overflowBoth frees both
    // directions, for the preferred width; overflowVertical keeps the wrapping and frees only the
    // height, for the preferred height. Either one also turns on the updating of the bounds, and
    // without them the text's own overflow settings apply.
    const OrvexEngine_UI_FontData_o* d = text->m_FontData;
    const std::u16string chars(reinterpret_cast<const char16_t*>(travik::vm::String::GetChars(text->m_Text)),
                               static_cast<size_t>(travik_string_length(text->m_Text)));
    const OrvexEngine_Vector2_t pivot = OrvexEngine_RectTransform_get_pivot(OrvexEngine_UI_Graphic_get_rectTransform(text, nullptr), nullptr);
    std::ostringstream o;
    o.precision(9);
    // Size, ascent and line spacing are taken from the engine's font object, so the comparison is
    // about the layout and not about how the font's metrics were obtained.
    o << "{\"font\": \"" << kDejaVu << "\", \"fontSize\": " << font->m_FontSize << ", \"ascent\": " << font->m_Ascent
      << ", \"fontLineSpacing\": " << font->m_LineSpacing << ", \"text\": [";
    // The text is sent as the numbers of its UTF-16 units. Quotes, line breaks and angle brackets
    // then need no escaping in the JSON.
    for (size_t i = 0; i < chars.size(); ++i) o << (i ? ", " : "") << unsigned(chars[i]);
    o << "], \"kerning\": [";
    bool first = true;
    for (const auto& [pair, value] : font->m_KerningValues) {
      o << (first ? "" : ", ") << "[" << pair.first << ", " << pair.second << ", " << value << "]";
      first = false;
    }
    const OrvexEngine_Color_t c = OrvexEngine_UI_Graphic_get_color(text, nullptr);
    o << "], \"color\": [" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << "], \"fontSizeArg\": " << d->m_FontSize
      << ", \"scaleFactor\": " << scale << ", \"lineSpacing\": " << d->m_LineSpacing << ", \"style\": " << d->m_FontStyle
      << ", \"richText\": " << (d->m_RichText ? "true" : "false") << ", \"bestFit\": " << (d->m_BestFit ? "true" : "false")
      << ", \"minSize\": " << d->m_MinSize << ", \"maxSize\": " << d->m_MaxSize
      << ", \"verticalOverflow\": " << (overflowBoth || overflowVertical ? 1 : d->m_VerticalOverflow)
      << ", \"horizontalOverflow\": " << (overflowBoth ? 1 : d->m_HorizontalOverflow)
      << ", \"updateBounds\": " << (overflowBoth || overflowVertical ? "true" : "false") << ", \"anchor\": " << d->m_Alignment
      << ", \"extentsX\": " << extentsX << ", \"extentsY\": " << extentsY << ", \"pivotX\": " << pivot.x << ", \"pivotY\": " << pivot.y
      << ", \"outOfBounds\": false, \"geometry\": " << (d->m_AlignByGeometry ? "true" : "false") << "}\n";
    return o.str();
  }
  // The model's lines: the result, the rect extents, the vertex count and (x, y, r, g, b, a) per vertex, ...
  std::vector<std::vector<double>> RunLayoutModel(const std::string& input) { return RunModelAt("Text/layout_peer.py", input); }
  static std::vector<std::vector<double>> RunModelAt(const char* relative, const std::string& input) {
    return RunModel((std::string("../") + relative).c_str(), input);
  }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  std::vector<GameObject*> m_Objects;
  std::vector<Object*> m_Made;
  std::vector<Text*> m_Texts;
  // Managed records whose native part the fixture releases by hand. A test that makes a layout
  // group adds its padding here.
  std::vector<ScriptingObjectPtr> m_Records;
  TestScreen* m_Screen = nullptr;
  float m_CanvasScale = 1.0f;
};

// One row of text settings. The alignment counts through the nine anchors: 0 is upper left, 4
// middle centre and 8 lower right. An overflow of 1 lets the text run past its box, and style 3 is
// bold and italic together.
struct TextCase {
  const char* name;
  const char* text;
  float width = 200, height = 100;
  int32_t alignment = 0;
  int32_t fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  int32_t horizontalOverflow = 0, verticalOverflow = 0;
  int32_t style = 0;
  bool geometry = false;
  float pivotX = 0.5f, pivotY = 0.5f;
};

// The text's vertices are the generator's, less the trailing line-break quad, in canvas units: the
// layout model's glyph corners at the canvas's scale, divided by it. The same model gives the
// preferred width (both overflows, bounds updated, no extents) and height (the rect's width).
TEST_F(UIText, TheMeshIsTheLayoutModelsGlyphsInCanvasUnits) {
  const TextCase cases[] = {
      {"upper left", "Hello, world"},
      {"middle centre, wrapped", "Several words that wrap in a narrow box", 90, 100, 4},
      {"lower right, spaced", "one\ntwo lines", 150, 80, 8, 18, 1.5f},
      {"tags", "<b>bold</b> and <color=#f00>red</color> <size=30>big</size>", 300, 100, 3},
      {"tags as text", "<b>plain</b>", 300, 100, 0, 14, 1, false},
      {"overflowing", "No wrapping here at all\nsecond", 40, 10, 5, 12, 1, true, 1, 1},
      {"by geometry, bold italic", "Wj", 120, 60, 1, 20, 1, true, 0, 0, 3, true, 0, 1},
  };
  // A scale of 2 makes the conversion visible. At 1, pixels and canvas units are the same and a
  // missing division would go unnoticed.
  GameObject& canvas = MakeCanvas("canvas", 2.0f);
  std::vector<Text*> texts;
  for (const TextCase& c : cases) {
    GameObject* g = nullptr;
    Text* text = MakeText(c.name, &canvas, c.width, c.height, nullptr, &g);
    static_cast<RectTransform*>(g->GetTransform())->SetPivot(Vector2f(c.pivotX, c.pivotY));
    OrvexEngine_UI_FontData_o* d = text->m_FontData;
    d->m_Alignment = c.alignment;
    d->m_FontSize = c.fontSize;
    d->m_LineSpacing = c.lineSpacing;
    d->m_RichText = c.richText;
    d->m_HorizontalOverflow = c.horizontalOverflow;
    d->m_VerticalOverflow = c.verticalOverflow;
    d->m_FontStyle = c.style;
    d->m_AlignByGeometry = c.geometry;
    texts.push_back(text);
  }
  ActivateAll();
  std::string input;
  for (size_t k = 0; k < texts.size(); ++k) {
    SetText(texts[k], cases[k].text);
    // The comparison below divides the model's pixels by 2, so this is settled first. A wrong
    // scale then stops here instead of failing at every vertex.
    ASSERT_EQ(OrvexEngine_UI_Text_get_pixelsPerUnit(texts[k], nullptr), 2.0f);
    // Three model lines per text: the drawn layout, the one for the preferred width and the one
    // for the preferred height. For text k the answers are rows 3k, 3k + 1 and 3k + 2.
    input += ModelLine(texts[k], 2.0f, cases[k].width, cases[k].height);
    input += ModelLine(texts[k], 2.0f, 0, 0, true);
    input += ModelLine(texts[k], 2.0f, cases[k].width, 0, false, true);
  }
  const auto model = RunLayoutModel(input);
  ASSERT_EQ(model.size(), 3 * texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const std::vector<Vertex> ours = Populate(texts[k]);
    const std::vector<double>& theirs = model[3 * k];
    ASSERT_GE(theirs.size(), 4u);
    // A model row starts with four numbers, the last being the vertex count. Six numbers per
    // vertex follow, so vertex i begins at 4 + 6 * i.
    const size_t generated = static_cast<size_t>(theirs[3]);
    ASSERT_GE(generated, 4u);
    // The trailing line-break quad is the last four vertices of the generation, so the first
    // generated - 4 still match one to one.
    ASSERT_EQ(ours.size(), generated - 4);
    EXPECT_GT(ours.size(), 0u);
    for (size_t i = 0; i < ours.size(); ++i) {
      const double* v = &theirs[4 + 6 * i];
      // The tolerance grows with the coordinate. A corner at 250 pixels is compared as 125 units
      // to within 0.025; below 1 pixel the allowance stays at 0.0001.
      EXPECT_NEAR(ours[i].position.x, v[0] / 2.0, 1e-4 * std::max(1.0, std::fabs(v[0]))) << "vertex " << i;
      EXPECT_NEAR(ours[i].position.y, v[1] / 2.0, 1e-4 * std::max(1.0, std::fabs(v[1]))) << "vertex " << i;
      EXPECT_EQ(ours[i].color.r, v[2]) << "vertex " << i;
      EXPECT_EQ(ours[i].color.a, v[5]) << "vertex " << i;
    }
    // The preferred sizes come from the extents in the model's row, width at index 1 and height at
    // index 2, in pixels and thus divided by 2 as well.
    EXPECT_NEAR(OrvexEngine_UI_Text_get_preferredWidth(texts[k], nullptr), model[3 * k + 1][1] / 2.0, 1e-3);
    EXPECT_NEAR(OrvexEngine_UI_Text_get_preferredHeight(texts[k], nullptr), model[3 * k + 2][2] / 2.0, 1e-3);
  }
}

// An empty text draws nothing (its generation is the line-break quad alone); "ab" draws two of its
// three quads. On a pixel-perfect canvas every vertex moves by the one offset that snaps the alignment
// point.
TEST_F(UIText, TheLineBreakQuadIsDroppedAndSnappingMovesEveryVertexAlike) {
  GameObject& canvas = MakeCanvas("canvas", 1.0f);
  GameObject* g = nullptr;
  Text* text = MakeText("text", &canvas, 160, 40, nullptr, &g);
  ActivateAll();
  EXPECT_EQ(Populate(text).size(), 0u);
  // The generator still reports the quad that the mesh leaves out. Looking at both shows that the
  // text drops it, not the generator. For "ab" it is (2 + 1) * 4 = 12 generated and 8 drawn.
  EXPECT_EQ(OrvexEngine_TextGenerator_get_vertexCount(OrvexEngine_UI_Text_get_cachedTextGenerator(text, nullptr), nullptr), 4);
  SetText(text, "ab");
  EXPECT_EQ(Populate(text).size(), 8u);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_vertexCount(OrvexEngine_UI_Text_get_cachedTextGenerator(text, nullptr), nullptr), 12);

  // With the middle-centre alignment the point that gets snapped is the centre of the rect, which
  // is worked out again below.
  text->m_FontData->m_Alignment = 4;
  auto* rect = static_cast<RectTransform*>(g->GetTransform());
  // The fractions put the centre off the pixel grid, so that snapping has something to move.
  rect->SetAnchoredPosition(Vector2f(10.3f, -7.6f));
  // The loose vertices have to be taken before the canvas becomes pixel perfect. They are the
  // baseline that the snapped ones are measured against.
  const std::vector<Vertex> loose = Populate(text);
  canvas.QueryComponent<Canvas>()->m_PixelPerfect = true;
  const std::vector<Vertex> snapped = Populate(text);
  ASSERT_EQ(loose.size(), snapped.size());
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(OrvexEngine_UI_Graphic_get_rectTransform(text, nullptr), nullptr);
  const OrvexEngine_Vector2_t centre{r.m_XMin + r.m_Width / 2, r.m_YMin + r.m_Height / 2};
  const OrvexEngine_Vector2_t adjusted = OrvexEngine_UI_Graphic_PixelAdjustPoint(text, centre, nullptr);
  const float dx = adjusted.x - centre.x, dy = adjusted.y - centre.y;
  // With a zero offset the loop below would pass without any snapping, so the setup must prove
  // that there is a shift.
  ASSERT_TRUE(dx != 0.0f || dy != 0.0f);
  for (size_t i = 0; i < loose.size(); ++i) {
    // One offset for all vertices keeps the glyphs' shapes and spacing. Rounding each vertex by
    // itself would move neighbours by different amounts.
    EXPECT_FLOAT_EQ(snapped[i].position.x, loose[i].position.x + dx) << i;
    EXPECT_FLOAT_EQ(snapped[i].position.y, loose[i].position.y + dy) << i;
  }
}

// Pixels per unit: 1 without a canvas; the canvas's scale for a dynamic font or none; a fixed-size
// font's own size over the text's, 1 when either is 0 or less.
TEST_F(UIText, PixelsPerUnitFollowsTheCanvasOrTheFixedFontsSize) {
  auto* fixed = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  ASSERT_NE(fixed, nullptr);
  m_Made.push_back(fixed);
  fixed->m_FontSize = 32;
  // The rows for a fixed size mean nothing if this font counts as dynamic, as the canvas's scale
  // would then be used instead.
  ASSERT_FALSE(fixed->IsDynamic());
  GameObject& canvas = MakeCanvas("canvas", 3.0f);
  Text* onCanvas = MakeText("on canvas", &canvas, 100, 30);
  Text* alone = MakeText("alone", nullptr, 100, 30);
  ActivateAll();
  struct Case {
    const char* name;
    Text* text;
    Font* font;
    // fontSize is applied only in rows that use the fixed font. In the others the 16 has no
    // effect.
    int32_t textSize, fontSize;
    float expected;
  } cases[] = {
      {"no canvas", alone, font, 14, 16, 1.0f},
      {"a dynamic font", onCanvas, font, 14, 16, 3.0f},
      {"no font", onCanvas, nullptr, 14, 16, 3.0f},
      {"a fixed font of 32 at 16", onCanvas, fixed, 16, 32, 2.0f},
      {"a fixed font of 32 at 64", onCanvas, fixed, 64, 32, 0.5f},
      {"a text size of 0", onCanvas, fixed, 0, 32, 1.0f},
      {"a font size of 0", onCanvas, fixed, 16, 0, 1.0f},
  };
  for (const Case& c : cases) {
    // The font and size go directly into the settings, with no setter and no update, because the
    // property is computed anew from them at each call.
    c.text->m_FontData->m_Font = c.font == nullptr ? nullptr : ManagedFont(c.font);
    c.text->m_FontData->m_FontSize = c.textSize;
    if (c.font == fixed) fixed->m_FontSize = c.fontSize;
    EXPECT_EQ(OrvexEngine_UI_Text_get_pixelsPerUnit(c.text, nullptr), c.expected) << c.name;
  }
  // The fixed font's sizes stay out of the generator's settings; the dynamic one's go in.
  onCanvas->m_FontData->m_Font = ManagedFont(fixed);
  onCanvas->m_FontData->m_FontSize = 16;
  fixed->m_FontSize = 32;
  OrvexEngine_TextGenerationSettings_t s = OrvexEngine_UI_Text_GetGenerationSettings(onCanvas, {5, 6}, nullptr);
  // A fixed font can't be rendered at another size, so its settings carry 0 for the sizes and the
  // scale alone does the work: 32 / 16 = 2.
  EXPECT_EQ(s.fontSize, 0);
  EXPECT_EQ(s.resizeTextMaxSize, 0);
  EXPECT_EQ(s.scaleFactor, 2.0f);
  onCanvas->m_FontData->m_Font = ManagedFont(font);
  s = OrvexEngine_UI_Text_GetGenerationSettings(onCanvas, {5, 6}, nullptr);
  EXPECT_EQ(s.fontSize, 16);
  EXPECT_EQ(s.resizeTextMinSize, 10);
  EXPECT_EQ(s.resizeTextMaxSize, 40);
  // The extents passed in come through unscaled, and the pivot is that of the rect. The remaining
  // values are a new text's defaults.
  EXPECT_EQ(s.generationExtents.x, 5.0f);
  EXPECT_EQ(s.pivot.x, 0.5f);
  EXPECT_TRUE(s.richText);
  EXPECT_FALSE(s.updateBounds);
}

// Each setting marks the vertices and the layout when it changes and nothing when it does not;
// alignByGeometry marks only the vertices; an emptied text only its vertices; a new font everything.
TEST_F(UIText, EachSettingMarksWhatItChanges) {
  GameObject& canvas = MakeCanvas("canvas");
  GameObject& group = Make("group", &canvas);
  // The group gives the text's layout marks somewhere to go: a change has to queue the one layout
  // root above the text, which is what the count of 1 below stands for.
  auto* row = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(group, "OrvexEngine.UI", "HorizontalLayoutGroup");
  m_Records.push_back(reinterpret_cast<ScriptingObjectPtr>(row->m_Padding));
  Text* text = MakeText("text", &group, 100, 30);
  ActivateAll();
  SetText(text, "start");
  struct Case {
    const char* name;
    std::function<void()> set;
    bool vertices, layout;
  };
  auto* other = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  m_Made.push_back(other);
  // The rows run in order on the same text and build on one another. "Rich text off again" marks
  // nothing because the row before switched it off, and "null on empty" needs the row that empties
  // the text. Moving a row can change what its neighbours should expect.
  const Case cases[] = {
      {"rich text off", [&] { OrvexEngine_UI_Text_set_supportRichText(text, false, nullptr); }, true, true},
      {"rich text off again", [&] { OrvexEngine_UI_Text_set_supportRichText(text, false, nullptr); }, false, false},
      {"best fit", [&] { OrvexEngine_UI_Text_set_resizeTextForBestFit(text, true, nullptr); }, true, true},
      {"smallest size", [&] { OrvexEngine_UI_Text_set_resizeTextMinSize(text, 8, nullptr); }, true, true},
      {"largest size", [&] { OrvexEngine_UI_Text_set_resizeTextMaxSize(text, 50, nullptr); }, true, true},
      {"largest size unchanged", [&] { OrvexEngine_UI_Text_set_resizeTextMaxSize(text, 50, nullptr); }, false, false},
      {"alignment", [&] { OrvexEngine_UI_Text_set_alignment(text, 7, nullptr); }, true, true},
      {"align by geometry", [&] { OrvexEngine_UI_Text_set_alignByGeometry(text, true, nullptr); }, true, false},
      {"font size", [&] { OrvexEngine_UI_Text_set_fontSize(text, 22, nullptr); }, true, true},
      {"font size unchanged", [&] { OrvexEngine_UI_Text_set_fontSize(text, 22, nullptr); }, false, false},
      {"horizontal overflow", [&] { OrvexEngine_UI_Text_set_horizontalOverflow(text, 1, nullptr); }, true, true},
      {"vertical overflow", [&] { OrvexEngine_UI_Text_set_verticalOverflow(text, 1, nullptr); }, true, true},
      {"line spacing", [&] { OrvexEngine_UI_Text_set_lineSpacing(text, 2.5f, nullptr); }, true, true},
      {"font style", [&] { OrvexEngine_UI_Text_set_fontStyle(text, 2, nullptr); }, true, true},
      {"another string", [&] { SetText(text, "other"); }, true, true},
      {"the same string", [&] { SetText(text, "other"); }, false, false},
      {"null empties", [&] { SetText(text, nullptr); }, true, false},
      {"null on empty", [&] { SetText(text, nullptr); }, false, false},
      {"empty on empty", [&] { SetText(text, ""); }, false, false},
      {"the same font", [&] { OrvexEngine_UI_Text_set_font(text, ManagedFont(font), nullptr); }, false, false},
      {"another font", [&] { OrvexEngine_UI_Text_set_font(text, ManagedFont(other), nullptr); }, true, true},
  };
  for (const Case& c : cases) {
    // Each row starts from a finished update. The two assertions make sure that the marks seen
    // after the call come from that call alone.
    Update();
    ASSERT_FALSE(text->m_VertsDirty) << c.name;
    ASSERT_EQ(QueuedLayouts(), 0) << c.name;
    c.set();
    EXPECT_EQ(text->m_VertsDirty, c.vertices) << c.name;
    EXPECT_EQ(QueuedLayouts(), c.layout ? 1 : 0) << c.name;
  }
  // This is the state after the last row: another font brings another texture, so the material is
  // marked besides the vertices and the layout.
  EXPECT_TRUE(text->m_MaterialDirty);
  // Setting null leaves an empty string in the field and not a null one, so its length can be
  // asked for.
  EXPECT_EQ(travik_string_length(text->m_Text), 0);
}

// A text is on its font's list while enabled, and the tracker holds the font event while any list
// exists; a refilled texture re-dirties the live texts, none building its own mesh; a destroyed text
// still listed leaves the list when the event reaches it.
TEST_F(UIText, TheTrackerListsEnabledTextsAndHoldsTheEventWhileAnyIsListed) {
  GameObject& canvas = MakeCanvas("canvas");
  MonoBehaviour* firstBehaviour = nullptr;
  MonoBehaviour* secondBehaviour = nullptr;
  GameObject* secondObject = nullptr;
  Text* first = MakeText("first", &canvas, 100, 30, &firstBehaviour);
  Text* second = MakeText("second", &canvas, 100, 30, &secondBehaviour, &secondObject);
  auto* fontStatics = static_cast<OrvexEngine_Font_StaticFields*>(Class("OrvexEngine", "Font")->staticFields);
  auto tracked = [] {
    TravikClass* tracker = Class("OrvexEngine.UI", "FontUpdateTracker");
    return reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(
        static_cast<OrvexEngine_UI_FontUpdateTracker_StaticFields*>(tracker->staticFields)->m_Tracked);
  };
  // Gives -1 when the font has no entry at all, as opposed to 0 for an entry with an empty list.
  // The checks for -1 therefore show that the last text to leave takes the entry with it.
  auto listed = [&]() -> int32_t {
    TravikObject* list = nullptr;
    if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(tracked(), reinterpret_cast<TravikObject*>(ManagedFont(font)),
                                                                                        &list, nullptr))
      return -1;
    return reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(list)->_size;
  };
  // The statics may not exist before the first use of the class, and null then stands for an event
  // without handlers. The pointer is fetched again after activation for the same reason.
  const auto* eventBefore = fontStatics == nullptr ? nullptr : fontStatics->s_TextureRebuilt;
  ActivateAll();
  fontStatics = static_cast<OrvexEngine_Font_StaticFields*>(Class("OrvexEngine", "Font")->staticFields);
  EXPECT_EQ(listed(), 2);
  ASSERT_NE(fontStatics->s_TextureRebuilt, nullptr);
  EXPECT_NE(fontStatics->s_TextureRebuilt, eventBefore);

  Update();
  // The flag is what a text raises while it fills its own mesh. The refill it may cause must not
  // mark it dirty again in the middle of that, while other texts on the font still need the new
  // texture coordinates.
  first->m_DisableFontTextureRebuiltCallback = true;
  OrvexEngine_Font_InvokeTextureRebuilt_Internal(nullptr, ManagedFont(font), nullptr);
  EXPECT_FALSE(first->m_VertsDirty);
  EXPECT_TRUE(second->m_VertsDirty);
  EXPECT_TRUE(second->m_MaterialDirty);
  first->m_DisableFontTextureRebuiltCallback = false;

  firstBehaviour->SetEnabled(false);
  EXPECT_EQ(listed(), 1);
  secondBehaviour->SetEnabled(false);
  EXPECT_EQ(listed(), -1);
  EXPECT_EQ(System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(tracked(), nullptr), 0);
  // The event is back to the handler chain it had at the start, so the tracker has removed its own
  // handler along with the last list.
  EXPECT_EQ(fontStatics->s_TextureRebuilt, eventBefore);

  // Listed by hand while disabled, ahead of a live text, then destroyed: its disabling cannot take it
  // off the list. When the event reaches it, it leaves the list, and the text after it is still told.
  OrvexEngine_UI_FontUpdateTracker_TrackText(nullptr, first, nullptr);
  EXPECT_NE(fontStatics->s_TextureRebuilt, eventBefore);
  // The destroyed text has to stand ahead of the live one. Removing it while the event walks the
  // list shifts the later entries, and a walk that didn't allow for that would skip the second
  // text.
  secondBehaviour->SetEnabled(true);
  EXPECT_EQ(listed(), 2);
  DestroyObjectImmediate(firstBehaviour, true);
  Update();
  // The second text was marked by being enabled, so that is cleared first. Its mark afterwards can
  // then only come from the event.
  ASSERT_FALSE(second->m_VertsDirty);
  OrvexEngine_Font_InvokeTextureRebuilt_Internal(nullptr, ManagedFont(font), nullptr);
  EXPECT_EQ(listed(), 1);
  EXPECT_TRUE(second->m_VertsDirty);
  secondBehaviour->SetEnabled(false);
  EXPECT_EQ(listed(), -1);
  EXPECT_EQ(fontStatics->s_TextureRebuilt, eventBefore);
}

// A new text's settings; the repair after loading clamps the size into 0..300, then the smallest size
// into 0..size, then the largest into size..300.
TEST_F(UIText, FontSettingsStartAtTheirDefaultsAndLoadClamped) {
  auto* d = OrvexEngine_UI_FontData_get_defaultFontData(nullptr, nullptr);
  EXPECT_EQ(d->m_FontSize, 14);
  EXPECT_EQ(d->m_MinSize, 10);
  EXPECT_EQ(d->m_MaxSize, 40);
  EXPECT_EQ(d->m_LineSpacing, 1.0f);
  EXPECT_TRUE(d->m_RichText);
  EXPECT_FALSE(d->m_BestFit);
  EXPECT_FALSE(d->m_AlignByGeometry);
  EXPECT_EQ(d->m_Alignment, 0);
  EXPECT_EQ(d->m_Font, nullptr);
  // The order of the three clamps shows in a row like 20, 25, 15: the size stays 20, the smallest
  // is cut from 25 to 20, and the largest is raised from 15 to 20. For -5, 3, 2 the size becomes
  // 0, which forces the smallest to 0 and leaves the largest at 2.
  const int32_t cases[][6] = {
      // size, min, max -> size, min, max
      {14, 10, 40, 14, 10, 40},   {400, 500, 10, 300, 300, 300}, {-5, 3, 2, 0, 0, 2},
      {20, -1, 500, 20, 0, 300},  {20, 25, 15, 20, 20, 20},       {0, 0, 0, 0, 0, 0},
      {300, 301, 299, 300, 300, 300},
  };
  for (const auto& c : cases) {
    d->m_FontSize = c[0];
    d->m_MinSize = c[1];
    d->m_MaxSize = c[2];
    OrvexEngine_UI_FontData_OnAfterDeserialize(d, nullptr);
    EXPECT_EQ(d->m_FontSize, c[3]) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_EQ(d->m_MinSize, c[4]) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_EQ(d->m_MaxSize, c[5]) << c[0] << " " << c[1] << " " << c[2];
  }
  GameObject& canvas = MakeCanvas("canvas");
  Text* text = MakeText("text", &canvas, 10, 10);
  // A text made as a component starts from the same settings as the default record, and with an
  // empty string instead of null.
  EXPECT_EQ(text->m_FontData->m_FontSize, 14);
  EXPECT_FALSE(text->m_UseLegacyMeshGeneration);
  EXPECT_EQ(travik_string_length(text->m_Text), 0);
}

}  // namespace ui_text_test

// --- Stored fields ---

namespace ui_text_test {

// The stored fields of the text (its font settings a nested record), the scaler, the effects and the
// layout components as an independent Python writer stores them (layout_text_field_writer.py, the
// script-field fuzz target's seeds): read by the streamed and byte-swapped readers and the matching
// reader, under the classes' own layout and under the fields' former names; a text's sizes loaded out
// of range come back clamped.
TEST_F(UIEffects, StoredFieldsFromAnIndependentWriterReadUnderTheirNamesAndFormerNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // The -B switch keeps Python from writing bytecode files next to the scripts in the source
  // folder. The writer puts its seeds into a subfolder script_fields of the folder it is given.
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/layout_text_field_writer.py '" +
                              folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  const auto read = [&](const std::string& name, const char* space, const char* klass) {
    return script_field_seeds::ReadSeed(folder.Path() + "/script_fields/" + name, Class(space, klass), [](ScriptingObjectPtr) {});
  };
  // Each name is the end of a seed's file name. All five hold the same values for the text, so one
  // set of expectations covers them.
  const char* readers[] = {"streamed", "swapped", "matching", "former", "former-swapped"};
  for (const char* reader : readers) {
    SCOPED_TRACE(reader);
    auto* text = reinterpret_cast<Text*>(read(std::string("ui-text-python-") + reader, "OrvexEngine.UI", "Text"));
    EXPECT_EQ(text->m_Color.g, 0.5f);
    EXPECT_FALSE(text->m_RaycastTarget);
    ASSERT_NE(text->m_FontData, nullptr);
    const OrvexEngine_UI_FontData_o* d = text->m_FontData;
    EXPECT_EQ(d->m_Font, nullptr);
    // The stored numbers differ from a new text's defaults, 31 against 14 here and 7 and 90 below
    // against 10 and 40. A field the reader passed over would keep its default and fail.
    EXPECT_EQ(d->m_FontSize, 31);
    EXPECT_EQ(d->m_FontStyle, 2);
    EXPECT_TRUE(d->m_BestFit);
    EXPECT_EQ(d->m_MinSize, 7);
    EXPECT_EQ(d->m_MaxSize, 90);
    EXPECT_EQ(d->m_Alignment, 5);
    EXPECT_TRUE(d->m_AlignByGeometry);
    EXPECT_FALSE(d->m_RichText);
    EXPECT_EQ(d->m_HorizontalOverflow, 1);
    EXPECT_EQ(d->m_VerticalOverflow, 1);
    EXPECT_EQ(d->m_LineSpacing, 1.75f);
    ASSERT_NE(text->m_Text, nullptr);
    const std::u16string stored(travik::vm::String::GetChars(text->m_Text), static_cast<size_t>(travik::vm::String::GetLength(text->m_Text)));
    EXPECT_EQ(u"stored text", stored);
  }
  {
    auto* clamped = reinterpret_cast<Text*>(read("ui-text-python-clamped", "OrvexEngine.UI", "Text"));
    ASSERT_NE(clamped->m_FontData, nullptr);
    // The repair has to run as part of reading the object, since nothing here calls it. All three
    // meet at 300: a size at the upper limit leaves the largest no room above it, and the smallest
    // ends there too.
    EXPECT_EQ(clamped->m_FontData->m_FontSize, 300);
    EXPECT_EQ(clamped->m_FontData->m_MinSize, 300);
    EXPECT_EQ(clamped->m_FontData->m_MaxSize, 300);
  }
  for (const char* reader : {"streamed", "swapped", "matching"}) {
    SCOPED_TRACE(reader);
    const std::string suffix = std::string("-python-") + reader;
    auto* scaler = reinterpret_cast<OrvexEngine_UI_CanvasScaler_o*>(read("ui-scaler" + suffix, "OrvexEngine.UI", "CanvasScaler"));
    EXPECT_EQ(scaler->m_UiScaleMode, 2);
    EXPECT_EQ(scaler->m_ReferencePixelsPerUnit, 64.0f);
    EXPECT_EQ(scaler->m_ScaleFactor, 2.5f);
    EXPECT_EQ(scaler->m_ReferenceResolution.x, 1136.0f);
    EXPECT_EQ(scaler->m_ReferenceResolution.y, 640.0f);
    EXPECT_EQ(scaler->m_ScreenMatchMode, 1);
    EXPECT_EQ(scaler->m_MatchWidthOrHeight, 0.75f);
    EXPECT_EQ(scaler->m_PhysicalUnit, 1);
    EXPECT_EQ(scaler->m_FallbackScreenDPI, 132.0f);
    EXPECT_EQ(scaler->m_DefaultSpriteDPI, 72.0f);
    EXPECT_EQ(scaler->m_DynamicPixelsPerUnit, 3.0f);
    // An outline is read through the shadow's structure, as its stored fields are the ones it has
    // from Shadow.
    for (const char* effect : {"shadow", "outline"}) {
      auto* s = reinterpret_cast<OrvexEngine_UI_Shadow_o*>(
          read(std::string("ui-") + effect + suffix, "OrvexEngine.UI", std::string(effect) == "shadow" ? "Shadow" : "Outline"));
      EXPECT_EQ(s->m_EffectColor.r, 0.5f) << effect;
      EXPECT_EQ(s->m_EffectColor.a, 0.75f) << effect;
      EXPECT_EQ(s->m_EffectDistance.x, 4.0f) << effect;
      EXPECT_EQ(s->m_EffectDistance.y, -2.5f) << effect;
      EXPECT_FALSE(s->m_UseGraphicAlpha) << effect;
    }
    auto* element = reinterpret_cast<OrvexEngine_UI_LayoutElement_o*>(read("ui-element" + suffix, "OrvexEngine.UI", "LayoutElement"));
    EXPECT_TRUE(element->m_IgnoreLayout);
    EXPECT_EQ(element->m_MinWidth, 10.0f);
    EXPECT_EQ(element->m_MinHeight, 20.0f);
    EXPECT_EQ(element->m_PreferredWidth, 30.0f);
    EXPECT_EQ(element->m_PreferredHeight, 40.0f);
    EXPECT_EQ(element->m_FlexibleWidth, 1.5f);
    EXPECT_EQ(element->m_FlexibleHeight, 2.5f);
    auto* fitter = reinterpret_cast<OrvexEngine_UI_ContentSizeFitter_o*>(read("ui-size-fitter" + suffix, "OrvexEngine.UI", "ContentSizeFitter"));
    EXPECT_EQ(fitter->m_HorizontalFit, 2);
    EXPECT_EQ(fitter->m_VerticalFit, 1);
    auto* aspect = reinterpret_cast<OrvexEngine_UI_AspectRatioFitter_o*>(read("ui-aspect-fitter" + suffix, "OrvexEngine.UI", "AspectRatioFitter"));
    EXPECT_EQ(aspect->m_AspectMode, 3);
    EXPECT_EQ(aspect->m_AspectRatio, 1.25f);
    auto* grid = reinterpret_cast<OrvexEngine_UI_GridLayoutGroup_o*>(read("ui-grid" + suffix, "OrvexEngine.UI", "GridLayoutGroup"));
    EXPECT_EQ(grid->m_ChildAlignment, 4);
    EXPECT_EQ(grid->m_StartCorner, 3);
    EXPECT_EQ(grid->m_StartAxis, 1);
    EXPECT_EQ(grid->m_CellSize.x, 64.0f);
    EXPECT_EQ(grid->m_Spacing.y, 4.0f);
    EXPECT_EQ(grid->m_Constraint, 2);
    EXPECT_EQ(grid->m_ConstraintCount, 0);
    ASSERT_NE(grid->m_Padding, nullptr);
    EXPECT_EQ(OrvexEngine_RectOffset_get_left(grid->m_Padding, nullptr), 3);
    EXPECT_EQ(OrvexEngine_RectOffset_get_bottom(grid->m_Padding, nullptr), 11);
    // The padding owns a native record, and this fixture has no list for such records as the text
    // fixture does. It is therefore released at the end of each round, after its last read.
    script_field_test::ReleaseRecord(reinterpret_cast<ScriptingObjectPtr>(grid->m_Padding));
  }
  for (const char* name : {"ui-row-python-streamed", "ui-row-python-swapped", "ui-row-python-former", "ui-column-python-streamed",
                           "ui-column-python-swapped", "ui-column-python-matching"}) {
    SCOPED_TRACE(name);
    // The file name decides the class: "column" means the vertical group, anything else the
    // horizontal one. Both are read through the structure of their common base, which holds the
    // fields checked here.
    const bool column = std::string(name).find("column") != std::string::npos;
    auto* group = reinterpret_cast<OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_o*>(
        read(name, "OrvexEngine.UI", column ? "VerticalLayoutGroup" : "HorizontalLayoutGroup"));
    ASSERT_NE(group->m_Padding, nullptr);
    // The four sides hold four different numbers, so two sides read in the wrong order can't pass.
    EXPECT_EQ(OrvexEngine_RectOffset_get_left(group->m_Padding, nullptr), 3);
    EXPECT_EQ(OrvexEngine_RectOffset_get_right(group->m_Padding, nullptr), 5);
    EXPECT_EQ(OrvexEngine_RectOffset_get_top(group->m_Padding, nullptr), 7);
    EXPECT_EQ(OrvexEngine_RectOffset_get_bottom(group->m_Padding, nullptr), 11);
    EXPECT_EQ(group->m_ChildAlignment, 4);
    EXPECT_EQ(group->m_Spacing, 6.5f);
    EXPECT_FALSE(group->m_ChildForceExpandWidth);
    EXPECT_FALSE(group->m_ChildForceExpandHeight);
    script_field_test::ReleaseRecord(reinterpret_cast<ScriptingObjectPtr>(group->m_Padding));
  }
}

}  // namespace ui_text_test
