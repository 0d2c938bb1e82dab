// The rendering natives called through the engine assembly's wrappers, as compiled scripts call them:
// meshes and their readability, renderers and their materials, shaders and materials, GL's modes,
// stacks and clears, the quality level, frustum planes and blits. Drawing runs on the OpenGL ES 3
// recording device of the shader tests (no GPU here; the GL process draws for real).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderBindings.h"
#include "Runtime/Camera/TargetDrawing.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/ImmediateModeGeometry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"

using namespace engine_api_test;
using Orvex::Material;

namespace {

using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using V4 = OrvexEngine_Vector4_t;

// Two passes; the device makes its programs from the text.
const char* const kTwoPassShader =
    "Shader \"Test/TwoPass\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1, 1, 1, 1) } "
    "SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex \"#version 300 es\n#ifdef VERTEX\n"
    "in highp vec4 _glesVertex; void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 c; "
    "void main() { c = vec4(1.0); }\n#endif\n\" } } Program \"fp\" { SubProgram \"gles3 \" { \"\" } } } "
    "Pass { Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex \"#version 300 es\n#ifdef VERTEX\n"
    "in highp vec4 _glesVertex; void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 c; "
    "void main() { c = vec4(1.0); }\n#endif\n\" } } Program \"fp\" { SubProgram \"gles3 \" { \"\" } } } } }";

// Fixture for all the rendering tests. GoogleTest builds a new instance for each test, so the
// recording device and the two cleanup lists start fresh, while the scripting manager is shared by
// the whole suite. TearDown runs before the fixture's members are destroyed, so the objects a test
// made are destroyed while the device still exists.
class RenderBindingTest : public ::testing::Test {
 protected:
  // Made once before the suite's first test and deleted after its last, so classes and managed
  // objects can be used in each test body without starting scripting again.
  static void SetUpTestSuite() { s_Scripting = new ScopedScriptingManager(); }
  static void TearDownTestSuite() {
    delete s_Scripting;
    s_Scripting = nullptr;
  }
  // The matrix stacks and the immediate-mode pass state are reached through free functions, not
  // through the fixture, so a new fixture does not clear them. Without this reset a pass set by an
  // earlier test could satisfy the check that DrawMeshNow makes for a missing SetPass.
  void SetUp() override {
    ResetGLMatrixStacks();
    GetImmediateModePassState() = ImmediateModePassState();
  }
  // Game objects go first, so a renderer is gone before the materials and shaders it refers to.
  // The pass state is cleared last, so that a pass set from one of these materials does not carry
  // over to the next test.
  void TearDown() override {
    for (GameObject* object : m_GameObjects) DestroyObjectImmediate(object, false);
    for (Object* object : m_Objects) DestroySingleObject(object);
    GetImmediateModePassState() = ImmediateModePassState();
  }

  // Queues a native object for destruction in TearDown and hands it back, so a creation expression
  // can be wrapped in place. Queue an object once: a second entry would destroy it twice. A test
  // that destroys a queued object itself must also take it off the list.
  template <class T>
  T* Made(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  // A mesh made as `new Mesh()` makes it.
  OrvexEngine_Mesh_o* NewMesh(const char* name) {
    // The managed object is allocated first and its constructor then makes the native mesh, which
    // is found through the cached pointer. The list gets the native mesh, since that is what
    // TearDown destroys; the wrapper is left to the scripting runtime.
    auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(ScriptingObjectNew(Class("OrvexEngine", "Mesh")));
    OrvexEngine_Mesh_ctor(mesh, nullptr);
    Mesh* native = static_cast<Mesh*>(ScriptingObjectGetCachedPtr(mesh));
    native->SetName(name);
    m_Objects.push_back(native);
    return mesh;
  }
  // Follows the cached pointer without a null check, so use it only while the native mesh is
  // alive.
  static Mesh& Native(OrvexEngine_Mesh_o* mesh) { return *static_cast<Mesh*>(ScriptingObjectGetCachedPtr(mesh)); }
  static TravikArray* Vector3s(const std::vector<V3>& values) {
    // The element size of 12 is three 4-byte floats, so the values can be copied as one block. An
    // empty vector skips the copy, because an array of length 0 has no element 0 whose address
    // could be taken.
    TravikArray* array = ScriptingArrayNew(Class("OrvexEngine", "Vector3"), 12, static_cast<int>(values.size()));
    if (!values.empty()) std::memcpy(ScriptingArrayElementAddress(array, 0, 12), values.data(), values.size() * 12);
    return array;
  }
  // Same scheme as Vector3s with 4-byte integers. An empty list gives a real array of length 0 and
  // not null, which the readability test uses to try to clear the triangles.
  static TravikArray* Ints(const std::vector<int32_t>& values) {
    TravikArray* array = ScriptingArrayNew(Class("System", "Int32"), 4, static_cast<int>(values.size()));
    if (!values.empty()) std::memcpy(ScriptingArrayElementAddress(array, 0, 4), values.data(), values.size() * 4);
    return array;
  }
  // Copies a managed array out as raw memory. T must have the size and layout of the array's
  // elements, as nothing here compares them: reading 12-byte vectors with a 16-byte T would run
  // past the end of the array.
  template <class T>
  static std::vector<T> Elements(TravikArray* array) {
    std::vector<T> out(ScriptingArrayLength(array));
    if (!out.empty()) std::memcpy(out.data(), ScriptingArrayElementAddress(array, 0, sizeof(T)), out.size() * sizeof(T));
    return out;
  }
  // A mesh with three vertices and one submesh of three indices. The vertices are set first so
  // that the indices 0 to 2 name vertices that exist. The counts of 3 are what later checks
  // compare against.
  OrvexEngine_Mesh_o* Triangle(const char* name) {
    OrvexEngine_Mesh_o* mesh = NewMesh(name);
    OrvexEngine_Mesh_set_vertices(mesh, Vector3s({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr);
    OrvexEngine_Mesh_set_triangles(mesh, Ints({0, 1, 2}), nullptr);
    return mesh;
  }
  // Reset comes before SetScript, so the new object has its default state when the text is given
  // to it. The shader is queued for TearDown, so callers must not destroy it.
  Shader* MakeShader(const char* text) {
    auto* shader = Made(static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    shader->SetScript(EngineString(text));
    return shader;
  }
  // Only the game object is queued for destruction, in its own list; the renderer is a component
  // and goes with it. Adding the renderer to m_Objects as well would destroy it twice.
  MeshRenderer& MakeRenderer() {
    GameObject* object = CreateGameObject("renderer");
    m_GameObjects.push_back(object);
    return *static_cast<MeshRenderer*>(AddComponent(*object, kClassIDMeshRenderer, nullptr, nullptr));
  }
  // Gives the managed wrapper of a native object as the base type. Callers cast it to the wrapper
  // type that the native they call expects.
  static TravikObject* W(Object* object) { return GetScriptingWrapperForObject(object); }

  runtime_shader_tests::Gles3Scope gles;
  // Destroyed from front to back, that is in the order the test made them.
  std::vector<Object*> m_Objects;
  std::vector<GameObject*> m_GameObjects;
  // A pointer and not an object, so that the suite hooks decide when scripting starts and ends
  // instead of static initialisation.
  static inline ScopedScriptingManager* s_Scripting = nullptr;
};

TEST_F(RenderBindingTest, UnreadableMeshesReportAndGiveEmptyArrays) {
  OrvexEngine_Mesh_o* mesh = Triangle("Rock");
  OrvexEngine_Mesh_set_triangles(mesh, Ints({0, 1, 2}), nullptr);
  // Turned off after the vertices and triangles are in place, since the setters themselves are
  // refused once the mesh is unreadable.
  Native(mesh).m_IsReadable = false;
  // The text is the word the log message uses, which can differ from the property called: the uv2
  // getter reports "uv" and the colors32 getter reports "colors". Setters return a literal 0, so
  // one length check serves both kinds of call.
  struct Case {
    const char* what;
    std::function<uint32_t()> call;  // the length of what a getter returned; 0 for setters
  };
  const Case cases[] = {
      {"vertices", [&] { return ScriptingArrayLength(OrvexEngine_Mesh_get_vertices(mesh, nullptr)); }},
      {"vertices", [&] { OrvexEngine_Mesh_set_vertices(mesh, Vector3s({{9, 9, 9}}), nullptr); return 0u; }},
      {"normals", [&] { return ScriptingArrayLength(OrvexEngine_Mesh_get_normals(mesh, nullptr)); }},
      {"tangents", [&] { return ScriptingArrayLength(OrvexEngine_Mesh_get_tangents(mesh, nullptr)); }},
      {"uv", [&] { return ScriptingArrayLength(OrvexEngine_Mesh_get_uv2(mesh, nullptr)); }},
      {"colors", [&] { return ScriptingArrayLength(OrvexEngine_Mesh_get_colors32(mesh, nullptr)); }},
      {"triangles", [&] { OrvexEngine_Mesh_set_triangles(mesh, Ints({}), nullptr); return 0u; }},
  };
  // A new capture for each case, so a message logged by an earlier case cannot make a later one
  // pass. This matters for the two "vertices" entries, whose messages are the same.
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(c.call(), 0u) << c.what;
    EXPECT_TRUE(log.Contains(std::string("Not allowed to access ") + c.what + " on mesh 'Rock'")) << log.All();
  }
  // Methods are refused with another wording than properties: "call" with parentheses instead of
  // "access". Only GetIndices has a result to check, and it must be an empty array like the
  // getters above.
  for (const char* call : {"RecalculateBounds()", "GetIndices()"}) {
    LogCapture log;
    if (std::string(call) == "GetIndices()")
      EXPECT_EQ(ScriptingArrayLength(OrvexEngine_Mesh_GetIndices(mesh, 0, nullptr)), 0u);
    else
      OrvexEngine_Mesh_RecalculateBounds(mesh, nullptr);
    EXPECT_TRUE(log.Contains(std::string("Not allowed to call ") + call + " on mesh 'Rock'")) << log.All();
  }
  // Nothing changed.
  EXPECT_EQ(Native(mesh).GetVertexCount(), 3u);
  // Both setters would have left a mark if they had run: the one-element vertex array would have
  // changed the count of 3, and the empty triangle array would have brought the index count to 0.
  EXPECT_EQ(Native(mesh).GetSubMeshAvailableIndexCount(0), 3u);

  // A destroyed mesh is a null reference before any check.
  OrvexEngine_Mesh_o* gone = NewMesh("Gone");
  // NewMesh has queued this mesh, and as the newest object it is the last entry. It is destroyed
  // here by hand, so the entry must come off the list or TearDown would destroy it again. The
  // managed wrapper stays behind and is what the getter is called on.
  DestroySingleObject(&Native(gone));
  m_Objects.pop_back();
  EXPECT_EQ(Raised([&] { OrvexEngine_Mesh_get_uv(gone, nullptr); }), "System.NullReferenceException");
}

TEST_F(RenderBindingTest, ChannelsReadThroughTheirFormatsAndUVWritesFollowTheirRules) {
  OrvexEngine_Mesh_o* mesh = Triangle("Sheet");
  // This one capture stays open until the log is compared with an empty string further down, so
  // the missing normals, the converted reads and the rejected UV writes must all pass without a
  // message.
  LogCapture log;
  // No normals yet: an empty array and no message.
  EXPECT_EQ(ScriptingArrayLength(OrvexEngine_Mesh_get_normals(mesh, nullptr)), 0u);
  // Half-float normals and tangents come back converted, not as raw bytes.
  Mesh& native = Native(mesh);
  native.SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat16, 3);
  native.SetChannelFormat(kShaderChannelTangent, kChannelFormatFloat16, 4);
  // Each of these values is exact in half precision as well as in single precision, so the
  // converted floats can be compared for equality without a tolerance.
  const uint16_t halves[4] = {0x3C00, 0x3800, 0xB400, 0xC000};  // 1, 0.5, -0.25, -2
  for (int channel : {int(kShaderChannelNormal), int(kShaderChannelTangent)}) {
    // Normals have three components and tangents four, which at two bytes each makes 6 and 8 bytes
    // per vertex. The normals therefore take the first three values and the tangents all four. The
    // component count asked for must match the one given to SetChannelFormat above.
    const MeshChannelRange range = native.GetChannelRange(channel, kChannelFormatFloat16, channel == 1 ? 3 : 4);
    ASSERT_NE(range.begin, nullptr);
    // Steps by the range's stride and not by the size of the value, because the channels of a
    // vertex may be interleaved and the next normal need not follow directly.
    for (int v = 0; v < 3; ++v) std::memcpy(range.begin + v * range.stride, halves, channel == 1 ? 6 : 8);
  }
  const std::vector<V3> normals = Elements<V3>(OrvexEngine_Mesh_get_normals(mesh, nullptr));
  ASSERT_EQ(normals.size(), 3u);
  for (const V3& n : normals) EXPECT_EQ(std::vector<float>({n.x, n.y, n.z}), std::vector<float>({1, 0.5f, -0.25f}));
  const std::vector<V4> tangents = Elements<V4>(OrvexEngine_Mesh_get_tangents(mesh, nullptr));
  ASSERT_EQ(tangents.size(), 3u);
  for (const V4& t : tangents) EXPECT_EQ(std::vector<float>({t.x, t.y, t.z, t.w}), std::vector<float>({1, 0.5f, -0.25f, -2}));

  // SetUVsInternal: dimensions other than 2-4 and sizes past the array change nothing, silently.
  TravikArray* uv3 = ScriptingArrayNew(Class("OrvexEngine", "Vector3"), 12, 3);
  // Writes the nine floats straight through from the first element, so vertex 0 gets 0, 1, 2,
  // vertex 1 gets 3, 4, 5 and vertex 2 gets 6, 7, 8. Distinct values would show a wrong stride or
  // component order in the read below.
  for (int i = 0; i < 9; ++i) static_cast<float*>(ScriptingArrayElementAddress(uv3, 0, 4))[i] = float(i);
  struct Case {
    int channel, dimension, size;
    bool stored;
  };
  // Dimensions 1 and 5 lie just outside the accepted range, and size 4 is one more than the
  // array's three elements. The accepted case comes last on purpose: the channel is removed before
  // each case, and the read after the loop needs the one that was stored.
  for (const Case& c : {Case{2, 1, 3, false}, Case{2, 5, 3, false}, Case{2, 3, 4, false}, Case{2, 3, 3, true}}) {
    // Removed before each call, so HasChannel tells what this call did and not what an earlier one
    // left.
    native.RemoveChannel(kShaderChannelTexCoord2);
    OrvexEngine_Mesh_SetUVsInternal(mesh, reinterpret_cast<System_Array_o*>(uv3), c.channel, c.dimension, c.size, nullptr);
    EXPECT_EQ(native.GetVertexData().HasChannel(kShaderChannelTexCoord2), c.stored) << c.dimension << " " << c.size;
  }
  std::vector<float> read(9);
  // Reads set 2 back with three components, 3 vertices times 3 floats, which fills the vector of
  // nine exactly.
  native.GetUVs(2, read.data(), 3);
  EXPECT_EQ(read, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(log.All(), "");

  // uv = null removes set 0; uv2 = null removes set 1.
  TravikArray* uvs = ScriptingArrayNew(Class("OrvexEngine", "Vector2"), 8, 3);
  OrvexEngine_Mesh_set_uv(mesh, uvs, nullptr);
  OrvexEngine_Mesh_set_uv2(mesh, uvs, nullptr);
  EXPECT_EQ(ScriptingArrayLength(OrvexEngine_Mesh_get_uv(mesh, nullptr)), 3u);
  // The two sets are removed one at a time, with a check in between that set 1 is still there, so
  // a setter that dropped both or the wrong one would be caught.
  OrvexEngine_Mesh_set_uv(mesh, nullptr, nullptr);
  EXPECT_FALSE(native.GetVertexData().HasChannel(kShaderChannelTexCoord0));
  EXPECT_TRUE(native.GetVertexData().HasChannel(kShaderChannelTexCoord1));
  OrvexEngine_Mesh_set_uv2(mesh, nullptr, nullptr);
  EXPECT_FALSE(native.GetVertexData().HasChannel(kShaderChannelTexCoord1));

  // triangles = ... on three submeshes leaves one holding the new indices.
  native.SetSubMeshCount(3, false);
  // The reversed order differs from the 0, 1, 2 that Triangle wrote, so the read shows that the
  // new indices were stored and not just that the old ones survived in submesh 0.
  OrvexEngine_Mesh_set_triangles(mesh, Ints({2, 1, 0}), nullptr);
  EXPECT_EQ(native.GetSubMeshCount(), 1u);
  EXPECT_EQ(Elements<int32_t>(OrvexEngine_Mesh_GetIndices(mesh, 0, nullptr)), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(RenderBindingTest, RenderersSortMaterialsAndBounds) {
  MeshRenderer& renderer = MakeRenderer();
  auto* self = reinterpret_cast<OrvexEngine_Renderer_o*>(W(&renderer));
  // Sorting orders are 16-bit.
  OrvexEngine_Renderer_set_sortingOrder(self, 40000, nullptr);
  // 40000 does not fit a signed 16-bit value, whose largest is 32767, so it wraps: 40000 - 65536 =
  // -25536.
  EXPECT_EQ(OrvexEngine_Renderer_get_sortingOrder(self, nullptr), -25536);

  // Read before any material is assigned: the shared material is null and no default is put in its
  // place.
  EXPECT_EQ(OrvexEngine_Renderer_get_sharedMaterial(self, nullptr), nullptr);
  Shader* shader = MakeShader(kTwoPassShader);
  Material* a = Made(Material::CreateMaterial(shader, 0));
  a->SetName("Paint");
  Material* b = Made(Material::CreateMaterial(shader, 0));
  // With no slot yet, the assignment makes one, so the count becomes 1. The slot holds the
  // instance ID of the material itself, not of a copy.
  OrvexEngine_Renderer_set_material(self, reinterpret_cast<OrvexEngine_Material_o*>(W(a)), nullptr);
  EXPECT_EQ(renderer.GetMaterialCount(), 1);
  EXPECT_EQ(renderer.GetMaterial(0), a->GetInstanceID());
  // With three slots the same assignment replaces slot 0 and leaves the count at 3.
  renderer.SetMaterialCount(3);
  OrvexEngine_Renderer_set_material(self, reinterpret_cast<OrvexEngine_Material_o*>(W(b)), nullptr);
  EXPECT_EQ(renderer.GetMaterialCount(), 3);
  EXPECT_EQ(renderer.GetMaterial(0), b->GetInstanceID());
  EXPECT_EQ(ScriptingObjectGetCachedPtr(OrvexEngine_Renderer_get_sharedMaterial(self, nullptr)), b);

  // material hands out the renderer's own copy, once (filled slots: an empty one would copy the engine's
  // default material).
  OrvexEngine_Renderer_set_material(self, reinterpret_cast<OrvexEngine_Material_o*>(W(a)), nullptr);
  renderer.SetMaterial(b->GetInstanceID(), 1);
  renderer.SetMaterial(b->GetInstanceID(), 2);
  // Reading material copies what slot 0 holds, names the copy after it with " (Instance)" added
  // and puts the copy in the slot. The second read below finds that copy and returns it again
  // instead of making "Paint (Instance) (Instance)".
  auto* instance = static_cast<Material*>(ScriptingObjectGetCachedPtr(OrvexEngine_Renderer_get_material(self, nullptr)));
  ASSERT_NE(instance, nullptr);
  // The copy was made by the getter and not through Made, so it has to be queued by hand or it
  // would outlive the test.
  m_Objects.push_back(instance);
  EXPECT_NE(instance, a);
  EXPECT_STREQ(instance->GetName(), "Paint (Instance)");
  EXPECT_EQ(renderer.GetMaterial(0), instance->GetInstanceID());
  EXPECT_EQ(ScriptingObjectGetCachedPtr(OrvexEngine_Renderer_get_material(self, nullptr)), instance);
  // The array form does the same for each slot. Slot 0 already holds the renderer's own copy and
  // is returned unchanged.
  TravikArray* materials = OrvexEngine_Renderer_get_materials(self, nullptr);
  ASSERT_EQ(ScriptingArrayLength(materials), 3u);
  EXPECT_EQ(ScriptingObjectGetCachedPtr(ScriptingArrayGetObjectAt(materials, 0)), instance);
  // Starts at 1 because the instance in slot 0 is already queued. Slots 1 and 2 were both filled
  // with the same material, and queueing both results relies on each slot having a copy of its
  // own.
  for (int i = 1; i < 3; ++i) m_Objects.push_back(static_cast<Object*>(ScriptingObjectGetCachedPtr(ScriptingArrayGetObjectAt(materials, i))));

  // A renderer without extents has all-zero bounds.
  OrvexEngine_Bounds_t bounds;
  // Filled with a nonzero pattern first, so the six zeros checked below must have been written by
  // the call.
  std::memset(&bounds, 0x7F, sizeof(bounds));
  OrvexEngine_Renderer_INTERNAL_get_bounds(self, &bounds, nullptr);
  const float* f = reinterpret_cast<const float*>(&bounds);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], 0.0f) << i;
}

TEST_F(RenderBindingTest, ShadersMaterialsAndPasses) {
  // A null name gives -1. The next lines show that a real name gets another number, and that two
  // separate string objects with the same text get the same one.
  EXPECT_EQ(OrvexEngine_Shader_PropertyToID(nullptr, nullptr, nullptr), -1);
  TravikString* name = ScriptingStringNew("_RenderBindingProperty");
  const int32_t id = OrvexEngine_Shader_PropertyToID(nullptr, name, nullptr);
  EXPECT_NE(id, -1);
  EXPECT_EQ(OrvexEngine_Shader_PropertyToID(nullptr, ScriptingStringNew("_RenderBindingProperty"), nullptr), id);

  // Find goes through the mapper, with the old built-in names renamed.
  Shader* shader = MakeShader(kTwoPassShader);
  ScriptMapper* mapper = Made(static_cast<ScriptMapper*>(ProduceObject(kClassIDScriptMapper, 0, kMemBaseObject, CreationMode::Register)));
  mapper->AddShader(shader, EngineString("Test/TwoPass"));
  // Made from the same text as the first shader, whose own name is "Test/TwoPass", but registered
  // under another name. Looking up "Diffuse" must therefore find it by the name given to the
  // mapper, after that name has been rewritten to "Legacy Shaders/Diffuse".
  Shader* legacy = MakeShader(kTwoPassShader);
  mapper->AddShader(legacy, EngineString("Legacy Shaders/Diffuse"));
  // The manager slot is shared by the whole process, and this mapper is destroyed in TearDown. The
  // old entry is put back after the lookups so the slot does not keep a pointer to a destroyed
  // mapper.
  Object* savedMapper = ManagerPtrByIndex(kManagerSlotScriptMapper);
  SetManagerInContext(kManagerSlotScriptMapper, mapper);
  EXPECT_EQ(ScriptingObjectGetCachedPtr(OrvexEngine_Shader_Find(nullptr, ScriptingStringNew("Test/TwoPass"), nullptr)), shader);
  EXPECT_EQ(ScriptingObjectGetCachedPtr(OrvexEngine_Shader_Find(nullptr, ScriptingStringNew("Diffuse"), nullptr)), legacy);
  EXPECT_EQ(OrvexEngine_Shader_Find(nullptr, ScriptingStringNew("Test/None"), nullptr), nullptr);
  SetManagerInContext(kManagerSlotScriptMapper, savedMapper);

  auto* material = reinterpret_cast<OrvexEngine_Material_o*>(ScriptingObjectNew(Class("OrvexEngine", "Material")));
  // The constructor makes the native material, which is then queued like any other object. Its
  // name is set because the SetPass message below quotes it.
  OrvexEngine_Material_ctor(material, reinterpret_cast<OrvexEngine_Shader_o*>(W(shader)), nullptr);
  Material* native = Made(static_cast<Material*>(ScriptingObjectGetCachedPtr(material)));
  native->SetName("Two");
  EXPECT_EQ(OrvexEngine_Material_get_passCount(material, nullptr), 2);

  // Missing properties: black colour, unit scale kept by an offset change.
  OrvexEngine_Color_t color{9, 9, 9, 9};
  OrvexEngine_Material_INTERNAL_CALL_GetColor(nullptr, material, id, &color, nullptr);
  EXPECT_EQ(std::vector<float>({color.r, color.g, color.b, color.a}), std::vector<float>({0, 0, 0, 0}));
  V2 offset{0.5f, 0.25f};
  // Only the offset is given for a texture property the material lacks. The vector read back holds
  // the scale in x and y and the offset in z and w, so it must be 1, 1, 0.5, 0.25 and not have a
  // scale of zero.
  OrvexEngine_Material_INTERNAL_CALL_SetTextureOffset(nullptr, material, ScriptingStringNew("_Missing"), &offset, nullptr);
  V4 st{};
  OrvexEngine_Material_Internal_GetTextureScaleAndOffset(nullptr, material, ScriptingStringNew("_Missing"), &st, nullptr);
  EXPECT_EQ(std::vector<float>({st.x, st.y, st.z, st.w}), std::vector<float>({1, 1, 0.5f, 0.25f}));
  OrvexEngine_Material_SetFloat_Name(material, ScriptingStringNew("_Shine"), 0.75f, nullptr);
  EXPECT_EQ(native->GetFloat(GetPropertyNameID("_Shine")), 0.75f);

  // DrawMeshNow needs a pass first; SetPass refuses passes outside the subshader.
  OrvexEngine_Mesh_o* mesh = Triangle("Tri");
  Matrix4x4f identity = Matrix4x4f::identity;
  // The record is cleared once here and counted once at the end of the test. The total of one draw
  // thus also proves that the first DrawMeshNow, made without a pass, drew nothing.
  gles.device.ClearCalls();
  {
    LogCapture log;
    OrvexEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(nullptr, mesh, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&identity), 0, nullptr);
    EXPECT_TRUE(log.Contains("DrawMesh requires material.SetPass before!"));
  }
  struct Case {
    int pass;
    bool result;
  };
  // The material has passes 0 and 1, so -1 and 2 are the nearest values outside. The valid ones
  // come last, which leaves pass 0 set for the draw after the loop.
  for (const Case& c : {Case{-1, false}, Case{2, false}, Case{1, true}, Case{0, true}}) {
    LogCapture log;
    EXPECT_EQ(OrvexEngine_Material_SetPass(material, c.pass, nullptr), c.result) << c.pass;
    // Compares two booleans, so the message must appear for a refused pass and must also be
    // missing for an accepted one.
    EXPECT_EQ(log.Contains("Trying to access pass " + std::to_string(c.pass) +
                           ", but material 'Two' subshader (0) has only 2 valid passes."),
              !c.result)
        << log.All();
  }
  OrvexEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(nullptr, mesh, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&identity), 0, nullptr);
  const std::vector<std::string> calls = gles.device.GetCallNames();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawBuffers"), 1);
}

TEST_F(RenderBindingTest, GLModesStacksAndClears) {
  struct ModeCase {
    int mode;
    bool valid;
  };
  // Only 1, 4, 5 and 7 are accepted. The gaps between them are tried too, so a plain range check
  // in Begin would fail here.
  for (const ModeCase& c : {ModeCase{0, false}, ModeCase{1, true}, ModeCase{2, false}, ModeCase{3, false},
                            ModeCase{4, true}, ModeCase{5, true}, ModeCase{6, false}, ModeCase{7, true},
                            ModeCase{8, false}, ModeCase{-1, false}}) {
    const std::string raised = Raised([&] { OrvexEngine_GL_Begin(nullptr, c.mode, nullptr); });
    // The engine's exception class (its own where the assembly declares one).
    const std::string suffix = ": Invalid mode for GL.Begin";
    // Only the end of the text is compared, since the exception's class name can differ. The size
    // test requires some class name in front of the message.
    if (c.valid)
      EXPECT_EQ(raised, "") << c.mode;
    else
      EXPECT_TRUE(raised.size() > suffix.size() && raised.compare(raised.size() - suffix.size(), suffix.size(), suffix) == 0)
          << c.mode << " " << raised;
    // Called after refused modes as well, so End must cope without an open block. After an
    // accepted mode it closes the block, and the next Begin starts from a clean state.
    OrvexEngine_GL_End(nullptr, nullptr);
  }
  // Quads: four vertices, one draw of two triangles.
  gles.device.ClearCalls();
  OrvexEngine_GL_Begin(nullptr, 7, nullptr);
  // The low bit of i gives x and the next bit gives y, so the corners are (0,0), (1,0), (0,1) and
  // (1,1).
  for (int i = 0; i < 4; ++i) OrvexEngine_GL_Vertex3(nullptr, float(i & 1), float(i >> 1), 0, nullptr);
  OrvexEngine_GL_End(nullptr, nullptr);
  const std::vector<std::string> calls = gles.device.GetCalls();
  ASSERT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("DrawBuffers", 0) == 0; }), 1);

  // Fifteen matrices fit each stack; the sixteenth push reports once per stack.
  GfxDevice& device = gles.device;
  {
    LogCapture log;
    // Each round puts its own number in the view matrix before pushing, so a later pop can be
    // matched to its push. In round 16 the stacks are full: the view is set to 16 but is not
    // saved.
    for (int i = 1; i <= 16; ++i) {
      Matrix4x4f view = Matrix4x4f::identity;
      view[12] = float(i);
      device.SetViewMatrix(view);
      OrvexEngine_GL_PushMatrix(nullptr, nullptr);
    }
    size_t full = 0;
    for (const LogCapture::Entry& e : log.Entries()) full += e.text.find("Matrix stack full depth reached") != std::string::npos;
    // One message from each of the three stacks that a single push or pop works on.
    EXPECT_EQ(full, 3u);
    // The first pop must bring back 15, the last value that was saved, and the following ones
    // count down to 1.
    for (int i = 15; i >= 1; --i) {
      OrvexEngine_GL_PopMatrix(nullptr, nullptr);
      EXPECT_EQ(device.GetViewMatrix()[12], float(i)) << i;
    }
    // Still the three messages from the refused push: fifteen pops after fifteen successful pushes
    // must not report an empty stack.
    EXPECT_EQ(log.Entries().size(), 3u) << log.All();
  }
  {
    // Nothing ever saved: the bottom entries are identities.
    ResetGLMatrixStacks();
    Matrix4x4f moved = Matrix4x4f::identity;
    moved[12] = 3;
    // View and projection are both moved away from identity, so finding identity after the pop
    // shows that the pop really loaded the bottom entries, even though it also reported the stacks
    // as empty.
    device.SetViewMatrix(moved);
    device.SetProjectionMatrix(moved);
    LogCapture log;
    OrvexEngine_GL_PopMatrix(nullptr, nullptr);
    size_t empty = 0;
    for (const LogCapture::Entry& e : log.Entries()) empty += e.text.find("Matrix stack empty") != std::string::npos;
    EXPECT_EQ(empty, 3u);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(device.GetViewMatrix()[i], Matrix4x4f::identity[i]) << i;
      EXPECT_EQ(device.GetProjectionMatrix()[i], Matrix4x4f::identity[i]) << i;
    }
  }

  // Clear flags: depth brings stencil along.
  struct ClearCase {
    bool depth, color;
    const char* flags;
  };
  // Colour alone is 1, depth with stencil is 6, and both together make 7. With neither, a clear
  // with flags 0 still reaches the device. The comma in each prefix keeps a longer number from
  // matching.
  for (const ClearCase& c : {ClearCase{true, false, "Clear(6,"}, ClearCase{false, true, "Clear(1,"},
                             ClearCase{true, true, "Clear(7,"}, ClearCase{false, false, "Clear(0,"}}) {
    gles.device.ClearCalls();
    OrvexEngine_Color_t color{0.5f, 0.25f, 0, 1};
    OrvexEngine_GL_INTERNAL_CALL_Internal_Clear(nullptr, c.depth, c.color, &color, 1.0f, nullptr);
    const std::vector<std::string> made = gles.device.GetCalls();
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const std::string& s) { return s.rfind(c.flags, 0) == 0; }))
        << c.flags;
  }
}

// The script-facing forms' fixed arguments: GL.Clear clears depth to 1, DrawMeshNow draws every submesh
// and Blit with a material runs every pass.
TEST_F(RenderBindingTest, ClearDrawMeshNowAndBlitFormsPassTheirDefaults) {
  struct ClearCase {
    bool useDepth;
    float depth;
    const char* call;
  };
  // The device records the colour as {}, so these strings pin down the flags, the depth and the
  // last argument, but not the colour. The depth field is read only in the case that uses the form
  // with an explicit depth.
  for (const ClearCase& c : {ClearCase{false, 0, "Clear(7, {}, 1.000000, 0)"}, ClearCase{true, 0.25f, "Clear(7, {}, 0.250000, 0)"}}) {
    gles.device.ClearCalls();
    const OrvexEngine_Color_t colour{0.5f, 0.25f, 0, 1};
    if (c.useDepth)
      OrvexEngine_GL_Clear_Depth(nullptr, true, true, colour, c.depth, nullptr);
    else
      OrvexEngine_GL_Clear(nullptr, true, true, colour, nullptr);
    const std::vector<std::string> calls = gles.device.GetCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end()) << c.call;
  }
  Shader* shader = MakeShader(kTwoPassShader);
  Material* material = Made(Material::CreateMaterial(shader, 0));
  auto* wrapper = reinterpret_cast<OrvexEngine_Material_o*>(W(material));
  // Counts the draws recorded since the last ClearCalls, so clear the record before each step that
  // is to be measured.
  auto draws = [&] {
    const std::vector<std::string> calls = gles.device.GetCallNames();
    return std::count(calls.begin(), calls.end(), "DrawBuffers");
  };
  gles.device.ClearCalls();
  // With a null source and destination the blit still draws. The shader has two passes, so this
  // form gives two draws, and the form with pass 1 named gives one.
  OrvexEngine_Graphics_Blit_Material(nullptr, nullptr, nullptr, wrapper, nullptr);
  EXPECT_EQ(draws(), 2);
  gles.device.ClearCalls();
  OrvexEngine_Graphics_Blit_Pass(nullptr, nullptr, nullptr, wrapper, 1, nullptr);
  EXPECT_EQ(draws(), 1);

  // Two submeshes of one triangle each: the plain form draws both.
  OrvexEngine_Mesh_o* mesh = Triangle("two parts");
  // The second submesh must exist before indices can be set for it. Both submeshes use the same
  // three vertices, so the vertex data needs no change.
  Native(mesh).SetSubMeshCount(2, false);
  const uint32_t indices[3] = {0, 1, 2};
  ASSERT_TRUE(Native(mesh).SetIndices(indices, 3, 0, 0, 0));
  ASSERT_TRUE(Native(mesh).SetIndices(indices, 3, 1, 0, 0));
  // DrawMeshNow draws with the pass set last, so one is set explicitly here and does not depend on
  // what the blits above left behind.
  ASSERT_TRUE(OrvexEngine_Material_SetPass(wrapper, 0, nullptr));
  gles.device.ClearCalls();
  OrvexEngine_Graphics_DrawMeshNow(nullptr, mesh, OrvexEngine_Matrix4x4_get_identity(nullptr, nullptr), nullptr);
  EXPECT_EQ(draws(), 2);
}

TEST_F(RenderBindingTest, QualityLevelsClampAndAreSaved) {
  QualitySettings quality(kMemBaseObject, CreationMode::Register);
  quality.Reset();
  // Six levels make 5 the highest index, which the clamping case below relies on. The check stands
  // before the manager is installed, so a failure returns while the shared slot is still
  // untouched.
  ASSERT_EQ(quality.GetQualitySettingsCount(), 6);
  // The settings object lives on this test's stack, so the old manager must be back in the slot
  // before the function returns.
  Object* saved = ManagerPtrByIndex(kManagerSlotQualitySettings);
  SetManagerInContext(kManagerSlotQualitySettings, &quality);
  struct Case {
    int index, selected;
  };
  // 99 is brought down to the last level, 5, and -3 is raised to 0, while 2 is in range and stays.
  for (const Case& c : {Case{99, 5}, Case{-3, 0}, Case{2, 2}}) {
    // Emptied for each case, so the preference read below was written by this call. The default of
    // -1 is no valid level and would show that nothing was saved.
    PlayerPrefs::DeleteAll();
    OrvexEngine_QualitySettings_SetQualityLevel(nullptr, c.index, false, nullptr);
    EXPECT_EQ(OrvexEngine_QualitySettings_GetQualityLevel(nullptr, nullptr), c.selected);
    EXPECT_EQ(PlayerPrefs::GetInt("OrvexGraphicsQuality", -1), c.selected);
  }
  PlayerPrefs::DeleteAll();
  SetManagerInContext(kManagerSlotQualitySettings, saved);
}

TEST_F(RenderBindingTest, FrustumPlanesNeedSixSlotsAndBoxTestsUseTheGivenPlanes) {
  Matrix4x4f projection;
  projection.SetOrtho(-1, 1, -1, 1, 0.5f, 10);
  TravikClass* planeClass = Class("OrvexEngine", "Plane");
  // An empty array and one that is a single slot short are both refused. Only the start of the
  // exception text is compared, as its message is not part of the check.
  for (int length : {0, 5}) {
    TravikArray* planes = ScriptingArrayNew(planeClass, 16, length);
    EXPECT_EQ(Raised([&] {
                OrvexEngine_GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(
                    nullptr, planes, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&projection), nullptr);
              }).rfind("System.ArgumentException", 0),
              0u)
        << length;
  }
  // Six slots of 16 bytes each: a normal of three floats and a distance. The results are compared
  // with those of the native function for the same matrix, so the test holds the wrapper to that
  // function and not to hand-computed planes.
  TravikArray* planes = ScriptingArrayNew(planeClass, 16, 6);
  OrvexEngine_GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(nullptr, planes,
                                                                   reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&projection), nullptr);
  Plane expected[6];
  ExtractProjectionPlanes(projection, expected);
  const std::vector<Plane> got = Elements<Plane>(planes);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(got[i].distance, expected[i].distance) << i;
    EXPECT_EQ(got[i].normal.x, expected[i].normal.x) << i;
  }
  // A box beyond the far plane fails against all six and passes against the first three.
  OrvexEngine_Bounds_t box;
  // Centre (0, 0, -50) and extents of 0.1. In x and y the box is well within the -1 to 1 volume,
  // but the far plane lies at a distance of 10, so only the depth puts it outside.
  const float values[6] = {0, 0, -50, 0.1f, 0.1f, 0.1f};
  std::memcpy(&box, values, sizeof(values));
  EXPECT_FALSE(OrvexEngine_GeometryUtility_INTERNAL_CALL_TestPlanesAABB(nullptr, planes, &box, nullptr));
  // The same planes cut down to the first three, which do not include the far plane. The box now
  // passes, which shows that the test uses as many planes as the array holds and does not assume
  // six.
  TravikArray* three = ScriptingArrayNew(planeClass, 16, 3);
  std::memcpy(ScriptingArrayElementAddress(three, 0, 16), got.data(), 3 * 16);
  EXPECT_TRUE(OrvexEngine_GeometryUtility_INTERNAL_CALL_TestPlanesAABB(nullptr, three, &box, nullptr));
}

TEST_F(RenderBindingTest, BlitsCheckTheirArgumentsAndDrawTheirPasses) {
  Shader* shader = MakeShader(kTwoPassShader);
  Material* material = Made(Material::CreateMaterial(shader, 0));
  material->SetName("Blur");
  auto* wrapper = reinterpret_cast<OrvexEngine_Material_o*>(W(material));
  // Empty but not null, so the multi-tap call with a null material can only fail because of the
  // material. The last call turns this around with a real material and null offsets.
  TravikArray* offsets = ScriptingArrayNew(Class("OrvexEngine", "Vector2"), 8, 0);
  EXPECT_EQ(Raised([&] { OrvexEngine_Graphics_Internal_BlitMaterial(nullptr, nullptr, nullptr, nullptr, 0, true, nullptr); }),
            "System.ArgumentException: material is null");
  EXPECT_EQ(Raised([&] { OrvexEngine_Graphics_Internal_BlitMultiTap(nullptr, nullptr, nullptr, nullptr, offsets, nullptr); }),
            "System.ArgumentException: material is null");
  EXPECT_EQ(Raised([&] { OrvexEngine_Graphics_Internal_BlitMultiTap(nullptr, nullptr, nullptr, wrapper, nullptr, nullptr); }),
            "System.ArgumentException: offsets is null");

  auto draws = [&] {
    const std::vector<std::string> calls = gles.device.GetCallNames();
    return std::count(calls.begin(), calls.end(), "DrawBuffers");
  };
  struct Case {
    int pass;
    long drawn;
    const char* message;
  };
  // Pass -1 means every pass and gives two draws, while 1 runs that pass alone. Pass 2 is one past
  // the end: it is reported in the log, not raised as an exception, and nothing is drawn.
  for (const Case& c : {Case{-1, 2, nullptr}, Case{1, 1, nullptr},
                        Case{2, 0, "Invalid pass number (2) for Graphics.Blit. Material=Blur, npasses=2"}}) {
    gles.device.ClearCalls();
    LogCapture log;
    OrvexEngine_Graphics_Internal_BlitMaterial(nullptr, nullptr, nullptr, wrapper, c.pass, false, nullptr);
    EXPECT_EQ(draws(), c.drawn) << c.pass;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << log.All();
    }
  }
}

TEST_F(RenderBindingTest, MultiTapOffsetsAreTexelsOfTheSource) {
  Material* material = Made(Material::CreateMaterial(MakeShader(kTwoPassShader), 0));
  auto* source = Made(static_cast<RenderTexture*>(ProduceObject(RenderTexture::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  source->Reset();
  // Width and height differ, so an offset divided by the wrong one would show: one texel across is
  // 1/256, while 1/128 would be one texel down.
  source->SetWidth(256);
  source->SetHeight(128);
  TravikArray* offsets = ScriptingArrayNew(Class("OrvexEngine", "Vector2"), 8, 2);
  // Two taps, one texel to the right and one to the left, with no vertical part. The v coordinates
  // checked below must therefore be unshifted.
  const float taps[4] = {1, 0, -1, 0};
  std::memcpy(ScriptingArrayElementAddress(offsets, 0, 8), taps, sizeof(taps));
  OrvexEngine_Graphics_Internal_BlitMultiTap(nullptr, reinterpret_cast<OrvexEngine_Texture_o*>(W(source)), nullptr,
                                             reinterpret_cast<OrvexEngine_Material_o*>(W(material)), offsets, nullptr);
  // The immediate-mode buffer still holds the last pass's quad.
  const ImmediateModeGeometry::Vertex* quad = nullptr;
  gles.device.ForEachBuffer(kGfxBufferVertex, [&](GfxBuffer& buffer) {
    // The buffer is recognised by its size, the full vertex capacity of the immediate-mode
    // geometry times its stride. The pointer leads straight into the device's memory, so it is
    // good only while that buffer lives and nothing else is drawn.
    if (buffer.GetSize() == uint64_t{ImmediateModeGeometry::kMaxVertices} * ImmediateModeGeometry::kVertexStride)
      quad = reinterpret_cast<const ImmediateModeGeometry::Vertex*>(static_cast<SystemMemoryBuffer&>(buffer).bytes.data());
  });
  ASSERT_NE(quad, nullptr);
  // A negative texel height marks a source stored upside down. The expected v values then swap 0
  // and 1, so the test holds for either orientation.
  const bool flipped = source->GetTexelSizeY() < 0;
  // The corners run (0,0), (0,1), (1,1), (1,0) when the source is not flipped. For corner 2 the
  // first tap expects u = 1 + 1/256 and the second 1 - 1/256.
  const float u[4] = {0, 0, 1, 1};
  const float v[4] = {flipped ? 1.0f : 0.0f, flipped ? 0.0f : 1.0f, flipped ? 0.0f : 1.0f, flipped ? 1.0f : 0.0f};
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_FLOAT_EQ(quad[corner].texCoords[0][0], u[corner] + 1.0f / 256) << corner;
    EXPECT_FLOAT_EQ(quad[corner].texCoords[1][0], u[corner] - 1.0f / 256) << corner;
    EXPECT_FLOAT_EQ(quad[corner].texCoords[0][1], v[corner]) << corner;
    EXPECT_EQ(quad[corner].position[2], 0.1f);
  }
  // The first offset goes to the shader as a vector, with the flip in w.
  const ColorRGBAf blur = material->GetColor(GetPropertyNameID("_BlurOffsets"));
  EXPECT_EQ(std::vector<float>({blur.r, blur.g, blur.b, blur.a}), std::vector<float>({1, 0, 0, flipped ? 1.0f : 0.0f}));
}

TEST_F(RenderBindingTest, ClearsUseTheDeviceUnlessOnlyPartOfTheTargetIsCovered) {
  auto* target = Made(static_cast<RenderTexture*>(ProduceObject(RenderTexture::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  target->Reset();
  target->SetWidth(64);
  target->SetHeight(64);
  // The formats and the size limit are switched on in the shared capability table so that the
  // target can be created and made active on the recording device.
  GraphicsCaps& caps = GetGraphicsCaps();
  for (bool& supported : caps.supportsRenderTextureFormat) supported = true;
  caps.maxRenderTextureSize = 1024;
  ASSERT_TRUE(target->Create());
  ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
  struct Case {
    RectInt viewport;
    bool partialClears;
    bool deviceClear;
  };
  // The target is 64 by 64. A viewport that covers it uses the device's clear; a 32 by 32 one does
  // so only if the device can clear a part. The last viewport reaches the right edge but leaves
  // out the first 16 columns, so comparing its far corner with the target's size would not be
  // enough.
  for (const Case& c : {Case{{0, 0, 64, 64}, false, true}, Case{{0, 0, 32, 32}, false, false},
                        Case{{0, 0, 32, 32}, true, true}, Case{{16, 0, 48, 64}, false, false}}) {
    caps.hasScissoredClear = c.partialClears;
    gles.device.SetViewport(c.viewport);
    gles.device.ClearCalls();
    ClearCurrentRenderTarget(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0, GetDefaultPassContext());
    const std::vector<std::string> calls = gles.device.GetCallNames();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Clear") == 1, c.deviceClear) << c.viewport.width;
  }

  // Binding surfaces hands their pending load and store actions to the setup and resets them.
  RenderSurfaceBase* color = target->GetColorSurface();
  RenderSurfaceBase* depth = target->GetDepthSurface();
  // Nonzero actions, so the zeros checked after the call show that binding reset them. The depth
  // surface may be null and is then passed on as null.
  color->loadAction = 2, color->storeAction = 1;
  if (depth != nullptr) depth->loadAction = 1;
  SetRenderTargetsFromSurfaces(gles.device, 1, &color, depth, 0, -1, 0);
  EXPECT_EQ(color->loadAction, 0);
  EXPECT_EQ(color->storeAction, 0);
  if (depth != nullptr) {
    EXPECT_EQ(depth->loadAction, 0);
  }
  EXPECT_EQ(gles.device.GetActiveRenderColorSurface(0), color);
  // Takes the target out of use before TearDown destroys it.
  RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// Compute buffers reach the material's sheet, indirect draws and random-write slots by their device
// handle; a null or disposed buffer gives handle 0, the draw's error, or the null-reference error.
TEST_F(RenderBindingTest, ComputeBuffersReachMaterialsDrawsAndWriteSlots) {
  auto* buffer = reinterpret_cast<OrvexEngine_ComputeBuffer_o*>(ScriptingObjectNew(Class("OrvexEngine", "ComputeBuffer")));
  OrvexEngine_ComputeBuffer_ctor(buffer, 4, 16, 0, nullptr);
  const uint32_t handle = reinterpret_cast<ComputeBuffer*>(buffer->m_Ptr)->GetBufferID();
  ASSERT_NE(handle, 0u);
  // A third state besides a live buffer and null: the managed object still exists, but its native
  // buffer has been released.
  auto* disposed = reinterpret_cast<OrvexEngine_ComputeBuffer_o*>(ScriptingObjectNew(Class("OrvexEngine", "ComputeBuffer")));
  OrvexEngine_ComputeBuffer_ctor(disposed, 4, 16, 0, nullptr);
  OrvexEngine_ComputeBuffer_Dispose(disposed, nullptr);

  Shader* shader = MakeShader(kTwoPassShader);
  auto* material = reinterpret_cast<OrvexEngine_Material_o*>(ScriptingObjectNew(Class("OrvexEngine", "Material")));
  OrvexEngine_Material_ctor(material, reinterpret_cast<OrvexEngine_Shader_o*>(W(shader)), nullptr);
  Material* native = Made(static_cast<Material*>(ScriptingObjectGetCachedPtr(material)));
  // Returns -1 when the sheet has no such property, which keeps that apart from a stored handle of
  // 0. A null or disposed buffer must still be entered in the sheet, as 0.
  auto bufferOf = [&](const char* name) {
    const ShaderPropertySheet& sheet = native->GetSharedMaterialData().properties;
    const int32_t offset = sheet.FindBuffer(GetPropertyNameID(name));
    return offset < 0 ? -1 : sheet.ValueAt<int32_t>(offset);
  };
  struct SheetCase {
    const char* name;
    OrvexEngine_ComputeBuffer_o* buffer;
    int32_t stored;
  };
  for (const SheetCase& c : {SheetCase{"_Points", buffer, static_cast<int32_t>(handle)}, SheetCase{"_Gone", disposed, 0},
                             SheetCase{"_None", nullptr, 0}}) {
    OrvexEngine_Material_SetBuffer(material, ScriptingStringNew(c.name), c.buffer, nullptr);
    EXPECT_EQ(bufferOf(c.name), c.stored) << c.name;
  }

  GraphicsCaps& caps = GetGraphicsCaps();
  // Full copy of the shared capability table, put back after the indirect draws so that the
  // features switched on here do not reach other tests.
  const GraphicsCaps saved = caps;
  caps.hasInstancing = caps.supportsComputeShaders = true;
  for (OrvexEngine_ComputeBuffer_o* missing : {static_cast<OrvexEngine_ComputeBuffer_o*>(nullptr), disposed}) {
    LogCapture log;
    gles.device.ClearCalls();
    // The missing buffer is reported in the log and no device call at all is made, not even one to
    // prepare the draw.
    OrvexEngine_Graphics_DrawProceduralIndirect(nullptr, 0, missing, 0, nullptr);
    EXPECT_TRUE(log.Contains("Graphics.DrawProceduralIndirect with null buffer")) << log.All();
    EXPECT_TRUE(gles.device.GetCalls().empty());
  }
  gles.device.ClearCalls();
  // The 12 must arrive unchanged as the last argument of the device call, next to the buffer's
  // handle.
  OrvexEngine_Graphics_DrawProceduralIndirect(nullptr, 0, buffer, 12, nullptr);
  EXPECT_EQ(gles.device.GetCalls(), std::vector<std::string>({"DrawNullGeometryIndirect(0, " + std::to_string(handle) + ", 12)"}));
  caps = saved;

  gles.device.ClearCalls();
  OrvexEngine_Graphics_SetRandomWriteTarget(nullptr, 1, buffer, nullptr);
  EXPECT_EQ(gles.device.GetCalls(), std::vector<std::string>({"SetRandomWriteTargetBuffer(1, " + std::to_string(handle) + ")"}));
  // Unlike the indirect draw, which logs, this call raises an exception for a null or disposed
  // buffer.
  for (OrvexEngine_ComputeBuffer_o* missing : {static_cast<OrvexEngine_ComputeBuffer_o*>(nullptr), disposed})
    EXPECT_EQ(Raised([&] { OrvexEngine_Graphics_SetRandomWriteTarget(nullptr, 1, missing, nullptr); }),
              "System.NullReferenceException: GetRef");
  // Compute buffers are not in the fixture's lists, so the test releases this one itself, after
  // the last use of its handle.
  OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr);
}

// Render buffers bind only what they truly name: a texture's own surfaces or the device's back buffer.
// A made-up surface pointer, or a texture's surface under another texture's ID, is refused before use.
TEST_F(RenderBindingTest, RenderBuffersBindTheirSurfacesAndBadOnesAreRefused) {
  GraphicsCaps& caps = GetGraphicsCaps();
  for (bool& supported : caps.supportsRenderTextureFormat) supported = true;
  caps.maxRenderTextureSize = 1024;
  // Makes a square render texture with a depth surface and queues it for TearDown. EXPECT is used
  // because ASSERT returns without a value and cannot stand in a function that returns one.
  auto make = [&](int side) {
    auto* texture = Made(static_cast<RenderTexture*>(ProduceObject(RenderTexture::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    texture->Reset();
    texture->SetWidth(side);
    texture->SetHeight(side);
    texture->SetDepthFormat(1);
    EXPECT_TRUE(texture->Create());
    return texture;
  };
  RenderTexture* target = make(32);
  // Supplies a valid instance ID that does not own the first texture's surfaces, for the case
  // where the ID and the pointer are both real but do not belong together.
  RenderTexture* other = make(16);
  auto* wrapper = reinterpret_cast<OrvexEngine_RenderTexture_o*>(W(target));
  OrvexEngine_RenderBuffer_t color = OrvexEngine_RenderTexture_get_colorBuffer(wrapper, nullptr);
  OrvexEngine_RenderBuffer_t depth = OrvexEngine_RenderTexture_get_depthBuffer(wrapper, nullptr);
  ASSERT_NE(depth.m_BufferPtr, 0);
  OrvexEngine_Graphics_SetRenderTarget_Buffers(nullptr, color, depth, 0, -1, nullptr);
  EXPECT_EQ(gles.device.GetActiveRenderColorSurface(0), target->GetColorSurface());
  EXPECT_EQ(RenderTexture::GetActive(0), target);

  // Builds a render buffer from any ID and pointer, so the cases can pair values that the getters
  // of a texture would not hand out together.
  auto buffer = [](int32_t id, const void* surface) {
    OrvexEngine_RenderBuffer_t made{};
    made.m_RenderTextureInstanceID = id;
    made.m_BufferPtr = reinterpret_cast<intptr_t>(surface);
    return made;
  };
  // A real object in memory that belongs to no texture, so its address is not null but must still
  // be refused.
  RenderSurfaceBase forged{};
  const RenderSurfaceBase* screenColor = gles.device.GetBackBufferColorSurface();
  const RenderSurfaceBase* screenDepth = gles.device.GetBackBufferDepthSurface();
  const std::string prefix = "System.ArgumentException: Graphics.SetRenderTarget called with ";
  struct Case {
    OrvexEngine_RenderBuffer_t color, depth;
    const char* message;
  };
  // The two halves are checked separately: a pointer that is null or not the named texture's
  // surface is "bad", while a true screen surface paired with a texture's surface gets its own
  // message. In each case one half is valid, so the message must come from the other half or from
  // the mix.
  const Case cases[] = {
      {buffer(0, nullptr), depth, "bad color RenderBuffer."},
      {buffer(target->GetInstanceID(), &forged), depth, "bad color RenderBuffer."},
      {buffer(other->GetInstanceID(), target->GetColorSurface()), depth, "bad color RenderBuffer."},
      {buffer(0, screenColor), depth, "color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
      {color, buffer(0, screenDepth), "depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
      {color, buffer(0, nullptr), "bad depth RenderBuffer."},
      {color, buffer(target->GetInstanceID(), &forged), "bad depth RenderBuffer."},
  };
  for (const Case& c : cases) {
    // The native takes pointers to the structures and the cases are const, so each call works on
    // copies.
    OrvexEngine_RenderBuffer_t colorArgument = c.color, depthArgument = c.depth;
    EXPECT_EQ(Raised([&] { OrvexEngine_Graphics_Internal_SetRTSimple(nullptr, &colorArgument, &depthArgument, 0, -1, nullptr); }),
              prefix + c.message);
    // A refused call must leave the earlier target bound, so nothing may be changed before both
    // buffers have been checked.
    EXPECT_EQ(RenderTexture::GetActive(0), target) << c.message;
  }
  // Both from the screen, or a null texture: the back buffer.
  OrvexEngine_Graphics_SetRenderTarget_Buffers(nullptr, buffer(0, screenColor), buffer(0, screenDepth), 0, -1, nullptr);
  EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
  // Binds the other texture first, so that the null call after it has a target to remove. The test
  // also ends on the back buffer, with neither texture active when TearDown destroys them.
  OrvexEngine_Graphics_SetRenderTarget_Texture(nullptr, reinterpret_cast<OrvexEngine_RenderTexture_o*>(W(other)), nullptr);
  EXPECT_EQ(RenderTexture::GetActive(0), other);
  OrvexEngine_Graphics_SetRenderTarget_Texture(nullptr, nullptr, nullptr);
  EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

}  // namespace
