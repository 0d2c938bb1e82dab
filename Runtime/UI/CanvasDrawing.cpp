// A canvas's device buffers, the property sheets of its draw calls, and its drawing: overlays straight
// to the device in screen pixels, camera and world canvases through batch renderers the cameras sort
// with their other renderers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace {

// Buffer sizes, the overlay vertex stream and the batch renderers all take their stride from here,
// so they follow the struct when a field is added to CanvasVertex. CanvasVertexLayout must then
// name the new field as well.
constexpr uint32_t kCanvasVertexStride = sizeof(CanvasVertex);
// Rewritten whenever the canvas regenerates: the buffers are dynamic, which lets the device map them.
constexpr int kDynamicBuffer = 1;

// The default member initializers do the lookups, so merely constructing one of these resolves all
// four names against the current table.
struct CanvasPropertyNames {
  int32_t mainTex = GetPropertyNameID("_MainTex");
  int32_t textureSampleAdd = GetPropertyNameID("_TextureSampleAdd");
  int32_t useClipRect = GetPropertyNameID("_UseClipRect");
  int32_t clipRect = GetPropertyNameID("_ClipRect");
};

// Looked up per generation rather than once: the name table can be rebuilt while the process runs.
CanvasPropertyNames Names() { return CanvasPropertyNames(); }

VertexChannelsInfo CanvasVertexLayout() {
  VertexChannelsInfo layout;
  // Zeroed first because only six channels are filled in below; the rest must read as absent
  // rather than hold stack garbage. Each entry gives stream, byte offset, format and component
  // count, and all six are interleaved in stream 0.
  std::memset(&layout, 0, sizeof(layout));
  layout.channels[kShaderChannelVertex] = {0, offsetof(CanvasVertex, position), kChannelFormatFloat, 3};
  layout.channels[kShaderChannelNormal] = {0, offsetof(CanvasVertex, normal), kChannelFormatFloat, 3};
  layout.channels[kShaderChannelColor] = {0, offsetof(CanvasVertex, color), kChannelFormatColor, 4};
  layout.channels[kShaderChannelTexCoord0] = {0, offsetof(CanvasVertex, uv0), kChannelFormatFloat, 2};
  layout.channels[kShaderChannelTexCoord1] = {0, offsetof(CanvasVertex, uv1), kChannelFormatFloat, 2};
  layout.channels[kShaderChannelTangent] = {0, offsetof(CanvasVertex, tangent), kChannelFormatFloat, 4};
  return layout;
}

// The start is a byte offset while the count is in indices. With the 2-byte indices used here, a
// call that begins at index 300 has firstIndexByte 600.
DrawBuffersRange RangeOf(const CanvasDrawCall& call) {
  return DrawBuffersRange{kPrimitiveTriangles, call.firstIndexByte, call.indexCount,
                          static_cast<int32_t>(call.baseVertex), 0, call.vertexCount, 0};
}

// Ranges carry an instance ID instead of a pointer, so the material is looked up at each draw and
// one that is no longer in memory gives null. The class check guards the cast when the ID belongs
// to some other kind of object.
Orvex::Material* ResolveMaterial(int32_t id) {
  if (id == 0) return nullptr;
  Object* object = LookupObjectInMemory(id);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial)
             ? static_cast<Orvex::Material*>(object)
             : nullptr;
}

int32_t GUIZTestModeID() { return GetPropertyNameID("orvex_GUIZTestMode"); }

}  // namespace

// The mode lives in the shared pass properties and stays until the next call, which is why each
// canvas hook sets it before its own work. Without a shared pass context the call does nothing.
void SetGUIZTestMode(float mode) {
  if (g_SharedPassContext == nullptr || g_SharedPassContext->properties == nullptr) return;
  g_SharedPassContext->properties->SetFloat(GUIZTestModeID(), false, mode);
}

void Canvas::BuildDrawCallProperties() {
  const CanvasPropertyNames names = Names();
  const float inf = std::numeric_limits<float>::infinity();
  // Kept across the outer loop, so both lists are walked once. This relies on draw calls and
  // sub-batches being in ascending base vertex order: with sub-batches at 0, 40 and 90 and calls
  // at 0 and 90, the second call moves the cursor from 0 to 2.
  size_t sub = 0;
  for (size_t k = 0; k < m_Batches.drawCalls.size(); ++k) {
    // Sheets are pooled by draw call index and owned by the canvas. A generation with fewer calls
    // leaves the surplus sheets in place for later, and ReleaseBatchData deletes them.
    if (k == m_DrawCallSheets.size()) m_DrawCallSheets.push_back(new ShaderPropertySheet(kMemShader));
    ShaderPropertySheet& sheet = *m_DrawCallSheets[k];
    // A reused sheet still holds the values of an earlier generation's call.
    sheet.Clear(true);
    const CanvasDrawCall& call = m_Batches.drawCalls[k];
    // The call's first sub-batch is the first one at its base vertex.
    while (sub + 1 < m_Batches.subBatches.size() && m_Batches.subBatches[sub].baseVertex < call.baseVertex) ++sub;
    // One item can speak for the whole call because items only share a call when their texture,
    // material and clipping agree.
    const CanvasBatchItem& head = *m_Batches.subBatches[sub].item;
    // The records name the texture object; the sheet binds its device texture.
    Object* texture = head.textureID != 0 ? LookupObjectInMemory(head.textureID) : nullptr;
    // The ID may name nothing or an object that is not a texture. The sheet then gets texture 0
    // with a size of 1 by 1, so _MainTex is set either way and no previous binding shows through.
    if (texture != nullptr && IsDerivedFrom(texture->GetCachedClassID(), kClassIDTexture))
      sheet.SetTexture2DFromID(names.mainTex, static_cast<int32_t>(static_cast<Texture*>(texture)->GetTextureID()),
                               static_cast<int32_t>(head.dataWidth), static_cast<int32_t>(head.dataHeight),
                               head.texelSizeX, head.texelSizeY);
    else
      sheet.SetTexture2DFromID(names.mainTex, 0, 1, 1, 1.0f, 1.0f);
    // Alpha-only textures get (1, 1, 1, 0) as the sample offset and others get zero. The alpha
    // lane is never offset, so coverage still comes from the texture.
    const float add = call.alphaOnly ? 1.0f : 0.0f;
    sheet.SetVector(names.textureSampleAdd, Vector4f(add, add, add, 0.0f), false);
    sheet.SetFloat(names.useClipRect, false, call.clipping ? 1.0f : 0.0f);
    // The call stores x, y, width, height but the sheet takes two corners: (10, 20, 100, 50)
    // becomes (10, 20, 110, 70). Without clipping the rectangle is infinite, so a shader that
    // tests it regardless of _UseClipRect still keeps every pixel.
    sheet.SetVector(names.clipRect,
                    call.clipping ? Vector4f(call.clipRect[0], call.clipRect[1], call.clipRect[0] + call.clipRect[2],
                                             call.clipRect[1] + call.clipRect[3])
                                  : Vector4f(-inf, -inf, inf, inf),
                    false);
  }
}

// Has to run before WriteGeometryOnMainThread, which maps these buffers without creating or
// growing them. The declaration and both buffers are created once and kept until ReleaseBatchData.
void Canvas::EnsureGeometryBuffers(GfxDevice& device) {
  if (m_Declaration == nullptr) m_Declaration = device.GetVertexDeclaration(CanvasVertexLayout());
  if (m_VertexBuffer == nullptr) m_VertexBuffer = device.CreateVertexBuffer();
  if (m_IndexBuffer == nullptr) m_IndexBuffer = device.CreateIndexBuffer();
  // Grown to the element totals, never shrunk: a smaller generation writes the front of the buffers.
  const size_t vertexBytes = static_cast<size_t>(m_VertexTotal) * kCanvasVertexStride;
  // Indices are 16 bits wide, so 36 of them need 72 bytes.
  const size_t indexBytes = static_cast<size_t>(m_IndexTotal) * 2;
  // Passing null data only reserves storage. The recorded size is what keeps later generations
  // that fit from reallocating.
  if (m_VertexBufferSize < vertexBytes) {
    device.UpdateBuffer(m_VertexBuffer, kDynamicBuffer, 0, vertexBytes, nullptr, 0);
    m_VertexBufferSize = vertexBytes;
  }
  if (m_IndexBufferSize < indexBytes) {
    device.UpdateBuffer(m_IndexBuffer, kDynamicBuffer, 0, indexBytes, nullptr, 0);
    m_IndexBufferSize = indexBytes;
  }
}

void Canvas::WriteGeometryOnMainThread() {
  // An empty generation returns here, so no zero-length range is mapped.
  if (!HasGfxDevice() || m_Batches.vertexCount == 0) return;
  GfxDevice& device = GetGfxDevice();
  const size_t vertexBytes = static_cast<size_t>(m_Batches.vertexCount) * kCanvasVertexStride;
  const size_t indexBytes = static_cast<size_t>(m_Batches.indexCount) * 2;
  void* vertices = device.BeginBufferWrite(m_VertexBuffer, 0, vertexBytes);
  void* indices = device.BeginBufferWrite(m_IndexBuffer, 0, indexBytes);
  // When the geometry could not be written, the flag records it and both writes below are closed
  // with 0 bytes. They are closed in either case, since each BeginBufferWrite needs its
  // EndBufferWrite.
  m_Job.unmapped = !WriteCanvasGeometry(m_Batches, m_Job.linear, vertices, indices);
  device.EndBufferWrite(m_VertexBuffer, m_Job.unmapped ? 0 : vertexBytes);
  device.EndBufferWrite(m_IndexBuffer, m_Job.unmapped ? 0 : indexBytes);
}

void Canvas::ReleaseBatchData() {
  // Must come first: the job works with the batches, items and mesh views that are released below.
  WaitForGeometryJob();
  for (ShaderPropertySheet* sheet : m_DrawCallSheets) delete sheet;
  m_DrawCallSheets.clear();
  if (HasGfxDevice()) {
    GfxDevice& device = GetGfxDevice();
    if (m_VertexBuffer != nullptr) device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr) device.DeleteBuffer(m_IndexBuffer);
  }
  // Cleared even when there is no device to delete them on. The sizes must go back to 0 together
  // with the pointers, or EnsureGeometryBuffers would create new buffers and believe they already
  // had storage.
  m_VertexBuffer = m_IndexBuffer = nullptr;
  m_VertexBufferSize = m_IndexBufferSize = 0;
  m_Declaration = nullptr;
  m_Batches = CanvasBatches();
  m_VertexBytes.clear();
  m_IndexBytes.clear();
  m_Items = dynamic_array<CanvasBatchItem>(kMemRenderer);
  m_SortItems = dynamic_array<CanvasSortItem>(kMemRenderer);
  m_MeshViews = dynamic_array<CanvasMeshView>(kMemRenderer);
  m_Job.visible = 0;
  m_Job.rangeCount = 0;
}

void Canvas::ReleaseGfxResources() {
  ReleaseBatchData();
  // Queued batch renderers were given this canvas's buffers and sheets, which have just been
  // deleted, so they are told here.
  NotifyAssetUsers(m_BatchRenderers, kAssetDeleted);
  // Both flags are needed because the items were dropped along with the batches; the element list
  // has to be rebuilt before new batches can be made.
  m_DirtyFlags |= kBatchesDirty | kElementListDirty;
}

void Canvas::ReleaseAllGfxResources() {
  CanvasManager* manager = GetCanvasManagerPtr();
  if (manager == nullptr) return;
  struct Walk {
    // Parents are released before their nested canvases, which are reached only through
    // m_NestedCanvases.
    static void Release(Canvas& canvas) {
      canvas.ReleaseGfxResources();
      for (Canvas* nested : canvas.m_NestedCanvases) Release(*nested);
    }
  };
  for (Canvas* canvas : manager->GetCanvases()) Walk::Release(*canvas);
}

Matrix4x4f Canvas::GetOverlayProjection() const {
  float width = 0.0f, height = 0.0f;
  if (ScreenManager* screen = GetScreenManagerPtr()) {
    width = static_cast<float>(screen->GetWidth());
    height = static_cast<float>(screen->GetHeight());
  }
  Matrix4x4f projection;
  // Maps screen pixels to clip space with the origin at the lower left: on a 1920 pixel wide
  // screen x = 0 gives -1, 960 gives 0 and 1920 gives 1.
  projection.SetOrtho(0.0f, width, 0.0f, height, -1000.0f, 1000.0f);
  GameObject* root = GetRootCanvas().GetGameObjectPtr();
  // The root's transform is folded into the projection, which is why RenderOverlay can leave the
  // world and view matrices at identity.
  if (root != nullptr) MatrixProduct4x4(projection, root->GetTransform()->GetLocalToWorldMatrix(), projection);
  return projection;
}

void Canvas::DrawBatchRange(const CanvasBatchRange& range) {
  Orvex::Material* material = ResolveMaterial(range.materialID);
  if (material == nullptr || material->GetShader() == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  const VertexStream stream = {m_VertexBuffer, kCanvasVertexStride};
  // Pass-major: every draw call with pass 0, then every one with pass 1.
  for (int pass = 0; pass < material->GetPassCount(); ++pass) {
    // With two passes and calls A and B the order is A0, B0, A1, B1. A pass that cannot be set is
    // skipped and the others still draw.
    const ChannelAssigns* channels = material->SetPass(pass, GetDefaultPassContext(), 0);
    if (channels == nullptr) continue;
    for (int32_t k = 0; k < range.drawCallCount; ++k) {
      if (m_VertexBuffer == nullptr || m_IndexBuffer == nullptr) return;
      const size_t index = static_cast<size_t>(range.firstDrawCall + k);
      // Sheets and draw calls are parallel arrays, so the same index must be used for both. The
      // sheet goes in after SetPass and before the draw, as its values differ per call.
      device.SetShaderProperties(*m_DrawCallSheets[index]);
      const DrawBuffersRange drawRange = RangeOf(m_Batches.drawCalls[index]);
      device.DrawBuffers(m_IndexBuffer, &stream, 1, &drawRange, 1, m_Declaration, *channels);
    }
  }
}

void Canvas::RenderOverlay() {
  WaitForGeometryJob();
  size_t nested = 0;
  for (const CanvasBatchRange& range : m_Batches.ranges) {
    // A marker stands for the next nested canvas in list order and draws it at that point of the
    // hierarchy. Ranges batch, marker, batch give the parent, nested canvas 0, then the parent
    // again.
    if (range.nestedCanvasMarker != 0) {
      if (nested < m_NestedCanvases.size()) m_NestedCanvases[nested++]->RenderOverlay();
      continue;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetOverlayProjection());
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    DrawBatchRange(range);
  }
  // With at least one range, nested canvases without a marker are not drawn.
  if (m_Batches.ranges.empty())
    for (Canvas* canvas : m_NestedCanvases) canvas->RenderOverlay();
}

void Canvas::PrepareForCamera(Camera* camera, int32_t& counter, bool allCameras) {
  WaitForGeometryJob();
  // A null camera passes this test. With allCameras set, a disabled or inactive camera is accepted
  // too, because PrepareCanvasesForCamera runs for a camera that is about to render.
  if (camera != nullptr && !allCameras) {
    GameObject* eye = camera->GetGameObjectPtr();
    if (!camera->GetEnabled() || eye == nullptr || !eye->IsActive()) return;
  }
  GameObject* gameObject = GetGameObjectPtr();
  const int32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
  GameObject* root = GetRootCanvas().GetGameObjectPtr();
  // The root's matrix, also for nested canvases, since batch geometry is in root-canvas space.
  const Matrix4x4f matrix = root != nullptr ? root->GetTransform()->GetLocalToWorldMatrix() : Matrix4x4f::identity;
  size_t nested = 0;
  for (const CanvasBatchRange& range : m_Batches.ranges) {
    if (range.nestedCanvasMarker != 0) {
      if (nested < m_NestedCanvases.size()) m_NestedCanvases[nested++]->PrepareForCamera(camera, counter, allCameras);
      continue;
    }
    ++counter;
    CreateBatchRenderer(range, matrix, layer, camera);
  }
  // Without ranges there are no markers to place the nested canvases, so they are prepared in list
  // order.
  if (m_Batches.ranges.empty())
    for (Canvas* canvas : m_NestedCanvases) canvas->PrepareForCamera(camera, counter, allCameras);
}

void Canvas::CreateBatchRenderer(const CanvasBatchRange& range, const Matrix4x4f& matrix, int32_t layer, Camera* camera) {
  Canvas& sortingRoot = GetSortingRoot();
  Vector3f min, max;
  sortingRoot.GetBounds(min, max);
  const float inf = std::numeric_limits<float>::infinity();
  // Inverted infinite bounds mean that nothing has been enclosed. Their centre would be inf +
  // -inf, which is NaN, so no renderer is queued.
  if ((min.x == inf && min.y == inf && min.z == inf) || (max.x == -inf && max.y == -inf && max.z == -inf)) return;
  const AABB bounds((min + max) * 0.5f, (max - min) * 0.5f);
  // Key and bounds both come from the sorting root, so all ranges below it reach the camera's
  // sorting with equal values.
  const uint32_t key = CanvasSortingKey(sortingRoot.GetSortingLayerValue(), sortingRoot.m_SortingOrder);
  CanvasBatchIntermediateRenderer* renderer =
      QueueCanvasBatchRenderer(&m_BatchRenderers, m_VertexBuffer, m_Declaration, kCanvasVertexStride, m_IndexBuffer,
                               matrix, static_cast<int32_t>(key), bounds, range.materialID, layer, true, camera);
  if (renderer == nullptr) return;
  for (int32_t k = 0; k < range.drawCallCount; ++k) {
    const size_t index = static_cast<size_t>(range.firstDrawCall + k);
    renderer->AddBatch(RangeOf(m_Batches.drawCalls[index]), m_DrawCallSheets[index]);
  }
}
