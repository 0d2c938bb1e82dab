// The sprite renderer on the recording device: its stored layout as an independent Python writer lays it
// out, through every reader; its bounds and vertices mirrored by the flips; the vertex layout a pass
// asks for; the colour bytes in both colour spaces; the texture properties and the external-alpha
// keyword; batches, which end a draw before the sprite that would pass 32767 vertices or after 128 job
// blocks; and draws whose dynamic-buffer chunk is refused, which draw nothing and keep no reference.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Animation/Assets/AnimationBindingSupport.h"
#include "Animation/LedgerAllocator.h"
#include "Camera/CameraTestSupport.h"
#include "Camera/FixtureWriter.h"
#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using namespace camera_test;
using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

// Bit c of the mask binds channel c to itself. In the layout table of the single-draw test bit 0
// is the position, 1 the normal, 2 the colour, 3 the uv and 7 the tangent, so 0x0D (bits 0, 2 and
// 3) asks for position, colour and uv.
ChannelAssigns Requesting(uint32_t mask) {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((mask >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// A property sheet is searched by the index a name gets when it is initialised, not by the text,
// so lookups by name go through here.
int32_t PropertyID(const char* name) {
  FastPropertyName property;
  property.Init(name);
  return property.index;
}

// What the hook below reports. It is a global because the hook is a plain function pointer and can
// carry no state; the one test that sets it to 1 puts it back to 0.
int gColorSpace = 0;
int ActiveColorSpace() { return gColorSpace; }

// Puts the recording device in place of whatever device was set, with a fresh world for the
// renderers and a list of the other objects a test makes. The device outlives each test, so
// TearDown has to undo what SetUp changed on it.
class SpriteRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asked for only when a device exists; otherwise null is kept and TearDown sets null again.
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    // This flag sits on the shared device, so TearDown turns it on again for the other tests that
    // use the same device.
    device.expectOneRange = false;
    SetGfxDevice(&device);
    BuildRenderingMessageTable();
    SpriteRenderer::InitializeClass();
    world = std::make_unique<World>();
  }
  // Undoes SetUp in the opposite order: the world, the kept objects, the class, then the device.
  // The class is cleaned up only once the renderers and sprites are gone, and while the recording
  // device is still the current one.
  void TearDown() override {
    world.reset();
    // Newest first, so a sprite is destroyed before the texture that was passed to it when it was
    // made.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
    SpriteRenderer::CleanupClass();
    device.expectOneRange = true;
    SetGfxDevice(previous);
  }

  template <class T>
  T* Keep(T* object) {
    // From here on TearDown destroys the object; a test that destroyed a kept object itself would
    // have it destroyed twice. The pointer comes back unchanged so that a creation can be wrapped
    // in the call.
    objects.push_back(object);
    return object;
  }
  // A quad sprite of rect pixels at pixelsToUnits, no texture unless given.
  Sprite* MakeSprite(const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, Texture2D* texture = nullptr) {
    auto* sprite = Keep(static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register)));
    // Pixels are divided by pixelsToUnits and placed around the pivot: 40 pixels at 10 a unit are
    // 4 units wide. The tests that pass 1 can read the rect directly as units.
    sprite->Initialize(texture, rect, pivot, 0, 0, Vector4f(0, 0, 0, 0), false, pixelsToUnits);
    return sprite;
  }
  // A sprite whose mesh is `vertices` vertices and one triangle per three of them.
  Sprite* MakeMeshSprite(uint32_t vertices) {
    // Begins as an ordinary quad sprite whose shared render data is then refilled in place, so the
    // sprite keeps its own single reference to that data.
    Sprite* sprite = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);
    SharedSpriteRenderData& data = *sprite->GetRenderData().GetSharedRenderData();
    data.vertices.clear();
    data.indices.clear();
    // Vertex i lies at x = i and index i names vertex i, so a position read back from a draw tells
    // which vertex it was. The indices are 16 bits wide, so a count above 65,536 would make them
    // wrap.
    for (uint32_t i = 0; i < vertices; ++i) {
      data.vertices.push_back(SpriteVertex{Vector3f(static_cast<float>(i), 0, 0), Vector2f(0, 0)});
      data.indices.push_back(static_cast<uint16_t>(i));
    }
    return sprite;
  }
  // Each renderer gets a game object of its own in the world. With a null sprite the renderer is
  // left without one, which is the state the empty-bounds and skipped-instance checks need.
  SpriteRenderer& MakeRenderer(Sprite* sprite, const Vector3f& position = Vector3f(0, 0, 0)) {
    GameObject& gameObject = world->Make("sprite");
    gameObject.GetTransform()->SetPosition(position);
    SpriteRenderer& renderer = world->Add<SpriteRenderer>(gameObject);
    if (sprite != nullptr) renderer.SetSprite(sprite->GetInstanceID());
    return renderer;
  }
  SystemMemoryDynamicVBO& VBO() { return *device.GetSystemMemoryDynamicVBO(); }
  // Takes the first 12 bytes of each vertex, the three floats of its position. The stride must be
  // that of the layout drawn, since a wrong one would read colours or uvs as positions; the
  // division drops an incomplete vertex at the end.
  static std::vector<Vector3f> Positions(const std::vector<uint8_t>& bytes, uint32_t stride) {
    std::vector<Vector3f> out(bytes.size() / stride);
    for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], bytes.data() + i * stride, 12);
    return out;
  }

  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  // Null when no device was set before the test.
  GfxDevice* previous = nullptr;
  std::unique_ptr<World> world;
  // Objects that do not belong to the world, in order of creation; TearDown walks the list
  // backwards.
  std::vector<Object*> objects;
};

// One stored object goes through the streamed, the byte-swapped and the type-tree reader. After
// each read the object is written out again and compared with the Python bytes, so a field without
// a getter is covered as well.
TEST_F(SpriteRendererTest, StoredBytesMatchTheIndependentWriterThroughEveryReader) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The second argument is the byte order in Python's struct notation: "<" little-endian, ">"
  // big-endian.
  std::map<int, std::vector<uint8_t>> little = RunFixtureWriter("sprite_renderer_fixture_writer.py", "<", "Meshes");
  std::map<int, std::vector<uint8_t>> big = RunFixtureWriter("sprite_renderer_fixture_writer.py", ">", "Meshes");
  // Checked before the map is indexed, because operator[] would quietly add an empty entry and the
  // comparisons below would then run against no bytes.
  ASSERT_EQ(little.count(kClassIDSpriteRenderer), 1u) << "the Python writer did not run";
  const std::vector<uint8_t>& expected = little[kClassIDSpriteRenderer];
  // Blocks of 8 bytes make single values cross from one block to the next: the colour alone is
  // four floats, 16 bytes. Blocks of 4096 exercise the reader with far fewer changes of block.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    SpriteRenderer loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    // Ending exactly at the last stored byte shows that no field was left unread and none was read
    // twice.
    EXPECT_EQ(outcome.position, expected.size());
    EXPECT_EQ(ObjectBytes(loaded), expected) << "streamed, blocks of " << blockSize;
    EXPECT_EQ(loaded.GetSprite(), 99);
    EXPECT_EQ(loaded.GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f));
    EXPECT_FALSE(loaded.GetFlipX());
    EXPECT_TRUE(loaded.GetFlipY());
    EXPECT_EQ(loaded.GetSortingOrder(), 7);
    EXPECT_EQ(loaded.GetMaterial(0), 4321);
  }
  SpriteRenderer swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDSpriteRenderer], swapped, 12).failed);
  // Compared with the little-endian bytes, not the big-endian input: once loaded, the values are
  // the same and are written in the native order.
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";

  TypeTree tree(kMemTypeTree);
  // The tree is generated from the renderer just loaded, and it then describes the stored fields
  // to the matching reader below.
  TypeTreeGenerator generator(tree, 0, &swapped, static_cast<int32_t>(sizeof(SpriteRenderer)));
  swapped.VirtualTransfer(generator);
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&tree, i);
    if (std::strcmp(node.Name(), "m_Color") == 0) {
      // Masked, so the node may carry other meta flags without failing here.
      EXPECT_EQ(node.Node().m_MetaFlags & 0x200000u, 0x200000u);
    }
  }
  // One tree serves both byte orders. Only the flag tells the reader that the stored bytes are
  // swapped, so the big-endian input has to go together with it.
  for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianess)}) {
    const std::vector<uint8_t>& stored = flags == 0 ? expected : big[kClassIDSpriteRenderer];
    SpriteRenderer matched(kMemBaseObject, CreationMode::Register);
    serialize_test::BufferBlocks blocks(stored, 16);
    TypeTreeMatchingReader reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), flags, matched.GetMemoryLabel())
        .InitRead(blocks.Cache(), 0, stored.size());
    matched.VirtualTransfer(reader);
    reader.GetCachedReader().End();
    EXPECT_FALSE(reader.DidFail());
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree, flags " << flags;
  }
}

// The flips mirror the box about the pivot, so the centre changes sign on the flipped axis while
// the extent stays as it is. The same sprite is used for the four combinations, each on a new
// renderer.
TEST_F(SpriteRendererTest, BoundsFollowTheFlipsAndTheTransformTypeStaysAPlainScale) {
  // 40 x 20 pixels at 10 a unit with the pivot at (0.25, 0.75): x -1 to 3, y -1.5 to 0.5.
  Sprite* sprite = MakeSprite(Rectf(0, 0, 40, 20), Vector2f(0.25f, 0.75f), 10);
  struct Case {
    bool flipX, flipY;
    // The local centre. Unflipped, x runs from -1 to 3 and so has its centre at 1; flipped it runs
    // from -3 to 1, centre -1. In y the range -1.5 to 0.5 gives -0.5, or 0.5 when flipped.
    Vector3f centre;
  };
  const Case cases[] = {
      {false, false, Vector3f(1, -0.5f, 0)},
      {true, false, Vector3f(-1, -0.5f, 0)},
      {false, true, Vector3f(1, 0.5f, 0)},
      {true, true, Vector3f(-1, 0.5f, 0)},
  };
  for (const Case& c : cases) {
    SpriteRenderer& renderer = MakeRenderer(sprite, Vector3f(5, 0, 0));
    // A mirrored placement does not flip the winding either.
    renderer.GetGameObject().GetTransform()->SetLocalScale(Vector3f(-1, 1, 1));
    renderer.SetFlipX(c.flipX);
    renderer.SetFlipY(c.flipY);
    // This `world` hides the fixture's member only inside the loop body; MakeRenderer still uses
    // the member.
    AABB local, world;
    renderer.GetLocalAABB(local);
    renderer.GetWorldAABB(world);
    EXPECT_EQ(local.m_Center, c.centre) << c.flipX << c.flipY;
    // A flat sprite still gets an extent of 0.1 in z, so its box is never without depth.
    EXPECT_EQ(local.m_Extent, Vector3f(2, 1, 0.1f));
    // The x scale of -1 mirrors the centre before the move by 5: a local centre of 1 lands at 5 -
    // 1 = 4, and one of -1 at 6.
    EXPECT_EQ(world.m_Center, Vector3f(5 - c.centre.x, c.centre.y, 0));
    EXPECT_EQ(renderer.GetTransformInfo().transformType, static_cast<uint32_t>(kNonUniformScaleTransform));
  }
  // Placed away from the origin to show that the empty box is in local space: it stays at zero
  // whatever the position.
  SpriteRenderer& empty = MakeRenderer(nullptr, Vector3f(3, 4, 5));
  AABB local;
  empty.GetLocalAABB(local);
  EXPECT_EQ(local.m_Center, Vector3f(0, 0, 0));
  EXPECT_EQ(local.m_Extent, Vector3f(0, 0, 0));
}

// Draws the same quad through five channel masks, unflipped and then flipped on both axes, and
// reads the recorded bytes back at the offsets of each layout.
TEST_F(SpriteRendererTest, ASingleDrawWritesTheLayoutThePassAsksForMirroredByTheFlips) {
  // 2 x 2 units, pivot centred: corners at +-1.
  Sprite* sprite = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);
  SpriteRenderer& renderer = MakeRenderer(sprite);
  renderer.SetColor(ColorRGBAf(1, 0.5f, 0, 1));
  // The stride is the sum of the parts: 12 bytes of position, 4 of colour and 8 of uv make 24. A
  // normal adds 12 and a tangent 16, so both together give 52. The colour follows the position at
  // 12, or the normal at 24.
  struct Case {
    uint32_t passChannels;
    uint32_t stride;
    int colourOffset;
  };
  const Case cases[] = {
      {0x0D, 24, 12},         // position, colour, uv
      {0x0D | 0x02, 36, 24},  // a normal: 12 more bytes, before the colour
      {0x0D | 0x82, 52, 24},  // normal and tangent
      {0x0D | 0x80, 40, 12},  // a tangent alone goes after the uv
      {0x01, 24, 12},         // colour and uv are always written
  };
  for (const Case& c : cases) {
    for (bool flip : {false, true}) {
      renderer.SetFlipX(flip);
      renderer.SetFlipY(flip);
      // The device is shared and its count keeps growing, so the checks compare with the number
      // just before the draw.
      const int before = VBO().GetChunksDrawn();
      ChannelAssigns channels = Requesting(c.passChannels);
      renderer.Render(0, &channels);
      ASSERT_EQ(VBO().GetChunksDrawn(), before + 1);
      const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
      ASSERT_EQ(bytes.size(), 4u * c.stride) << c.passChannels;
      const float sign = flip ? -1.0f : 1.0f;
      const std::vector<Vector3f> positions = Positions(bytes, c.stride);
      // Vertex 0 is the upper left corner (-1, 1) and vertex 3 the lower right (1, -1). Flipping
      // both axes swaps the places of the two.
      EXPECT_EQ(positions[0], Vector3f(-sign, sign, 0));
      EXPECT_EQ(positions[3], Vector3f(sign, -sign, 0));
      uint32_t colour;
      std::memcpy(&colour, bytes.data() + c.colourOffset, 4);
      // Red is the lowest byte and alpha the highest: (1, 0.5, 0, 1) gives FF, 80, 00 and FF, with
      // 0.5 rounded to 128, and reads as 0xFF0080FF.
      EXPECT_EQ(colour, 0xFF0080FFu) << c.passChannels;
      // The flips move the positions only; the index pattern stays that of the sprite.
      EXPECT_EQ(VBO().GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    }
  }
  // One reference is the sprite's own. Each draw takes another for the time it needs the data, so
  // after the ten draws above a higher count would mean that one was not given back.
  EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

TEST_F(SpriteRendererTest, ColourBytesAreLinearisedInLinearSpaceOnly) {
  // The hooks are registered by address and live on this stack frame, so they must be unregistered
  // before the test returns. The checks in between are EXPECTs, which do not leave the function
  // early.
  const TextureEngineHooks hooks{&ActiveColorSpace, nullptr, nullptr};
  SetTextureEngineHooks(&hooks);
  const ColorRGBAf half(0.5f, 0.5f, 0.5f, 0.5f);
  gColorSpace = 1;
  // In linear space 0.5 becomes about 0.214, which is 55 of 255, while alpha is not converted and
  // stays at 128.
  EXPECT_EQ(sprite_render::VertexColor(half), ColorRGBA32(55, 55, 55, 128).GetPacked());
  // Channels outside 0 to 1 are clamped: 2 is written as 255 and -1 as 0.
  EXPECT_EQ(sprite_render::VertexColor(ColorRGBAf(1, 2, -1, 1)), ColorRGBA32(255, 255, 0, 255).GetPacked());
  gColorSpace = 0;
  EXPECT_EQ(sprite_render::VertexColor(half), ColorRGBA32(128, 128, 128, 128).GetPacked());
  SetTextureEngineHooks(nullptr);
}

// Setting a sprite updates two places: the renderer's own property sheet, which receives the
// textures, and the keyword on the materials in its slots, which other renderers may share.
TEST_F(SpriteRendererTest, TheSpritesTexturesReachThePropertySheetAndTheAlphaKeywordEveryMaterial) {
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  auto makeTexture = [&](int width, int height) {
    auto* texture = Keep(static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemBaseObject, CreationMode::Register)));
    texture->Reset();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr));
    return texture;
  };
  Texture2D* colour = makeTexture(16, 8);
  Sprite* withAlpha = MakeSprite(Rectf(0, 0, 16, 8), Vector2f(0.5f, 0.5f), 1, colour);
  // Set before the sprite is given to a renderer, since it is SetSprite that brings the properties
  // and the keyword up to date below.
  withAlpha->GetRenderData().alphaTexture = PPtr<Texture2D>(makeTexture(16, 8));
  Sprite* plain = MakeSprite(Rectf(0, 0, 16, 8), Vector2f(0.5f, 0.5f), 1, colour);

  // Both renderers start without a sprite so that the materials are already in their slots when
  // the first SetSprite switches the keyword.
  SpriteRenderer& renderer = MakeRenderer(nullptr);
  SpriteRenderer& sharing = MakeRenderer(nullptr);
  renderer.SetMaterialCount(2);
  for (int i = 0; i < 2; ++i) {
    Orvex::Material* material = Keep(Orvex::Material::CreateMaterial(nullptr, 0));
    renderer.SetMaterial(material->GetInstanceID(), i);
  }
  sharing.SetMaterialCount(1);
  // The second renderer's only slot holds the material of the first renderer's slot 1; slot 0 of
  // the first is shared with nobody.
  sharing.SetMaterial(renderer.GetMaterial(1), 0);
  // Looks at the material itself through the first renderer's slot, so a change made by the
  // sharing renderer shows here too.
  auto keywordOn = [&](int slot) {
    auto* material = static_cast<Orvex::Material*>(PPtr<Object>(renderer.GetMaterial(slot)).Resolve());
    return std::string(material->GetShaderKeywords().c_str()).find("ETC1_EXTERNAL_ALPHA") != std::string::npos;
  };

  renderer.SetSprite(withAlpha->GetInstanceID());
  const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->HasProperty(PropertyID("_MainTex")));
  EXPECT_TRUE(sheet->HasProperty(PropertyID("_AlphaTex")));
  const int32_t texel = sheet->FindPropertyPosition(kShaderPropVector, PropertyID("_MainTex_TexelSize"));
  // A negative position means that the property was not found, and it must not be passed on to
  // GetVectorAt.
  ASSERT_GE(texel, 0);
  // The reciprocals of width and height, then the sizes themselves, for a texture of 16 by 8.
  EXPECT_EQ(sheet->GetVectorAt(texel), Vector4f(1.0f / 16, 1.0f / 8, 16, 8));
  EXPECT_TRUE(keywordOn(0));
  EXPECT_TRUE(keywordOn(1));

  // The keyword lives on the material: a renderer sharing it switches it off for both.
  sharing.SetSprite(plain->GetInstanceID());
  // Slot 0 keeps the keyword because the sharing renderer does not hold that material.
  EXPECT_TRUE(keywordOn(0));
  EXPECT_FALSE(keywordOn(1));
  renderer.SetSprite(plain->GetInstanceID());
  EXPECT_FALSE(keywordOn(0));
}

// The limit of 32767 is tested before a sprite is added: three sprites of 10,000 make 30,000 and
// fit, and the fourth opens a new draw. The second half checks how two quads are joined in one
// draw.
TEST_F(SpriteRendererTest, BatchesEndADrawBeforeTheSpriteThatWouldPassTheVertexLimit) {
  // Four sprites of 10,000 vertices: the fourth would make 40,000, so it draws in a second call.
  Sprite* big = MakeMeshSprite(10000);
  Sprite* small = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);
  std::vector<BatchInstance> instances;
  for (int i = 0; i < 4; ++i) {
    SpriteRenderer& renderer = MakeRenderer(big);
    instances.push_back(BatchInstance{Matrix4x4f::identity, &renderer, -1, 0, 2});
  }
  ChannelAssigns channels = Requesting(0x0D);
  BatchInstanceList list{instances.data(), static_cast<int32_t>(instances.size()), 1};
  // Read after the renderers are set up and just before the batch, so that the difference counts
  // the batch's draws alone.
  const int before = VBO().GetChunksDrawn();
  instances[0].renderer->RenderMultiple(&list, &channels);
  EXPECT_EQ(VBO().GetChunksDrawn(), before + 2);
  // Only the latest draw can be read back, here the fourth sprite alone with 24 bytes a vertex.
  EXPECT_EQ(VBO().GetLastDrawnVertices().size(), 10000u * 24);
  EXPECT_EQ(VBO().GetLastDrawnIndices().front(), 0) << "a new draw starts its indices again";
  EXPECT_EQ(big->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);

  // Two quads in one draw: world-space vertices, the second's indices after the first's vertices, and
  // a renderer without a sprite skipped.
  instances.clear();
  SpriteRenderer& left = MakeRenderer(small);
  SpriteRenderer& none = MakeRenderer(nullptr);
  SpriteRenderer& right = MakeRenderer(small);
  right.SetFlipX(true);
  Matrix4x4f at = Matrix4x4f::identity;
  at.Get(0, 3) = 10;
  instances.push_back(BatchInstance{Matrix4x4f::identity, &left, -1, 0, 2});
  instances.push_back(BatchInstance{at, &none, -1, 0, 2});
  instances.push_back(BatchInstance{at, &right, -1, 0, 2});
  list = BatchInstanceList{instances.data(), 3, 1};
  left.RenderMultiple(&list, &channels);
  // The instance without a sprite adds no vertices, so the third instance's indices begin at 4,
  // right after the first quad, and not at 8.
  EXPECT_EQ(VBO().GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  const std::vector<Vector3f> positions = Positions(VBO().GetLastDrawnVertices(), 24);
  ASSERT_EQ(positions.size(), 8u);
  EXPECT_EQ(positions[0], Vector3f(-1, 1, 0));
  // The first corner is at -1; the flip turns that into 1 and the matrix adds 10.
  EXPECT_EQ(positions[4], Vector3f(11, 1, 0)) << "mirrored in x about its placement";
  EXPECT_EQ(small->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

// The limit cannot split a sprite, so one that passes it by itself gets a draw of its own. With
// three in a row, a draw that already exceeds the limit must still be closed before the next
// sprite.
TEST_F(SpriteRendererTest, ASpriteOverTheVertexLimitDrawsAloneEveryTimeItRepeats) {
  // A sprite of 40,000 vertices is drawn on its own though it passes the limit; a second one after it
  // must not join its draw (120,000 vertices would wrap the 16-bit indices).
  Sprite* huge = MakeMeshSprite(40000);
  std::vector<BatchInstance> instances;
  for (int i = 0; i < 3; ++i) {
    Matrix4x4f at = Matrix4x4f::identity;
    // The row in y marks the instance: 0, 1 and 2.
    at.Get(1, 3) = static_cast<float>(i);
    instances.push_back(BatchInstance{at, &MakeRenderer(huge), -1, 0, 2});
  }
  ChannelAssigns channels = Requesting(0x0D);
  BatchInstanceList list{instances.data(), static_cast<int32_t>(instances.size()), 1};
  const int before = VBO().GetChunksDrawn();
  instances[0].renderer->RenderMultiple(&list, &channels);
  EXPECT_EQ(VBO().GetChunksDrawn(), before + 3);
  const std::vector<Vector3f> positions = Positions(VBO().GetLastDrawnVertices(), 24);
  ASSERT_EQ(positions.size(), 40000u);
  EXPECT_EQ(positions.back(), Vector3f(39999, 2, 0)) << "the last draw holds the third sprite alone";
  const std::vector<uint16_t> indices = VBO().GetLastDrawnIndices();
  ASSERT_EQ(indices.size(), 40000u);
  EXPECT_EQ(indices.front(), 0);
  // With a single sprite in the draw the highest index is 39999, which still fits in 16 bits.
  EXPECT_EQ(indices.back(), 39999);
  EXPECT_EQ(huge->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

// The patterns mix looks so that sharing between neighbours is tested where it begins, ends and
// crosses a job block. Each sprite is then checked by its place, its tint and its indices.
TEST_F(SpriteRendererTest, BatchedRunsOfASpriteKeepEachInstancesMatrixFlipsAndTintAndGiveBackEveryReference) {
  // Runs of one sprite share its render data inside a job block; tints and flips still change sprite by
  // sprite, and runs cross the 64-sprite block boundary.
  Sprite* small = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);  // first corner (-1, 1)
  Sprite* large = MakeSprite(Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 1);  // first corner (-2, 2)
  // What one renderer draws. `bytes` is the tint as packed in the vertex, alpha in the highest
  // byte and red in the lowest, so opaque blue is 0xFFFF0000.
  struct Look {
    Sprite* sprite;
    bool flipX, flipY;
    ColorRGBAf tint;
    uint32_t bytes;
  };
  const Look looks[] = {
      {small, false, false, ColorRGBAf(1, 1, 1, 1), 0xFFFFFFFFu},
      {small, true, false, ColorRGBAf(1, 0, 0, 1), 0xFF0000FFu},
      {small, false, true, ColorRGBAf(0, 1, 0, 1), 0xFF00FF00u},
      {large, false, false, ColorRGBAf(0, 0, 1, 1), 0xFFFF0000u},
      {large, true, true, ColorRGBAf(1, 1, 1, 0), 0x00FFFFFFu},
      // Each differs from the first in one field alone; the last is the first again, on a renderer of
      // its own.
      {small, false, true, ColorRGBAf(1, 1, 1, 1), 0xFFFFFFFFu},
      {small, true, false, ColorRGBAf(1, 1, 1, 1), 0xFFFFFFFFu},
      {large, false, false, ColorRGBAf(1, 1, 1, 1), 0xFFFFFFFFu},
      {small, false, false, ColorRGBAf(1, 1, 1, 0), 0x00FFFFFFu},
      {small, false, false, ColorRGBAf(1, 1, 1, 1), 0xFFFFFFFFu},
  };
  // One renderer per look, at the same index; instances with the same look in a pattern share that
  // renderer and differ only in their matrix.
  std::vector<SpriteRenderer*> renderers;
  for (const Look& look : looks) {
    SpriteRenderer& renderer = MakeRenderer(look.sprite);
    renderer.SetFlipX(look.flipX);
    renderer.SetFlipY(look.flipY);
    renderer.SetColor(look.tint);
    renderers.push_back(&renderer);
  }
  struct Case {
    const char* what;
    std::vector<int> pattern;  // the look of each instance, repeated to `count`
    int count;
  };
  // With 64 sprites a block, 150 make blocks of 64, 64 and 22, and 70 make 64 and 6. The pattern
  // of 13 looks puts a pair of look 4 on instances 127 and 128, on the two sides of a block
  // boundary.
  const Case cases[] = {
      {"one plain run over three blocks", {0}, 150},
      {"a run that changes only its flips and tint", {0, 1, 2}, 130},
      {"alternating sprites", {0, 3}, 70},
      {"runs of each sprite across a block boundary", {0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 4, 4, 1}, 200},
      {"neighbours that differ in one field alone", {0, 0, 5, 5, 0, 6, 0, 7, 7, 0, 8, 0, 9, 9, 0}, 140},
  };
  ChannelAssigns channels = Requesting(0x0D);
  for (const Case& c : cases) {
    std::vector<BatchInstance> instances;
    for (int i = 0; i < c.count; ++i) {
      Matrix4x4f at = Matrix4x4f::identity;
      // The spacing of 10 is more than the widest sprite's 4 units, so a sprite written with its
      // neighbour's matrix cannot match by chance.
      at.Get(0, 3) = 10.0f * static_cast<float>(i);
      at.Get(1, 3) = -3.0f;
      instances.push_back(BatchInstance{at, renderers[c.pattern[i % c.pattern.size()]], -1, 0, 2});
    }
    BatchInstanceList list{instances.data(), c.count, 1};
    const int before = VBO().GetChunksDrawn();
    instances[0].renderer->RenderMultiple(&list, &channels);
    // Even 200 quads are only 800 vertices in four blocks, so neither the vertex limit nor the
    // block limit ends the draw.
    ASSERT_EQ(VBO().GetChunksDrawn(), before + 1) << c.what;
    const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
    const std::vector<uint16_t> indices = VBO().GetLastDrawnIndices();
    ASSERT_EQ(bytes.size(), size_t(c.count) * 4 * 24) << c.what;
    ASSERT_EQ(indices.size(), size_t(c.count) * 6) << c.what;
    for (int i = 0; i < c.count; ++i) {
      const Look& look = looks[c.pattern[i % c.pattern.size()]];
      const float half = look.sprite == small ? 1.0f : 2.0f;
      // The first corner is at the upper left of the centre by half the size; each flip changes
      // its side on that axis.
      const Vector3f expected(10.0f * static_cast<float>(i) + (look.flipX ? half : -half), -3.0f + (look.flipY ? -half : half), 0);
      for (int corner : {0, 3}) {
        Vector3f position;
        uint32_t colour = 0;
        std::memcpy(&position, bytes.data() + (size_t(i) * 4 + corner) * 24, 12);
        std::memcpy(&colour, bytes.data() + (size_t(i) * 4 + corner) * 24 + 12, 4);
        // Corner 3 lies opposite corner 0, so it is twice the centre less the first corner. For
        // instance 1 with look 1, centre (10, -3), the corners are (11, -2) and (9, -4).
        const Vector3f want = corner == 0 ? expected
                                          : Vector3f(2 * 10.0f * static_cast<float>(i) - expected.x, 2 * -3.0f - expected.y, 0);
        ASSERT_EQ(position, want) << c.what << ", sprite " << i << ", corner " << corner;
        ASSERT_EQ(colour, look.bytes) << c.what << ", sprite " << i;
      }
      // The first and last index of each quad are compared, which pins the offset of 4 vertices
      // per sprite over the whole draw.
      ASSERT_EQ(indices[size_t(i) * 6], i * 4) << c.what;
      ASSERT_EQ(indices[size_t(i) * 6 + 5], i * 4 + 3) << c.what;
    }
    // Checked after every pattern, so that a reference kept by one of them is reported under its
    // name.
    EXPECT_EQ(small->GetRenderData().GetSharedRenderData()->GetRefCount(), 1) << c.what;
    EXPECT_EQ(large->GetRenderData().GetSharedRenderData()->GetRefCount(), 1) << c.what;
  }
}

TEST_F(SpriteRendererTest, InstancesThatDrawNothingInsideARunOfLookAlikesLeaveEveryOtherSpriteUnderItsOwnMatrix) {
  // Sprites that look alike are read in runs of neighbouring instances: an instance without a renderer or
  // with a renderer without a sprite draws nothing, and the sprites after it still take their own
  // matrices, in the quad layout and in one with normals (each sprite written on its own).
  Sprite* sprite = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);  // first corner (-1, 1)
  // Flipped and tinted, so that a skipped instance which disturbed the flip or the colour of the
  // next sprites would show as well as a shifted matrix.
  SpriteRenderer& drawn = MakeRenderer(sprite);
  drawn.SetFlipX(true);
  drawn.SetColor(ColorRGBAf(1, 0, 0, 1));
  SpriteRenderer& alike = MakeRenderer(sprite);  // the same look on another renderer
  alike.SetFlipX(true);
  alike.SetColor(ColorRGBAf(1, 0, 0, 1));
  SpriteRenderer& empty = MakeRenderer(nullptr);
  // 'd' and 'a' draw, '-' has no renderer, 'e' no sprite.
  const std::string pattern = "dda-dde-ad--daddddddeadddddddddddddddddddddddddddddddddddddddddd-ddddddddda";
  std::vector<BatchInstance> instances;
  // The instance behind each drawn sprite. Skipped instances leave no gap in the vertices: in
  // "dda-d" the sprites 0, 1 and 2 come from instances 0, 1 and 2, but sprite 3 comes from
  // instance 4.
  std::vector<int> drawnAt;
  for (size_t i = 0; i < pattern.size(); ++i) {
    Matrix4x4f at = Matrix4x4f::identity;
    at.Get(0, 3) = 10.0f * static_cast<float>(i);
    at.Get(1, 3) = -3.0f;
    BaseRenderer* renderer = pattern[i] == 'd' ? &drawn : pattern[i] == 'a' ? &alike : pattern[i] == 'e' ? &empty : nullptr;
    instances.push_back(BatchInstance{at, renderer, -1, 0, 2});
    if (pattern[i] == 'd' || pattern[i] == 'a') drawnAt.push_back(static_cast<int>(i));
  }
  struct Layout {
    uint32_t passChannels, stride, colourOffset;
  };
  for (const Layout& layout : {Layout{0x0D, 24, 12}, Layout{0x0D | 0x02, 36, 24}}) {
    SCOPED_TRACE(layout.passChannels);
    ChannelAssigns channels = Requesting(layout.passChannels);
    BatchInstanceList list{instances.data(), static_cast<int32_t>(instances.size()), 1};
    const int before = VBO().GetChunksDrawn();
    drawn.RenderMultiple(&list, &channels);
    ASSERT_EQ(VBO().GetChunksDrawn(), before + 1);
    const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
    // Sized by the sprites drawn, not by the instances; an empty slot of vertices for a skipped
    // instance would fail here.
    ASSERT_EQ(bytes.size(), drawnAt.size() * 4 * layout.stride);
    ASSERT_EQ(VBO().GetLastDrawnIndices().size(), drawnAt.size() * 6);
    const std::vector<Vector3f> positions = Positions(bytes, layout.stride);
    for (size_t k = 0; k < drawnAt.size(); ++k) {
      const float x = 10.0f * static_cast<float>(drawnAt[k]);
      // The matrix comes from the instance number, the place in the buffer from the count of drawn
      // sprites. The x flip puts corner 0 at x + 1 and corner 3 at x - 1, at heights -2 and -4.
      ASSERT_EQ(positions[k * 4], Vector3f(x + 1, -3.0f + 1, 0)) << "sprite " << k << ", instance " << drawnAt[k];
      ASSERT_EQ(positions[k * 4 + 3], Vector3f(x - 1, -3.0f - 1, 0)) << "sprite " << k;
      uint32_t colour;
      std::memcpy(&colour, bytes.data() + (k * 4 + 3) * layout.stride + layout.colourOffset, 4);
      ASSERT_EQ(colour, 0xFF0000FFu) << "sprite " << k;
    }
  }
  EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

TEST_F(SpriteRendererTest, EveryWriteOfAColourOrFlipShowsInTheNextBatch) {
  // Five look-alike renderers drawn as one batch, frame after frame; between two frames one field of the
  // middle renderer is written the way a game writes it: a setter, the animator (which writes the field
  // in place and then tells the renderer), or a load over it. The next batch must draw the new look for
  // that renderer alone, and the look after it once it is written back.
  animation_test::ScopedAnimationModule module;
  kinemo_test::LedgerAllocator allocator;
  Sprite* sprite = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);  // first corner (-1, 1)
  // The written renderer stands in the middle, so an error that spreads to the neighbour before or
  // after it is seen.
  constexpr int kRenderers = 5, kWritten = 2;
  std::vector<SpriteRenderer*> renderers;
  for (int i = 0; i < kRenderers; ++i) renderers.push_back(&MakeRenderer(sprite, Vector3f(10.0f * i, 0, 0)));
  SpriteRenderer& written = *renderers[kWritten];
  // Never drawn. It only supplies the stored bytes for the load case and has the same sprite as
  // the others, so the load does not change what the written renderer shows apart from colour and
  // flips.
  SpriteRenderer& donor = MakeRenderer(sprite);

  // The animator's path: a bound float of the renderer, written by WriteFloatProperties.
  auto animate = [&](const char* attribute, float value) {
    GenericBinding binding;
    binding.path = 1;
    // The binding names the field by the checksum of its path, not by the text.
    binding.attribute = animation_test::Crc(attribute);
    binding.classID = kClassIDSpriteRenderer;
    BoundProperty bound;
    // A failed ASSERT leaves only this lambda; the test goes on and the draw after it then fails
    // as well.
    ASSERT_NE(animation::GetPropertyBindingCache()->BindGeneric(binding, *written.GetGameObject().GetTransform(), bound),
              kNotBindable)
        << attribute;
    animation::AnimatorPropertyBindings bindings;
    bindings.floatCount = 1;
    // Points at the local `bound`, so the bindings can be used only within this call.
    bindings.floats = &bound;
    // The value array is created from the constant, so the constant is made first and destroyed
    // last, both with the same allocator.
    kinemo::ValueArrayConstant* constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 1, allocator);
    kinemo::ValueArray* values = kinemo::CreateValueArray(constant, allocator);
    values->m_FloatValues[0] = value;
    animation::WriteFloatProperties(bindings, *values);
    kinemo::DestroyValueArray(values, allocator);
    kinemo::DestroyValueArrayConstant(constant, allocator);
  };
  // All three fields are set on the donor each time, so nothing of the previous load remains in
  // the bytes.
  auto load = [&](const ColorRGBAf& color, bool flipX, bool flipY) {
    donor.SetColor(color);
    donor.SetFlipX(flipX);
    donor.SetFlipY(flipY);
    EXPECT_FALSE(ReadObject<StreamedReader>(ObjectBytes(donor), written).failed);
  };
  struct Case {
    const char* what;
    // The functions hold references to locals of this test and may run only while it does. Each
    // writeBack restores the plain look, so every case starts from the same state.
    std::function<void()> write, writeBack;
    uint32_t color;  // of the written renderer's vertices
    bool flipX, flipY;
  };
  const Case cases[] = {
      {"SetColor", [&] { written.SetColor(ColorRGBAf(1, 0, 0, 1)); }, [&] { written.SetColor(ColorRGBAf(1, 1, 1, 1)); },
       0xFF0000FFu, false, false},
      {"SetFlipX", [&] { written.SetFlipX(true); }, [&] { written.SetFlipX(false); }, 0xFFFFFFFFu, true, false},
      {"SetFlipY", [&] { written.SetFlipY(true); }, [&] { written.SetFlipY(false); }, 0xFFFFFFFFu, false, true},
      {"an animated colour", [&] { animate("m_Color.g", 0); }, [&] { animate("m_Color.g", 1); }, 0xFFFF00FFu, false, false},
      {"an animated alpha", [&] { animate("m_Color.a", 0); }, [&] { animate("m_Color.a", 1); }, 0x00FFFFFFu, false, false},
      {"an animated flip", [&] { animate("m_FlipX", 1); }, [&] { animate("m_FlipX", 0); }, 0xFFFFFFFFu, true, false},
      {"a load", [&] { load(ColorRGBAf(0, 0, 1, 1), false, true); }, [&] { load(ColorRGBAf(1, 1, 1, 1), false, false); },
       0xFFFF0000u, false, true},
  };
  ChannelAssigns channels = Requesting(0x0D);
  std::vector<BatchInstance> instances;
  // Drawn three times per look: the second frame repeats the first, as a batch of unchanged renderers
  // does, and the third's instances carry no record (made without their renderers), so the look is
  // worked out from the renderers themselves.
  auto drawAndCheck = [&](const char* what, uint32_t color, bool flipX, bool flipY) {
    for (int frame = 0; frame < 3; ++frame) {
      // Built again for each frame after the write, so no instance made for an earlier look is
      // drawn again.
      instances.clear();
      for (SpriteRenderer* renderer : renderers) {
        if (frame < 2) {
          instances.push_back(BatchInstance{Matrix4x4f::identity, renderer, -1, 0, 2});
        } else {
          // A default-made instance has its matrix and renderer filled in afterwards, unlike the
          // ones above, which are made with their renderer.
          instances.emplace_back();
          instances.back().worldMatrix = Matrix4x4f::identity;
          instances.back().renderer = renderer;
        }
      }
      for (int i = 0; i < kRenderers; ++i) instances[i].worldMatrix.Get(0, 3) = 10.0f * i;
      BatchInstanceList list{instances.data(), kRenderers, 1};
      const int before = VBO().GetChunksDrawn();
      renderers[0]->RenderMultiple(&list, &channels);
      ASSERT_EQ(VBO().GetChunksDrawn(), before + 1) << what;
      const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
      ASSERT_EQ(bytes.size(), size_t{kRenderers} * 4 * 24) << what;
      for (int i = 0; i < kRenderers; ++i) {
        const bool mine = i == kWritten;
        Vector3f corner;
        uint32_t colour = 0;
        std::memcpy(&corner, bytes.data() + size_t(i) * 4 * 24, 12);
        std::memcpy(&colour, bytes.data() + size_t(i) * 4 * 24 + 12, 4);
        // Corner 0 of renderer i lies at 10i - 1. With the x flip the middle one moves from 19 to
        // 21 while the other four must stay where they were.
        EXPECT_EQ(corner, Vector3f(10.0f * i + (mine && flipX ? 1 : -1), mine && flipY ? -1 : 1, 0))
            << what << ", renderer " << i << ", frame " << frame;
        EXPECT_EQ(colour, mine ? color : 0xFFFFFFFFu) << what << ", renderer " << i << ", frame " << frame;
      }
    }
  };
  // Draws the plain look first, so that the first write already meets renderers that have been
  // through a batch.
  drawAndCheck("before any write", 0xFFFFFFFFu, false, false);
  for (const Case& c : cases) {
    c.write();
    drawAndCheck(c.what, c.color, c.flipX, c.flipY);
    c.writeBack();
    // The second half of each case: a look that stayed behind after the field was written back
    // would show here.
    drawAndCheck(c.what, 0xFFFFFFFFu, false, false);
  }
  EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

// The render data reference is taken for a draw even when no room is given for its vertices, so
// the path that gives up has to release it too.
TEST_F(SpriteRendererTest, ARefusedChunkSkipsTheSingleDrawAndGivesBackItsReference) {
  Sprite* sprite = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);
  SharedSpriteRenderData& data = *sprite->GetRenderData().GetSharedRenderData();
  SpriteRenderer& renderer = MakeRenderer(sprite);
  ChannelAssigns channels = Requesting(0x0D);
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();
  // Requests of this many vertices or more are refused; 0 refuses them all and UINT32_MAX lets
  // these draws through.
  vbo.refuseFromVertices = 0;
  const int before = VBO().GetChunksDrawn();
  // Three attempts, so a reference kept by each would leave the count at 4 and not 1.
  for (int frame = 0; frame < 3; ++frame) renderer.Render(0, &channels);
  // A refusal is not remembered: every frame asks again for the quad's 4 vertices.
  EXPECT_EQ(vbo.askedVertices, (std::vector<uint32_t>{4, 4, 4}));
  EXPECT_EQ(VBO().GetChunksDrawn(), before);
  EXPECT_EQ(data.GetRefCount(), 1);
  // Room again: the same renderer draws.
  vbo.refuseFromVertices = UINT32_MAX;
  renderer.Render(0, &channels);
  EXPECT_EQ(VBO().GetChunksDrawn(), before + 1);
  EXPECT_EQ(data.GetRefCount(), 1);
}

TEST_F(SpriteRendererTest, ABatchWhoseChunkIsRefusedWritesNothingAndGivesBackEveryReference) {
  // Four sprites of 10,000 vertices make a draw of three and a draw of one; behind them a quad batch of
  // 70 sprites, two job blocks.
  Sprite* big = MakeMeshSprite(10000);
  Sprite* quad = MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1);
  SpriteRenderer& bigRenderer = MakeRenderer(big);
  SpriteRenderer& quadRenderer = MakeRenderer(quad);
  // Four copies of one instance with the same renderer; the y set below is the only thing that
  // tells them apart.
  std::vector<BatchInstance> bigs(4, BatchInstance{Matrix4x4f::identity, &bigRenderer, -1, 0, 2});
  for (int i = 0; i < 4; ++i) bigs[i].worldMatrix.Get(1, 3) = static_cast<float>(i);
  std::vector<BatchInstance> quads(70, BatchInstance{Matrix4x4f::identity, &quadRenderer, -1, 0, 2});
  ChannelAssigns channels = Requesting(0x0D);
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();

  // `asked` lists the requests in order, the refused ones included, and `draws` counts only those
  // that reached the device. A threshold of 20,000 refuses the draw of 30,000 and lets the one of
  // 10,000 pass.
  struct Case {
    const char* what;
    std::vector<BatchInstance>* instances;
    uint32_t refuseFrom;
    std::vector<uint32_t> asked;
    int draws;
    uint32_t lastDrawnVertices;  // of the draw that got its chunk, when one did
  };
  const Case cases[] = {
      {"every chunk refused", &bigs, 0, {30000, 10000}, 0, 0},
      {"the first draw's chunk refused", &bigs, 20000, {30000, 10000}, 1, 10000},
      {"two job blocks, refused", &quads, 0, {280}, 0, 0},
  };
  for (const Case& c : cases) {
    // What was drawn before stays as it was: a job without destinations writes nowhere.
    quadRenderer.Render(0, &channels);
    const std::vector<uint8_t> earlier = VBO().GetLastDrawnVertices();
    // Taken after the single draw above, so that one does not count towards the batch.
    const int before = VBO().GetChunksDrawn();
    // The single draw has just asked for 4 vertices, which would otherwise stand at the front of
    // the list.
    vbo.askedVertices.clear();
    vbo.refuseFromVertices = c.refuseFrom;
    BatchInstanceList list{c.instances->data(), static_cast<int32_t>(c.instances->size()), 1};
    c.instances->front().renderer->RenderMultiple(&list, &channels);
    // Opened again before the checks, because the next case begins with a single draw that must
    // get its chunk.
    vbo.refuseFromVertices = UINT32_MAX;
    EXPECT_EQ(vbo.askedVertices, c.asked) << c.what;
    EXPECT_EQ(VBO().GetChunksDrawn(), before + c.draws) << c.what;
    if (c.draws == 0) {
      EXPECT_EQ(VBO().GetLastDrawnVertices(), earlier) << c.what;
    } else {
      // The draw that had room holds the fourth sprite, in place.
      const std::vector<Vector3f> positions = Positions(VBO().GetLastDrawnVertices(), 24);
      ASSERT_EQ(positions.size(), c.lastDrawnVertices) << c.what;
      // Vertex 1 has x = 1 in the mesh, and y = 3 is the row of the fourth instance, so the
      // refused draw did not shift the sprites of the next one.
      EXPECT_EQ(positions[1], Vector3f(1, 3, 0)) << c.what;
      EXPECT_EQ(VBO().GetLastDrawnIndices().front(), 0) << c.what;
    }
    EXPECT_EQ(big->GetRenderData().GetSharedRenderData()->GetRefCount(), 1) << c.what;
    EXPECT_EQ(quad->GetRenderData().GetSharedRenderData()->GetRefCount(), 1) << c.what;
  }
}

TEST_F(SpriteRendererTest, ADrawHoldsAtMost128JobBlocks) {
  // Triangles of 3 vertices: 128 blocks of 64 are 24,576 vertices, well under the vertex limit, so the
  // block count is what ends the first draw.
  Sprite* triangle = MakeMeshSprite(3);
  SpriteRenderer& renderer = MakeRenderer(triangle);
  // 128 blocks of 64 sprites are 8,192. It has to be constexpr: the braced list of uint32_t below
  // takes the product only as a constant, since converting a plain int there would be narrowing.
  constexpr int kPerDraw = SpriteRenderer::kJobsPerDraw * SpriteRenderer::kSpritesPerJob;
  // One instance more than a draw can hold, moved to x = 100 so that the second draw can be
  // recognised.
  std::vector<BatchInstance> instances(kPerDraw + 1, BatchInstance{Matrix4x4f::identity, &renderer, -1, 0, 2});
  instances.back().worldMatrix.Get(0, 3) = 100;
  ChannelAssigns channels = Requesting(0x0D);
  BatchInstanceList list{instances.data(), static_cast<int32_t>(instances.size()), 1};
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();
  const int before = VBO().GetChunksDrawn();
  renderer.RenderMultiple(&list, &channels);
  // 8,192 sprites of 3 vertices ask for 24,576; the one left over asks for 3 in a draw of its own.
  EXPECT_EQ(vbo.askedVertices, (std::vector<uint32_t>{kPerDraw * 3, 3}));
  EXPECT_EQ(VBO().GetChunksDrawn(), before + 2);
  EXPECT_EQ(VBO().GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(Positions(VBO().GetLastDrawnVertices(), 24).front(), Vector3f(100, 0, 0));
  EXPECT_EQ(triangle->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

TEST_F(SpriteRendererTest, OnlyTheFirstSubsetDrawsAndLaterOnesWarnEachTime) {
  SpriteRenderer& renderer = MakeRenderer(MakeSprite(Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1));
  ChannelAssigns channels = Requesting(0x0D);
  const int before = VBO().GetChunksDrawn();
  // Captures from here on, so it must stand before the draws that are expected to warn.
  LogCapture log;
  renderer.Render(1, &channels);
  // The second call shows that the warning is repeated and not given only once.
  renderer.Render(1, &channels);
  EXPECT_EQ(VBO().GetChunksDrawn(), before);
  const std::string warning =
      "sprite has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
      "SpriteRenderer's material list.";
  int warnings = 0;
  // Each entry adds 1 when it contains the text, so other messages in the log do not disturb the
  // count.
  for (const LogCapture::Entry& entry : log.Entries()) warnings += entry.text.find(warning) != std::string::npos;
  EXPECT_EQ(warnings, 2) << log.All();
  // The refused subset leaves the renderer usable: subset 0 of the same renderer still draws.
  renderer.Render(0, &channels);
  EXPECT_EQ(VBO().GetChunksDrawn(), before + 1);
  // Nothing to draw without a sprite or with an empty mesh.
  MakeRenderer(nullptr).Render(0, &channels);
  MakeRenderer(MakeMeshSprite(0)).Render(0, &channels);
  EXPECT_EQ(VBO().GetChunksDrawn(), before + 1);
}

TEST_F(SpriteRendererTest, ARectTransformResetSizesItselfToTheRenderersSprite) {
  // The null pointer ends the variable list of component names. The object is made outside the
  // fixture's world and its list, so the test destroys it itself at the end.
  GameObject* gameObject = CreateGameObjectWithHideFlags("Sprite", false, 0, "RectTransform", "SpriteRenderer", nullptr);
  auto* rect = static_cast<RectTransform*>(gameObject->QueryComponentByExactClassID(kClassIDRectTransform));
  auto* renderer = static_cast<SpriteRenderer*>(gameObject->QueryComponentByExactClassID(kClassIDSpriteRenderer));
  ASSERT_NE(rect, nullptr);
  ASSERT_NE(renderer, nullptr);
  rect->SmartReset();
  // Without a sprite to measure, the reset falls back to a size of one unit each way.
  EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1, 1));
  // 64 x 32 pixels at 100 a unit with the pivot at a quarter across: the rectangle's pivot follows it.
  renderer->SetSprite(MakeSprite(Rectf(0, 0, 64, 32), Vector2f(0.25f, 0.5f), 100)->GetInstanceID());
  rect->SmartReset();
  // 64 pixels at 100 a unit are 0.64, which binary floats cannot hold exactly, hence the
  // comparison with a tolerance.
  EXPECT_FLOAT_EQ(rect->GetSizeDelta().x, 0.64f);
  EXPECT_FLOAT_EQ(rect->GetSizeDelta().y, 0.32f);
  EXPECT_FLOAT_EQ(rect->GetPivot().x, 0.25f);
  EXPECT_FLOAT_EQ(rect->GetPivot().y, 0.5f);
  DestroyObjectImmediate(gameObject, false);
}

}  // namespace

// Content/TestData/sprites.desc: the data builder's sprites and sprite renderer load with their shapes,
// texture, tint and flips.
class SpriteDataBuilder : public files_test::PersistentManagerTest {};

// The objects are found by their local IDs in the built file: 1 is the texture, 2 and 3 the
// sprites, 4 the game object and 5 the renderer. A change of that numbering has to be followed
// here.
TEST_F(SpriteDataBuilder, TheBuiltSpritesAndRendererLoadWithTheirShapes) {
  const std::string file = std::string(build_paths::kTestDataDir) + "/sprites.assets";
  PersistentManager& manager = GetPersistentManager();
  // Started before the first object is loaded, so that the check at the end covers the messages of
  // the loads.
  LogCapture log;
  auto* texture = PPtr<Texture2D>(manager.InstanceIDFromPathAndLocalID(file.c_str(), 1)).Get();
  ASSERT_NE(texture, nullptr) << "run the build: it writes " << file << "\n" << log.All();
  struct Case {
    int64_t localID;
    Rectf rect;
    Vector3f centre, extent;
  };
  // 16 texels at 16 a unit centred on the pivot; 8 x 12 texels at 4 a unit from its lower left.
  const Case cases[] = {{2, Rectf(0, 0, 16, 16), Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.1f)},
                        {3, Rectf(8, 4, 8, 12), Vector3f(1, 1.5f, 0), Vector3f(1, 1.5f, 0.1f)}};
  for (const Case& c : cases) {
    auto* sprite = PPtr<Sprite>(manager.InstanceIDFromPathAndLocalID(file.c_str(), c.localID)).Get();
    ASSERT_NE(sprite, nullptr) << c.localID;
    EXPECT_EQ(sprite->GetRect(), c.rect) << c.localID;
    // The same pointer, not merely an equal texture: both sprites resolve to the one object loaded
    // above.
    EXPECT_EQ(sprite->GetRenderData().texture.Get(), texture) << c.localID;
    const AABB bounds = sprite->GetBounds();
    EXPECT_EQ(bounds.m_Center, c.centre) << c.localID;
    // For the second sprite 8 by 12 texels at 4 a unit are 2 by 3 units, so half the size is 1 by
    // 1.5; the 0.1 in z is the same thickness the renderer's bounds have.
    EXPECT_EQ(bounds.m_Extent, c.extent) << c.localID;
  }
  auto* renderer = PPtr<SpriteRenderer>(manager.InstanceIDFromPathAndLocalID(file.c_str(), 5)).Get();
  ASSERT_NE(renderer, nullptr);
  // Instance IDs are compared, so this holds only if the stored reference leads to sprite 3 of the
  // same file.
  EXPECT_EQ(renderer->GetSprite(), manager.InstanceIDFromPathAndLocalID(file.c_str(), 3));
  EXPECT_EQ(renderer->GetColor(), ColorRGBAf(0.25f, 0.5f, 1, 0.75f));
  EXPECT_TRUE(renderer->GetFlipX());
  EXPECT_FALSE(renderer->GetFlipY());
  EXPECT_EQ(renderer->GetGameObjectPtr(), PPtr<GameObject>(manager.InstanceIDFromPathAndLocalID(file.c_str(), 4)).Get());
  // Without its first letter the word matches both "Error" and "error".
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}
