/*
 * Turns changes to a UI graphic into updates of its canvas's element records. A setter stores the
 * new value, adds bits to m_DirtyBits and records the renderer in the manager's set for m_Canvas;
 * SyncToElements later copies just the marked parts into the record of the main slot and, when
 * attached, the pop slot. m_Canvas decides whose dirty set is used, while a slot's store is the
 * canvas that holds the record. The two can differ after a hierarchy change until the slots are
 * attached again. Nothing is written before AttachToCanvas has filled the main slot.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace {

constexpr char kMaterialIndexOutOfBounds[] = "Failed setting material. Index is out of bounds.";
// SyncTarget fills an element's submesh and material arrays up to this count, so those arrays must
// hold at least as many entries if it is raised.
constexpr uint32_t kMaxDrawnSubMeshes = 8;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kAlphaOnlyFormat = 1;

// The integer is the change mask, which is why this handler is registered with kMessageParamInt.
// The cast holds because the handlers are registered for kClassIDCanvasRenderer.
void HandleRendererTransformChanged(Object* receiver, int32_t, MessageData* data) {
  static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data->intValue);
}

void HandleRendererGroupChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

// Ends in DetachFromCanvas, not Detach: the canvas pointer is dropped but the slots and the
// contents stay.
void HandleRendererHierarchyChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<CanvasRenderer*>(receiver)->DetachFromCanvas();
}

Canvas* NearestCanvas(GameObject* gameObject) {
  return gameObject != nullptr ? static_cast<Canvas*>(FindComponentInParents(*gameObject, kClassIDCanvas)) : nullptr;
}

}  // namespace

void CanvasRenderer::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDCanvasRenderer, Messages::kOnTransformChanged,
                                     &HandleRendererTransformChanged, kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDCanvasRenderer, Messages::kOnCanvasGroupChanged,
                                     &HandleRendererGroupChanged, kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDCanvasRenderer, Messages::kOnCanvasHierarchyChanged,
                                     &HandleRendererHierarchyChanged, kMessageParamNone);
}

// Callers set their bits first, since the set holds only the renderer and the sync reads the bits
// from it. Recording twice is harmless because the manager keeps a std::set per canvas.
void CanvasRenderer::RecordDirty() {
  if (m_Detaching) return;
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->AddDirtyRenderer(m_Canvas, *this);
}

// The renderer leaves the old canvas's set before the pointer changes, as afterwards that set
// could no longer be found from here. The dirty bits survive the move, but the renderer is not
// recorded for the new canvas until the next RecordDirty.
void CanvasRenderer::SetCanvas(Canvas* canvas) {
  if (canvas == m_Canvas) return;
  if (m_Canvas != nullptr)
    if (CanvasManager* manager = GetCanvasManagerPtr()) manager->RemoveDirtyRenderer(m_Canvas, *this);
  m_Canvas = canvas;
}

void CanvasRenderer::AttachToCanvas(Canvas& canvas, bool pop) {
  SetCanvas(&canvas);
  canvas.AttachSlot(pop ? m_PopSlot : m_MainSlot);
  // UpdateTotals adds only the difference to what was last reported, so zeroing these makes the
  // next sync add the full counts again.
  m_ReportedVertices = 0;
  m_ReportedIndices = 0;
  // 0xBFF is every dirty bit except kDirtyWhileInactive (0x400). A newly attached record is
  // therefore written in full, including its element index, but not while the game object is
  // inactive.
  m_DirtyBits |= 0xBFF;
  RecordDirty();
}

void CanvasRenderer::Detach() {
  for (CanvasElementSlot* slot : {&m_MainSlot, &m_PopSlot})
    if (slot->store != nullptr) slot->store->DetachSlot(*slot);
  // A renderer leaving has nothing to sync, and the canvas's game object may already be gone (the
  // player's shut-down frees game objects before their components), so the clear records nothing.
  m_Detaching = true;
  Clear();
  m_Detaching = false;
  // Forgotten here, on the main thread: the memory is freed later on the deletion thread, where
  // the destructor must find nothing left to take out of the manager.
  SetCanvas(nullptr);
}

// The slots stay attached, so m_Canvas can be null while a slot's store is not; code that runs in
// between has to test the two separately.
void CanvasRenderer::DetachFromCanvas() {
  if (m_Canvas != nullptr && m_Canvas->GetParentCanvas() != nullptr)
    m_Canvas->GetParentCanvas()->MarkElementListDirtyUpToFilled();
  SetCanvas(nullptr);
}

// Returns true only when there is neither a canvas above nor an attached main slot. Otherwise an
// element list is marked, and the rebuild's AttachToCanvas sets the bits, so the caller need not.
bool CanvasRenderer::FindCanvas() {
  Canvas* canvas = NearestCanvas(GetGameObjectPtr());
  SetCanvas(canvas);
  if (canvas == nullptr) {
    if (m_MainSlot.store == nullptr) return true;
    m_MainSlot.store->MarkDirty(Canvas::kElementListDirty);
    return false;
  }
  canvas->MarkDirty(Canvas::kElementListDirty);
  // After a move between canvases the old one must rebuild too, because its list still contains
  // this renderer's slot.
  if (m_MainSlot.store != nullptr && m_MainSlot.store != canvas) m_MainSlot.store->MarkDirty(Canvas::kElementListDirty);
  canvas->MarkElementListDirtyUpToFilled();
  return false;
}

void CanvasRenderer::OnTransformChanged(int32_t mask) {
  bool pixelPerfect = false;
  // The recheck flag works once. With it set, a change that came from an ancestor marks 0x013
  // (world bounds, transform, clipping) without kDirtyAffectsBatches, so the record is refreshed
  // but SyncTarget does not mark the canvas's batches dirty. Pixel-perfect canvases that are not
  // in world space take the full path instead.
  if (m_Recheck) {
    m_Recheck = false;
    pixelPerfect = m_Canvas != nullptr && m_Canvas->GetRenderMode() != Canvas::kWorldSpace && m_Canvas->GetPixelPerfect();
    if ((mask & kChangedByAncestor) != 0 && !pixelPerfect) {
      m_DirtyBits |= 0x013;
      RecordDirty();
      return;
    }
  } else {
    pixelPerfect = m_Canvas != nullptr && m_Canvas->GetRenderMode() != Canvas::kWorldSpace && m_Canvas->GetPixelPerfect();
  }
  bool mark = true;
  if ((mask & kChangedParent) != 0) mark = FindCanvas();
  // An order change is settled by rebuilding the element list, and this overrides the answer of
  // FindCanvas.
  if ((mask & kChangedSiblingOrder) != 0 && m_MainSlot.store != nullptr) {
    m_MainSlot.store->MarkDirty(Canvas::kElementListDirty);
    mark = false;
  }
  if ((mask & (kChangedPosition | kChangedRotation | kChangedScale)) != 0 && pixelPerfect) {
    MessageData empty;
    GetGameObject().SendMessageAny(Messages::kOnRectTransformDimensionsChange, empty);
  }
  if (mark) {
    // The same three parts as 0x013 plus kDirtyAffectsBatches, so this time the batches are marked
    // dirty as well.
    m_DirtyBits |= 0x813;
    RecordDirty();
  }
}

void CanvasRenderer::OnCanvasGroupChanged() {
  m_DirtyBits |= kDirtyGroupAlpha | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  GameObject* gameObject = GetGameObjectPtr();
  // A renderer that already has a main slot is skipped, as are inactive ones.
  if (gameObject == nullptr || !gameObject->IsActive() || (mode & 1) != 0 || m_MainSlot.store != nullptr) return;
  SetCanvas(NearestCanvas(gameObject));
  if (m_Canvas != nullptr) m_Canvas->MarkElementListDirtyUpToFilled();
}

void CanvasRenderer::CheckConsistency() {
  Super::CheckConsistency();
  if (m_MainSlot.store != nullptr) m_MainSlot.store->MarkDirty(Canvas::kElementListDirty);
}

void CanvasRenderer::ReleaseBeforeDestroy() {
  Detach();
  Super::ReleaseBeforeDestroy();
}

// Syncing reads the game object's transform, so the renderer leaves the dirty set before that
// object goes. m_Canvas stays set; Detach clears it later.
void CanvasRenderer::WillDestroyGameObject() {
  if (m_Canvas != nullptr)
    if (CanvasManager* manager = GetCanvasManagerPtr()) manager->RemoveDirtyRenderer(m_Canvas, *this);
}

// Keeps the canvas's vertex and index totals by adding differences. A quad with 4 vertices and 6
// indices and a pop instruction counts as 8 and 12, being drawn twice; when it is then culled the
// new counts are 0, so -8 and -12 are added. The reported values must change only together with
// the canvas's totals.
void CanvasRenderer::UpdateTotals() {
  if (m_Canvas == nullptr) return;
  int64_t v = 0, i = 0;
  if (!m_Cull) {
    const size_t count = std::min<size_t>(m_SubMeshes.size(), kMaxDrawnSubMeshes);
    for (size_t k = 0; k < count; ++k) {
      v += m_SubMeshes[k].vertexCount;
      i += m_SubMeshes[k].indexCount;
    }
    if (m_HasPopInstruction) {
      v *= 2;
      i *= 2;
    }
  }
  m_Canvas->AddToTotals(v - m_ReportedVertices, i - m_ReportedIndices);
  m_ReportedVertices = static_cast<int32_t>(v);
  m_ReportedIndices = static_cast<int32_t>(i);
}

// Writes the marked parts into one record. Index, cull, mesh, local bounds, colour, alpha and
// material changes always dirty the batches; transform, world bounds and clipping do so only along
// with kDirtyAffectsBatches. It works on the slot's store, not on m_Canvas.
void CanvasRenderer::SyncTarget(CanvasElement& e, const CanvasElementSlot& slot, const dynamic_array<int32_t>& materials,
                                uint16_t bits) {
  Canvas& canvas = *slot.store;
  const bool batches = (bits & kDirtyAffectsBatches) != 0;
  uint16_t dirty = 0;
  if (bits & kDirtyElementIndex) {
    e.elementIndex = slot.elementIndex;
    dirty = 1;
  }
  if (bits & kDirtyTransform) {
    Matrix4x4f localToWorld;
    GetGameObject().GetTransform()->CalculateLocalToWorld(localToWorld);
    // Element matrices are relative to the root canvas, not to the world.
    MatrixProduct4x4(canvas.GetRootWorldToLocal(), localToWorld, e.matrix);
    dirty |= batches;
  }
  if (bits & kDirtyCull) {
    e.cull = m_Cull;
    dirty = 1;
  }
  if (bits & kDirtyMesh) {
    // The record holds its own reference, so the old mesh data stays alive for it after SetMesh
    // has dropped the renderer's, until this sync replaces it.
    if (m_MeshData != nullptr) m_MeshData->Retain();
    ThreadSharedObject::Release(e.meshData, kMemVertexData);
    e.meshData = m_MeshData;
    const size_t count = std::min<size_t>(m_SubMeshes.size(), kMaxDrawnSubMeshes);
    for (size_t k = 0; k < count; ++k) e.subMeshes[k] = m_SubMeshes[k];
    // A submesh needs a material to be drawn: 3 submeshes with 2 materials give 2, and 10 with 9
    // give 8. The materials step computes the same number, since either list can change alone.
    e.subMeshCount = static_cast<int32_t>(std::min(count, materials.size()));
    dirty = 1;
  }
  if (bits & kDirtyLocalBounds) {
    e.localMin = m_LocalMin;
    e.localMax = m_LocalMax;
    dirty = 1;
  }
  if (bits & kDirtyWorldBounds) {
    // The call gets nothing but the element, so the matrix and local bounds have to be written
    // above it.
    SetCanvasElementWorldBounds(e);
    dirty |= batches;
  }
  if (bits & kDirtyClipping) {
    e.clipping = m_RectClipping;
    e.clipRect[0] = m_ClipRect.x;
    e.clipRect[1] = m_ClipRect.y;
    e.clipRect[2] = m_ClipRect.width;
    e.clipRect[3] = m_ClipRect.height;
    dirty |= batches;
  }
  if (bits & kDirtyColor) {
    e.color = m_Color;
    dirty = 1;
  }
  if (bits & kDirtyGroupAlpha) {
    // m_Canvas may be null here after DetachFromCanvas, and its game object may be missing; null
    // is passed for the canvas's transform then.
    e.groupAlpha = AccumulateCanvasGroupAlpha(GetGameObject().GetTransform(), m_Canvas != nullptr && m_Canvas->GetGameObjectPtr() != nullptr ? m_Canvas->GetGameObject().GetTransform() : nullptr, 1.0f);
    dirty = 1;
  }
  if (bits & kDirtyMaterials) {
    const size_t count = std::min<size_t>(materials.size(), kMaxDrawnSubMeshes);
    // Entries past the list are set to 0, so a shortened list leaves no old IDs behind.
    for (size_t k = 0; k < kMaxDrawnSubMeshes; ++k) e.materials[k] = k < count ? materials[k] : 0;
    e.subMeshCount = static_cast<int32_t>(std::min(count, m_SubMeshes.size()));
    e.textureID = m_TextureID;
    e.texelSizeX = m_TexelSizeX;
    e.texelSizeY = m_TexelSizeY;
    e.dataWidth = m_TextureWidth;
    e.dataHeight = m_TextureHeight;
    e.alphaOnly = m_AlphaOnlyTexture;
    dirty = 1;
  }
  if (dirty) canvas.MarkDirty(Canvas::kBatchesDirty);
}

// Early returns keep the bits, so changes made while unattached or inactive are still pending
// later. Clear sets kDirtyWhileInactive to get past the inactive test. Both slots receive the same
// bits, which is why they are reset only after the second write.
void CanvasRenderer::SyncToElements() {
  if (m_MainSlot.store == nullptr || m_DirtyBits == 0) return;
  GameObject* gameObject = GetGameObjectPtr();
  if ((gameObject == nullptr || !gameObject->IsActive()) && (m_DirtyBits & kDirtyWhileInactive) == 0) return;
  const uint16_t bits = m_DirtyBits;
  // The totals follow the submeshes and the cull flag, whichever record is written.
  if (bits & (kDirtyCull | kDirtyMesh)) UpdateTotals();
  SyncTarget(m_MainSlot.store->GetElement(m_MainSlot.elementIndex), m_MainSlot, m_Materials, bits);
  if (m_PopSlot.store != nullptr)
    SyncTarget(m_PopSlot.store->GetElement(m_PopSlot.elementIndex), m_PopSlot, m_PopMaterials, bits);
  m_DirtyBits = 0;
}

void CanvasRenderer::SetTexture(Texture* texture) {
  int32_t id = 0;
  bool alphaOnly = false;
  if (texture != nullptr) {
    id = texture->GetInstanceID();
    m_TexelSizeX = texture->GetTexelSizeX();
    m_TexelSizeY = texture->GetTexelSizeY();
    m_TextureWidth = static_cast<float>(texture->GetDataWidth());
    m_TextureHeight = static_cast<float>(texture->GetDataHeight());
    // The class ID is tested before the cast; other kinds of texture never count as alpha only.
    alphaOnly = texture->GetClassID() == kClassIDTexture2D &&
                static_cast<Texture2D*>(texture)->GetTextureFormat() == kAlphaOnlyFormat;
  } else {
    m_TexelSizeX = m_TexelSizeY = m_TextureWidth = m_TextureHeight = 0.0f;
  }
  if (id == m_TextureID && alphaOnly == m_AlphaOnlyTexture) return;
  m_TextureID = id;
  m_AlphaOnlyTexture = alphaOnly;
  m_DirtyBits |= kDirtyMaterials | kDirtyAffectsBatches;
  RecordDirty();
}

// Sets no dirty bits itself. The rebuild attaches the slots again, which marks the mesh and so
// recounts the doubled totals.
void CanvasRenderer::SetHasPopInstruction(bool value) {
  if (value == m_HasPopInstruction) return;
  m_HasPopInstruction = value;
  if (m_Canvas != nullptr) m_Canvas->MarkDirty(Canvas::kElementListDirty);
}

CanvasRenderer::CanvasRenderer(MemLabel label, CreationMode mode)
    : Component(label, mode),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_LocalMin(kInfinity, kInfinity, kInfinity),
      m_LocalMax(-kInfinity, -kInfinity, -kInfinity),
      m_SubMeshes(label),
      m_Materials(label),
      m_PopMaterials(label) {}

CanvasRenderer::~CanvasRenderer() {
  // A renderer destroyed without its release step must not leave its slots in the canvas's store.
  for (CanvasElementSlot* slot : {&m_MainSlot, &m_PopSlot})
    if (slot->store != nullptr) slot->store->DetachSlot(*slot);
  if (m_Canvas != nullptr)
    if (CanvasManager* manager = GetCanvasManagerPtr()) manager->RemoveDirtyRenderer(m_Canvas, *this);
  ThreadSharedObject::Release(m_MeshData, kMemVertexData);
}

void CanvasRenderer::SetMesh(Mesh* mesh) {
  ThreadSharedObject::Release(m_MeshData, kMemVertexData);
  m_MeshData = nullptr;
  m_SubMeshes.clear();
  // Minimum above maximum is an empty box, the state of a renderer without a mesh.
  m_LocalMin = Vector3f(kInfinity, kInfinity, kInfinity);
  m_LocalMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
  if (mesh != nullptr) {
    m_MeshData = mesh->AcquireSharedMeshData();
    const AABB& bounds = mesh->GetLocalAABB();
    // Turns centre and half size into corners: centre 5 and extent 2 give 3 to 7.
    m_LocalMin = bounds.m_Center - bounds.m_Extent;
    m_LocalMax = bounds.m_Center + bounds.m_Extent;
    const uint32_t count = mesh->GetSubMeshCount();
    for (uint32_t i = 0; i < count; ++i) m_SubMeshes.push_back(mesh->GetSubMesh(i));
    if (count > kMaxDrawnSubMeshes) {
      char message[96];
      std::snprintf(message, sizeof(message), "Mesh has more than the %d submeshes. Extra submeshes will be ignored.",
                    static_cast<int>(kMaxDrawnSubMeshes));
      ORVEX_LOG_WARNING(message);
    }
  }
  m_DirtyBits |= kDirtyWorldBounds | kDirtyLocalBounds | kDirtyMesh | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::SetColor(const ColorRGBAf& color) {
  m_Color = color;
  m_DirtyBits |= kDirtyColor | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::SetMaterialCount(int32_t count) {
  if (count < 0 || count == GetMaterialCount()) return;
  // Added entries start with material ID 0.
  m_Materials.resize_initialized(static_cast<size_t>(count), 0);
  m_DirtyBits |= kDirtyMaterials | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::SetPopMaterialCount(int32_t count) {
  if (count < 0 || count == GetPopMaterialCount()) return;
  m_PopMaterials.resize_initialized(static_cast<size_t>(count), 0);
  m_DirtyBits |= kDirtyMaterials | kDirtyAffectsBatches;
  RecordDirty();
}

// Writes the bits through a reference so that both material lists can share it. A rejected index
// or an unchanged ID adds none; the callers record the renderer anyway, and SyncToElements returns
// at once if no bits are pending.
void CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& list, int32_t materialID, int32_t index, uint16_t& bits) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    ORVEX_LOG_ERROR(kMaterialIndexOutOfBounds);
    return;
  }
  if (list[index] == materialID) return;
  list[index] = materialID;
  bits |= kDirtyMaterials | kDirtyAffectsBatches;
}

void CanvasRenderer::SetMaterial(int32_t materialID, int32_t index) {
  SetMaterialIn(m_Materials, materialID, index, m_DirtyBits);
  RecordDirty();
}

void CanvasRenderer::SetPopMaterial(int32_t materialID, int32_t index) {
  SetMaterialIn(m_PopMaterials, materialID, index, m_DirtyBits);
  RecordDirty();
}

// Repeating the same rectangle marks nothing. Disabling keeps the old rectangle, so the flag is
// tested first: enabling again with equal values must still mark.
void CanvasRenderer::EnableRectClipping(const Rectf& rect) {
  if (m_RectClipping && rect.x == m_ClipRect.x && rect.y == m_ClipRect.y && rect.width == m_ClipRect.width &&
      rect.height == m_ClipRect.height)
    return;
  m_RectClipping = true;
  m_ClipRect = rect;
  m_DirtyBits |= kDirtyClipping | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::DisableRectClipping() {
  if (!m_RectClipping) return;
  m_RectClipping = false;
  m_DirtyBits |= kDirtyClipping | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::SetCull(bool cull) {
  if (cull == m_Cull) return;
  m_Cull = cull;
  m_DirtyBits |= kDirtyCull | kDirtyAffectsBatches;
  RecordDirty();
}

void CanvasRenderer::Clear() {
  SetMesh(nullptr);
  m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
  m_Materials.clear();
  m_TextureID = 0;
  m_AlphaOnlyTexture = false;
  m_TexelSizeX = m_TexelSizeY = m_TextureWidth = m_TextureHeight = 0.0f;
  // 0xC6D is world bounds, local bounds, materials, mesh, colour, kDirtyWhileInactive and
  // kDirtyAffectsBatches. The inactive bit lets the emptied state reach the records even when the
  // game object is switched off. Cull and clipping are left as they were.
  m_DirtyBits |= 0xC6D;
  RecordDirty();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CanvasRenderer)
