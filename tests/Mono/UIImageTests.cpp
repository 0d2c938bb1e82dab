// The UI's image and raw image on a canvas of game objects: the four mesh kinds against a numpy model of
// them (image_meshes.py), the tiled image's end on tiles of no size and of a tiny size, the property
// marks, the repair of stored fill settings, the layout sizes, the native sizes and the alpha hit test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.UI.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldSeedReader.h"
#include "TravikApi.h"

using namespace bridge_test;

namespace ui_image_test {

using Image = OrvexEngine_UI_Image_o;
using RawImage = OrvexEngine_UI_RawImage_o;
using Helper = OrvexEngine_UI_VertexHelper_o;

// The sprite a case draws: its texture's size, its rectangle there, its border and pixels per unit.
struct SpriteShape {
  int tw = 64, th = 64;
  float sx = 0, sy = 0, sw = 64, sh = 64;
  float bl = 0, bb = 0, br = 0, bt = 0;
  float ppu = 100;
  std::string Words() const {
    std::ostringstream o;
    o << "tw=" << tw << " th=" << th << " sx=" << sx << " sy=" << sy << " sw=" << sw << " sh=" << sh << " bl=" << bl << " bb=" << bb
      << " br=" << br << " bt=" << bt << " ppu=" << ppu;
    return o.str();
  }
};

// One image: its rectangle and pivot, its sprite and its settings.
struct MeshCase {
  SpriteShape sprite;
  float w = 100, h = 100, px = 0.5f, py = 0.5f;
  int type = 0, preserve = 0, center = 1, method = 4, cw = 1, origin = 0;
  float amount = 1;
  std::string Words() const {
    std::ostringstream o;
    o << sprite.Words() << " w=" << w << " h=" << h << " px=" << px << " py=" << py << " type=" << type << " preserve=" << preserve
      << " center=" << center << " method=" << method << " amount=" << amount << " cw=" << cw << " origin=" << origin;
    return o.str();
  }
};

class UIImages : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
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

  GameObject& Make(const char* name, GameObject* parent = nullptr, const char* first = nullptr, const char* second = nullptr) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", first, second, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    m_Objects.push_back(g);
    return *g;
  }
  void ActivateAll() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
  }
  static RectTransform& RectOf(GameObject& g) { return *static_cast<RectTransform*>(g.GetTransform()); }
  template <class T>
  static T* Managed(Object* object) {
    return reinterpret_cast<T*>(GetScriptingWrapperForObject(object));
  }

  // A readable RGBA texture whose texel (x, y) has the colour pixel(x, y).
  template <class F>
  Texture2D* MakeTexture(int width, int height, F pixel) {
    auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) texture->SetPixel(0, x, y, pixel(x, y));
    texture->UpdateImageDataDontTouchMipmap();
    m_Made.push_back(texture);
    return texture;
  }
  Texture2D* MakeTexture(int width, int height) {
    return MakeTexture(width, height, [](int, int) { return ColorRGBAf(1, 1, 1, 1); });
  }
  Sprite* MakeSprite(Texture2D* texture, const SpriteShape& s) {
    auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    sprite->Initialize(texture, Rectf(s.sx, s.sy, s.sw, s.sh), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(s.bl, s.bb, s.br, s.bt), false, s.ppu);
    m_Made.push_back(sprite);
    return sprite;
  }
  Sprite* SpriteFor(const SpriteShape& s) {
    const std::string key = s.Words();
    auto found = m_Sprites.find(key);
    if (found != m_Sprites.end()) return found->second;
    return m_Sprites[key] = MakeSprite(MakeTexture(s.tw, s.th), s);
  }
  // An image of the size on a new object under parent (with its canvas renderer).
  Image* MakeImage(GameObject& parent, float width = 100, float height = 100, GameObject** made = nullptr) {
    GameObject& g = Make("image", &parent, "CanvasRenderer");
    RectOf(g).SetSizeDelta(Vector2f(width, height));
    if (made != nullptr) *made = &g;
    return reinterpret_cast<Image*>(world.Attach(g, world.Script("OrvexEngine.UI", "Image")).GetInstance());
  }
  RawImage* MakeRawImage(GameObject& parent, float width = 100, float height = 100, GameObject** made = nullptr) {
    GameObject& g = Make("raw image", &parent, "CanvasRenderer");
    RectOf(g).SetSizeDelta(Vector2f(width, height));
    if (made != nullptr) *made = &g;
    return reinterpret_cast<RawImage*>(world.Attach(g, world.Script("OrvexEngine.UI", "RawImage")).GetInstance());
  }
  Helper* NewHelper() {
    auto* h = reinterpret_cast<Helper*>(travik_object_new(Class("OrvexEngine.UI", "VertexHelper")));
    OrvexEngine_UI_VertexHelper_ctor(h, nullptr);
    return h;
  }
  static int32_t Vertices(Helper* h) { return OrvexEngine_UI_VertexHelper_get_currentVertCount(h, nullptr); }
  // x, y, u, v of every vertex.
  static std::vector<float> Flattened(Helper* h) {
    std::vector<float> out;
    const auto* positions = static_cast<const OrvexEngine_Vector3_t*>(TravikArrayElements(h->m_Positions->_items));
    const auto* uvs = static_cast<const OrvexEngine_Vector2_t*>(TravikArrayElements(h->m_Uv0s->_items));
    for (int32_t i = 0; i < h->m_Positions->_size; ++i) out.insert(out.end(), {positions[i].x, positions[i].y, uvs[i].x, uvs[i].y});
    return out;
  }
  static std::vector<int32_t> Indices(Helper* h) {
    const auto* items = static_cast<const int32_t*>(TravikArrayElements(h->m_Indices->_items));
    return std::vector<int32_t>(items, items + h->m_Indices->_size);
  }
  static bool VertsDirty(Image* image) { return reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image)->m_VertsDirty; }
  static bool MaterialDirty(Image* image) { return reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image)->m_MaterialDirty; }
  static void ClearMarks(void* graphic) {
    auto* g = static_cast<OrvexEngine_UI_Graphic_o*>(graphic);
    g->m_VertsDirty = false;
    g->m_MaterialDirty = false;
  }
  void Apply(Image* image, GameObject& object, const MeshCase& c) {
    image->m_Sprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(c.sprite));
    image->m_Type = c.type;
    image->m_PreserveAspect = c.preserve != 0;
    image->m_FillCenter = c.center != 0;
    image->m_FillMethod = c.method;
    image->m_FillAmount = c.amount;
    image->m_FillClockwise = c.cw != 0;
    image->m_FillOrigin = c.origin;
    RectOf(object).SetSizeDelta(Vector2f(c.w, c.h));
    RectOf(object).SetPivot(Vector2f(c.px, c.py));
  }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  std::vector<GameObject*> m_Objects;
  std::vector<Object*> m_Made;
  std::map<std::string, Sprite*> m_Sprites;
};

// One line per case from the numpy model: the vertex count, then x y u v of each vertex.
std::vector<std::vector<float>> ModelMeshes(const std::vector<MeshCase>& cases) {
  std::string line = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/image_meshes.py";
  for (const MeshCase& c : cases) line += " '" + c.Words() + "'";
  std::vector<std::vector<float>> rows;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    return rows;
  }
  std::string text;
  char chunk[65536];
  while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr) {
    text += chunk;
    if (text.empty() || text.back() != '\n') continue;
    std::istringstream fields(text);
    std::vector<float> row;
    float count = 0;
    fields >> count;
    for (float v; fields >> v;) row.push_back(v);
    EXPECT_EQ(static_cast<size_t>(count) * 4, row.size());
    rows.push_back(row);
    text.clear();
  }
  EXPECT_EQ(0, pclose(pipe)) << line;
  return rows;
}

std::vector<MeshCase> MeshTable() {
  std::vector<MeshCase> cases;
  SpriteShape wide;  // 48 x 24 texels of a 64 x 32 texture, drawn at half a unit per pixel
  wide.tw = 64, wide.th = 32, wide.sx = 8, wide.sy = 4, wide.sw = 48, wide.sh = 24, wide.ppu = 50;
  SpriteShape framed = wide;  // with a border of 6, 4, 10, 8 texels
  framed.bl = 6, framed.bb = 4, framed.br = 10, framed.bt = 8;
  // Simple, with and without the aspect kept, about three pivots.
  for (int preserve : {0, 1})
    for (auto pivot : {std::pair{0.5f, 0.5f}, std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.25f}})
      for (auto size : {std::pair{100.0f, 60.0f}, std::pair{30.0f, 90.0f}}) {
        MeshCase c;
        c.sprite = wide, c.preserve = preserve, c.px = pivot.first, c.py = pivot.second, c.w = size.first, c.h = size.second;
        cases.push_back(c);
      }
  // Sliced: roomy, smaller than its borders on one axis and on both, no centre, no border at all.
  for (auto size : {std::pair{100.0f, 60.0f}, std::pair{20.0f, 60.0f}, std::pair{12.0f, 10.0f}})
    for (int center : {1, 0}) {
      MeshCase c;
      c.sprite = framed, c.type = 1, c.w = size.first, c.h = size.second, c.center = center, c.px = 0.25f;
      cases.push_back(c);
    }
  {
    MeshCase c;
    c.sprite = wide, c.type = 1, c.preserve = 1, c.w = 100, c.h = 30;
    cases.push_back(c);
  }
  // Tiled: borders and a clipped last row and column, no centre, no border, a tile the borders pass
  // (negative: one tile over the region), tiles of the sprite's full size.
  SpriteShape tile;
  tile.tw = 32, tile.th = 32, tile.sx = 4, tile.sy = 2, tile.sw = 24, tile.sh = 20, tile.bl = 4, tile.bb = 3, tile.br = 5, tile.bt = 2, tile.ppu = 100;
  SpriteShape plainTile = tile;
  plainTile.bl = plainTile.bb = plainTile.br = plainTile.bt = 0;
  plainTile.ppu = 200;
  SpriteShape overgrown = tile;
  overgrown.bl = 14, overgrown.br = 16;
  for (const SpriteShape& s : {tile, plainTile, overgrown})
    for (int center : {1, 0}) {
      MeshCase c;
      c.sprite = s, c.type = 2, c.w = 70, c.h = 50, c.center = center, c.px = 0.5f, c.py = 0.0f;
      cases.push_back(c);
    }
  // Filled: every method, origin and direction over amounts around the pieces' edges.
  const int origins[5] = {2, 2, 4, 4, 4};
  for (int method = 0; method < 5; ++method)
    for (int origin = 0; origin < origins[method]; ++origin)
      for (int cw : {1, 0})
        for (float amount : {0.0005f, 0.2f, 0.25f, 0.45f, 0.5f, 0.7f, 0.9995f, 1.0f}) {
          MeshCase c;
          c.sprite = wide, c.type = 3, c.method = method, c.origin = origin, c.cw = cw, c.amount = amount, c.w = 80, c.h = 60;
          c.px = 0.25f, c.py = 0.75f;
          cases.push_back(c);
        }
  for (int preserve : {0, 1}) {
    MeshCase c;
    c.sprite = wide, c.type = 3, c.method = 4, c.origin = 3, c.amount = 0.6f, c.preserve = preserve, c.w = 60, c.h = 60;
    cases.push_back(c);
  }
  return cases;
}

TEST_F(UIImages, MeshesOfEveryKindEqualTheNumpyModel) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  GameObject* object = nullptr;
  Image* image = MakeImage(canvas, 100, 100, &object);
  ActivateAll();
  const std::vector<MeshCase> cases = MeshTable();
  const auto model = ModelMeshes(cases);
  ASSERT_EQ(cases.size(), model.size());
  Helper* vh = NewHelper();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Words());
    Apply(image, *object, cases[i]);
    OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
    const std::vector<float> mesh = Flattened(vh);
    ASSERT_EQ(model[i].size(), mesh.size());
    for (size_t k = 0; k < mesh.size(); ++k) EXPECT_NEAR(model[i][k], mesh[k], 1e-4f * std::max(1.0f, std::fabs(model[i][k]))) << "value " << k;
    // Every four vertices are one quad of two triangles.
    const std::vector<int32_t> indices = Indices(vh);
    ASSERT_EQ(indices.size(), mesh.size() / 4 * 6 / 4);
    for (size_t q = 0; q * 6 < indices.size(); ++q) {
      const int32_t s = static_cast<int32_t>(q * 4);
      EXPECT_EQ((std::vector<int32_t>{s, s + 1, s + 2, s + 2, s + 3, s}), std::vector<int32_t>(indices.begin() + q * 6, indices.begin() + q * 6 + 6));
    }
  }
}

// The vertices carry the graphic's colour clamped to 0..1, times 255 and truncated; without a sprite the
// image draws the graphic's own quad.
TEST_F(UIImages, VerticesCarryTheColourAndASpritelessImageDrawsTheBaseQuad) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  GameObject* object = nullptr;
  Image* image = MakeImage(canvas, 40, 20, &object);
  ActivateAll();
  reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image)->m_Color = {0.5f, 1.25f, -0.5f, 0.999f};
  Helper* vh = NewHelper();
  OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
  EXPECT_EQ((std::vector<float>{-20, -10, 0, 0, -20, 10, 0, 1, 20, 10, 1, 1, 20, -10, 1, 0}), Flattened(vh));
  SpriteShape s;
  image->m_Sprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(s));
  OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
  const auto* colours = static_cast<const OrvexEngine_Color32_t*>(TravikArrayElements(vh->m_Colors->_items));
  ASSERT_EQ(4, vh->m_Colors->_size);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(127, colours[i].r);
    EXPECT_EQ(255, colours[i].g);
    EXPECT_EQ(0, colours[i].b);
    EXPECT_EQ(254, colours[i].a);
  }
}

// A tile far smaller than the region would make millions of quads: the image stops before the vertex
// builder's limit, so the mesh it hands on is one the builder accepts. A tile of a negative size (borders
// past the sprite) is one tile over the region instead of a loop that never ends.
TEST_F(UIImages, TilingStopsBelowTheVertexLimitAndANegativeTileCountsAsNone) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  GameObject* object = nullptr;
  Image* image = MakeImage(canvas, 8000, 8000, &object);
  ActivateAll();
  SpriteShape tiny;
  tiny.tw = 16, tiny.th = 16, tiny.sw = 16, tiny.sh = 16, tiny.bl = 2, tiny.br = 2, tiny.bb = 2, tiny.bt = 2, tiny.ppu = 1000;
  image->m_Sprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(tiny));
  image->m_Type = 2;
  Helper* vh = NewHelper();
  for (bool center : {true, false}) {
    SCOPED_TRACE(center);
    image->m_FillCenter = center;
    OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
    EXPECT_LT(Vertices(vh), 65000);
    EXPECT_GE(Vertices(vh), 65000 - 4);
    LogCapture log;
    OrvexEngine_Mesh_o* mesh = OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr);
    OrvexEngine_UI_VertexHelper_FillMesh(vh, mesh, nullptr);
    EXPECT_EQ(-1, log.LevelOf("at most 64999")) << log.All();
  }
  // Borders of 40 texels on a 24-texel sprite: the tile is -56 wide and -56 high.
  SpriteShape overgrown;
  overgrown.tw = 24, overgrown.th = 24, overgrown.sw = 24, overgrown.sh = 24, overgrown.bl = overgrown.br = 40, overgrown.bb = overgrown.bt = 40;
  image->m_Sprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(overgrown));
  image->m_FillCenter = true;
  RectOf(*object).SetSizeDelta(Vector2f(200, 100));
  OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
  // One centre tile, one tile on each edge and four corners.
  EXPECT_EQ(4 * (1 + 4 + 4), Vertices(vh));
}

// Each setter stores and marks only on a change; a new fill method starts from origin 0; the amount is
// clamped first; the alpha threshold marks nothing.
TEST_F(UIImages, SettersMarkOnlyOnAChange) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  Image* image = MakeImage(canvas);
  ActivateAll();
  struct Step {
    const char* what;
    std::function<void()> set;
    bool verts, material;
  };
  SpriteShape s;
  auto* sprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(s));
  const std::vector<Step> steps = {
      {"type", [&] { OrvexEngine_UI_Image_set_type(image, 1, nullptr); }, true, false},
      {"same type", [&] { OrvexEngine_UI_Image_set_type(image, 1, nullptr); }, false, false},
      {"preserve", [&] { OrvexEngine_UI_Image_set_preserveAspect(image, true, nullptr); }, true, false},
      {"fill centre", [&] { OrvexEngine_UI_Image_set_fillCenter(image, false, nullptr); }, true, false},
      {"fill clockwise", [&] { OrvexEngine_UI_Image_set_fillClockwise(image, false, nullptr); }, true, false},
      {"fill origin", [&] { OrvexEngine_UI_Image_set_fillOrigin(image, 3, nullptr); }, true, false},
      {"same method", [&] { OrvexEngine_UI_Image_set_fillMethod(image, 4, nullptr); }, false, false},
      {"fill amount", [&] { OrvexEngine_UI_Image_set_fillAmount(image, 0.5f, nullptr); }, true, false},
      {"amount clamped to what it is", [&] { OrvexEngine_UI_Image_set_fillAmount(image, 0.5f, nullptr); }, false, false},
      {"amount past 1", [&] { OrvexEngine_UI_Image_set_fillAmount(image, 7.0f, nullptr); }, true, false},
      {"amount past 1 again", [&] { OrvexEngine_UI_Image_set_fillAmount(image, 2.0f, nullptr); }, false, false},
      {"threshold", [&] { OrvexEngine_UI_Image_set_alphaHitThreshold(image, 0.25f, nullptr); }, false, false},
      {"sprite", [&] { OrvexEngine_UI_Image_set_sprite(image, sprite, nullptr); }, true, true},
      {"same sprite", [&] { OrvexEngine_UI_Image_set_sprite(image, sprite, nullptr); }, false, false},
      {"override", [&] { OrvexEngine_UI_Image_set_overrideSprite(image, sprite, nullptr); }, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ClearMarks(image);
    step.set();
    EXPECT_EQ(step.verts, VertsDirty(image));
    EXPECT_EQ(step.material, MaterialDirty(image));
  }
  EXPECT_EQ(3, image->m_FillOrigin);
  EXPECT_EQ(1.0f, image->m_FillAmount);
  EXPECT_EQ(0.25f, image->m_AlphaHitThreshold);
  ClearMarks(image);
  OrvexEngine_UI_Image_set_fillMethod(image, 2, nullptr);
  EXPECT_TRUE(VertsDirty(image));
  EXPECT_EQ(0, image->m_FillOrigin);
  OrvexEngine_UI_Image_set_fillAmount(image, -3.0f, nullptr);
  EXPECT_EQ(0.0f, image->m_FillAmount);
  // An amount below 0.001 draws nothing.
  image->m_Type = 3;
  image->m_FillAmount = 0.0009f;
  Helper* vh = NewHelper();
  OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
  EXPECT_EQ(0, Vertices(vh));
}

TEST_F(UIImages, LoadedFillSettingsAreRepaired) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  Image* image = MakeImage(canvas);
  struct Row {
    int method, origin;
    float amount;
    int repairedOrigin;
    float repairedAmount;
  };
  for (const Row& r : {Row{0, 1, 0.5f, 1, 0.5f}, Row{0, 2, 1.5f, 0, 1.0f}, Row{1, 3, -2.0f, 0, 0.0f}, Row{2, 3, 0.25f, 3, 0.25f},
                       Row{3, 4, 0.25f, 0, 0.25f}, Row{4, -1, 0.75f, 0, 0.75f}, Row{4, 2, 1.0f, 2, 1.0f}, Row{9, 3, 0.5f, 3, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << r.method << " " << r.origin << " " << r.amount);
    image->m_FillMethod = r.method;
    image->m_FillOrigin = r.origin;
    image->m_FillAmount = r.amount;
    OrvexEngine_UI_Image_OnAfterDeserialize(image, nullptr);
    EXPECT_EQ(r.repairedOrigin, image->m_FillOrigin);
    EXPECT_EQ(r.repairedAmount, image->m_FillAmount);
  }
}

// The pixels per unit are the assigned sprite's over the canvas's reference (100 for either missing), the
// override notwithstanding; the preferred sizes are the sprite's rectangle, or its borders for the sliced
// and tiled kinds, in those units; SetNativeSize sets the rectangle to them.
TEST_F(UIImages, PixelsPerUnitLayoutSizesAndNativeSize) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  GameObject* object = nullptr;
  Image* image = MakeImage(canvas, 10, 10, &object);
  ActivateAll();
  EXPECT_EQ(1.0f, OrvexEngine_UI_Image_get_pixelsPerUnit(image, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_UI_Image_get_preferredWidth(image, nullptr));
  SpriteShape assigned;
  assigned.sw = 40, assigned.sh = 30, assigned.bl = 5, assigned.br = 7, assigned.bb = 2, assigned.bt = 4, assigned.ppu = 200;
  SpriteShape other;
  other.sw = 64, other.sh = 64, other.ppu = 25;
  image->m_Sprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(assigned));
  EXPECT_EQ(2.0f, OrvexEngine_UI_Image_get_pixelsPerUnit(image, nullptr));
  EXPECT_EQ(20.0f, OrvexEngine_UI_Image_get_preferredWidth(image, nullptr));
  EXPECT_EQ(15.0f, OrvexEngine_UI_Image_get_preferredHeight(image, nullptr));
  image->m_Type = 1;
  EXPECT_EQ(6.0f, OrvexEngine_UI_Image_get_preferredWidth(image, nullptr));
  EXPECT_EQ(3.0f, OrvexEngine_UI_Image_get_preferredHeight(image, nullptr));
  image->m_Type = 2;
  EXPECT_EQ(6.0f, OrvexEngine_UI_Image_get_preferredWidth(image, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_UI_Image_get_minWidth(image, nullptr));
  EXPECT_EQ(-1.0f, OrvexEngine_UI_Image_get_flexibleHeight(image, nullptr));
  EXPECT_EQ(0, OrvexEngine_UI_Image_get_layoutPriority(image, nullptr));
  // The layout asks the image as one of its object's layout elements.
  auto* managedRect = Managed<OrvexEngine_RectTransform_o>(object->GetTransform());
  EXPECT_EQ(6.0f, OrvexEngine_UI_LayoutUtility_GetPreferredSize(nullptr, managedRect, 0, nullptr));
  EXPECT_EQ(3.0f, OrvexEngine_UI_LayoutUtility_GetPreferredSize(nullptr, managedRect, 1, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_UI_LayoutUtility_GetFlexibleSize(nullptr, managedRect, 0, nullptr));
  // The override is drawn and measured, at the assigned sprite's pixels per unit.
  image->m_Type = 0;
  image->m_OverrideSprite = Managed<OrvexEngine_Sprite_o>(SpriteFor(other));
  EXPECT_EQ(2.0f, OrvexEngine_UI_Image_get_pixelsPerUnit(image, nullptr));
  EXPECT_EQ(32.0f, OrvexEngine_UI_Image_get_preferredWidth(image, nullptr));
  EXPECT_EQ(image->m_OverrideSprite, OrvexEngine_UI_Image_get_overrideSprite(image, nullptr));
  EXPECT_FALSE(OrvexEngine_UI_Image_get_hasBorder(image, nullptr));
  RectOf(*object).SetAnchorMin(Vector2f(0.25f, 0.5f));
  RectOf(*object).SetAnchorMax(Vector2f(0.75f, 1.0f));
  OrvexEngine_UI_Image_SetNativeSize(image, nullptr);
  EXPECT_EQ(Vector2f(0.25f, 0.5f), RectOf(*object).GetAnchorMax());
  EXPECT_EQ(Vector2f(32.0f, 32.0f), RectOf(*object).GetSizeDelta());
  image->m_OverrideSprite = nullptr;
  EXPECT_TRUE(OrvexEngine_UI_Image_get_hasBorder(image, nullptr));
  // Without a canvas the reference is 100.
  GameObject* loose = nullptr;
  Image* alone = MakeImage(Make("no canvas"), 10, 10, &loose);
  ActivateAll();
  alone->m_Sprite = image->m_Sprite;
  EXPECT_EQ(2.0f, OrvexEngine_UI_Image_get_pixelsPerUnit(alone, nullptr));
}

// The image's texture is its sprite's; without one, its material's main texture, else the shared white one.
TEST_F(UIImages, MainTextureIsTheSpritesThenTheMaterialsThenWhite) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  Image* image = MakeImage(canvas);
  ActivateAll();
  auto* white = OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<OrvexEngine_Texture_o*>(white), OrvexEngine_UI_Image_get_mainTexture(image, nullptr));
  SpriteShape s;
  Texture2D* texture = MakeTexture(s.tw, s.th);
  image->m_Sprite = Managed<OrvexEngine_Sprite_o>(MakeSprite(texture, s));
  EXPECT_EQ(Managed<OrvexEngine_Texture_o>(texture), OrvexEngine_UI_Image_get_mainTexture(image, nullptr));
}

class AlphaHits : public UIImages {
 protected:
  // A 32 x 16 image at the canvas's origin over a 16 x 8 sprite whose left half is clear.
  void SetUp() override {
    GameObject& canvas = Make("canvas", nullptr, "Canvas");
    image = MakeImage(canvas, 32, 16, &object);
    RectOf(*object).SetPivot(Vector2f(0, 0));
    ActivateAll();
    texture = MakeTexture(16, 8, [](int x, int) { return ColorRGBAf(1, 1, 1, x < 8 ? 0.0f : 1.0f); });
    SpriteShape s;
    s.tw = 16, s.th = 8, s.sw = 16, s.sh = 8;
    image->m_Sprite = Managed<OrvexEngine_Sprite_o>(MakeSprite(texture, s));
  }
  bool Hit(float x, float y) { return OrvexEngine_UI_Image_IsRaycastLocationValid(image, {x, y}, nullptr, nullptr); }

  Image* image = nullptr;
  GameObject* object = nullptr;
  Texture2D* texture = nullptr;
};

TEST_F(AlphaHits, AThresholdBelowOneReadsTheSpritesAlpha) {
  EXPECT_TRUE(Hit(2, 8));  // a threshold of 1 reads nothing
  image->m_AlphaHitThreshold = 0.5f;
  EXPECT_FALSE(Hit(2, 8));
  EXPECT_FALSE(Hit(12, 4));
  EXPECT_TRUE(Hit(20, 8));
  EXPECT_TRUE(Hit(31, 15));
}

// A sliced image keeps its border's texels and stretches the middle: a point just inside the right border
// of a wide image reads the sprite's right border, one just left of it the stretched middle.
TEST_F(AlphaHits, ASlicedImageMapsItsBordersAndStretchesTheMiddle) {
  SpriteShape s;
  s.tw = 16, s.th = 8, s.sw = 16, s.sh = 8, s.bl = 2, s.br = 2, s.bb = 2, s.bt = 2;
  Texture2D* striped = MakeTexture(16, 8, [](int x, int) { return ColorRGBAf(1, 1, 1, x >= 14 ? 1.0f : 0.0f); });
  image->m_Sprite = Managed<OrvexEngine_Sprite_o>(MakeSprite(striped, s));
  image->m_Type = 1;
  image->m_AlphaHitThreshold = 0.5f;
  RectOf(*object).SetSizeDelta(Vector2f(200, 16));
  EXPECT_TRUE(Hit(199, 8));
  EXPECT_TRUE(Hit(198.5f, 8));
  EXPECT_FALSE(Hit(150, 8));
  EXPECT_FALSE(Hit(1, 8));
}

TEST_F(AlphaHits, AnUnreadableTextureLogsAndCountsAsHit) {
  texture->MarkNonReadable();
  {
    // A threshold of 1 reads no texel, so the unreadable texture says nothing.
    LogCapture silent;
    EXPECT_TRUE(Hit(2, 8));
    EXPECT_EQ("", silent.All());
  }
  image->m_AlphaHitThreshold = 0.5f;
  LogCapture log;
  EXPECT_TRUE(Hit(2, 8));
  EXPECT_EQ(kConsoleLevelError, log.LevelOf("alpha hit test could not read")) << log.All();
  EXPECT_TRUE(log.Contains("is not readable")) << log.All();
  // Without an assigned sprite (an override alone) nothing maps the point: a hit.
  image->m_OverrideSprite = image->m_Sprite;
  image->m_Sprite = nullptr;
  LogCapture quiet;
  EXPECT_TRUE(Hit(2, 8));
  EXPECT_EQ("", quiet.All());
}

// The raw image draws its texture's uv rectangle over its rectangle; without a texture nothing, though
// it still draws with the white texture; its native size is the texture's times the rectangle's size.
TEST_F(UIImages, ARawImageDrawsItsUvRectAndTakesItsNativeSize) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  GameObject* object = nullptr;
  RawImage* raw = MakeRawImage(canvas, 40, 20, &object);
  ActivateAll();
  EXPECT_FALSE(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(raw)->m_UseLegacyMeshGeneration);
  Helper* vh = NewHelper();
  OrvexEngine_UI_RawImage_OnPopulateMesh(raw, vh, nullptr);
  EXPECT_EQ(0, Vertices(vh));
  auto* white = reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr));
  EXPECT_EQ(white, OrvexEngine_UI_RawImage_get_mainTexture(raw, nullptr));

  Texture2D* texture = MakeTexture(256, 64);
  auto* managed = Managed<OrvexEngine_Texture_o>(texture);
  ClearMarks(raw);
  OrvexEngine_UI_RawImage_set_texture(raw, managed, nullptr);
  EXPECT_TRUE(VertsDirty(reinterpret_cast<Image*>(raw)) && MaterialDirty(reinterpret_cast<Image*>(raw)));
  ClearMarks(raw);
  OrvexEngine_UI_RawImage_set_texture(raw, managed, nullptr);
  EXPECT_FALSE(VertsDirty(reinterpret_cast<Image*>(raw)) || MaterialDirty(reinterpret_cast<Image*>(raw)));
  OrvexEngine_UI_RawImage_set_uvRect(raw, {0.25f, 0.5f, 0.5f, 0.375f}, nullptr);
  EXPECT_TRUE(VertsDirty(reinterpret_cast<Image*>(raw)));
  EXPECT_FALSE(MaterialDirty(reinterpret_cast<Image*>(raw)));
  OrvexEngine_UI_RawImage_OnPopulateMesh(raw, vh, nullptr);
  EXPECT_EQ((std::vector<float>{-20, -10, 0.25f, 0.5f, -20, 10, 0.25f, 0.875f, 20, 10, 0.75f, 0.875f, 20, -10, 0.75f, 0.5f}), Flattened(vh));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 3, 0}), Indices(vh));
  RectOf(*object).SetAnchorMax(Vector2f(1, 1));
  OrvexEngine_UI_RawImage_SetNativeSize(raw, nullptr);
  EXPECT_EQ(Vector2f(128, 24), RectOf(*object).GetSizeDelta());
  EXPECT_EQ(RectOf(*object).GetAnchorMin(), RectOf(*object).GetAnchorMax());
}

// Once warm, building every kind of image mesh takes nothing from the managed or the engine heaps: the slice
// lines and fill corners live in the class's scratch arrays and the vertices in the builder's lists.
TEST_F(UIImages, AWarmMeshBuildTakesNoHeap) {
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  GameObject* object = nullptr;
  Image* image = MakeImage(canvas, 100, 100, &object);
  ActivateAll();
  std::vector<MeshCase> cases = MeshTable();
  Helper* vh = NewHelper();
  const auto buildAll = [&] {
    for (const MeshCase& c : cases) {
      Apply(image, *object, c);
      OrvexEngine_UI_Image_OnPopulateMesh(image, vh, nullptr);
    }
  };
  buildAll();  // the sprites, the builder's lists at their largest, the scratch arrays
  const HeapState before = HeapState::Now();
  for (int i = 0; i < 5; ++i) buildAll();
  const HeapState after = HeapState::Now();
  EXPECT_EQ(before.engine, after.engine);
  EXPECT_EQ(before.collectorTotal, after.collectorTotal);
}

// The stored fields of an image and a raw image as an independent Python writer stores them
// (ui_field_writer.py, the script-field fuzz target's seeds), read by the streamed and byte-swapped
// readers and by the matching reader under their own names and under the former "m_Frame" and "m_Tex";
// loading repairs a fill origin the method has no place for. The engine writes the fields read back
// byte for byte as the Python writer did.
TEST_F(UIImages, StoredFieldsFromAnIndependentWriterReadUnderTheirNamesAndFormerNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir +
                              "/Mono/ui_field_writer.py '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  SpriteShape shape;
  auto* held = Managed<OrvexEngine_Sprite_o>(SpriteFor(shape));
  auto* heldTexture = Managed<OrvexEngine_Texture_o>(MakeTexture(4, 4));
  const auto seedBytes = [&](const std::string& name) {
    std::ifstream in(folder.Path() + "/script_fields/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  TravikClass* imageClass = Class("OrvexEngine.UI", "Image");
  for (const char* name : {"ui-image-python-streamed", "ui-image-python-swapped", "ui-image-python-stored", "ui-image-python-former",
                           "ui-image-python-former-swapped", "ui-image-python-repair"}) {
    SCOPED_TRACE(name);
    auto* image = reinterpret_cast<Image*>(script_field_seeds::ReadSeed(folder.Path() + "/script_fields/" + name, imageClass, [&](ScriptingObjectPtr o) {
      auto* fresh = reinterpret_cast<Image*>(o);
      fresh->m_Sprite = held;
      fresh->m_FillCenter = true;
      fresh->m_FillClockwise = true;
      fresh->m_FillAmount = 1.0f;
    }));
    const bool repair = std::string(name).find("repair") != std::string::npos;
    EXPECT_EQ(nullptr, image->m_Sprite);
    EXPECT_EQ(2, image->m_Type);
    EXPECT_TRUE(image->m_PreserveAspect);
    EXPECT_FALSE(image->m_FillCenter);
    EXPECT_EQ(repair ? 0 : 1, image->m_FillMethod);
    EXPECT_EQ(repair ? 1.0f : 0.375f, image->m_FillAmount);
    EXPECT_FALSE(image->m_FillClockwise);
    EXPECT_EQ(repair ? 0 : 1, image->m_FillOrigin);
    reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image)->m_Material = nullptr;
    if (std::string(name) == "ui-image-python-streamed") {
      const std::vector<uint8_t> again =
          StreamedBytes(0, [&](StreamedWriter& writer) { TransferScriptFields(writer, reinterpret_cast<ScriptingObjectPtr>(image), imageClass, nullptr); });
      const std::vector<uint8_t> seed = seedBytes(name);
      EXPECT_EQ(std::vector<uint8_t>(seed.begin() + 1, seed.end()), again);
    }
  }
  TravikClass* rawClass = Class("OrvexEngine.UI", "RawImage");
  for (const char* name : {"ui-rawimage-python-streamed", "ui-rawimage-python-swapped", "ui-rawimage-python-stored",
                           "ui-rawimage-python-former", "ui-rawimage-python-former-swapped"}) {
    SCOPED_TRACE(name);
    auto* raw = reinterpret_cast<RawImage*>(script_field_seeds::ReadSeed(folder.Path() + "/script_fields/" + name, rawClass, [&](ScriptingObjectPtr o) {
      reinterpret_cast<RawImage*>(o)->m_Texture = heldTexture;
      reinterpret_cast<RawImage*>(o)->m_UVRect = {0, 0, 1, 1};
    }));
    EXPECT_EQ(nullptr, raw->m_Texture);
    EXPECT_EQ(0.25f, raw->m_UVRect.m_XMin);
    EXPECT_EQ(0.5f, raw->m_UVRect.m_YMin);
    EXPECT_EQ(0.5f, raw->m_UVRect.m_Width);
    EXPECT_EQ(0.125f, raw->m_UVRect.m_Height);
    if (std::string(name) == "ui-rawimage-python-streamed") {
      const std::vector<uint8_t> again =
          StreamedBytes(0, [&](StreamedWriter& writer) { TransferScriptFields(writer, reinterpret_cast<ScriptingObjectPtr>(raw), rawClass, nullptr); });
      const std::vector<uint8_t> seed = seedBytes(name);
      EXPECT_EQ(std::vector<uint8_t>(seed.begin() + 1, seed.end()), again);
    }
  }
}

}  // namespace ui_image_test
