#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Camera/SpriteRendererAnimationBinding.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshBatchDraw.h"
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/VertexTransformKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/TextureDevice.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(SpriteRenderer)

namespace {

constexpr const char* kExternalAlphaKeyword = "ETC1_EXTERNAL_ALPHA";

int32_t gMainTexID = -1;
int32_t gAlphaTexID = -1;
int32_t gMainTexTexelSizeID = -1;
int32_t gDefaultMaterial = 0;
// Batches are drawn only between the class's set-up and clean-up (their job handles are the device's).
bool gClassReady = false;

int32_t PropertyID(const char* name) {
  FastPropertyName property;
  property.Init(name);
  return property.index;
}

void FindDefaultMaterial() {
  gDefaultMaterial = GetBuiltinResourceTable().GetInstanceID(kClassIDMaterial, "Sprites-Default.mat");
}

template <class T>
T* ResolveAs(int32_t instanceID, int classID) {
  Object* object = instanceID != 0 ? ResolvePPtr(&instanceID) : nullptr;
  return object != nullptr && object->GetClassID() == classID ? static_cast<T*>(object) : nullptr;
}

// What one geometry job writes: up to 64 sprites, each under its instance's world matrix (mirrored by
// the flips). The device fills `output` before the job runs. Only the header is set when a block is made:
// a run is written before it is counted.
//
// A block names its sprites by runs of consecutive instances that look alike (one sprite, colour and
// flips), which the job reads in place: the caller's instances outlive the job, since RenderMultiple
// ends its jobs before it returns (devices end the jobs of a dynamic chunk when told to, the client
// before it hands the chunk back). Nothing is copied per sprite, so the gather writes a run record where
// it wrote a 52-byte slot per sprite that the job read back.
struct SpriteRun {
  const BatchInstance* first;
  SharedSpriteRenderData* sprite;
  uint32_t color;  // vertex colour bytes
  uint16_t count;
  uint8_t flips;     // bit 0 mirrors x, bit 1 y
  uint8_t releases;  // 1: the run holds the block's one reference to its sprite, for the runs up to the
                     // next that holds one. Reference counts are atomic, and two of them per sprite cost
                     // more than its vertices.
};
static_assert(sizeof(SpriteRun) == 24, "a run record fills three words");

struct SpriteBatchJobData {
  AtomicNode spareLink;  // touched only by the spare blocks' list
  GeometryJobOutput output;
  uint32_t channelMask;
  uint32_t firstVertex;
  uint32_t spriteCount;
  uint32_t vertexCount;
  uint32_t indexCount;
  uint32_t runCount;
  SpriteRun runs[SpriteRenderer::kSpritesPerJob];
};
static_assert(SpriteRenderer::kSpritesPerJob <= UINT16_MAX, "a run's count is 16 bits");
static_assert(offsetof(SpriteBatchJobData, spareLink) == 0, "a spare block is found from its link");

// Blocks are kept for the next batch rather than given back to the temporary job allocator: the block a
// job gave back last is the next one a gather fills, still in cache, where fresh allocator memory had
// every run's line come in from memory; and one exchange each way replaces the allocator's bookkeeping
// of about 250 instructions a block. Lock-free, since jobs give their blocks back on the workers. The
// blocks go back to the heap when the class is cleaned up.
LockFreeStack gSpareBlocks;

SpriteBatchJobData* TakeBlock() {
  if (AtomicNode* link = gSpareBlocks.Pop()) return reinterpret_cast<SpriteBatchJobData*>(link);
  return static_cast<SpriteBatchJobData*>(
      NewWithLabel(sizeof(SpriteBatchJobData), kMemRenderer, alignof(SpriteBatchJobData), __FILE__, __LINE__));
}

void GiveBackBlock(SpriteBatchJobData* block) { gSpareBlocks.Push(&block->spareLink); }

void FreeSpareBlocks() {
  for (AtomicNode* link = gSpareBlocks.PopAll(); link != nullptr;) {
    AtomicNode* next = link->LoadNext();
    FreeWithLabel(link, kMemRenderer);
    link = next;
  }
}

void SpriteGeometryJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  auto* block = static_cast<SpriteBatchJobData*>(job->userData);
  const uint32_t stride = job->vertexStride;
  auto* vertices = static_cast<uint8_t*>(block->output.vertexData);
  auto* indices = static_cast<uint16_t*>(block->output.indexData);
  uint32_t first = block->firstVertex;
  const bool plain = (block->channelMask >> kShaderChannelNormal & 1) == 0 &&
                     (block->channelMask >> kShaderChannelTangent & 1) == 0;
  const uint32_t runCount = block->runCount;
  if (vertices != nullptr && indices != nullptr) {
    for (uint32_t r = 0; r < runCount; ++r) {
      const SpriteRun& run = block->runs[r];
      const SharedSpriteRenderData* sprite = run.sprite;
      const uint32_t vertexCount = static_cast<uint32_t>(sprite->vertices.size());
      const uint32_t indexCount = static_cast<uint32_t>(sprite->indices.size());
      if (plain && vertexCount == 4 && indexCount == 6) {
        // A run of one quad, the common batch: transformed by the run kernel, its index pattern offset
        // four vertices a sprite.
        TransformSpriteQuads(sprite->vertices.data(), &run.first->worldMatrix, sizeof(BatchInstance), run.flips,
                             run.color, run.count, vertices);
        vertices += size_t{run.count} * 96;
        AppendQuadIndices(indices, sprite->indices.data(), run.count, first);
        indices += size_t{run.count} * 6;
        first += run.count * 4u;
        continue;
      }
      for (const BatchInstance* instance = run.first; instance != run.first + run.count; ++instance) {
        AppendSpriteBatchGeometry(vertices, indices, block->channelMask,
                                  MirrorSpriteColumns(instance->worldMatrix, run.flips), sprite->vertices.data(),
                                  vertexCount, sprite->indices.data(), indexCount, run.color, first);
        first += vertexCount;
      }
    }
  }
  for (uint32_t r = 0; r < runCount; ++r)
    if (block->runs[r].releases != 0) ThreadSharedObject::Release(block->runs[r].sprite, kMemSprites);
  block->output.vertexBytesWritten = (first - block->firstVertex) * stride;
  block->output.indexBytesWritten = vertices != nullptr && indices != nullptr ? block->indexCount * 2 : 0;
  GiveBackBlock(block);
}

// What a batch's gather carries from one block to the next: the sprite resolved last, which a batch
// mostly repeats, is taken again without looking it up. It is not a reference of ours (its sprite keeps
// it alive); a fresh look-up takes one, which a block's run keeps or which is given back. Its vertex and
// index counts are kept beside it.
struct SpriteGather {
  int32_t lastSprite = 0;
  SharedSpriteRenderData* lastData = nullptr;
  uint32_t lastVertices = 0, lastIndices = 0;
  int colorSpace = 0;  // which of a look's colours the vertices take
  // The draw's running vertex and index counts.
  uint32_t groupVertices = 0, groupIndices = 0;
  bool groupFull = false;
};

SharedSpriteRenderData* AcquireRenderDataOf(int32_t spriteInstanceID) {
  Sprite* sprite = ResolveAs<Sprite>(spriteInstanceID, kClassIDSprite);
  if (sprite == nullptr) return nullptr;
  SharedSpriteRenderData* data = sprite->GetRenderData().GetSharedRenderData();
  if (data->vertices.empty() || data->indices.empty()) return nullptr;
  data->Retain();
  return data;
}

#if defined(__SSE2__)
// A look as one 16-byte word: equal words are the same sprite, colour bytes and flips.
struct LookWord {
  __m128i bits = _mm_setzero_si128();
  static LookWord Of(const SpriteLook& look) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(&look))}; }
  bool Equals(const SpriteLook& look) const {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(Of(look).bits, bits)) == 0xFFFF;
  }
};
#else
struct LookWord {
  SpriteLook bits{};
  static LookWord Of(const SpriteLook& look) { return {look}; }
  bool Equals(const SpriteLook& look) const { return std::memcmp(&bits, &look, sizeof(SpriteLook)) == 0; }
};
#endif

// Fills one block with the sprites from `at` on, until it holds kSpritesPerJob, the instances end or
// the next sprite would take the draw past kMaxBatchVertices (groupFull); `at` is left on the first
// instance not taken. Returns the count taken; the runs are written, the rest of the block's header is
// the caller's. A function of its own so that its state stays in registers: stores through the block
// might alias anything held in memory. It reads each renderer's record in SpriteLookTable, never the
// renderer, which only a renderer without a record (a full table) costs.
__attribute__((noinline)) uint32_t GatherSprites(const BatchInstance* items, int32_t& atInOut, int32_t count,
                                                 SpriteBatchJobData& block, SpriteGather& state) {
  int32_t at = atInOut;
  int32_t lastSprite = state.lastSprite;
  SharedSpriteRenderData* lastData = state.lastData;
  uint32_t lastVertices = state.lastVertices, lastIndices = state.lastIndices;
  uint32_t groupVertices = state.groupVertices, groupIndices = state.groupIndices;
  const int colorSpace = state.colorSpace;
  // The look of the run taken last, which a run extends over while it is open (the instance before was
  // taken into it): a renderer that looks the same repeats its sprite, colour bytes and flips, and is
  // taken without a further test.
  LookWord lastLook{};
  SpriteRun* open = nullptr;
  // The sprite whose reference the block's runs hold last.
  SharedSpriteRenderData* previous = nullptr;
  uint32_t runs = 0;
  uint32_t n = 0;
  for (; at < count && n < static_cast<uint32_t>(SpriteRenderer::kSpritesPerJob); ++at) {
    if (open != nullptr) [[likely]] {
      // The renderers that look like the one taken last, as many as the block and the draw have room
      // for; the first that does not, or does not fit, is the general step's below.
      // A sprite over the limit draws alone (it opened the draw), so the draw may already be past it:
      // then no look-alike has room.
      const uint32_t left = groupVertices < SpriteRenderer::kMaxBatchVertices
                                ? SpriteRenderer::kMaxBatchVertices - groupVertices
                                : 0;
      const uint32_t room = std::min<uint32_t>(SpriteRenderer::kSpritesPerJob - n, left / lastVertices);
      const int32_t end = count - at < static_cast<int32_t>(room) ? count : at + static_cast<int32_t>(room);
      const BatchInstance* instance = items + at;
      const BatchInstance* const stop = items + end;
      // An instance without a record reads a zero look and leaves for the general step; one with a
      // record has its renderer (BatchInstance takes both together).
      while (instance != stop && lastLook.Equals(SpriteLookTable::LookOrZero(instance->batchRecord))) ++instance;
      const uint32_t taken = static_cast<uint32_t>(instance - (items + at));
      open->count = static_cast<uint16_t>(open->count + taken);
      at += static_cast<int32_t>(taken);
      n += taken;
      groupVertices += taken * lastVertices;
      groupIndices += taken * lastIndices;
      if (at >= count || n >= static_cast<uint32_t>(SpriteRenderer::kSpritesPerJob)) break;
    }
    open = nullptr;
    const BatchInstance& instance = items[at];
    if (instance.renderer == nullptr) continue;
    SpriteLook worked;
    const SpriteLook* look = SpriteLookTable::Find(instance.batchRecord);
    if (look == nullptr) [[unlikely]] {
      worked = static_cast<const SpriteRenderer*>(instance.renderer)->MakeBatchLook();
      look = &worked;
    }
    const int32_t sprite = look->sprite;
    SharedSpriteRenderData* data = lastData;
    bool releases = false;
    if (sprite != lastSprite || data == nullptr) [[unlikely]] {
      data = lastData = AcquireRenderDataOf(sprite);
      lastSprite = sprite;
      if (data == nullptr) continue;
      lastVertices = static_cast<uint32_t>(data->vertices.size());
      lastIndices = static_cast<uint32_t>(data->indices.size());
      if (groupVertices + lastVertices > SpriteRenderer::kMaxBatchVertices && groupVertices != 0) {
        // This sprite opens the next group, which takes its own reference.
        ThreadSharedObject::Release(data, kMemSprites);
        state.groupFull = true;
        break;
      }
      // The block's one reference to a run of the same sprite is held by the run that starts it.
      if (data != previous) {
        releases = true;
        previous = data;
      } else {
        ThreadSharedObject::Release(data, kMemSprites);
      }
    } else {
      if (groupVertices + lastVertices > SpriteRenderer::kMaxBatchVertices && groupVertices != 0) {
        state.groupFull = true;
        break;
      }
      if (data != previous) {
        data->Retain();
        releases = true;
        previous = data;
      }
    }
    open = &block.runs[runs++];
    open->first = &instance;
    open->sprite = data;
    open->color = look->colors[colorSpace];
    open->count = 1;
    open->flips = static_cast<uint8_t>(look->flips & 3);
    open->releases = releases ? 1 : 0;
    lastLook = LookWord::Of(*look);
    groupVertices += lastVertices;
    groupIndices += lastIndices;
    ++n;
  }
  atInOut = at;
  state.lastSprite = lastSprite;
  state.lastData = lastData;
  state.lastVertices = lastVertices;
  state.lastIndices = lastIndices;
  state.groupVertices = groupVertices;
  state.groupIndices = groupIndices;
  block.runCount = runs;
  return n;
}

// What a rect transform's reset reads of the sprite on its game object.
bool GetRendererSprite(Component& component, RectTransformHooks::SpriteFacts& facts) {
  Sprite* sprite = static_cast<SpriteRenderer&>(component).ResolveSprite();
  if (sprite == nullptr) return false;
  const AABB bounds = sprite->GetBounds();
  facts.rectWidth = sprite->GetRect().width;
  facts.rectHeight = sprite->GetRect().height;
  facts.pixelsPerUnit = sprite->GetPixelsToUnits();
  facts.boundsCentre = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
  facts.boundsExtent = Vector2f(bounds.m_Extent.x, bounds.m_Extent.y);
  return true;
}

}  // namespace

namespace sprite_render {

uint32_t ChannelMaskForPass(uint32_t passChannels) { return GetSpriteVertexChannels(passChannels); }

uint32_t StrideOfMask(uint32_t mask) {
  return 12 + 4 + 8 + ((mask >> kShaderChannelNormal & 1) != 0 ? 12 : 0) + ((mask >> kShaderChannelTangent & 1) != 0 ? 16 : 0);
}

uint32_t VertexColor(const ColorRGBAf& color) { return VertexColorIn(color, texture_device::GetActiveColorSpace()); }

uint32_t VertexColorIn(const ColorRGBAf& color, int colorSpace) {
  ColorRGBAf c = color;
  if (colorSpace == 1) {
    c.r = GammaToLinearSpace(c.r);
    c.g = GammaToLinearSpace(c.g);
    c.b = GammaToLinearSpace(c.b);
  }
  return ConvertColorToRGBA32(c);
}

void TransformSprite(const SharedSpriteRenderData& sprite, const Matrix4x4f& matrix, uint32_t color, uint32_t mask,
                     void* vertices, uint16_t* indices, uint32_t firstVertex) {
  auto* vertexOut = static_cast<uint8_t*>(vertices);
  AppendSpriteBatchGeometry(vertexOut, indices, mask, matrix, sprite.vertices.data(),
                            static_cast<uint32_t>(sprite.vertices.size()), sprite.indices.data(),
                            static_cast<uint32_t>(sprite.indices.size()), color, firstVertex);
}

}  // namespace sprite_render

SpriteRenderer::SpriteRenderer(MemLabel label, CreationMode mode) : Renderer(kRendererSprite, label, mode) {
  m_CastShadows = 0;
  m_ReceiveShadows = false;
  m_ReflectionProbeUsage = 0;
  m_LightProbeUsage = 0;
  m_BatchRecord = SpriteLookTable::Acquire();
  PublishLook();
}

SpriteRenderer::~SpriteRenderer() { SpriteLookTable::Release(m_BatchRecord); }

void SpriteRenderer::InitializeClass() {
  gMainTexID = PropertyID("_MainTex");
  gAlphaTexID = PropertyID("_AlphaTex");
  gMainTexTexelSizeID = PropertyID("_MainTex_TexelSize");
  GetGlobalCallbacks().EngineGraphicsInitializedCallbacks.Register(&FindDefaultMaterial);
  RectTransformHooks hooks = GetRectTransformHooks();
  hooks.getRendererSprite = &GetRendererSprite;
  SetRectTransformHooks(hooks);
  gClassReady = true;
  InitializeSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupClass() {
  GetGlobalCallbacks().EngineGraphicsInitializedCallbacks.Unregister(&FindDefaultMaterial);
  RectTransformHooks hooks = GetRectTransformHooks();
  hooks.getRendererSprite = nullptr;
  SetRectTransformHooks(hooks);
  gDefaultMaterial = 0;
  gClassReady = false;
  FreeSpareBlocks();
  CleanupSpriteRendererAnimationBinding();
}

int32_t SpriteRenderer::GetDefaultSpriteMaterial() { return gDefaultMaterial; }

void SpriteRenderer::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Loads and animated writes (which put colour and flips straight into the fields) both end here.
  PublishLook();
  SetDirtyInScene();
  UpdateSpriteProperties();
}

void SpriteRenderer::SmartReset() {
  Super::SmartReset();
  SetMaterialCount(1);
  SetMaterial(gDefaultMaterial, 0);
}

Sprite* SpriteRenderer::ResolveSprite() const { return ResolveAs<Sprite>(m_Look.sprite.GetInstanceID(), kClassIDSprite); }

void SpriteRenderer::SetSprite(int32_t spriteInstanceID) {
  if (spriteInstanceID == m_Look.sprite.GetInstanceID()) return;
  m_Look.sprite = SpriteRef(spriteInstanceID);
  PublishLook();
  SetDirtyInScene();
  UpdateSpriteProperties();
}

void SpriteRenderer::SetFlipX(bool flip) {
  if (flip == m_Look.flipX) return;
  m_Look.flipX = flip;
  PublishLook();
  SetTransformDirty();
}

void SpriteRenderer::SetFlipY(bool flip) {
  if (flip == m_Look.flipY) return;
  m_Look.flipY = flip;
  PublishLook();
  SetTransformDirty();
}

void SpriteRenderer::SetColor(const ColorRGBAf& color) {
  m_Look.color = color;
  PublishLook();
}

SpriteLook SpriteRenderer::MakeBatchLook() const {
  SpriteLook look;
  look.sprite = m_Look.sprite.GetInstanceID();
  look.colors[0] = sprite_render::VertexColorIn(m_Look.color, 0);
  look.colors[1] = sprite_render::VertexColorIn(m_Look.color, 1);
  look.flips = static_cast<uint32_t>(m_Look.flipX) | static_cast<uint32_t>(m_Look.flipY) << 1;
  return look;
}

void SpriteRenderer::PublishLook() {
  if (SpriteLook* record = SpriteLookTable::Find(m_BatchRecord)) *record = MakeBatchLook();
}

void SpriteRenderer::UpdateSpriteProperties() {
  Sprite* sprite = ResolveSprite();
  if (sprite == nullptr) return;
  ShaderPropertySheet& sheet = GetOrCreateCustomProperties();
  sheet.ReserveProperties(3);
  Texture2D* texture = sprite->GetRenderData().texture.Get();
  int32_t textureID = 0;
  Vector4f texelSize(0, 0, 0, 0);
  if (texture != nullptr) {
    textureID = static_cast<int32_t>(texture->GetTextureID());
    const float width = static_cast<float>(texture->GetDataWidth()), height = static_cast<float>(texture->GetDataHeight());
    texelSize = Vector4f(1.0f / width, 1.0f / height, width, height);
  }
  sheet.SetTextureID(gMainTexID, textureID, kTexDim2D);
  sheet.SetVector(gMainTexTexelSizeID, texelSize, false);
  Texture2D* alpha = sprite->GetRenderData().alphaTexture.Get();
  if (alpha != nullptr) sheet.SetTextureID(gAlphaTexID, static_cast<int32_t>(alpha->GetTextureID()), kTexDim2D);
  sheet.ComputeHash();
  for (int32_t i = 0; i < GetMaterialCount(); ++i) {
    Orvex::Material* material = ResolveAs<Orvex::Material>(GetMaterial(i), kClassIDMaterial);
    if (material == nullptr) continue;
    if (alpha != nullptr)
      material->EnableKeyword(kExternalAlphaKeyword);
    else
      material->DisableKeyword(kExternalAlphaKeyword);
  }
}

SharedSpriteRenderData* SpriteRenderer::AcquireSpriteRenderData() const {
  return AcquireRenderDataOf(m_Look.sprite.GetInstanceID());
}

void SpriteRenderer::UpdateLocalAABB() {
  Sprite* sprite = ResolveSprite();
  m_TransformInfo.localAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0, 0), m_Look.flipX, m_Look.flipY) : AABB::zero;
}

void SpriteRenderer::UpdateTransformInfo() {
  Transform* placement = GetPlacementTransform();
  if (m_TransformDirty) {
    if (placement != nullptr) {
      // Mirroring is in the vertices, never in the winding: the type is always a plain non-uniform scale.
      const uint32_t type = placement->CalculateLocalToWorld(m_TransformInfo.worldMatrix);
      m_TransformInfo.transformType = (type & ~7u) | kNonUniformScaleTransform;
    } else {
      m_TransformInfo.worldMatrix.SetIdentity();
      m_TransformInfo.transformType = kNonUniformScaleTransform;
    }
  }
  if (m_BoundsDirty) UpdateLocalAABB();
  TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

void SpriteRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  if (subsetIndex >= 1) {
    GameObject* gameObject = GetGameObjectPtr();
    ORVEX_LOG_WARNING_OBJECT(FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug "
                                          "Inspector to reset the SpriteRenderer's material list.",
                                          gameObject != nullptr ? gameObject->GetName() : "")
                                 .c_str(),
                             GetInstanceID());
    return;
  }
  if (pass == nullptr) return;
  const ChannelAssigns& channels = *pass;
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (formats == nullptr) return;
  SharedSpriteRenderData* data = AcquireSpriteRenderData();
  if (data == nullptr) return;
  const uint32_t mask = sprite_render::ChannelMaskForPass(channels.GetSourceMap());
  const uint32_t stride = sprite_render::StrideOfMask(mask);
  const uint32_t vertexCount = static_cast<uint32_t>(data->vertices.size());
  const uint32_t indexCount = static_cast<uint32_t>(data->indices.size());
  GfxDevice& device = GetGfxDevice();
  DynamicVBO& vbo = device.GetDynamicVBO();
  DynamicVBOChunk chunk;
  if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk)) {
    ThreadSharedObject::Release(data, kMemSprites);
    return;
  }
  const Matrix4x4f mirror =
      MirrorSpriteColumns(Matrix4x4f::identity, static_cast<uint32_t>(m_Look.flipX) | static_cast<uint32_t>(m_Look.flipY) << 1);
  sprite_render::TransformSprite(*data, mirror, sprite_render::VertexColor(m_Look.color), mask, chunk.vertices,
                                 static_cast<uint16_t*>(chunk.indices), 0);
  vbo.ReleaseChunk(chunk, vertexCount, indexCount);
  if (const ShaderPropertySheet* properties = GetCustomProperties()) device.SetShaderProperties(*properties);
  VertexDeclaration* declaration = formats->GetDefaultVertexFormat(mask)->GetVertexDeclaration(channels.GetSourceMap());
  vbo.DrawChunk(chunk, channels, mask, declaration, nullptr, 0);
  ThreadSharedObject::Release(data, kMemSprites);
}

void SpriteRenderer::RenderMultiple(void* instances, const ChannelAssigns* pass) {
  if (instances == nullptr || pass == nullptr) return;
  const BatchInstanceList& list = *static_cast<const BatchInstanceList*>(instances);
  const ChannelAssigns& channels = *pass;
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (list.count <= 0 || list.instances == nullptr || formats == nullptr || !gClassReady) return;
  GfxDevice& device = GetGfxDevice();
  device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
  const uint32_t mask = sprite_render::ChannelMaskForPass(channels.GetSourceMap());
  const uint32_t stride = sprite_render::StrideOfMask(mask);
  VertexDeclaration* declaration = formats->GetDefaultVertexFormat(mask)->GetVertexDeclaration(channels.GetSourceMap());
  const auto* firstRenderer = static_cast<const SpriteRenderer*>(list.instances[0].renderer);
  const ShaderPropertySheet* properties = firstRenderer != nullptr ? firstRenderer->GetCustomProperties() : nullptr;

  dynamic_array<GeometryJobData> jobs(kMemTempAlloc);
  jobs.reserve(kJobsPerDraw);
  const BatchInstance* const items = list.instances;
  const int32_t count = list.count;
  SpriteGather gather;
  gather.colorSpace = texture_device::GetActiveColorSpace() == 1 ? 1 : 0;
  int32_t at = 0;
  while (at < count) {
    // From the device's allocator: IDs of its other users' pending jobs share the same job table.
    const uint32_t handle = device.GetGeometryJobHandles().Allocate();
    jobs.resize_uninitialized(0);
    gather.groupVertices = gather.groupIndices = 0;
    gather.groupFull = false;
    while (at < count && !gather.groupFull && static_cast<int>(jobs.size()) < kJobsPerDraw) {
      SpriteBatchJobData* block = TakeBlock();
      const uint32_t firstVertex = gather.groupVertices, firstIndex = gather.groupIndices;
      const uint32_t n = GatherSprites(items, at, count, *block, gather);
      if (n == 0) {
        GiveBackBlock(block);
        continue;
      }
      block->output = GeometryJobOutput{};
      block->channelMask = mask;
      block->firstVertex = firstVertex;
      block->spriteCount = n;
      block->vertexCount = gather.groupVertices - firstVertex;
      block->indexCount = gather.groupIndices - firstIndex;
      GeometryJobData job{};
      job.jobID = handle;
      job.output = &block->output;
      job.vertexStride = stride;
      job.vertexSize = block->vertexCount * stride;
      job.indexCount = block->indexCount;
      job.userData = block;
      jobs.push_back(job);
    }
    if (!jobs.empty()) {
      DynamicVBOChunk chunk;
      device.AddGeometryJobsDynamic(&SpriteGeometryJob, jobs.data(), static_cast<int>(jobs.size()), kPrimitiveTriangles,
                                    chunk);
      // A chunk means the jobs were given out. The device's pending bits are not asked: behind the threaded
      // client they are the real device's, and the jobs would run a second time here.
      if (chunk.vertices != nullptr) {
        device.EndGeometryJob(handle);
        if (properties != nullptr) device.SetShaderProperties(*properties);
        const DrawBuffersRange range{kPrimitiveTriangles, 0, gather.groupIndices, 0, 0, gather.groupVertices, 0};
        device.GetDynamicVBO().DrawChunk(chunk, channels, mask, declaration, &range, 1);
      } else {
        // No chunk: the jobs never ran, so their references and blocks are let go here.
        for (GeometryJobData& job : jobs) {
          auto* unused = static_cast<SpriteBatchJobData*>(job.userData);
          unused->output = GeometryJobOutput{};
          SpriteGeometryJob(&job);
        }
      }
    }
    device.GetGeometryJobHandles().Free(handle);
  }
}
